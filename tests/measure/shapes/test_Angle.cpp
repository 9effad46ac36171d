// Angles: the vertex angle and the two-line angle by hand, creation clicks, records in every
// layout, labels, rows and the marker.
#include "tests/measure/shapes/MeasureFixtures.h"
#include "tests/measure/shapes/RecordBytes.h"

#include "measure/layers/LengthUnit.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/PropertyRowList.h"
#include "measure/shapes/Angle.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "measure/shapes/ShapeFactory.h"
#include "measure/shapes/ShapeRecord.h"
#include "measure/shapes/ShapeRecordIo.h"
#include "platform/i18n/I18n.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace {

// Checks angles from the bare geometry up to complete shapes. Clicked() creates an angle through
// the factory and replays the clicks on it, Read() parses a hand-built record as a given version,
// and DrawGdi() paints a shape into an image whose pixels can be examined. Clicked shapes belong
// to the fixture's layer, so their pointers stay usable during the test, while shapes that were
// read belong to the test. Values are in radians; only the label text is in degrees.
constexpr double kPi = std::numbers::pi;

class AngleTest : public MeasureTest {
protected:
    // The first point is the press and goes to the factory, so pts must not be empty. Each later
    // point is first tracked and then added; AddCreationPoint returns true as long as further
    // points are expected.
    Angle* Clicked(MeasureKind kind, std::vector<POINT> pts)
    {
        auto* a = static_cast<Angle*>(layer->AddShape(CreateShapeForKind(kind, pts[0])));
        for (size_t i = 1; i < pts.size(); ++i) {
            a->TrackCreationPoint(pts[i], 0);
            // The last click finishes the angle.
            EXPECT_EQ(a->AddCreationPoint(pts[i], 0), i + 1 < pts.size()) << i;
        }
        a->SetFinished(true);
        return a;
    }
    // Takes the record by value because sized() patches its first four bytes; the caller's bytes
    // stay as they were.
    std::unique_ptr<Shape> Read(RecordBytes b, int version)
    {
        b.sized();
        RecordReader r(b.data);
        return ReadShape(r, version, layer);
    }
    QImage DrawGdi(Shape& s)
    {
        // The image starts white, so a sampled pixel of another colour means that something was
        // drawn there.
        QImage img(400, 400, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        GdiDeviceContext dc(p);
        s.DrawGdi(dc, false);
        return img;
    }
};

TEST_F(AngleTest, VertexAngleByHand)
{
    EXPECT_DOUBLE_EQ(AngleAtVertex({10, 0}, {0, 0}, {0, 10}), kPi / 2);
    EXPECT_NEAR(AngleAtVertex({10, 0}, {0, 0}, {-10, 0}), kPi, 1e-7);
    EXPECT_NEAR(AngleAtVertex({10, 0}, {0, 0}, {10, 10}), kPi / 4, 1e-12);
    // The first arm has no length and therefore no direction; the result is 0 and not NaN.
    EXPECT_EQ(AngleAtVertex({3, 3}, {3, 3}, {0, 10}), 0);
    // The direction (3, 4) has length 5, so a distance of 10 gives (6, 8), beyond the second
    // point: the distance is not limited by it.
    const PointD t = PointTowards(POINT{0, 0}, POINT{3, 4}, 10);
    EXPECT_DOUBLE_EQ(t.x, 6);
    EXPECT_DOUBLE_EQ(t.y, 8);
    EXPECT_EQ(PointTowards(POINT{5, 5}, POINT{5, 0}, 2), (PointD{5, 3}));
}

TEST_F(AngleTest, ThreeAndFourClicks)
{
    // Press (first arm end), vertex, second arm end: the third click ends it.
    Angle* a = Clicked(MeasureKind::Angle3, {{100, 0}, {0, 0}, {0, 50}});
    ASSERT_TRUE(a->IsComplete());
    double v = 0;
    ASSERT_TRUE(a->GetAngle(v));
    EXPECT_DOUBLE_EQ(v, kPi / 2);
    PointD c;
    ASSERT_TRUE(a->GetCenter(c));
    // The centre is the mean of the three points: (100 + 0 + 0) / 3.
    EXPECT_NEAR(c.x, 100.0 / 3, 1e-12);

    // Two lines drawn in opposite directions give the obtuse angle.
    Angle* two = Clicked(MeasureKind::Angle4, {{0, 0}, {10, 0}, {20, 10}, {10, 20}});
    EXPECT_EQ(two->pointCount(), 4);
    ASSERT_TRUE(two->GetAngle(v));
    // The first line runs along (10, 0) and the second along (-10, 10), which are 135 degrees
    // apart. The order of the clicks counts: reversing one line would give 45.
    EXPECT_NEAR(v, 3 * kPi / 4, 1e-12);
    PointD x;
    ASSERT_TRUE(two->Intersection(x));
    // The lines are extended beyond their ends: the second satisfies x + y = 30 and so meets y = 0
    // at x = 30, outside both drawn segments.
    EXPECT_NEAR(x.x, 30, 1e-9);
    EXPECT_NEAR(x.y, 0, 1e-9);
    EXPECT_FALSE(two->GetCenter(c)) << "only the three-point angle has a centre";

    // Shift on the vertex arm keeps x: a vertical arm.
    auto* s = static_cast<Angle*>(layer->AddShape(CreateShapeForKind(MeasureKind::Angle3, {5, 5})));
    // From (5, 5) the pointer is 35 away in x and 85 in y, so the arm becomes vertical and only y
    // follows.
    s->TrackCreationPoint(POINT{40, 90}, EditShift);
    EXPECT_EQ(s->point(1), (POINT{5, 90}));
    EXPECT_FALSE(s->HasMeasurement());
    EXPECT_FALSE(s->GetAngle(v));
}

TEST_F(AngleTest, RecordsOfBothLayoutsAndOlderVersions)
{
    Angle* a = Clicked(MeasureKind::Angle4, {{0, 0}, {10, 0}, {20, 10}, {10, 20}});
    a->SetPen(LOGPEN{0, {1, 0}, 0xFF});
    a->SetLabelFlagsField(0x100);
    StyleRow arrow;
    arrow.propertyId = PropArrows3;
    arrow.value = 2;
    ASSERT_TRUE(a->ApplyProperty(arrow));
    std::vector<uint8_t> out(a->GetSerializedSize());
    RecordWriter w(out);
    ASSERT_TRUE(a->Serialize(w, 0, 0));
    RecordBytes e = BaseRecord(1, 0, 0, 0, 0, 0, 1, 0xFF, 0, 0, 0x100);
    // Three points come first, then a byte 1 that precedes the fourth point, and then the arrow.
    // With the options byte and three zeros that makes 38 bytes after the 206 of the base, 244 in
    // all.
    e.i32(0).i32(0).i32(10).i32(0).i32(20).i32(10).u8(1).i32(10).i32(20).u8(2);
    e.u8(uint8_t(a->options())).zeros(3).sized();
    // The brush of the record is the style group's: taken from the bytes written.
    std::copy(out.begin() + 48, out.begin() + 60, e.data.begin() + 48);
    // The brush takes bytes 48 to 59: 28 bytes up to the border field, 16 of pen and 4 of fill
    // flag come before it.
    EXPECT_EQ(out, e.data);
    EXPECT_EQ(out.size(), 244u);
    std::unique_ptr<Shape> back = Read(RecordBytes{out}, 19);
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<Angle*>(back.get())->arrow(), 2);
    EXPECT_EQ(static_cast<Angle*>(back.get())->point(3), (POINT{10, 20}));

    // Version 14: a three-point angle is exactly 198 + 24 bytes.
    RecordBytes v14 = V10BaseRecord(1, 0, 0, 0, 0, 8).u8(0);
    // The zero byte appended above brings the 197-byte base to 198; three points of two 32-bit
    // numbers add 24.
    v14.i32(10).i32(0).i32(0).i32(0).i32(0).i32(10);
    std::unique_ptr<Shape> s = Read(v14, 14);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetKind(), MeasureKind::Angle3);
    // Written again, it takes the current layout: 206 + 24 + 4 bytes.
    EXPECT_EQ(s->GetSerializedSize(), 234u);
    // Version 12: a two-line angle with its arrow byte; version 10 has none.
    RecordBytes v12 = V10BaseRecord(1, 0, 0, 0, 0, 8).u8(0);
    v12.i32(0).i32(0).i32(10).i32(0).i32(20).i32(10).u8(1).i32(10).i32(20).u8(1);
    s = Read(v12, 12);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetKind(), MeasureKind::Angle4);
    EXPECT_EQ(static_cast<Angle*>(s.get())->arrow(), 1);
    RecordBytes v10 = V10BaseRecord(1, 0, 0, 0, 0, 8);
    v10.i32(0).i32(0).i32(10).i32(0).i32(20).i32(10).u8(1).i32(10).i32(20);
    s = Read(v10, 10);
    ASSERT_TRUE(s);
    EXPECT_EQ(static_cast<Angle*>(s.get())->pointCount(), 4);
}

TEST_F(AngleTest, LabelsAndIntersectionRows)
{
    Angle* a = Clicked(MeasureKind::Angle3, {{100, 0}, {0, 0}, {0, 50}});
    QString text;
    ASSERT_TRUE(a->GetValueText(text));
    EXPECT_EQ(text, "90.00" + i18n_string(QStringLiteral("ids_anglesym1")));
    POINT anchor;
    EXPECT_EQ(a->GetLabelAnchor(anchor), LabelAlignTopLeft);
    EXPECT_EQ(anchor, (POINT{0, 0}));

    // Crossing inside the image: label there; parallel lines: label at the first point and
    // the intersection row not available.
    Angle* crossing = Clicked(MeasureKind::Angle4, {{0, 100}, {50, 100}, {200, 0}, {200, 50}});
    // The first line lies on y = 100 and the second on x = 200, so they meet at (200, 100)
    // although the segments do not touch.
    EXPECT_EQ(crossing->GetLabelAnchor(anchor), LabelAlignAbove);
    EXPECT_EQ(anchor, (POINT{200, 100}));
    Angle* parallel = Clicked(MeasureKind::Angle4, {{10, 10}, {50, 10}, {10, 30}, {50, 30}});
    EXPECT_EQ(parallel->GetLabelAnchor(anchor), LabelAlignAbove);
    EXPECT_EQ(anchor, (POINT{10, 10}));
    PropertyRowList rows(RequestResults);
    parallel->FillPropertyRows(rows, true);
    // Stops the test before row 1, the intersection, is read from a list that is too short.
    ASSERT_GE(rows.resultRows().size(), 2u);
    EXPECT_EQ(rows.resultRows()[1].value, i18n_string(QStringLiteral("ids_na")));
    PropertyRowList items(RequestPoints);
    parallel->FillPropertyRows(items, true);
    EXPECT_EQ(items.pointRows().size(), 4u);
    PointRow row;
    row.x = 60;
    row.y = 30;
    EXPECT_TRUE(parallel->ApplyPointProperty(3, row));
    EXPECT_EQ(parallel->point(3), (POINT{60, 30}));
    // Point indexes run from 0 to 3 here, so 4 is refused.
    EXPECT_FALSE(parallel->ApplyPointProperty(4, row));
}

TEST_F(AngleTest, MarkerSquareArcOrNone)
{
    MeasureDefaults.angleMarker = 1;
    // A right angle at (100, 300): the square's corner is 13 pixels along both arms.
    Angle* right = Clicked(MeasureKind::Angle3, {{300, 300}, {100, 300}, {100, 100}});
    right->SetLabelFlagsField(0);
    QImage img = DrawGdi(*right);
    // The corner is at (113, 287), so this pixel lies on the square's upright side.
    EXPECT_NE(img.pixel(113, 293), qRgb(255, 255, 255)) << "square marker";

    Angle* acute = Clicked(MeasureKind::Angle3, {{300, 300}, {100, 300}, {130, 100}});
    acute->SetLabelFlagsField(0);
    img = DrawGdi(*acute);
    // This pixel is about 14.8 from the vertex, outside an arc of radius 13, while the side of a
    // square would pass through it.
    EXPECT_EQ(img.pixel(113, 293), qRgb(255, 255, 255)) << "an arc, not a square";
    EXPECT_NE(img.pixel(113, 299), qRgb(255, 255, 255)) << "the arc meets the first arm";

    // Arms shorter than twice the radius: the drawing equals the one without marker.
    Angle* shortArms = Clicked(MeasureKind::Angle3, {{120, 300}, {100, 300}, {100, 280}});
    shortArms->SetLabelFlagsField(0);
    // Both arms are 20 long, less than 2 * 13 = 26, so switching the marker off must not change a
    // single pixel.
    const QImage with = DrawGdi(*shortArms);
    StyleRow off;
    off.propertyId = PropAngleMarker;
    off.value = 0;
    ASSERT_TRUE(shortArms->ApplyProperty(off));
    EXPECT_EQ(DrawGdi(*shortArms), with);
}

TEST_F(AngleTest, MovesStopAtTheImageEdge)
{
    Angle* a = Clicked(MeasureKind::Angle3, {{100, 10}, {50, 50}, {100, 90}});
    // Moving by -30 would take the point at y = 10 to -20. The move is cut to -10 for the whole
    // shape, so its form is kept.
    a->MoveBy(POINT{0, -30}, 0);
    EXPECT_EQ(a->point(0), (POINT{100, 0}));
    EXPECT_EQ(a->point(1), (POINT{50, 40}));
    a->ShiftOrigin(0, 20);
    // The origin shift took y from 0 to -20; the shape is not pulled back inside, and the full -5
    // applies.
    a->MoveBy(POINT{0, -5}, 0);
    EXPECT_EQ(a->point(0), (POINT{100, -25})) << "already outside: unclamped";
}

} // namespace
