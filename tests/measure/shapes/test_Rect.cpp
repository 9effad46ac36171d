// Rect shapes: records in every layout, quantities checked by hand, creation, handles, moves,
// hit tests, labels, property rows and both drawing roads.
#include "tests/measure/shapes/MeasureFixtures.h"
#include "tests/measure/shapes/RecordBytes.h"

#include "measure/layers/LengthUnit.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/PropertyRowList.h"
#include "measure/shapes/D2DRenderTarget.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "measure/shapes/LabelFlags.h"
#include "measure/shapes/Rect.h"
#include "measure/shapes/ShapeFactory.h"
#include "measure/shapes/ShapeGeometry.h"
#include "measure/shapes/ShapeRecord.h"
#include "measure/shapes/ShapeRecordIo.h"
#include "platform/i18n/I18n.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace {

// Fixture for shapes described by two corner points, with a third point for dimension lines. Make
// sets the corners directly, while ThreePoint has to go through the creation calls because the
// third point is set by them.
class RectTest : public MeasureTest {
protected:
    // The corners are stored as given, in either order. For lines this order is the drawing
    // direction, so it must not be sorted here.
    Rect* Make(uint32_t type, RECT b)
    {
        auto* r = Add<Rect>(type, b);
        r->SetFinished(true);
        return r;
    }
    // A complete three-point line P1, P2 and P3 made by the tool's clicks.
    Rect* ThreePoint(uint32_t type, POINT p1, POINT p2, POINT p3)
    {
        // Starts with both ends on p1, then tracks before each click because the click itself
        // doesn't move the point. The first click returns true, meaning that another point is
        // wanted, and the second returns false, meaning that the line is complete.
        auto* r = Add<Rect>(type, RECT{p1.x, p1.y, p1.x, p1.y});
        r->TrackCreationPoint(p2, 0);
        EXPECT_TRUE(r->AddCreationPoint(p2, 0));
        r->TrackCreationPoint(p3, 0);
        EXPECT_FALSE(r->AddCreationPoint(p3, 0));
        r->SetFinished(true);
        return r;
    }
    // Gives null for a refused record; the caller then owns the shape, which isn't added to the
    // layer.
    std::unique_ptr<Shape> Read(const std::vector<uint8_t>& bytes, int version)
    {
        RecordReader r(bytes);
        return ReadShape(r, version, layer);
    }
};

// Builds the expected bytes by hand for a two-point and a three-point line, so a change of field
// order, width or origin handling shows up as a byte difference.
TEST_F(RectTest, CurrentRecordsMatchTheHandBuiltLayout)
{
    auto* line = Make(RectLine, RECT{130, 240, 110, 200}); // drawn right to left, kept unsorted
    line->SetPen(LOGPEN{0, {2, 0}, 0x0000FF});
    line->SetLabelFlagsField(0x4);
    // The midpoint setting ends up as bit 1 of the line flags and the start arrow as the first
    // arrow field. Both go through ApplyProperty, the path that edits of property rows take.
    StyleRow mid;
    mid.propertyId = PropMidpoint;
    mid.value = 1;
    ASSERT_TRUE(line->ApplyProperty(mid));
    StyleRow a1;
    a1.propertyId = PropArrowStart;
    a1.value = 4;
    ASSERT_TRUE(line->ApplyProperty(a1));

    std::vector<uint8_t> out(line->GetSerializedSize());
    RecordWriter w(out);
    // The origin is subtracted from the stored points: (130, 240) becomes (30, 40) and (110, 200)
    // becomes (10, 0). The larger corner stays first, since sorting would reverse the line.
    ASSERT_TRUE(line->Serialize(w, 100, 200));
    RecordBytes expected = BaseRecord(3, 30, 40, 10, 0, 0, 2, 0xFF, 0, 0, 0x4);
    // The body is the type, the start arrow, the end arrow and the line flags, four bytes each.
    // With the 206-byte base part this makes 222.
    expected.u32(3).i32(4).i32(0).u32(1).sized();
    EXPECT_EQ(out, expected.data);
    EXPECT_EQ(out.size(), 222u);

    auto* dim = ThreePoint(RectLine3P, POINT{10, 10}, POINT{50, 10}, POINT{30, 60});
    dim->SetPen(LOGPEN{0, {0, 0}, 0xFF});
    dim->SetLabelFlagsField(0x4);
    std::vector<uint8_t> out3(dim->GetSerializedSize());
    RecordWriter w3(out3);
    ASSERT_TRUE(dim->Serialize(w3, 5, 5));
    RecordBytes e3 = BaseRecord(3, 5, 5, 45, 5, 0, 0, 0xFF, 0, 0, 0x4);
    // A three-point line stores its third point between the arrows and the flags, which adds 8
    // bytes and gives 230. The origin applies to it as well: (30, 60) becomes (25, 55).
    e3.u32(7).i32(0).i32(0).i32(25).i32(55).u32(0).sized();
    EXPECT_EQ(out3, e3.data);
    EXPECT_EQ(out3.size(), 230u);

    // Both read back into equal records.
    for (const auto* bytes : {&out, &out3}) {
        std::unique_ptr<Shape> back = Read(*bytes, kCurrentBlobVersion);
        ASSERT_TRUE(back);
        std::vector<uint8_t> again(back->GetSerializedSize());
        RecordWriter wb(again);
        ASSERT_TRUE(back->Serialize(wb, 0, 0));
        EXPECT_EQ(again, *bytes);
    }
}

TEST_F(RectTest, OlderLayoutsAndClampedStyles)
{
    // One stored record and the fields expected from it. A pointCount of 0 with an empty third
    // point stands for the two-point types, and 3 for a complete three-point line.
    struct Case {
        const char* what;
        int version;
        RecordBytes bytes;
        uint32_t type;
        int32_t arrow1, arrow2;
        POINT third;
        int32_t pointCount;
        uint32_t lineFlags;
    };
    std::vector<Case> cases;
    {
        Case c{"v3 skips 8 bytes after the type",
               3,
               OldBaseRecord(3, 1, 2, 30, 40),
               3,
               2,
               5,
               {},
               0,
               0};
        // The two filler words have conspicuous values: if they weren't skipped, they would be
        // taken for the arrows. The stored end arrow 9 is limited to 5.
        c.bytes.u32(3).u32(0xAAAAAAAA).u32(0xBBBBBBBB).i32(2).i32(9);
        cases.push_back(c);
    }
    {
        Case c{"v10 skips 16 bytes after arrow2",
               10,
               V10BaseRecord(3, 1, 2, 30, 40, 2),
               7,
               2,
               2,
               {7, 8},
               3,
               0};
        // The skipped 16 bytes lie between the arrows and the third point, so a wrong skip would
        // give (0, 0) instead of (7, 8). The stored arrows 7 and 1 both become 2 on this
        // three-point line.
        c.bytes.u32(7).i32(7).i32(1).zeros(16).i32(7).i32(8);
        cases.push_back(c);
    }
    {
        Case c{"v15 has no line flags",
               15,
               BaseRecord(3, 1, 2, 30, 40, 0, 0, 0, 0, 0, 4),
               3,
               0,
               5,
               {},
               0,
               0};
        // Arrow values outside 0 to 5 are pulled to the nearest end: -4 becomes 0 and 5 stays. The
        // record stops after the arrows, so the line flags must default to 0.
        c.bytes.u32(3).i32(-4).i32(5);
        cases.push_back(c);
    }
    {
        Case c{"arrow head clamped to 0..2",
               19,
               BaseRecord(3, 1, 2, 30, 40, 0, 0, 0, 0, 0, 0),
               6,
               0,
               2,
               {},
               0,
               0};
        // Type 6 has a narrower range: 3 at the end becomes 2. The start arrow of 4 comes back as
        // 0 instead of being limited to 2.
        c.bytes.u32(6).i32(4).i32(3).u32(0);
        cases.push_back(c);
    }
    {
        Case c{"line flags from v16",
               16,
               BaseRecord(3, 1, 2, 30, 40, 0, 0, 0, 0, 0, 4),
               4,
               0,
               0,
               {},
               0,
               3};
        // Version 16 is the first in this table to carry a line flags word, and both of its low
        // bits must survive.
        c.bytes.u32(4).i32(0).i32(0).u32(3);
        cases.push_back(c);
    }
    for (Case& c : cases) {
        c.bytes.sized();
        std::unique_ptr<Shape> s = Read(c.bytes.data, c.version);
        ASSERT_TRUE(s) << c.what;
        auto* r = dynamic_cast<Rect*>(s.get());
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->type(), c.type) << c.what;
        EXPECT_EQ(r->arrow1(), c.arrow1) << c.what;
        EXPECT_EQ(r->arrow2(), c.arrow2) << c.what;
        EXPECT_EQ(r->thirdPoint(), c.third) << c.what;
        EXPECT_EQ(r->pointCount(), c.pointCount) << c.what;
        EXPECT_EQ(r->lineFlags(), c.lineFlags) << c.what;
        // The same bounds are used in all the cases, so this single check shows that each
        // version's base part was read with the right length and order.
        EXPECT_EQ(r->bounds(), (RECT{1, 2, 30, 40})) << c.what;
    }
}

TEST_F(RectTest, RecordsRefusedOrPassedOn)
{
    // A three-point rectangle of the point-list class ends with "POLY": not a Rect.
    RecordBytes poly = BaseRecord(3, 0, 0, 5, 5, 0, 0, 0, 0, 0, 0);
    // The 16 bytes have the same length as the body of a two-point Rect, so length can't separate
    // the two classes; the tag at the end does. The check asks only that no Rect comes out.
    poly.u32(0).i32(0).i32(0).raw("POLY", 4).sized();
    std::unique_ptr<Shape> p = Read(poly.data, 19);
    EXPECT_EQ(dynamic_cast<Rect*>(p.get()), nullptr);

    // A record cut inside its own fields fails.
    RecordBytes cut = BaseRecord(3, 0, 0, 5, 5, 0, 0, 0, 0, 0, 0);
    // Type 7 needs a third point and flags, but the body ends after the point's x. The record must
    // be refused rather than completed with zeros.
    cut.u32(7).i32(0).i32(0).i32(1).sized();
    EXPECT_FALSE(Read(cut.data, 19));

    // Type 12 (unknown) reads and writes unchanged and behaves as the unused type.
    RecordBytes odd = BaseRecord(3, 2, 3, 8, 9, 0, 0, 0, 0, 0, 0);
    // An unknown type number is kept as stored, so saving a document doesn't alter a shape this
    // code can't interpret. It still answers the general questions: a kind, eight handles and a
    // centre.
    odd.u32(12).i32(1).i32(2).u32(0).sized();
    std::unique_ptr<Shape> s = Read(odd.data, 19);
    ASSERT_TRUE(s);
    std::vector<uint8_t> again(s->GetSerializedSize());
    RecordWriter w(again);
    ASSERT_TRUE(s->Serialize(w, 0, 0));
    EXPECT_EQ(again, odd.data);
    EXPECT_EQ(s->GetKind(), MeasureKind::Line);
    EXPECT_EQ(s->GetGeometryType(), ShapeGeometryType::None);
    EXPECT_EQ(s->GetHandleCount(), 8);
    // Even its own corner isn't hit, because a shape without geometry has no outline to click on.
    EXPECT_FALSE(s->HitTest(POINT{2, 3}));
    PointD c;
    ASSERT_TRUE(s->GetCenter(c));
    // The centre comes from the bounds alone: ((2 + 8) / 2, (3 + 9) / 2).
    EXPECT_EQ(c, (PointD{5, 6}));
}

// At 2 pixels per millimetre lengths halve and areas shrink to a quarter. The cases cover corners
// drawn backwards, a degenerate ellipse and a type with no quantities.
TEST_F(RectTest, QuantitiesByHand)
{
    controller->SetResolution(2000); // 2 pixels per millimetre
    CurrentLengthUnit = 3;           // mm
    const double pi = std::numbers::pi;
    struct Case {
        uint32_t type;
        RECT b;
        // An empty optional means that the getter must return false for this type. That is
        // different from a measured value of 0, which the zero-width ellipse has for its area.
        std::optional<double> area, length, angle, eccentricity;
    };
    // The ellipse's 0.25 is ((3 - 1) / (3 + 1))^2 from its semi-axes. The zero-width one is 8
    // pixels, or 4 mm, high, and its outline runs there and back, giving 8 mm. The line's legs of
    // 12 and 16 pixels are 6 and 8 mm, hence 10.
    const Case cases[] = {
        // rectangle drawn from the bottom-right corner: 10 x 6 pixels = 5 x 3 mm
        {RectRectangle, {20, 16, 10, 10}, 15.0, 16.0, std::nullopt, std::nullopt},
        // ellipse with semi-axes 3 and 1 mm (12 x 4 pixels)
        {RectEllipse,
         {0, 0, 12, 4},
         pi * 3,
         pi * 4 * (1 + 3 * 0.25 / (10 + std::sqrt(4 - 0.75))),
         std::nullopt,
         std::sqrt(1 - 1.0 / 9)},
        // zero-width ellipse: twice its height, no eccentricity, area 0
        {RectEllipse, {5, 0, 5, 8}, 0.0, 8.0, std::nullopt, std::nullopt},
        // a line drawn right to left: 6-8-10 triangle, angle of the reversed line
        {RectLine, {12, 0, 0, 16}, std::nullopt, 10.0, std::atan2(16.0, 12.0), std::nullopt},
        {RectVLine, {4, 10, 4, 2}, std::nullopt, 4.0, pi / 2, std::nullopt},
        {RectArrow, {0, 0, 4, 4}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        Rect* r = Make(c.type, c.b);
        double v = 0;
        const std::string what = "type " + std::to_string(c.type);
        // The return value is asserted before the number is looked at, because v may still hold a
        // value from an earlier getter. The same pattern follows for the other quantities.
        ASSERT_EQ(r->GetArea(v), c.area.has_value()) << what;
        if (c.area) {
            EXPECT_NEAR(v, *c.area, 1e-12) << what;
        }
        ASSERT_EQ(r->GetLength(v), c.length.has_value()) << what;
        if (c.length) {
            EXPECT_NEAR(v, *c.length, 1e-12) << what;
        }
        ASSERT_EQ(r->GetAngle(v), c.angle.has_value()) << what;
        if (c.angle) {
            EXPECT_NEAR(v, *c.angle, 1e-12) << what;
        }
        ASSERT_EQ(r->GetEccentricity(v), c.eccentricity.has_value()) << what;
        if (c.eccentricity) {
            EXPECT_NEAR(v, *c.eccentricity, 1e-12) << what;
        }
    }
    Rect* rect = Make(RectRectangle, RECT{20, 16, 10, 10});
    // Width and height are positive although the rectangle was drawn from its bottom-right corner.
    double w = 0, h = 0;
    ASSERT_TRUE(rect->GetWidth(w) && rect->GetHeight(h));
    EXPECT_EQ(w, 5.0);
    EXPECT_EQ(h, 3.0);
    Rect* ellipse = Make(RectEllipse, RECT{0, 0, 12, 4});
    ASSERT_TRUE(ellipse->GetRadiusDifference(w));
    // The semi-axes are 6 and 2 pixels, or 3 and 1 mm, and their difference is 2 mm.
    EXPECT_DOUBLE_EQ(w, 2.0);
    Rect* line = Make(RectLine, RECT{12, 0, 0, 16});
    // The list's "Start" column shows GetEndPoint, as for arcs, angles and dimension lines.
    PointD listedStart, listedEnd;
    ASSERT_TRUE(line->GetEndPoint(listedStart) && line->GetStartPoint(listedEnd));
    EXPECT_EQ(listedStart, (PointD{6, 0})) << "the first click";
    EXPECT_EQ(listedEnd, (PointD{0, 8}));
}

TEST_F(RectTest, ThreePointDimensionPointsByHand)
{
    // P1-P2 on the diagonal y = x; the dimension line through P3 = (0, 10) is y = x + 10, where
    // P1 projects to (-5, 5) and P2 to (5, 15).
    Rect* r = ThreePoint(RectLine3P, POINT{0, 0}, POINT{10, 10}, POINT{0, 10});
    EXPECT_EQ(r->pointCount(), 3);
    std::vector<PointD> pts;
    // GetPoints returns the number of points: the two ends of the dimension line, not the three
    // clicked points.
    ASSERT_EQ(r->GetPoints(pts), 2);
    EXPECT_NEAR(pts[0].x, -5, 1e-12);
    EXPECT_NEAR(pts[0].y, 5, 1e-12);
    EXPECT_NEAR(pts[1].x, 5, 1e-12);
    EXPECT_NEAR(pts[1].y, 15, 1e-12);
    PointD end, start, centre;
    ASSERT_TRUE(r->GetEndPoint(end) && r->GetStartPoint(start) && r->GetCenter(centre));
    EXPECT_NEAR(end.x, -5, 1e-12) << "the projection of the first click";
    EXPECT_NEAR(start.x, 5, 1e-12);
    EXPECT_NEAR(centre.x, 0, 1e-12);
    EXPECT_NEAR(centre.y, 10, 1e-12);
    double len = 0;
    ASSERT_TRUE(r->GetLength(len));
    // The projection runs at right angles to P1-P2, so the dimension line is as long as the
    // measured distance, 10 x sqrt(2) pixels.
    EXPECT_NEAR(len, std::sqrt(200.0), 1e-12);
    // Hits on the dimension line and on an extension line, not in the empty middle.
    EXPECT_TRUE(r->HitTest(POINT{0, 10}));
    // This point lies between P1 and its projection (-5, 5), that is, on the extension line.
    EXPECT_TRUE(r->HitTest(POINT{-3, 3}));
    EXPECT_FALSE(r->HitTest(POINT{5, 5 + 0})) << "P1-P2 itself is not drawn";

    // P3 on the line: the projections are P1 and P2 themselves, P1-P2 is hit.
    Rect* on = ThreePoint(RectLine3P, POINT{0, 0}, POINT{10, 10}, POINT{4, 4});
    ASSERT_EQ(on->GetPoints(pts), 2);
    EXPECT_NEAR(pts[0].x, 0, 1e-12);
    EXPECT_NEAR(pts[1].y, 10, 1e-12);
    EXPECT_TRUE(on->HitTest(POINT{6, 6}));

    // Still drawing (two points): no points, no centre, no hit, label by the bounds.
    auto* drawing = Add<Rect>(RectLine3P, RECT{0, 0, 0, 0});
    drawing->TrackCreationPoint(POINT{10, 0}, 0);
    EXPECT_EQ(drawing->GetPoints(pts), 0);
    EXPECT_FALSE(drawing->GetCenter(centre));
    EXPECT_FALSE(drawing->HitTest(POINT{5, 0}));
    EXPECT_EQ(drawing->GetHandleCount(), 2);
}

TEST_F(RectTest, ConstrainedCreationAndHandleDrags)
{
    auto* v = Add<Rect>(RectVLine, RECT{10, 10, 10, 10});
    // The vertical type drops the mouse's x without any key; the plain line below needs Ctrl or
    // Shift for the same effect.
    v->TrackCreationPoint(POINT{40, 70}, 0);
    EXPECT_EQ(v->bounds(), (RECT{10, 10, 10, 70})) << "the vertical tool keeps x";
    auto* l = Add<Rect>(RectLine, RECT{10, 10, 10, 10});
    l->TrackCreationPoint(POINT{40, 70}, EditCtrl);
    EXPECT_EQ(l->bounds(), (RECT{10, 10, 40, 10})) << "Ctrl keeps y";
    // Each tracking call starts from the first point and the mouse, not from the previous result,
    // so switching from Ctrl to Shift restores the full y of 70.
    l->TrackCreationPoint(POINT{40, 70}, EditShift);
    EXPECT_EQ(l->bounds(), (RECT{10, 10, 10, 70})) << "Shift keeps x";
    // The click's own position (99, 99) is ignored: the end stays where tracking last put it.
    EXPECT_FALSE(l->AddCreationPoint(POINT{99, 99}, 0)) << "the second click ends the line";
    EXPECT_EQ(l->bounds(), (RECT{10, 10, 10, 70}));

    auto* h = Make(RectHLine, RECT{10, 20, 50, 20});
    // With Ctrl the drag moves both ends to y = 35, so the line stays horizontal, and the dragged
    // end also follows x to 60. Without Ctrl the y of 90 below is dropped.
    h->MoveHandle(2, POINT{60, 35}, EditCtrl);
    EXPECT_EQ(h->bounds(), (RECT{10, 35, 60, 35})) << "Ctrl slides the whole line";
    h->MoveHandle(1, POINT{0, 90}, 0);
    EXPECT_EQ(h->bounds(), (RECT{0, 35, 60, 35})) << "without Ctrl only along the line";

    // Line handle 2 is the second point; moved into the image.
    auto* line = Make(RectLine, RECT{10, 10, 20, 20});
    // Each coordinate is limited separately: 5000 becomes 1000, the image's right edge, and -5
    // becomes 0.
    line->MoveHandle(2, POINT{5000, -5}, 0);
    EXPECT_EQ(line->bounds(), (RECT{10, 10, 1000, 0}));
    EXPECT_EQ(line->GetHandleCount(), 2);
    EXPECT_EQ(line->GetHandleCursor(1), Qt::SizeAllCursor);
}

TEST_F(RectTest, MovingAndCroppingThreePointLines)
{
    // The second click at (200, 300) is flattened to the y of the first, while the third point
    // stays free to set the offset.
    Rect* r = ThreePoint(RectHLine3P, POINT{100, 100}, POINT{200, 300}, POINT{150, 20});
    EXPECT_EQ(r->bounds(), (RECT{100, 100, 200, 100})) << "the horizontal tool keeps y";
    // The third point is at y = 20, so 20 of the wanted 50 pixels are left. The whole shape moves
    // by that amount, since limiting the points one by one would change the offset.
    r->MoveBy(POINT{0, -50}, 0);
    EXPECT_EQ(r->thirdPoint(), (POINT{150, 0})) << "clamped by the third point";
    EXPECT_EQ(r->bounds(), (RECT{100, 80, 200, 80}));

    // The new origin may lie past some points, so coordinates can turn negative: the third point
    // goes from y = 0 to -40. It isn't clamped, as that would distort the shape.
    r->ShiftOrigin(30, 40);
    EXPECT_EQ(r->bounds(), (RECT{70, 40, 170, 40}));
    EXPECT_EQ(r->thirdPoint(), (POINT{120, -40}));
    // A shape already partly outside has no valid room to limit the move to, so the full -100
    // applies to all three points.
    r->MoveBy(POINT{0, -100}, 0);
    EXPECT_EQ(r->thirdPoint(), (POINT{120, -140})) << "outside the image: moved unclamped";
    EXPECT_EQ(r->bounds(), (RECT{70, -60, 170, -60}));
}

TEST_F(RectTest, HitTestsOfAreaTypes)
{
    Rect* frame = Make(RectRectangle, RECT{100, 100, 200, 150});
    // The left edge is at x = 100. One pixel inside hits and three pixels outside still do, but
    // four no longer.
    EXPECT_TRUE(frame->HitTest(POINT{101, 130}));
    EXPECT_TRUE(frame->HitTest(POINT{97, 130}));
    EXPECT_FALSE(frame->HitTest(POINT{150, 130})) << "the inside of an unfilled rectangle";
    EXPECT_FALSE(frame->HitTest(POINT{96, 130}));
    frame->SetFillFlag(1);
    EXPECT_TRUE(frame->HitTest(POINT{150, 130}));

    Rect* ellipse = Make(RectEllipse, RECT{100, 100, 200, 140}); // centre (150, 120), 50 x 20
    EXPECT_TRUE(ellipse->HitTest(POINT{199, 120}));
    EXPECT_TRUE(ellipse->HitTest(POINT{150, 102}));
    EXPECT_FALSE(ellipse->HitTest(POINT{150, 120}));
    // For (104, 104) the ellipse equation gives (46 / 50)^2 + (16 / 20)^2, about 1.49, which is
    // well outside although the point is within the bounding box.
    EXPECT_FALSE(ellipse->HitTest(POINT{104, 104})) << "inside the box, outside the ring";
    ellipse->SetFillFlag(1);
    EXPECT_TRUE(ellipse->HitTest(POINT{150, 120}));

    // The selection rectangle may be dragged from any corner, so its reversed corners must be
    // sorted. Touching edges count as inside, and moving one edge in by a pixel excludes the
    // shape.
    EXPECT_TRUE(ellipse->IsInsideRect(RECT{200, 140, 100, 100}));
    EXPECT_FALSE(ellipse->IsInsideRect(RECT{101, 100, 200, 140}));
}

TEST_F(RectTest, LabelsInCalibratedUnits)
{
    controller->SetResolution(2000);
    CurrentLengthUnit = 3;
    Rect* rect = Make(RectRectangle, RECT{20, 16, 10, 10});
    rect->SetLabelFlagsField(LabelBit(LabelArea));
    QString text;
    ASSERT_TRUE(rect->GetValueText(text));
    // A single quantity is shown bare, without a name. The text after mm is the translated square
    // suffix, so it is looked up here as well rather than typed in.
    EXPECT_EQ(text, "15.00mm" + i18n_string(QStringLiteral("ids_square")));
    // With several items, each goes on a line of its own with its translated name. The perimeter
    // carries the unit, whereas width and height are plain numbers.
    rect->SetLabelFlagsField(LabelBit(LabelPerimeter) | LabelBit(LabelWidthHeight));
    ASSERT_TRUE(rect->GetValueText(text));
    EXPECT_EQ(text, i18n_string(QStringLiteral("ids_perimeter")) + ": 16.00mm\n" +
                        i18n_string(QStringLiteral("ids_width")) + ": 5.00\n" +
                        i18n_string(QStringLiteral("ids_height")) + ": 3.00");

    Rect* line = Make(RectLine, RECT{12, 0, 0, 16});
    // The area bit has no meaning for a line and the length is shown without a name, even though
    // two bits are set.
    line->SetLabelFlagsField(LabelBit(LabelArea) | LabelBit(LabelLength));
    ASSERT_TRUE(line->GetValueText(text));
    EXPECT_EQ(text, "10.00mm") << "a line shows its length whatever the bits";
    Rect* arrow = Make(RectArrow, RECT{0, 0, 5, 5});
    EXPECT_FALSE(arrow->GetValueText(text));
    EXPECT_FALSE(arrow->HasValueLabel());
    EXPECT_FALSE(arrow->HasMeasurement());

    // Anchors: the line's middle plus 4 pixels, centred; the ellipse's left at mid height.
    POINT a;
    // The middle of (12, 0) and (0, 16) is (6, 8), and 4 pixels to the right give (10, 8). Label
    // position 1 moves the anchor to (12, 0), the first point of this line.
    EXPECT_EQ(line->GetLabelAnchor(a), LabelAlignCentred);
    EXPECT_EQ(a, (POINT{10, 8}));
    line->SetLabelPosition(1);
    EXPECT_EQ(line->GetLabelAnchor(a), LabelAlignAbove);
    EXPECT_EQ(a, (POINT{12, 0}));
    // The corners are reversed, so the left side has to come from the smaller x, 10. The mid
    // height is (40 + 10) / 2 = 25.
    Rect* ellipse = Make(RectEllipse, RECT{30, 40, 10, 10});
    EXPECT_EQ(ellipse->GetLabelAnchor(a), LabelAlignAbove);
    EXPECT_EQ(a, (POINT{10, 25}));
}

TEST_F(RectTest, PropertyRowsAndEdits)
{
    Rect* line = Make(RectLine, RECT{0, 0, 30, 40});
    PropertyRowList rows;
    line->FillPropertyRows(rows, true);
    // The identifiers are collected in order and compared as a whole, so an extra, missing or
    // moved row fails. A line has no fill row among them.
    std::vector<int32_t> ids;
    for (const StyleRow& r : rows.styleRows())
        ids.push_back(r.propertyId);
    EXPECT_EQ(ids, (std::vector<int32_t>{PropName, PropLabelItems, PropLabelPosition, PropPenWidth,
                                         PropPenColor, PropPenStyle, PropArrowStart, PropArrowEnd,
                                         PropMidpoint, PropAuxiliary}));
    std::vector<int32_t> results;
    for (const ResultRow& r : rows.resultRows())
        results.push_back(r.resultId);
    EXPECT_EQ(results, (std::vector<int32_t>{ResultPoint, ResultPoint, ResultLength, ResultSlope,
                                             ResultAngle}));
    // No calibration is set here, so the 30-40-50 triangle gives its length in pixels. The
    // positions 2 and 3 follow the two point results at the start of the list.
    EXPECT_EQ(rows.resultRows()[2].value, "50.00");
    EXPECT_EQ(rows.resultRows()[3].value, "-1.33") << "-dy / dx of (P1 - P2) with y down";
    ASSERT_EQ(rows.pointRows().size(), 2u);

    StyleRow aux;
    aux.propertyId = PropAuxiliary;
    aux.value = 1;
    EXPECT_TRUE(line->ApplyProperty(aux));
    EXPECT_EQ(line->lineFlags(), uint32_t(RectAuxiliary));
    std::unique_ptr<Shape> copy = line->Clone();
    EXPECT_EQ(static_cast<Rect*>(copy.get())->lineFlags(), uint32_t(RectAuxiliary))
        << "a copy keeps its line settings";
    StyleRow fill;
    fill.propertyId = PropFill;
    // The refusal matches the row list above: a property that isn't offered for a line can't be
    // applied to it either.
    EXPECT_FALSE(line->ApplyProperty(fill)) << "lines have no fill";

    // An axis-bound line edits only its free coordinate.
    Rect* h = Make(RectHLine, RECT{0, 20, 30, 20});
    PointRow p;
    p.x = 50;
    p.y = 90;
    // Points count from 0 here, so index 1 is the right end. Its x becomes 50, while the y of 90
    // is ignored because the line is bound to y = 20.
    EXPECT_TRUE(h->ApplyPointProperty(1, p));
    EXPECT_EQ(h->bounds(), (RECT{0, 20, 50, 20}));

    Rect* dim = ThreePoint(RectLine3P, POINT{0, 0}, POINT{10, 10}, POINT{0, 10});
    PropertyRowList points(RequestPoints);
    dim->FillPropertyRows(points, true);
    // A dimension line lists its three clicked points for editing, unlike GetPoints, which gives
    // the two projected ends.
    EXPECT_EQ(points.pointRows().size(), 3u);
    p.x = 1;
    p.y = 12;
    EXPECT_TRUE(dim->ApplyPointProperty(2, p));
    EXPECT_EQ(dim->thirdPoint(), (POINT{1, 12}));
    // False means that nothing changed, so a caller can tell a real edit from a repeated value.
    EXPECT_FALSE(dim->ApplyPointProperty(2, p)) << "unchanged";
}

TEST_F(RectTest, FactoryMakesEveryRectKindWithItsStyleGroup)
{
    // The defaults are set before the factory runs because a new shape takes its style at
    // creation. The arrow value 7 is out of range on purpose and must come out as 2 at both ends.
    MeasureDefaults.group(StyleGroupId::LINE3P).logpen = LOGPEN{1, {2, 0}, 0x123456};
    MeasureDefaults.line3pArrow = 7;
    struct Case {
        MeasureKind kind;
        uint32_t type;
    };
    // The pairs cover both directions: the kind selects the type at creation, and GetKind must
    // give the same kind back from that type.
    const Case cases[] = {
        {MeasureKind::Line, RectLine},         {MeasureKind::Rect2, RectRectangle},
        {MeasureKind::Ellipse2P, RectEllipse}, {MeasureKind::VLine, RectVLine},
        {MeasureKind::HLine, RectHLine},       {MeasureKind::Arrow, RectArrow},
        {MeasureKind::Line3P, RectLine3P},     {MeasureKind::VLine3P, RectVLine3P},
        {MeasureKind::HLine3P, RectHLine3P}};
    for (const Case& c : cases) {
        std::unique_ptr<Shape> s = CreateShapeForKind(c.kind, POINT{3, 4});
        auto* r = dynamic_cast<Rect*>(s.get());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->type(), c.type);
        EXPECT_EQ(r->GetKind(), c.kind);
        // A new shape begins with both corners on the click, so its bounds are empty until
        // tracking moves the second one.
        EXPECT_EQ(r->bounds(), (RECT{3, 4, 3, 4}));
    }
    std::unique_ptr<Shape> s = CreateShapeForKind(MeasureKind::HLine3P, POINT{0, 0});
    auto* r = static_cast<Rect*>(s.get());
    // The horizontal three-point line has no style entry of its own in this test; it takes the pen
    // from the LINE3P group.
    EXPECT_EQ(r->pen(), (LOGPEN{1, {2, 0}, 0x123456}));
    EXPECT_EQ(r->arrow1(), 2);
    EXPECT_EQ(r->arrow2(), 2);
    EXPECT_EQ(r->pointCount(), 2);
}

// The rectangle on the device road frames exactly l..r-1 and t..b-1 at zoom 2.
TEST_F(RectTest, DrawingOnBothRoads)
{
    // Zoom 2 doubles the bounds to (10, 10, 30, 20) on the device. The right and bottom limits are
    // exclusive: (29, 19) is the last framed pixel and (30, 20) stays white.
    controller->viewState().zoomNumerator = 2;
    Rect* rect = Make(RectRectangle, RECT{5, 5, 15, 10});
    rect->SetPen(LOGPEN{0, {0, 0}, 0x000000});
    // Labels are switched off so that text can't colour the sampled pixels.
    rect->SetLabelFlagsField(0);
    QImage gdi(40, 30, QImage::Format_RGB32);
    gdi.fill(Qt::white);
    {
        // The block ends painting before the image is read, and the device context goes before the
        // painter it draws through.
        QPainter p(&gdi);
        GdiDeviceContext dc(p);
        rect->DrawGdi(dc, false);
    }
    EXPECT_NE(gdi.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_NE(gdi.pixel(29, 19), qRgb(255, 255, 255));
    EXPECT_EQ(gdi.pixel(30, 20), qRgb(255, 255, 255));
    EXPECT_EQ(gdi.pixel(20, 15), qRgb(255, 255, 255)) << "not filled";

    rect->SetFillFlag(1);
    rect->SetBrush(LOGBRUSH{0, 0x00FF00, 0});
    QImage d2d(40, 30, QImage::Format_RGB32);
    d2d.fill(Qt::white);
    {
        QPainter p(&d2d);
        D2DRenderTarget t(p);
        D2DSolidBrush brush;
        rect->DrawD2D(t, brush, false);
    }
    EXPECT_EQ(d2d.pixel(20, 15), qRgb(0, 255, 0)) << "filled with the brush colour";

    // A three-point line draws its extension lines beyond the dimension line.
    Rect* dim = ThreePoint(RectLine3P, POINT{2, 2}, POINT{2, 12}, POINT{10, 0});
    dim->SetLabelFlagsField(0);
    dim->SetPen(LOGPEN{0, {0, 0}, 0x000000});
    // The zoom goes back to 1, so the pixels below can be read as image coordinates.
    controller->viewState().zoomNumerator = 1;
    QImage ext(40, 30, QImage::Format_RGB32);
    ext.fill(Qt::white);
    {
        QPainter p(&ext);
        GdiDeviceContext dc(p);
        dim->DrawGdi(dc, false);
    }
    EXPECT_NE(ext.pixel(6, 2), qRgb(255, 255, 255)) << "extension line from P1";
    EXPECT_NE(ext.pixel(10, 7), qRgb(255, 255, 255)) << "dimension line at x = 10";
    // The overshoot runs from x = 10 to about 17, so 16 is still drawn and 18 is beyond it.
    EXPECT_NE(ext.pixel(16, 12), qRgb(255, 255, 255)) << "overshoot of 7 pixels";
    EXPECT_EQ(ext.pixel(18, 12), qRgb(255, 255, 255));
}

} // namespace
