// Point-list shapes: records from hand-made bytes, quantities by hand calculation, creation and
// editing steps, hit tests, moves, labels, drawing and the Lua table.
#include "tests/measure/shapes/MeasureFixtures.h"
#include "tests/measure/shapes/RecordBytes.h"

#include "measure/layers/LengthUnit.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/D2DRenderTarget.h"
#include "measure/shapes/EllipseFit.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "measure/shapes/GeometryMath.h"
#include "measure/shapes/LabelFlags.h"
#include "measure/shapes/LuaBridge.h"
#include "measure/shapes/Poly.h"
#include "measure/shapes/ShapeFactory.h"
#include "measure/shapes/ShapeRecord.h"
#include "measure/shapes/ShapeRecordIo.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace {

using std::numbers::pi;

// Fixture for the point-list tests. The helpers split the work: Make drives the creation calls,
// Read and Write go through the record format, and Pts turns a shape's points into a value that
// compares directly.
class PolyTest : public MeasureTest {
protected:
    // A shape fed point by point as the tool's fixed clicks (no floating point).
    Poly* Make(int32_t type, std::initializer_list<POINT> pts, uint32_t flags = 0)
    {
        // The list must hold at least one point, since it is dereferenced unchecked. The shape
        // starts with a bounding box collapsed onto that point, and the clicks then extend it.
        const POINT first = *pts.begin();
        auto* p = Add<Poly>(RECT{first.x, first.y, first.x, first.y}, type, flags);
        // EditEndDrag makes a traced shape accept points closer than its 9 pixel spacing, so a
        // test can place points freely. The expectation on the result also means Make suits point
        // lists whose clicks all return true.
        for (POINT q : pts)
            EXPECT_TRUE(p->AddCreationPoint(q, EditEndDrag));
        p->SetFinished(true);
        return p;
    }
    // Returns null when the record is refused, which the broken-record test relies on. The version
    // picks the layout to parse, so the same bytes can mean different things under another number.
    std::unique_ptr<Shape> Read(const std::vector<uint8_t>& bytes, int version)
    {
        RecordReader r(bytes);
        return ReadShape(r, version, layer);
    }
    // The buffer is allocated from GetSerializedSize before anything is written, so the size and
    // the writer must agree. The position check catches a size that is too large, which would
    // otherwise leave trailing zero bytes. The origin (0, 0) keeps the stored coordinates equal to
    // the shape's own.
    std::vector<uint8_t> Write(const Shape& s)
    {
        std::vector<uint8_t> out(s.GetSerializedSize());
        RecordWriter w(out);
        EXPECT_TRUE(s.Serialize(w, 0, 0));
        EXPECT_EQ(w.position(), out.size());
        return out;
    }
    // Copies the points, so the result stays valid after the shape is edited and can be compared
    // with a vector literal.
    static std::vector<POINT> Pts(const Poly& p) { return {p.points().begin(), p.points().end()}; }
};

// Follows one three-point rectangle from clicks through a handle drag, its quantities and its
// record, then back from the bytes. The corner set by the drag feeds all the later numbers, so
// changing it means recomputing them.
TEST_F(PolyTest, ThreePointRectangleByClicksRecordAndValues)
{
    // The factory's result is moved into the layer, which takes over ownership; the raw pointer
    // returned by AddShape is what the test goes on using.
    std::unique_ptr<Shape> made = CreateShapeForKind(MeasureKind::Rect3, POINT{0, 0});
    auto* r = static_cast<Poly*>(layer->AddShape(std::move(made)));
    ASSERT_EQ(r->GetKind(), MeasureKind::Rect3);
    // The tool's road: the first click twice, then a floating point per click.
    r->AddCreationPoint(POINT{0, 0}, 0);
    // The repeated click supplies the floating second point. Tracking then moves that last point,
    // and the next click fixes it and appends a new floating one.
    r->AddCreationPoint(POINT{0, 0}, 0);
    r->TrackCreationPoint(POINT{10, 0}, 0);
    r->AddCreationPoint(POINT{10, 0}, 0);
    // The first edge runs along y = 0, so its perpendicular through (10, 0) is x = 10. The mouse
    // at (13, 7) therefore gives (10, 7): the distance along the edge is dropped and the height is
    // kept.
    r->TrackCreationPoint(POINT{13, 7}, 0);
    EXPECT_EQ(Pts(*r), (std::vector<POINT>{{0, 0}, {10, 0}, {10, 7}}))
        << "the third corner stays on the perpendicular through P1";
    // Handles count from 1, so handle 3 is the point at index 2. The drag obeys the same
    // perpendicular rule as creation: (12, 5) lands on (10, 5).
    r->MoveHandle(3, POINT{12, 5}, EditEndDrag);
    EXPECT_EQ(Pts(*r)[2], (POINT{10, 5}));
    r->SetFinished(true);

    double v = 0;
    ASSERT_TRUE(r->GetWidth(v));
    EXPECT_DOUBLE_EQ(v, 10);
    ASSERT_TRUE(r->GetHeight(v));
    EXPECT_DOUBLE_EQ(v, 5);
    ASSERT_TRUE(r->GetArea(v));
    EXPECT_DOUBLE_EQ(v, 50);
    // The length of this closed figure is its perimeter, 2 x (10 + 5) = 30, although just three
    // corners are stored.
    ASSERT_TRUE(r->GetLength(v));
    EXPECT_DOUBLE_EQ(v, 30);
    // The centre is the middle of the diagonal from (0, 0) to (10, 5), not the mean of the three
    // stored corners, whose x would be 20 / 3.
    PointD c;
    ASSERT_TRUE(r->GetCenter(c));
    EXPECT_EQ(c, (PointD{5, 2.5}));
    EXPECT_TRUE(r->IsInsideRect(RECT{0, 0, 10, 5}));
    EXPECT_FALSE(r->IsInsideRect(RECT{0, 0, 10, 4})) << "the fourth corner (0, 5) counts";

    r->SetPen(LOGPEN{0, {1, 0}, 0xFF});
    r->SetFillFlag(0);
    r->SetBrush(LOGBRUSH{0, 0, 0});
    r->SetLabelFlagsField(0x200);
    // The base part carries the bounds, the pen width 1, the pen colour 0xFF and the label flags
    // 0x200, matching the setters above. The body is the count, three points as 32-bit pairs, the
    // flags and the POLY tag.
    RecordBytes expected = BaseRecord(3, 0, 0, 10, 5, 0, 1, 0xFF, 0, 0, 0x200);
    expected.i32(3).i32(0).i32(0).i32(10).i32(0).i32(10).i32(5).u32(0).raw("POLY", 4).sized();
    const std::vector<uint8_t> out = Write(*r);
    EXPECT_EQ(out, expected.data);
    // The 24 bytes are three points of 8 bytes. The fixed part is 218 bytes here against 214 for
    // the traced shapes below, the difference being the four-byte POLY tag.
    EXPECT_EQ(out.size(), 218u + 24u);
    // Stored type 3 is shared with the Rect class, so the class can't be told from the type
    // number; the tag at the end of the record decides.
    std::unique_ptr<Shape> back = Read(expected.data, kCurrentBlobVersion);
    auto* p = dynamic_cast<Poly*>(back.get());
    ASSERT_NE(p, nullptr) << "a stored type 3 record ending in POLY is a point-list shape";
    EXPECT_EQ(Pts(*p), Pts(*r));
    EXPECT_EQ(Write(*p), expected.data);
}

TEST_F(PolyTest, RecordsOfEveryLayout)
{
    // One stored record and what must come out of it. The kind is checked apart from the record's
    // type number because flags can change it, and measures says whether the points are enough for
    // quantities.
    struct Case {
        const char* what;
        int version;
        RecordBytes bytes;
        MeasureKind kind;
        std::vector<POINT> points, inner;
        uint32_t flags;
        bool measures;
    };
    std::vector<Case> cases;
    {
        Case c{"polygon, full points, flags",
               19,
               BaseRecord(6, 1, 2, 30, 40, 0, 0, 0, 0, 0, 0x200),
               MeasureKind::Poly,
               {{1, 2}, {30, 2}, {1, 40}},
               {},
               1,
               true};
        // The order is count, 32-bit x and y pairs, then the flags word. The flags value 1 has to
        // come back unchanged through polyFlags.
        c.bytes.i32(3).i32(1).i32(2).i32(30).i32(2).i32(1).i32(40).u32(1);
        cases.push_back(c);
    }
    {
        Case c{"traced curve, 16-bit points sign-extended",
               19,
               BaseRecord(16, -5, -200, 100, 7, 0, 0, 0, 0, 0, 4),
               MeasureKind::Curve1,
               {{-5, 7}, {100, -200}},
               {},
               0,
               true};
        // Each coordinate takes two bytes here. A reader that failed to extend the sign would turn
        // -5 into 65531 and -200 into 65336.
        c.bytes.i32(2).i16(-5).i16(7).i16(100).i16(-200).u32(0);
        cases.push_back(c);
    }
    {
        Case c{"traced polygon before version 6: full points, no flags",
               5,
               V10BaseRecord(26, 0, 3, 40000, 60, 0),
               MeasureKind::Poly2,
               {{40000, 3}, {5, 60}, {0, 30}},
               {},
               0,
               true};
        // No flags word follows the points, so the shape must report flags 0 rather than read past
        // the end. The x of 40000 shows that this layout isn't narrowed to 16 bits, where it would
        // turn negative.
        c.bytes.i32(3).i32(40000).i32(3).i32(5).i32(60).i32(0).i32(30);
        cases.push_back(c);
    }
    {
        Case c{"polygon with a hole",
               19,
               BaseRecord(22, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0),
               MeasureKind::PolyHollowness,
               {{0, 0}, {10, 0}, {0, 10}},
               {{1, 1}, {4, 1}, {1, 4}},
               0,
               true};
        // The outer ring comes first, then the inner ring with a count of its own, and one flags
        // word closes the record for both rings.
        c.bytes.i32(3).i32(0).i32(0).i32(10).i32(0).i32(0).i32(10);
        c.bytes.i32(3).i32(1).i32(1).i32(4).i32(1).i32(1).i32(4).u32(0);
        cases.push_back(c);
    }
    {
        // Version 13 has no flags: a three-point ellipse reads as a five-point one, unfitted.
        Case c{"ellipse of version 13",
               13,
               V10BaseRecord(5, 0, 0, 10, 4, 0),
               MeasureKind::Ellipse5P,
               {{0, 0}, {10, 0}, {10, 4}},
               {},
               0,
               false};
        c.bytes.u8(0); // label position, from version 11
        c.bytes.i32(3).i32(0).i32(0).i32(10).i32(0).i32(10).i32(4);
        cases.push_back(c);
    }
    {
        Case c{"three-point ellipse, fitted on reading",
               19,
               BaseRecord(5, 0, 0, 10, 4, 0, 0, 0, 0, 0, 0),
               MeasureKind::Ellipse3P,
               {{0, 0}, {10, 0}, {10, 4}},
               {},
               2,
               true};
        // These are the same three points as in the version 13 case, but the flags value 2 marks
        // them as a three-point ellipse. That changes the kind and makes three points enough for a
        // fit.
        c.bytes.i32(3).i32(0).i32(0).i32(10).i32(0).i32(10).i32(4).u32(2);
        cases.push_back(c);
    }
    {
        Case c{"no points at all",
               19,
               BaseRecord(17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
               MeasureKind::Curve2,
               {},
               {},
               0,
               false};
        // An empty list is a valid record: the shape is created and writes back the same bytes,
        // but has no measurement.
        c.bytes.i32(0).u32(0);
        cases.push_back(c);
    }
    for (Case& c : cases) {
        // The size is settled here, after the tails have been appended, so a new case needs no
        // call of its own.
        c.bytes.sized();
        std::unique_ptr<Shape> s = Read(c.bytes.data, c.version);
        auto* p = dynamic_cast<Poly*>(s.get());
        ASSERT_NE(p, nullptr) << c.what;
        EXPECT_EQ(p->GetKind(), c.kind) << c.what;
        EXPECT_EQ(Pts(*p), c.points) << c.what;
        EXPECT_EQ(std::vector<POINT>(p->innerPoints().begin(), p->innerPoints().end()), c.inner)
            << c.what;
        EXPECT_EQ(p->polyFlags(), c.flags) << c.what;
        EXPECT_EQ(p->HasMeasurement(), c.measures) << c.what;
        // Serialize takes no version, so bytes can be compared just for records already in the
        // current layout. Older ones would come out in a different form.
        if (c.version == kCurrentBlobVersion) {
            EXPECT_EQ(Write(*p), c.bytes.data) << c.what;
        }
    }
    // The index relies on the order of the cases above: entry 5 is the three-point ellipse. Insert
    // new cases after it or adjust the index. The shape must also outlive the reference to its fit
    // taken on the next line.
    const std::unique_ptr<Shape> fitted = Read(cases[5].bytes.data, 19);
    const EllipseFitResult& fit = static_cast<Poly*>(fitted.get())->fit();
    // The three points are corners of a 10 x 4 box, so the ellipse inscribed in it has its centre
    // at (5, 2) and semi-axes 5 and 2.
    EXPECT_EQ(fit.centre, (PointD{5, 2}));
    EXPECT_DOUBLE_EQ(fit.semiMajor, 5);
    EXPECT_DOUBLE_EQ(fit.semiMinor, 2);
}

// Puts a damaged body behind a sound base part, so a refusal comes from the point-list reader.
// Reading must yield no shape at all, not one with some of its points.
TEST_F(PolyTest, BrokenRecordsAreRefused)
{
    struct Case {
        const char* what;
        int32_t type;
        RecordBytes tail;
    };
    std::vector<Case> cases;
    // The count is one above the limit of 32768 points.
    cases.push_back({"more than 32768 points", 6, RecordBytes{}.i32(32769)});
    cases.push_back({"negative count", 6, RecordBytes{}.i32(-1).u32(0)});
    // Three points need 24 bytes and the flags 4 more, but 20 bytes follow the count. Reading the
    // flags word as a coordinate still leaves the third point incomplete.
    cases.push_back({"fewer point bytes than counted", 6,
                     RecordBytes{}.i32(3).i32(1).i32(2).i32(3).i32(4).u32(0)});
    cases.push_back(
        {"inner count beyond the limit", 22, RecordBytes{}.i32(1).i32(0).i32(0).i32(40000).u32(0)});
    // The single point is complete; one byte then stands where the four-byte flags word belongs.
    cases.push_back({"flags cut off", 17, RecordBytes{}.i32(1).i32(5).i32(5).u8(0)});
    for (Case& c : cases) {
        RecordBytes b = BaseRecord(c.type, 0, 0, 5, 5, 0, 0, 0, 0, 0, 0);
        b.raw(c.tail.data.data(), c.tail.data.size()).sized();
        EXPECT_FALSE(Read(b.data, 19)) << c.what;
    }
}

TEST_F(PolyTest, TracedPointsBeyond16BitsSurviveASave)
{
    // An image wider than 32767 pixels: the 16-bit form would wrap 40000 to -25536.
    Poly* wide = Make(PolyTracedCurve, {{40000, 5}, {40020, 5}, {40040, 30}});
    wide->SetLabelFlagsField(4);
    const std::vector<uint8_t> bytes = Write(*wide);
    // The three points take 8 bytes each instead of 4, as one coordinate outside the 16-bit range
    // is enough to need the full form.
    EXPECT_EQ(bytes.size(), 214u + 3 * 8);
    std::unique_ptr<Shape> back = Read(bytes, kCurrentBlobVersion);
    ASSERT_TRUE(back);
    EXPECT_EQ(Pts(*static_cast<Poly*>(back.get())), Pts(*wide));

    // Figures that fit keep the compact form other readers expect.
    Poly* small = Make(PolyTracedPolygon, {{0, 0}, {32767, 0}, {0, -32768}});
    EXPECT_EQ(Write(*small).size(), 214u + 3 * 4);
}

// At 2 pixels per millimetre lengths are divided by 2 and areas by 4, while angles and ratios
// don't change. The pixel figures in the comments below are converted that way.
TEST_F(PolyTest, QuantitiesByHandCalibrated)
{
    controller->SetResolution(2000); // 2 pixels per millimetre
    CurrentLengthUnit = 3;           // mm
    // A 40 x 30 right triangle: area 600 px^2 = 150 mm^2, perimeter 120 px = 60 mm.
    Poly* tri = Make(PolyPolygon, {{0, 0}, {40, 0}, {0, 30}});
    double v = 0;
    ASSERT_TRUE(tri->GetArea(v));
    EXPECT_DOUBLE_EQ(v, 150);
    ASSERT_TRUE(tri->GetLength(v));
    EXPECT_DOUBLE_EQ(v, 60);
    EXPECT_EQ(tri->GetSegmentCount(), 3u) << "the closing edge counts";
    EXPECT_EQ(tri->GetSegmentAngleCount(), 3u);
    // Segment i runs from point i to the next one: 40, 50 and 30 pixels, the last being the
    // closing edge. Angle i belongs to the point where segment i starts, so the right angle at (0,
    // 0) comes first.
    const double lengths[] = {20, 25, 15};
    const double angles[] = {pi / 2, std::atan(30.0 / 40.0), std::atan(40.0 / 30.0)};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(tri->GetSegmentLength(i, v)) << i;
        EXPECT_DOUBLE_EQ(v, lengths[i]) << i;
        ASSERT_TRUE(tri->GetSegmentAngle(i, v)) << i;
        EXPECT_NEAR(v, angles[i], 1e-12) << i;
    }
    // Edge lengths 20, 25, 15 about their mean 20: the squares sum to 50; the deviation the
    // property pane and the list show for a shape's own edges divides by n - 1 (5.00), not by
    // n (4.08).
    ASSERT_TRUE(tri->GetSegmentLengthDeviation(v));
    EXPECT_DOUBLE_EQ(v, 5);
    // Valid indices run from 0 to 2. Index 3 fails, whereas -1 succeeds and means the edge between
    // the last two clicked points, (40, 0) to (0, 30), not the closing edge of 15 mm.
    EXPECT_FALSE(tri->GetSegmentLength(3, v));
    ASSERT_TRUE(tri->GetSegmentLength(-1, v));
    EXPECT_DOUBLE_EQ(v, 25) << "index -1 names the last drawn segment";
    PointD c;
    ASSERT_TRUE(tri->GetCenter(c));
    // The centre of a polygon is its centroid. For this triangle it is the mean of the corners,
    // (40 / 3, 10) in pixels, halved to millimetres.
    EXPECT_NEAR(c.x, 40.0 / 3 / 2, 1e-12);
    EXPECT_NEAR(c.y, 5, 1e-12);

    // A clicked curve of four points: three segments and two angles.
    Poly* curve = Make(PolyClickedCurve, {{0, 0}, {10, 0}, {10, 10}, {20, 10}});
    // The curve is open, so n points give n - 1 segments and n - 2 angles: no closing edge and no
    // angle at the ends. Three segments of 10 pixels make 15 mm.
    EXPECT_EQ(curve->GetSegmentCount(), 3u);
    EXPECT_EQ(curve->GetSegmentAngleCount(), 2u);
    ASSERT_TRUE(curve->GetLength(v));
    EXPECT_DOUBLE_EQ(v, 15);
    ASSERT_TRUE(curve->GetMeanSegmentLength(v));
    EXPECT_DOUBLE_EQ(v, 5);
    ASSERT_TRUE(curve->GetSegmentAngle(1, v));
    EXPECT_DOUBLE_EQ(v, pi / 2);
    EXPECT_FALSE(curve->GetArea(v));

    // A three-point ellipse in a 10 x 4 rectangle: semi-axes 5 and 2 px = 2.5 and 1 mm.
    Poly* e = Make(PolyEllipse, {{0, 0}, {10, 0}, {10, 4}}, PolyThreePointEllipse);
    ASSERT_TRUE(e->fitValid());
    ASSERT_TRUE(e->GetArea(v));
    EXPECT_NEAR(v, pi * 2.5, 1e-12);
    // The factor h is a ratio of the semi-axes, so it can be taken from the pixel values. The
    // perimeter formula below works in pixels too, and its final division by 2 converts to
    // millimetres.
    const double h = 9.0 / 49.0; // ((5 - 2) / (5 + 2))^2
    ASSERT_TRUE(e->GetLength(v));
    EXPECT_NEAR(v, pi * 7 * (1 + 3 * h / (10 + std::sqrt(4 - 3 * h))) / 2, 1e-12);
    ASSERT_TRUE(e->GetEccentricity(v));
    // sqrt(1 - (2 / 5)^2) = sqrt(21) / 5, again independent of the calibration.
    EXPECT_NEAR(v, std::sqrt(21.0) / 5, 1e-12);
    double a = 0, b = 0;
    ASSERT_TRUE(e->GetRadii(a, b));
    EXPECT_DOUBLE_EQ(a, 2.5);
    EXPECT_DOUBLE_EQ(b, 1);
    ASSERT_TRUE(e->GetAngle(v));
    EXPECT_DOUBLE_EQ(v, 0);

    // The hollow polygon: both areas and the hollowness 100 x 400 / 10000 = 4.
    Poly* hollow = Make(PolyHollow, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    // The four clicks built the outer ring alone. Without an inner ring there is no hollowness to
    // measure.
    EXPECT_FALSE(hollow->HasMeasurement());
    EXPECT_FALSE(hollow->GetLength(v));
}

TEST_F(PolyTest, CreationSnapsAndTracing)
{
    // A polygon drawn with Ctrl continues straight; with Shift at the second point it is
    // vertical.
    auto* poly = Add<Poly>(RECT{0, 0, 0, 0}, PolyPolygon, 0u);
    poly->AddCreationPoint(POINT{0, 0}, 0);
    poly->AddCreationPoint(POINT{0, 0}, 0);
    // Shift takes the x of the previous point, so (5, 40) becomes (0, 40). The snap holds for this
    // call alone: the next tracking call without a key moves the same floating point freely to
    // (10, 10).
    poly->TrackCreationPoint(POINT{5, 40}, EditShift);
    EXPECT_EQ(Pts(*poly)[1], (POINT{0, 40}));
    poly->TrackCreationPoint(POINT{10, 10}, 0);
    poly->AddCreationPoint(POINT{10, 10}, 0);
    // The snap keeps the mouse's x and computes y on the line through the first two points, here y
    // = x, giving (30, 30). It isn't the nearest point of the line, which would be (27.5, 27.5).
    poly->TrackCreationPoint(POINT{30, 25}, EditCtrl);
    EXPECT_EQ(Pts(*poly)[2], (POINT{30, 30}));
    EXPECT_EQ(poly->bounds(), (RECT{0, 0, 30, 30}));

    // A multi-segment line keeps every point from the third on the line of the first two,
    // without modifier keys.
    auto* multi = Add<Poly>(RECT{0, 0, 0, 0}, PolyMultiLine, 0u);
    multi->AddCreationPoint(POINT{0, 0}, 0);
    multi->AddCreationPoint(POINT{0, 0}, 0);
    multi->TrackCreationPoint(POINT{20, 10}, 0);
    multi->AddCreationPoint(POINT{20, 10}, 0);
    multi->TrackCreationPoint(POINT{40, 50}, 0);
    // False doesn't mean the click was dropped: the point was fixed at (40, 20) and a fourth,
    // floating one follows, which the next call tracks.
    EXPECT_FALSE(multi->AddCreationPoint(POINT{40, 50}, 0));
    multi->TrackCreationPoint(POINT{-30, 70}, 0);
    // The line is y = x / 2. The third point keeps x = 40 and gets y = 20; the fourth keeps x =
    // -30 and gets y = -15, so points may lie behind the first one.
    EXPECT_EQ(Pts(*multi), (std::vector<POINT>{{0, 0}, {20, 10}, {40, 20}, {-30, -15}}));
    multi->SetFinished(true);
    multi->MoveHandle(3, POINT{60, 90}, EditEndDrag);
    EXPECT_EQ(Pts(*multi)[2], (POINT{60, 30})) << "a moved point slides along the line";

    // A traced curve refuses a point closer than 9 pixels unless the tool ends a drag.
    auto* traced = Add<Poly>(RECT{0, 0, 0, 0}, PolyTracedCurve, 0u);
    EXPECT_TRUE(traced->AddCreationPoint(POINT{0, 0}, 0));
    // The distance from (0, 0) is about 7.07 pixels, so the point is left out. The next click is
    // exactly 9 away and passes, and the last one, about 1.4 from it, passes because of
    // EditEndDrag.
    EXPECT_FALSE(traced->AddCreationPoint(POINT{5, 5}, 0));
    EXPECT_TRUE(traced->AddCreationPoint(POINT{0, 9}, 0));
    EXPECT_TRUE(traced->AddCreationPoint(POINT{1, 10}, EditEndDrag));
    EXPECT_EQ(traced->points().size(), 3u);
    EXPECT_EQ(traced->GetHandleCount(), 1) << "a traced curve has one handle";
}

TEST_F(PolyTest, RemovingAndDeletingPoints)
{
    Poly* poly = Make(PolyPolygon, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_TRUE(poly->RemoveLastPoint());
    EXPECT_FALSE(poly->RemoveLastPoint()) << "a polygon keeps three fixed points";
    EXPECT_EQ(poly->points().size(), 3u);
    EXPECT_FALSE(poly->DeleteVertex(0, 0));

    Poly* quad = Make(PolyPolygon, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // DeleteVertex counts points from 0, unlike MoveHandle: index 2 removes (10, 10). The bounds
    // don't shrink, since (10, 0) and (0, 10) still span the same box.
    EXPECT_TRUE(quad->DeleteVertex(2, 0));
    EXPECT_EQ(Pts(*quad), (std::vector<POINT>{{0, 0}, {10, 0}, {0, 10}}));
    EXPECT_EQ(quad->bounds(), (RECT{0, 0, 10, 10}));

    // The hollow polygon: removing the outer ring's floating point completes it, and the next
    // clicks build the inner ring; an inner ring of fewer than 4 points is emptied.
    auto* hollow = Add<Poly>(RECT{0, 0, 0, 0}, PolyHollow, 0u);
    // The repeated (0, 100) plays the floating point that follows the mouse. RemoveLastPoint drops
    // it and thereby ends the outer ring, so later clicks go to the inner one.
    for (POINT p : {POINT{0, 0}, POINT{100, 0}, POINT{100, 100}, POINT{0, 100}, POINT{0, 100}})
        hollow->AddCreationPoint(p, 0);
    EXPECT_TRUE(hollow->RemoveLastPoint());
    EXPECT_TRUE(hollow->drawingInner());
    for (POINT p : {POINT{40, 40}, POINT{60, 40}, POINT{60, 60}})
        hollow->AddCreationPoint(p, 0);
    EXPECT_EQ(hollow->innerPoints().size(), 3u);
    // With three inner points the call returns false and still changes the shape: the whole inner
    // ring is cleared, and the outer ring stays ready for a new one.
    EXPECT_FALSE(hollow->RemoveLastPoint());
    EXPECT_TRUE(hollow->innerPoints().empty());
    for (POINT p : {POINT{40, 40}, POINT{60, 40}, POINT{60, 60}, POINT{40, 60}})
        hollow->AddCreationPoint(p, 0);
    hollow->SetFinished(true);
    double a = 0, b = 0;
    ASSERT_TRUE(hollow->GetAreas(a, b));
    // The outer area comes first: 100 x 100 and 20 x 20 square pixels. The label below is their
    // ratio in percent, 100 x 400 / 10000.
    EXPECT_DOUBLE_EQ(a, 10000);
    EXPECT_DOUBLE_EQ(b, 400);
    MeasureDefaults.DrawSize_Unit = 1;
    hollow->SetLabelFlagsField(LabelBit(LabelHollowness));
    QString text;
    ASSERT_TRUE(hollow->GetValueText(text));
    EXPECT_EQ(text, QStringLiteral("4.00%"));

    // A five-point ellipse loses its fit with its fifth point.
    Poly* e5 = Make(PolyEllipse, {{60, 50}, {40, 50}, {50, 55}, {50, 45}, {56, 54}});
    ASSERT_TRUE(e5->fitValid());
    EXPECT_NEAR(e5->fit().semiMajor, 10, 1e-9);
    EXPECT_NEAR(e5->fit().semiMinor, 5, 1e-9);
    EXPECT_TRUE(e5->RemoveLastPoint());
    EXPECT_FALSE(e5->fitValid());
}

TEST_F(PolyTest, HitTests)
{
    const std::initializer_list<POINT> tri = {{0, 0}, {100, 0}, {100, 100}};
    Poly* open = Make(PolyTracedPolygon, tri);
    Poly* closed = Make(PolyPolygon, tri);
    Poly* filled = Make(PolyPolygon, tri);
    filled->SetFillFlag(1);
    struct Case {
        const Poly* shape;
        POINT q;
        bool hit;
    };
    // (50, 50) lies on the edge from the last point back to the first, which the plain polygon has
    // and the traced one lacks. (80, 20) is inside the triangle and counts once it is filled; (20,
    // 80) is outside even then.
    const Case cases[] = {
        {open, {50, 0}, true},    {open, {50, 50}, false}, // the traced chain only
        {closed, {50, 50}, true}, {closed, {80, 20}, false},
        {filled, {80, 20}, true}, {filled, {20, 80}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shape->HitTest(c.q), c.hit) << c.q.x << "," << c.q.y;

    Poly* hollow = Make(PolyHollow, {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 100}});
    ASSERT_TRUE(hollow->RemoveLastPoint());
    for (POINT p : {POINT{40, 40}, POINT{60, 40}, POINT{60, 60}, POINT{40, 60}})
        hollow->AddCreationPoint(p, 0);
    // HitTestPart gives 1 for the inner ring, 0 for the outer ring and -1 for neither, including
    // the band between the rings. A plain polygon has no parts and gives -1 even at its own
    // corner.
    EXPECT_EQ(hollow->HitTestPart(POINT{50, 40}), 1);
    EXPECT_EQ(hollow->HitTestPart(POINT{0, 50}), 0) << "the outer closing edge";
    EXPECT_EQ(hollow->HitTestPart(POINT{20, 20}), -1);
    EXPECT_EQ(closed->HitTestPart(POINT{0, 0}), -1);
}

TEST_F(PolyTest, MovesAndCrops)
{
    Poly* poly = Make(PolyPolygon, {{900, 10}, {990, 10}, {950, 60}});
    // The rightmost point is at 990, so the image width of 1000 leaves 10 of the wanted 50 pixels.
    // All points move by the same reduced amount, which keeps the shape's form, while the 5 pixels
    // in y apply in full.
    poly->MoveBy(POINT{50, 5}, EditEndDrag);
    EXPECT_EQ(Pts(*poly), (std::vector<POINT>{{910, 15}, {1000, 15}, {960, 65}}))
        << "held at the image's right edge";
    EXPECT_EQ(poly->bounds(), (RECT{910, 15, 1000, 65}));

    // The new origin is subtracted from points and bounds alike: (910, 15) becomes (810, 5). Both
    // must change together, or hit tests and drawing would disagree.
    poly->ShiftOrigin(100, 10);
    EXPECT_EQ(Pts(*poly), (std::vector<POINT>{{810, 5}, {900, 5}, {860, 55}}));
    EXPECT_EQ(poly->bounds(), (RECT{810, 5, 900, 55}));

    std::unique_ptr<Shape> copy = poly->Clone();
    EXPECT_EQ(Pts(*static_cast<Poly*>(copy.get())), Pts(*poly));
    EXPECT_EQ(copy->GetKind(), MeasureKind::Poly);
}

TEST_F(PolyTest, BothRoadsDrawTheOutlineAndAnEmptyShapeNothing)
{
    Poly* poly = Make(PolyPolygon, {{4, 4}, {30, 4}, {30, 30}});
    poly->SetPen(LOGPEN{0, {1, 0}, 0x0000FF});
    poly->SetLabelFlagsField(0);
    auto* empty = Add<Poly>(RECT{0, 0, 0, 0}, PolyClickedCurve, 0u);
    // The name label is switched on so that an empty shape has something it could draw; the image
    // must stay white nonetheless.
    empty->SetLabelFlagsField(LabelBit(LabelName));
    for (int road = 0; road < 2; ++road) {
        for (Shape* s : {static_cast<Shape*>(poly), static_cast<Shape*>(empty)}) {
            QImage img(40, 40, QImage::Format_RGB32);
            img.fill(Qt::white);
            {
                // The inner block ends the painter before the pixels are read. The device is
                // declared after the painter it uses, so it is destroyed first.
                QPainter p(&img);
                if (road == 0) {
                    GdiDeviceContext dc(p);
                    s->DrawGdi(dc, false);
                } else {
                    D2DRenderTarget t(p);
                    D2DSolidBrush brush;
                    s->DrawD2D(t, brush, false);
                }
            }
            if (s == empty) {
                QImage white(40, 40, QImage::Format_RGB32);
                white.fill(Qt::white);
                EXPECT_EQ(img, white) << "road " << road;
                continue;
            }
            // The samples lie on the top edge, the right edge and the closing diagonal; (25, 10)
            // is inside the triangle, away from the edges.
            EXPECT_NE(img.pixel(15, 4), qRgb(255, 255, 255)) << "road " << road;
            EXPECT_NE(img.pixel(30, 15), qRgb(255, 255, 255)) << "road " << road;
            EXPECT_NE(img.pixel(17, 17), qRgb(255, 255, 255)) << "road " << road;
            EXPECT_EQ(img.pixel(25, 10), qRgb(255, 255, 255)) << "road " << road << " not filled";
        }
    }
    poly->SetFillFlag(1);
    poly->SetBrush(LOGBRUSH{0, 0x00FF00, 0});
    QImage d2d(40, 40, QImage::Format_RGB32);
    d2d.fill(Qt::white);
    {
        QPainter p(&d2d);
        D2DRenderTarget t(p);
        D2DSolidBrush brush;
        poly->DrawD2D(t, brush, false);
    }
    EXPECT_EQ(d2d.pixel(25, 10), qRgb(0, 255, 0)) << "filled with the brush colour";
}

TEST_F(PolyTest, LuaTables)
{
    Poly* tri = Make(PolyPolygon, {{0, 0}, {40, 0}, {0, 30}});
    std::vector<Shape*> shapes{tri};
    // Lua counts from 1, so segmentlength[2] is the edge from (40, 0) to (0, 30), 50 pixels long.
    // No calibration is set in this test, hence the area of 600.
    const LuaResult r = RunLuaMeasurement(
        shapes, "function main(s) local p = s[1] return p.type .. ':' .. p.area .. ':' .. "
                "#p.segmentlength .. ':' .. p.segmentlength[2] .. ':' .. #p.pt end");
    // The pointer form of any_cast gives null on a wrong type instead of throwing, so a failed
    // script stops here with a clear message.
    ASSERT_NE(boost::any_cast<std::string>(&r), nullptr);
    EXPECT_EQ(boost::any_cast<std::string>(r), "poly:600:3:50:3");

    Poly* e = Make(PolyEllipse, {{0, 0}, {10, 0}, {10, 4}}, PolyThreePointEllipse);
    shapes = {e};
    const LuaResult f = RunLuaMeasurement(
        shapes, "function main(s) local e = s[1] return e.type .. ':' .. e.radius[1] .. ':' .. "
                "e.f[1][2] end");
    EXPECT_EQ(boost::any_cast<std::string>(f), "ellipse3p:5:2");

    Poly* rect3 = Make(PolyRect3, {{0, 0}, {10, 0}, {10, 5}});
    shapes = {rect3};
    // The script would return 1 if it ran to its end; an empty result shows that a shape without a
    // table makes the whole run give nothing.
    EXPECT_TRUE(RunLuaMeasurement(shapes, "function main(s) return 1 end").empty())
        << "the three-point rectangle gives no table";
}

// These are free functions on point lists, so the test needs neither the fixture nor a layer.
TEST(PolyGeometry, AreaAndLengthOfPointLists)
{
    const std::vector<POINT> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_DOUBLE_EQ(PolygonArea(square), 100);
    EXPECT_DOUBLE_EQ(PolylineLength(square, false), 30);
    EXPECT_DOUBLE_EQ(PolylineLength(square, true), 40);
    const std::vector<POINT> clockwise{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    EXPECT_DOUBLE_EQ(PolygonArea(clockwise), 100) << "either orientation";
    // Closing a two-point list counts the way back as well: 5 there and 5 back.
    EXPECT_DOUBLE_EQ(PolylineLength(std::vector<POINT>{{0, 0}, {3, 4}}, true), 10);
    // x = -50 is halfway to x = -100, so y is half of 10. The snap works for a line running to the
    // left too.
    EXPECT_EQ(SnapOntoLine(POINT{0, 0}, POINT{-100, 10}, POINT{-50, 40}), (POINT{-50, 5}));
}

} // namespace
