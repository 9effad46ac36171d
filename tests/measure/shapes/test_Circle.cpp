// Circle shapes: records in every layout, derived circles and quantities checked by hand,
// creation, handles, moves, labels, pixel statistics, property rows and drawing.
#include "tests/measure/shapes/MeasureFixtures.h"
#include "tests/measure/shapes/RecordBytes.h"

#include "image/PackedDib.h"
#include "measure/layers/LengthUnit.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/PropertyRowList.h"
#include "measure/shapes/Circle.h"
#include "measure/shapes/D2DRenderTarget.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "measure/shapes/LabelFlags.h"
#include "measure/shapes/ShapeFactory.h"
#include "measure/shapes/ShapeRecord.h"
#include "measure/shapes/ShapeRecordIo.h"
#include "platform/i18n/I18n.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace {

using std::numbers::pi;

// Two ownership rules apply here. Clicked hands its shape to the layer and returns a borrowed
// pointer, while Read returns a shape that the caller owns and that was never added to the layer.
class CircleTest : public MeasureTest {
protected:
    // A circle made by the tool's clicks: the first point constructs it, every further point is
    // tracked and then clicked.
    Circle* Clicked(MeasureKind kind, std::vector<POINT> pts)
    {
        // The factory already consumes the first point, so the loop below starts at index 1.
        std::unique_ptr<Shape> s = CreateShapeForKind(kind, pts[0]);
        // The cast is unchecked, so kind has to be one for which the factory builds a Circle.
        auto* c = static_cast<Circle*>(layer->AddShape(std::move(s)));
        for (size_t i = 1; i < pts.size(); ++i) {
            c->TrackCreationPoint(pts[i], 0);
            const bool more = c->AddCreationPoint(pts[i], 0);
            // AddCreationPoint answers true while it still wants points. With four points, clicks
            // 1 and 2 must give true and click 3 false, so a list of the wrong length for the kind
            // fails here.
            EXPECT_EQ(more, i + 1 < pts.size()) << "click " << i;
        }
        c->SetFinished(true);
        return c;
    }
    std::unique_ptr<Shape> Read(const std::vector<uint8_t>& bytes, int version)
    {
        RecordReader r(bytes);
        return ReadShape(r, version, layer);
    }
};

TEST_F(CircleTest, CurrentRecordMatchesTheHandBuiltLayout)
{
    // The subtype written for this kind is 8 and it uses four points. P4 and P5 are stored all the
    // same, because the record has a fixed set of six.
    Circle* c = Clicked(MeasureKind::Annulus3, {{10, 10}, {30, 10}, {20, 20}, {20, 40}});
    c->SetPen(LOGPEN{0, {1, 0}, 0xFF});
    c->SetFillFlag(0);
    c->SetBrush(LOGBRUSH{0, 0, 0});
    c->SetLabelFlagsField(0x80);
    std::vector<uint8_t> out(c->GetSerializedSize());
    RecordWriter w(out);
    // The two arguments are subtracted from every stored point, so P0 (10, 10) is written as (5,
    // 5) and P3 (20, 40) as (15, 35).
    ASSERT_TRUE(c->Serialize(w, 5, 5));
    RecordBytes e = BaseRecord(10, 5, 5, 5, 5, 0, 1, 0xFF, 0, 0, 0x80);
    // Subtype, then P0 to P2 shifted by 5, then the point count.
    e.u32(8).i32(5).i32(5).i32(25).i32(5).i32(15).i32(15).i32(4);
    e.i32(15).i32(35).i32(-5).i32(-5).i32(-5).i32(-5); // P3, then P4 and P5 (zero, shifted)
    // Two label offsets and the circle flags. The offsets are relative to the label, so the shift
    // leaves them at zero.
    e.i32(0).i32(0).i32(0).i32(0).u32(0).sized();
    EXPECT_EQ(out, e.data);
    EXPECT_EQ(out.size(), 282u);

    std::unique_ptr<Shape> back = Read(out, kCurrentBlobVersion);
    ASSERT_TRUE(back);
    std::vector<uint8_t> again(back->GetSerializedSize());
    RecordWriter w2(again);
    // The points read back are already shifted, so this pass writes with no shift. Equal bytes
    // also show that reading keeps the unused P4 and P5 at (-5, -5) instead of resetting them.
    ASSERT_TRUE(back->Serialize(w2, 0, 0));
    EXPECT_EQ(again, out);
}

TEST_F(CircleTest, OlderVersionsAndRefusedCounts)
{
    // The builder is taken by value, so every call extends its own copy. It appends the subtype,
    // P0 (1, 2), P1 (3, 4), P2 (5, 6) and the count, 32 bytes in all.
    auto head = [](RecordBytes b, uint32_t subtype, int32_t n) {
        b.u32(subtype).i32(1).i32(2).i32(3).i32(4).i32(5).i32(6).i32(n);
        return b;
    };
    // Version 1: the 32 bytes only; P3..P5 zero.
    RecordBytes v1 = head(OldBaseRecord(10, 0, 0, 0, 0), 6, 6);
    std::unique_ptr<Shape> s = Read(v1.sized().data, 1);
    ASSERT_TRUE(s);
    auto* c = static_cast<Circle*>(s.get());
    EXPECT_EQ(c->point(3), (POINT{0, 0}));
    EXPECT_EQ(c->point(2), (POINT{5, 6}));
    // The count is kept as stored, although this version carries no coordinates for the last three
    // of the six points.
    EXPECT_EQ(c->pointCount(), 6);

    // Version 3: P3..P5, no label offsets.
    RecordBytes v3 = head(OldBaseRecord(12, 0, 0, 0, 0), 4, 3);
    v3.i32(7).i32(8).i32(9).i32(10).i32(11).i32(12);
    s = Read(v3.sized().data, 3);
    ASSERT_TRUE(s);
    c = static_cast<Circle*>(s.get());
    EXPECT_EQ(c->point(5), (POINT{11, 12}));
    EXPECT_EQ(c->extraLabelOffset(0), (POINT{0, 0}));

    // Version 12: label offsets, no circle flags.
    RecordBytes v12 = head(V10BaseRecord(10, 0, 0, 0, 0, 7).u8(0), 0, 0);
    // The 24 zero bytes are P3 to P5. The two label offsets (1, 2) and (3, 4) follow, so offset 1
    // is (3, 4).
    v12.zeros(24).i32(1).i32(2).i32(3).i32(4);
    s = Read(v12.sized().data, 12);
    ASSERT_TRUE(s);
    c = static_cast<Circle*>(s.get());
    EXPECT_EQ(c->extraLabelOffset(1), (POINT{3, 4}));
    EXPECT_EQ(c->circleFlags(), 0u);

    // Counts the subtype cannot hold and unknown subtypes are refused.
    struct Bad {
        uint32_t subtype;
        int32_t n;
    };
    // Two groups: known subtypes with a count that does not suit them, and subtypes past the last
    // one. 0xFFFFFFFF would pass an upper limit check done on a signed value.
    for (Bad b : {Bad{3, 9}, Bad{6, 1}, Bad{8, 5}, Bad{9, 2}, Bad{0xFFFFFFFF, 2}}) {
        RecordBytes r = head(BaseRecord(10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), b.subtype, b.n);
        // The tail is complete, with points, label offsets and flags, so the refusal comes from
        // the subtype or count and not from a short record.
        r.zeros(24 + 16 + 4);
        EXPECT_FALSE(Read(r.sized().data, 19)) << b.subtype << " " << b.n;
    }
}

TEST_F(CircleTest, CircleThroughThreePointsByHand)
{
    CircleD c;
    // The perpendicular bisectors are x = 5 and y = 5. They meet at (5, 5), at distance sqrt(25 +
    // 25) from each point.
    ASSERT_TRUE(CircleThroughThreePoints({0, 0}, {10, 0}, {0, 10}, c));
    EXPECT_DOUBLE_EQ(c.cx, 5);
    EXPECT_DOUBLE_EQ(c.cy, 5);
    EXPECT_DOUBLE_EQ(c.r, std::sqrt(50.0));
    EXPECT_FALSE(CircleThroughThreePoints({0, 0}, {5, 5}, {10, 10}, c));
    // Two equal points leave only one bisector, so this is refused just like the collinear case.
    EXPECT_FALSE(CircleThroughThreePoints({3, 4}, {3, 4}, {10, 10}, c));
}

TEST_F(CircleTest, QuantitiesByHand)
{
    controller->SetResolution(2000); // 2 pixels per millimetre
    // Unit 3 is the one whose label text reads mm in LabelsAndRows.
    CurrentLengthUnit = 3;
    // Centre (100, 100), point at distance 10 pixels = 5 mm.
    Circle* c1 = Clicked(MeasureKind::Circle1, {{100, 100}, {106, 108}});
    double v = 0;
    ASSERT_TRUE(c1->GetRadius(v));
    EXPECT_DOUBLE_EQ(v, 5);
    ASSERT_TRUE(c1->GetArea(v));
    EXPECT_DOUBLE_EQ(v, 25 * pi);
    // For a full circle the length is the circumference, 2 * pi * 5 mm.
    ASSERT_TRUE(c1->GetLength(v));
    EXPECT_DOUBLE_EQ(v, 10 * pi);
    PointD centre;
    // Positions are scaled like lengths: 100 pixels at 2 pixels per millimetre give 50.
    ASSERT_TRUE(c1->GetCenter(centre));
    EXPECT_EQ(centre, (PointD{50, 50}));

    // Annulus: r1 = 10, r2 = 20 pixels (5 and 10 mm).
    Circle* ring = Clicked(MeasureKind::Annulus, {{100, 100}, {110, 100}, {100, 120}});
    double a = 0, b = 0;
    // The fill flag decides what area means for an annulus. When set, it is the ring alone, 100 pi
    // - 25 pi, and there is no pair of areas to report. When clear, the two discs are measured
    // separately.
    ring->SetFillFlag(1);
    ASSERT_TRUE(ring->GetArea(v));
    EXPECT_DOUBLE_EQ(v, 75 * pi) << "the ring";
    EXPECT_FALSE(ring->GetAreas(a, b));
    ring->SetFillFlag(0);
    ASSERT_TRUE(ring->GetArea(v));
    EXPECT_DOUBLE_EQ(v, 25 * pi) << "the first disc";
    ASSERT_TRUE(ring->GetAreas(a, b));
    EXPECT_DOUBLE_EQ(b, 100 * pi);
    // The second length belongs to the second circle: radius 10 mm gives 20 pi.
    ASSERT_TRUE(ring->GetSecondLength(v));
    EXPECT_DOUBLE_EQ(v, 20 * pi);

    // Three collinear points: no circle, but a measurement; three handles.
    Circle* flat = Clicked(MeasureKind::Circle3, {{0, 0}, {5, 5}, {10, 10}});
    EXPECT_FALSE(flat->GetArea(v));
    EXPECT_TRUE(flat->HasMeasurement());
    // A circle that can be fitted has a fourth handle at its centre. Without a centre only the
    // three clicked points remain.
    EXPECT_EQ(flat->GetHandleCount(), 3);

    // Zero radius: everything 0; hit within the tolerance of the centre.
    Circle* dot = Clicked(MeasureKind::Circle1, {{200, 200}, {200, 200}});
    // A zero radius is a valid result of 0, unlike the collinear case above, where the getter
    // itself returns false.
    ASSERT_TRUE(dot->GetArea(v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(dot->HitTest(POINT{202, 200}));
    EXPECT_FALSE(dot->HitTest(POINT{206, 200}));
}

TEST_F(CircleTest, ArcSweepsThroughTheMiddlePoint)
{
    // Points at angles 3, 3.1 and -3 rad on a circle of radius 1000 around (2000, 2000):
    // the middle angle is not between the ends, so the arc crosses +-pi.
    controller->SetImageBounds(RECT{0, 0, 4000, 4000});
    // Whole pixels are what a click can deliver, so the angles survive only approximately.
    auto at = [](double t) {
        return POINT{int32_t(std::lround(2000 + 1000 * std::cos(t))),
                     int32_t(std::lround(2000 + 1000 * std::sin(t)))};
    };
    // Going from 3 to -3 directly would sweep 6 rad through 0. The middle point 3.1 selects the
    // short way across pi, 2 pi - 6, about 0.283 rad.
    Circle* arc = Clicked(MeasureKind::Arc, {at(3), at(3.1), at(-3)});
    double sweep = 0;
    ASSERT_TRUE(arc->GetAngle(sweep));
    // The points are rounded to whole pixels, so the fitted circle differs slightly.
    EXPECT_NEAR(sweep, 2 * pi - 6, 1e-2);
    double len = 0;
    // The expected length is radius times sweep, about 283 pixels.
    ASSERT_TRUE(arc->GetLength(len));
    EXPECT_NEAR(len, 1000 * (2 * pi - 6), 10);
    EXPECT_TRUE(arc->HitTest(at(pi))) << "the arc includes the angle pi";
    EXPECT_FALSE(arc->HitTest(at(0))) << "the far side is not on the arc";
    PointD end;
    ASSERT_TRUE(arc->GetEndPoint(end));
    EXPECT_EQ(end, (PointD{double(at(3).x), double(at(3).y)})) << "the sweep starts at P0";
}

TEST_F(CircleTest, TwoCircleAnglesAndHollowness)
{
    // P0 and P2 are the two centres, both (50, 50). The radii 10 and 20 differ, so only the
    // centres coincide.
    Circle* same = Clicked(MeasureKind::TwoCircle1, {{50, 50}, {60, 50}, {50, 50}, {50, 70}});
    double v = 0;
    ASSERT_TRUE(same->GetAngle(v));
    EXPECT_EQ(v, 0) << "coincident centres of TWOCIRCLE1";
    ASSERT_TRUE(same->GetDistance(v));
    EXPECT_EQ(v, 0);

    // Both triples lie on the circle of radius 10 around (10, 10), the first over its top and the
    // second over its bottom.
    const std::vector<POINT> six = {{0, 10}, {10, 0}, {20, 10}, {0, 10}, {10, 20}, {20, 10}};
    Circle* two = Clicked(MeasureKind::TwoCircle3, six);
    // The same geometry that gives 0 for TwoCircle1 gives pi / 2 here, so a shared shortcut for
    // coincident centres would change one of the two results.
    ASSERT_TRUE(two->GetAngle(v));
    EXPECT_DOUBLE_EQ(v, pi / 2) << "coincident centres of TWOCIRCLE3";

    Circle* hollow = Clicked(MeasureKind::CircleHollowness, six);
    // With a single label bit set, the value text holds just that quantity. The circles are equal,
    // hence 100 percent.
    hollow->SetLabelFlagsField(LabelBit(LabelHollowness));
    QString text;
    ASSERT_TRUE(hollow->GetValueText(text));
    EXPECT_EQ(text, "100.00%");
    // This kind takes six points like TwoCircle3 but offers neither distance nor angle.
    EXPECT_FALSE(hollow->GetDistance(v));
    EXPECT_FALSE(hollow->GetAngle(v));
}

TEST_F(CircleTest, HandlesAndCentreDrags)
{
    Circle* c3 = Clicked(MeasureKind::Circle3, {{100, 110}, {110, 100}, {120, 110}});
    ASSERT_EQ(c3->GetHandleCount(), 4);
    // Handles count from 1 and points from 0, so handles 1 to 3 are P0 to P2 and handle 4 is the
    // centre.
    EXPECT_EQ(c3->GetHandlePoint(4), (PointD{110, 110}));
    EXPECT_NE(c3->GetHandleCursor(4), c3->GetHandleCursor(1)) << "the centre moves the figure";
    // The centre goes from (110, 110) to (200, 300), and that offset of (90, 190) is added to all
    // the points: P0 (100, 110) becomes (190, 300).
    c3->MoveHandle(4, POINT{200, 300}, EditEndDrag);
    EXPECT_EQ(c3->point(0), (POINT{190, 300}));
    EXPECT_EQ(c3->point(2), (POINT{210, 300}));

    // First three points collinear, second circle present: 7 handles, the last the second
    // centre, which moves only the second circle.
    Circle* two = Clicked(MeasureKind::TwoCircle3,
                          {{0, 0}, {5, 5}, {10, 10}, {300, 310}, {310, 300}, {320, 310}});
    // Six point handles plus one centre. The first circle has none, so the second centre takes
    // number 7 instead of 8.
    ASSERT_EQ(two->GetHandleCount(), 7);
    EXPECT_EQ(two->GetHandlePoint(7), (PointD{310, 310}));
    // The offset is (100, 100), which takes P3 from (300, 310) to (400, 410).
    two->MoveHandle(7, POINT{410, 410}, 0);
    EXPECT_EQ(two->point(3), (POINT{400, 410}));
    EXPECT_EQ(two->point(0), (POINT{0, 0}));

    // A point handle is clamped into the image.
    Circle* c1 = Clicked(MeasureKind::Circle1, {{100, 100}, {110, 100}});
    c1->MoveHandle(2, POINT{5000, -3}, 0);
    // Each coordinate is clamped by itself, and the limit 1000 is an allowed position.
    EXPECT_EQ(c1->point(1), (POINT{1000, 0}));
}

TEST_F(CircleTest, MovesClampUnlessAlreadyOutside)
{
    Circle* c = Clicked(MeasureKind::Circle2, {{10, 10}, {30, 10}});
    // The leftmost point is at x = 10, so only 10 of the 50 pixels to the left are allowed.
    c->MoveBy(POINT{-50, 0}, 0);
    EXPECT_EQ(c->point(0), (POINT{0, 10}));
    // Moving the origin by 20 subtracts 20 from every x and is not clamped, which is how points
    // come to lie outside the image.
    c->ShiftOrigin(20, 0);
    EXPECT_EQ(c->point(0), (POINT{-20, 10}));
    c->MoveBy(POINT{-5, 0}, 0);
    EXPECT_EQ(c->point(0), (POINT{-25, 10})) << "a point already outside: unrestricted";

    Circle* two =
        Clicked(MeasureKind::TwoCircle1, {{100, 100}, {110, 100}, {300, 300}, {310, 300}});
    // Parts count from 0. The position is 10 pixels from the second centre (300, 300), which is
    // that circle's radius.
    EXPECT_EQ(two->HitTestPart(POINT{300, 310}), 1);
    two->MovePart(1, POINT{10, 10}, 0);
    EXPECT_EQ(two->point(3), (POINT{310, 310}));
    EXPECT_EQ(two->point(0), (POINT{100, 100}));
}

TEST_F(CircleTest, LabelsAndRows)
{
    controller->SetResolution(2000);
    CurrentLengthUnit = 3;
    Circle* ring = Clicked(MeasureKind::Annulus, {{100, 100}, {110, 100}, {100, 120}});
    ring->SetFillFlag(1);
    ring->SetLabelFlagsField(LabelBit(LabelArea));
    QString text;
    ASSERT_TRUE(ring->GetValueText(text));
    // The suffix is fetched through the same translation call, so the test does not depend on the
    // language.
    EXPECT_EQ(text,
              QString::asprintf("%.2fmm", 75 * pi) + i18n_string(QStringLiteral("ids_square")));
    ring->SetFillFlag(0);
    // Two circles give two radii joined by a comma, with the unit written once.
    ring->SetLabelFlagsField(LabelBit(LabelRadius));
    ASSERT_TRUE(ring->GetValueText(text));
    EXPECT_EQ(text, "5.00, 10.00mm");

    Circle* c2 = Clicked(MeasureKind::Circle2, {{10, 20}, {31, 40}});
    POINT a;
    EXPECT_EQ(c2->GetLabelAnchor(a), LabelAlignAbove);
    // The midpoint of (10, 20) and (31, 40) is (20.5, 30), and the half pixel is dropped.
    EXPECT_EQ(a, (POINT{20, 30}));
    c2->SetLabelPosition(1);
    c2->GetLabelAnchor(a);
    // Label position 1 anchors at P0 instead of the midpoint.
    EXPECT_EQ(a, (POINT{10, 20}));

    // Point row 4 of an ANNULUS3 is P3; the count stays 4. Rows beyond the points are refused.
    Circle* a3 = Clicked(MeasureKind::Annulus3, {{10, 10}, {30, 10}, {20, 20}, {20, 40}});
    PointRow row;
    row.x = 20;
    row.y = 50;
    // The index counts from 0, so 3 is the last valid one and 4, equal to the count, is already
    // refused.
    EXPECT_TRUE(a3->ApplyPointProperty(3, row));
    EXPECT_EQ(a3->point(3), (POINT{20, 50}));
    EXPECT_EQ(a3->pointCount(), 4);
    EXPECT_FALSE(a3->ApplyPointProperty(4, row));
    EXPECT_FALSE(a3->ApplyPointProperty(-1, row));
    PropertyRowList points(RequestPoints);
    a3->FillPropertyRows(points, true);
    // The list follows the point count, not the six points held in storage.
    EXPECT_EQ(points.pointRows().size(), 4u);

    StyleRow cross;
    cross.propertyId = PropCircleCentre;
    cross.value = 1;
    EXPECT_TRUE(c2->ApplyProperty(cross));
    EXPECT_EQ(c2->circleFlags() & CircleCentreCross, uint32_t(CircleCentreCross));
    StyleRow arrow;
    arrow.propertyId = PropArrowStart;
    EXPECT_FALSE(ring->ApplyProperty(arrow));
}

TEST_F(CircleTest, RingStatisticsAndTheFillToggle)
{
    PackedDibPtr img = AllocateDib(40, 40, 8);
    for (int32_t y = 0; y < 40; ++y)
        std::fill_n(DibStoredRow(img.get(), y), 40, uint8_t(100));
    controller->SetPixelSource(img.get());
    // Radii 1 and 2 around (20, 20): the 13 positions with d^2 <= 4, minus the centre, minus
    // (22, 20) and (20, 22), which lie on the box's excluded right column and bottom row.
    Circle* ring = Clicked(MeasureKind::Annulus, {{20, 20}, {21, 20}, {20, 22}});
    PixelStats st;
    ASSERT_TRUE(ring->GetPixelStats(st, true));
    // The first disc is not taken out of the ring here, only its centre position is.
    EXPECT_EQ(st.count, 10);
    EXPECT_EQ(st.minimum, st.maximum);
    StyleRow fill;
    fill.propertyId = PropFill;
    fill.value = 1;
    ASSERT_TRUE(ring->ApplyProperty(fill));
    // A count of -1 marks statistics that have not been computed.
    EXPECT_EQ(ring->cachedStats().count, -1) << "the fill decides the area: caches dropped";
    Circle* two = Clicked(MeasureKind::TwoCircle1, {{10, 10}, {12, 10}, {30, 30}, {32, 30}});
    EXPECT_FALSE(two->GetPixelStats(st, true));
    // The controller was given a borrowed pointer, and img is released before the fixture's
    // controller goes away.
    controller->SetPixelSource(nullptr);
}

TEST_F(CircleTest, DrawingDiscsAndFallbackPolylines)
{
    Circle* c = Clicked(MeasureKind::Circle1, {{20, 20}, {30, 20}});
    // Without a label no text can land on the sampled pixels.
    c->SetLabelFlagsField(0);
    c->SetPen(LOGPEN{0, {0, 0}, 0});
    c->SetFillFlag(1);
    c->SetBrush(LOGBRUSH{0, 0x00FF00, 0});
    QImage d2d(50, 50, QImage::Format_RGB32);
    d2d.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read.
        QPainter p(&d2d);
        D2DRenderTarget t(p);
        D2DSolidBrush brush;
        c->DrawD2D(t, brush, false);
    }
    // (25, 25) is about 7 pixels from the centre, inside the radius of 10, while (20, 5) is 15
    // away.
    EXPECT_EQ(d2d.pixel(25, 25), qRgb(0, 255, 0));
    EXPECT_EQ(d2d.pixel(20, 5), qRgb(255, 255, 255));

    Circle* flat = Clicked(MeasureKind::Circle3, {{2, 2}, {10, 2}, {30, 2}});
    flat->SetLabelFlagsField(0);
    flat->SetPen(LOGPEN{0, {0, 0}, 0});
    QImage gdi(50, 50, QImage::Format_RGB32);
    gdi.fill(Qt::white);
    {
        QPainter p(&gdi);
        GdiDeviceContext dc(p);
        flat->DrawGdi(dc, false);
    }
    EXPECT_NE(gdi.pixel(20, 2), qRgb(255, 255, 255)) << "collinear: drawn as a polyline";
}

} // namespace
