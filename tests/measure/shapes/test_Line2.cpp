// Two-line constructions: the construction rules while clicking, quantities by hand calculation,
// records of several versions and the drawn lines.
#include "tests/measure/shapes/MeasureFixtures.h"
#include "tests/measure/shapes/RecordBytes.h"

#include "measure/props/LabelFont.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/PropertyRowList.h"
#include "measure/shapes/D2DRenderTarget.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "measure/shapes/LabelFlags.h"
#include "measure/shapes/Line2.h"
#include "measure/shapes/LuaBridge.h"
#include "measure/shapes/ShapeFactory.h"
#include "measure/shapes/ShapeRecord.h"
#include "measure/shapes/ShapeRecordIo.h"

#include <QImage>
#include <QPainter>

namespace {

class Line2Test : public MeasureTest {
protected:
    void SetUp() override
    {
        MeasureTest::SetUp();
        InitMeasureDefaults();
    }
    Line2* Make(MeasureKind kind, POINT press)
    {
        return static_cast<Line2*>(layer->AddShape(CreateShapeForKind(kind, press)));
    }
    // Clicks after the press, each tracked first as the mouse would.
    static bool Click(Line2* s, POINT q)
    {
        s->TrackCreationPoint(q, 0);
        return s->AddCreationPoint(q, 0);
    }
    std::unique_ptr<Shape> Read(RecordBytes b, int version)
    {
        b.sized();
        RecordReader r(b.data);
        return ReadShape(r, version, layer);
    }
    static void ExpectPoint(POINT p, int32_t x, int32_t y, const char* what)
    {
        EXPECT_EQ(p.x, x) << what;
        EXPECT_EQ(p.y, y) << what;
    }
};

TEST_F(Line2Test, Parallel2KeepsTheSecondLineParallelAndMeasuresTheDistance)
{
    // Vertical first line: the fourth point copies the third's x.
    Line2* v = Make(MeasureKind::Parallel2, {10, 10});
    EXPECT_TRUE(Click(v, {10, 100}));
    EXPECT_TRUE(Click(v, {50, 20}));
    EXPECT_FALSE(Click(v, {60, 90})) << "the fourth click finishes";
    ExpectPoint(v->point(3), 50, 90, "vertical");
    double d = 0;
    ASSERT_TRUE(v->GetDistance(d));
    EXPECT_DOUBLE_EQ(d, 40);

    // Horizontal first line: y is copied.
    Line2* h = Make(MeasureKind::Parallel2, {0, 0});
    Click(h, {100, 0});
    Click(h, {0, 30});
    Click(h, {80, 45});
    ExpectPoint(h->point(3), 80, 30, "horizontal");
    ASSERT_TRUE(h->GetDistance(d));
    EXPECT_DOUBLE_EQ(d, 30);

    // A slanted line 1 of slope 1: the fourth point becomes the foot on the parallel through
    // P2 = (0, 20): from (30, 40) the foot on y = x + 20 is (25, 45).
    Line2* s = Make(MeasureKind::Parallel2, {0, 0});
    Click(s, {100, 100});
    Click(s, {0, 20});
    Click(s, {30, 40});
    ExpectPoint(s->point(3), 25, 45, "slanted");
    ASSERT_TRUE(s->GetDistance(d));
    EXPECT_NEAR(d, 20 / std::sqrt(2.0), 1e-9);
    double len = 0, second = 0;
    ASSERT_TRUE(s->GetLength(len));
    ASSERT_TRUE(s->GetSecondLength(second));
    EXPECT_NEAR(len, std::sqrt(20000.0), 1e-9);
    EXPECT_NEAR(second, std::sqrt(25.0 * 25 * 2), 1e-9);
}

TEST_F(Line2Test, Vertical3FootIsTruncatedAndFinishesOnTheThirdClick)
{
    Line2* s = Make(MeasureKind::Vertical3, {0, 0});
    EXPECT_TRUE(Click(s, {30, 10}));
    EXPECT_FALSE(Click(s, {10, 30}));
    EXPECT_EQ(s->pointCount(), 4);
    Line2* f = Make(MeasureKind::Vertical3, {0, 0});
    Click(f, {3, 1});
    Click(f, {1, 3});
    // t = 0.6: (1.8, 0.6) truncated toward zero, not rounded to (2, 1).
    ExpectPoint(f->point(3), 1, 0, "truncated foot");
    ExpectPoint(s->point(3), 18, 6, "exact foot");
    double len = 0;
    ASSERT_TRUE(s->GetLength(len));
    EXPECT_NEAR(len, std::hypot(8.0, 24.0), 1e-9);
}

TEST_F(Line2Test, Parallel4PairsOppositeLinesWithoutCrossing)
{
    Line2* s = Make(MeasureKind::Parallel4, {0, 0});
    // Line 2 drawn right to left; lines 3 and 4 left to right.
    const POINT clicks[] = {{100, 0}, {100, 10}, {0, 10}, {0, 50}, {100, 50}, {0, 60}};
    for (POINT q : clicks)
        EXPECT_TRUE(Click(s, q));
    EXPECT_EQ(s->pointCount(), 8);
    EXPECT_FALSE(Click(s, {100, 60})) << "the click after the eighth point finishes";
    double d = 0;
    ASSERT_TRUE(s->GetDistance(d));
    EXPECT_DOUBLE_EQ(d, 50); // centre lines y = 5 and y = 55
}

TEST_F(Line2Test, ListKindsSpacingsTotalsAndMeans)
{
    // PARALLELANY: base (0,0)-(100,0), parallels through (50,10) and (50,30).
    Line2* p = Make(MeasureKind::ParallelAny, {0, 0});
    for (POINT q : {POINT{100, 0}, POINT{50, 10}, POINT{50, 30}})
        Click(p, q);
    // Each click leaves a new floating point; the right press drops it.
    ASSERT_EQ(p->listPoints().size(), 5u);
    EXPECT_TRUE(p->DropLastListPoint());
    double v = 0;
    ASSERT_TRUE(p->GetDistance(v));
    EXPECT_DOUBLE_EQ(v, 30);

    RecordBytes b = BaseRecord(8, 0, 0, 0, 0, 0, 1, 0xFF, 0, 0, 0);
    b.i32(Line2ParallelAny).i32(0).zeros(64).i32(1).u32(0).i32(1).i32(0).u32(0xFF00);
    b.i32(0).i32(0).u32(4).i32(0).i32(0).i32(100).i32(0).i32(50).i32(10).i32(50).i32(30);
    b.u32(0);
    std::unique_ptr<Shape> read = Read(b, 19);
    ASSERT_TRUE(read);
    auto& any = static_cast<Line2&>(*read);
    EXPECT_EQ(any.GetKind(), MeasureKind::ParallelAny);
    ASSERT_EQ(any.listPoints().size(), 4u);
    ASSERT_TRUE(any.GetSegmentLength(1, v));
    EXPECT_DOUBLE_EQ(v, 20) << "spacing to the previous parallel";
    ASSERT_TRUE(any.GetDistance(v));
    EXPECT_DOUBLE_EQ(v, 30) << "the last parallel from the base line";
    ASSERT_TRUE(any.GetMeanSegmentLength(v));
    EXPECT_DOUBLE_EQ(v, 15);
    StyleRow cumulative;
    cumulative.propertyId = PropCumulative;
    cumulative.value = 1;
    EXPECT_TRUE(any.ApplyProperty(cumulative));
    ASSERT_TRUE(any.GetSegmentLength(1, v));
    EXPECT_DOUBLE_EQ(v, 30) << "cumulative: from the base line";

    // VERTICALANY: perpendiculars of 5 and 7; the total needs four list points.
    Line2* q = Make(MeasureKind::VerticalAny, {0, 0});
    Click(q, {100, 0});
    Click(q, {10, 5});
    q->DropLastListPoint();
    EXPECT_FALSE(q->GetDistance(v)) << "three list points";
    EXPECT_TRUE(q->HasMeasurement());
    q->AddCreationPoint({10, 5}, 0);
    Click(q, {20, 7});
    q->DropLastListPoint();
    ASSERT_EQ(q->listPoints().size(), 4u);
    ASSERT_TRUE(q->GetDistance(v));
    EXPECT_DOUBLE_EQ(v, 5 + 7);
}

TEST_F(Line2Test, ControlKeepsTheBaseLineHorizontal)
{
    Line2* s = Make(MeasureKind::ParallelAny, {10, 10});
    Click(s, {100, 40});
    s->MoveHandle(2, {120, 70}, EditCtrl);
    ExpectPoint(s->listPoints()[1], 120, 10, "Control drag of the second base point");
    s->MoveHandle(2, {130, 90}, EditShift);
    ExpectPoint(s->listPoints()[1], 10, 90, "Shift keeps it vertical");
}

TEST_F(Line2Test, RecordsOfOldVersionsAndRefusedRecords)
{
    // Version 1: old base record, subtype, count and four points only.
    RecordBytes v1 = OldBaseRecord(8, 0, 0, 0, 0);
    v1.i32(Line2Parallel2).i32(4).i32(1).i32(2).i32(3).i32(4).i32(5).i32(6).i32(7).i32(8);
    std::unique_ptr<Shape> s = Read(v1, 1);
    ASSERT_TRUE(s);
    auto& a = static_cast<Line2&>(*s);
    ExpectPoint(a.point(3), 7, 8, "P3");
    ExpectPoint(a.point(4), 0, 0, "P4 stays zero");

    // Version 3: points P4..P7 and the auxiliary pen, no dimension offset.
    RecordBytes v3 = OldBaseRecord(9, 0, 0, 0, 0);
    v3.i32(Line2Vertical4).i32(4).zeros(32).zeros(32).i32(0).u32(1).i32(3).i32(0).u32(0x123456);
    s = Read(v3, 3);
    ASSERT_TRUE(s);
    auto& b = static_cast<Line2&>(*s);
    EXPECT_EQ(b.GetKind(), MeasureKind::Vertical4);
    EXPECT_EQ(b.auxiliaryPen().lopnColor, 0x123456u);
    EXPECT_EQ(b.auxiliaryFlag(), 0);
    // Written back under the perpendicular's geometry type 9, read from the subtype.
    std::vector<uint8_t> out(b.GetSerializedSize());
    RecordWriter w(out);
    ASSERT_TRUE(b.Serialize(w, 0, 0));
    EXPECT_EQ(out[4] | out[5] << 8 | out[6] << 16 | out[7] << 24, 9);

    RecordBytes bad = OldBaseRecord(8, 0, 0, 0, 0);
    bad.i32(9).i32(4).zeros(32);
    EXPECT_FALSE(Read(bad, 1)) << "unknown subtype";
    RecordBytes many = OldBaseRecord(8, 0, 0, 0, 0);
    many.i32(Line2Parallel2).i32(9).zeros(32);
    EXPECT_FALSE(Read(many, 1)) << "more points than the construction holds";
    RecordBytes huge = BaseRecord(25, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0);
    huge.i32(Line2ParallelAny).i32(0).zeros(64).i32(1).zeros(16).i32(0).i32(0).u32(0x10000000);
    EXPECT_FALSE(Read(huge, 19)) << "a list longer than the record";
}

TEST_F(Line2Test, WrittenRecordReadsBackTheSameConstruction)
{
    Line2* s = Make(MeasureKind::Parallel2, {0, 0});
    Click(s, {100, 100});
    Click(s, {0, 20});
    Click(s, {30, 40});
    std::vector<uint8_t> out(s->GetSerializedSize());
    EXPECT_EQ(out.size(), 310u);
    RecordWriter w(out);
    ASSERT_TRUE(s->Serialize(w, 0, 0));
    RecordReader r(out);
    std::unique_ptr<Shape> again = ReadShape(r, 19, layer);
    ASSERT_TRUE(again);
    auto& b = static_cast<Line2&>(*again);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(b.point(i), s->point(i)) << i;
    EXPECT_EQ(b.pointCount(), 4);
}

TEST_F(Line2Test, DeviceRoadDrawsBothLines)
{
    Line2* s = Make(MeasureKind::Parallel2, {10, 10});
    LOGPEN p = s->pen();
    p.lopnWidth.x = 1;
    p.lopnStyle = PS_SOLID;
    p.lopnColor = 0x000000;
    s->SetPen(p);
    Click(s, {10, 60});
    Click(s, {40, 10});
    Click(s, {40, 60});
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter painter(&img);
        GdiDeviceContext dc(painter);
        s->DrawGdi(dc, false);
    }
    EXPECT_EQ(qGray(img.pixel(10, 30)), 0);
    EXPECT_EQ(qGray(img.pixel(40, 30)), 0);
    EXPECT_EQ(qGray(img.pixel(25, 30)), 255);
}

// The shape's own drawing carries its label: the distance of two parallels, centred on the
// dimension line between them, where the label hit test then finds it.
TEST_F(Line2Test, DrawingPlacesAndPaintsTheDistanceLabel)
{
    Line2* s = Make(MeasureKind::Parallel2, {10, 10});
    Click(s, {10, 60});
    Click(s, {40, 10});
    Click(s, {40, 60});
    LOGPEN p = s->pen();
    p.lopnColor = 0xFFFFFF; // lines in the background colour: only text is dark
    s->SetPen(p);
    s->SetLabelFlagsField(LabelBit(LabelDistance));
    s->SetLabelOffset(POINT{0, 0});
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter painter(&img);
        GdiDeviceContext dc(painter);
        s->DrawGdi(dc, false);
    }
    // Dimension line from (10, 35) to (40, 35): the text starts at its middle, centred on it.
    const RECT r = s->labelRect();
    EXPECT_EQ(r.left, 25);
    EXPECT_LT(r.top, 35);
    EXPECT_GT(r.bottom, 35);
    int dark = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            dark += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(dark, 0) << "the distance text is painted";
    int32_t part = -1;
    EXPECT_TRUE(s->HitTestLabel(POINT{r.right - 1, (r.top + r.bottom) / 2}, &part));
}

} // namespace

namespace {

std::string LuaText(Line2* s, const char* body)
{
    Shape* shapes[] = {s};
    const LuaResult r =
        RunLuaMeasurement(shapes, std::string("function main(s) local t = s[1] ") + body + " end");
    const auto* text = boost::any_cast<std::string>(&r);
    return text ? *text : std::string("<no string>");
}

} // namespace

TEST_F(Line2Test, LuaTablesCarryTheConstructionsQuantities)
{
    struct Case {
        MeasureKind kind;
        std::vector<POINT> points; // press first
        const char* body;
        const char* expected;
    };
    const char* const pairs = "return t.type .. '|' .. #t.pt .. '|' .. t.length[1] .. ',' .. "
                              "t.length[2] .. '|' .. tostring(t.distance) .. '|' .. "
                              "tostring(t.profiledegree) .. '|' .. tostring(t.flatnessratio)";
    const Case cases[] = {
        {MeasureKind::Parallel2,
         {{10, 10}, {10, 100}, {50, 20}, {60, 90}},
         pairs,
         "parallel2|4|90,70|40|nil|nil"},
        // Lengths 100 and 40: (100 - 40) x 100 / 100 and 100 / 40.
        {MeasureKind::ProfileDegree,
         {{0, 0}, {100, 0}, {0, 10}, {40, 10}},
         pairs,
         "profiledegree|4|100,40|nil|60|nil"},
        {MeasureKind::FlatnessRatio,
         {{0, 0}, {100, 0}, {0, 10}, {40, 10}},
         pairs,
         "flatnessratio|4|100,40|nil|nil|2.5"},
        // Foot of (10, 30) on (0,0)-(30,10) is (18, 6); the length is |(10,30)-(18,6)|.
        {MeasureKind::Vertical3,
         {{0, 0}, {30, 10}, {10, 30}},
         "return t.type .. '|' .. #t.pt .. '|' .. t.pt[3].x .. ',' .. t.pt[3].y .. '|' .. "
         "t.foot[1] .. ',' .. t.foot[2] .. '|' .. string.format('%.4f', t.length)",
         "vertical|3|10,30|18,6|25.2982"},
        {MeasureKind::Parallel3,
         {{0, 0}, {100, 0}, {50, 30}},
         "return t.type .. '|' .. #t.pt .. '|' .. t.distance .. '|' .. tostring(t.length)",
         "parallel3|3|30|nil"},
        // Centre lines y = 5 and y = 55.
        {MeasureKind::Parallel4,
         {{0, 0}, {100, 0}, {100, 10}, {0, 10}, {0, 50}, {100, 50}, {0, 60}, {100, 60}},
         "return t.type .. '|' .. #t.pt .. '|' .. t.pt[8].x .. '|' .. t.distance",
         "parallel4|8|100|50"},
    };
    for (const Case& c : cases) {
        Line2* s = Make(c.kind, c.points.front());
        for (size_t i = 1; i < c.points.size(); ++i)
            Click(s, c.points[i]);
        EXPECT_EQ(LuaText(s, c.body), c.expected) << c.expected;
    }

    // List kinds: every list point, the base line's length for the perpendiculars.
    Line2* any = Make(MeasureKind::ParallelAny, {0, 0});
    for (POINT q : {POINT{100, 0}, POINT{50, 10}, POINT{50, 30}})
        Click(any, q);
    any->DropLastListPoint();
    EXPECT_EQ(LuaText(any, "return t.type .. #t.pt .. '|' .. t.distance .. tostring(t.length)"),
              "parallelany4|30nil");
    Line2* perp = Make(MeasureKind::VerticalAny, {0, 0});
    for (POINT q : {POINT{100, 0}, POINT{10, 5}, POINT{20, 7}})
        Click(perp, q);
    perp->DropLastListPoint();
    EXPECT_EQ(LuaText(perp, "return t.type .. #t.pt .. '|' .. t.distance .. '|' .. t.length"),
              "verticalany4|12|100");
}

TEST_F(Line2Test, UnfinishedConstructionsRefuseTheirLuaTable)
{
    Line2* two = Make(MeasureKind::Parallel2, {0, 0});
    Click(two, {100, 0});
    Line2* base = Make(MeasureKind::ParallelAny, {0, 0});
    Click(base, {100, 0});
    base->DropLastListPoint();
    for (Line2* s : {two, base}) {
        Shape* shapes[] = {s};
        EXPECT_TRUE(RunLuaMeasurement(shapes, "function main() return 1 end").empty());
    }
}

TEST_F(Line2Test, Vertical3HitsItsPerpendicularOnlyOnceItIsPlaced)
{
    Line2* s = Make(MeasureKind::Vertical3, {0, 0});
    Click(s, {30, 10});
    s->TrackCreationPoint({10, 30}, 0); // the floating third point: foot (18, 6)
    ASSERT_EQ(s->pointCount(), 3);
    EXPECT_TRUE(s->HitTest({15, 5})) << "line 1";
    EXPECT_FALSE(s->HitTest({14, 18})) << "the perpendicular before the third click";
    s->AddCreationPoint({10, 30}, 0);
    ASSERT_EQ(s->pointCount(), 4);
    EXPECT_TRUE(s->HitTest({14, 18}));
    EXPECT_FALSE(s->HitTest({60, 60}));
}

TEST_F(Line2Test, ListKindsLabelEachSpacingWhenAsked)
{
    // Base (0,0)-(100,0); parallels through (50,10) and (50,30): spacings 10 and 20, labelled
    // half-way along each spacing.
    Line2* s = Make(MeasureKind::ParallelAny, {0, 0});
    for (POINT q : {POINT{100, 0}, POINT{50, 10}, POINT{50, 30}})
        Click(s, q);
    s->DropLastListPoint();
    s->SetLabelFlagsField(0);
    EXPECT_TRUE(s->SegmentLabels().empty()) << "not chosen";
    s->SetLabelFlagsField(LabelBit(LabelSegmentDistance));
    std::vector<Line2::SegmentLabel> labels = s->SegmentLabels();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, QStringLiteral("10.00px"));
    ExpectPoint(labels[0].anchor, 50, 5, "first spacing");
    EXPECT_EQ(labels[1].text, QStringLiteral("20.00px"));
    ExpectPoint(labels[1].anchor, 50, 20, "second spacing, from the previous parallel");

    // VERTICALANY labels at the point itself.
    Line2* v = Make(MeasureKind::VerticalAny, {0, 0});
    for (POINT q : {POINT{100, 0}, POINT{10, 5}})
        Click(v, q);
    v->DropLastListPoint();
    v->SetLabelFlagsField(LabelBit(LabelSegmentDistance));
    labels = v->SegmentLabels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, QStringLiteral("5.00px"));
    ExpectPoint(labels[0].anchor, 10, 5, "at the point");

    // The device road paints the text right of the anchor, where no line runs.
    LOGPEN p = s->pen();
    p.lopnColor = 0xFFFFFF;
    s->SetPen(p);
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter painter(&img);
        GdiDeviceContext dc(painter);
        s->DrawGdi(dc, false);
    }
    int dark = 0;
    for (int y = 12; y < 28; ++y)
        for (int x = 51; x < 100; ++x)
            dark += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(dark, 0) << "the second spacing's text";
}

// Vertical > Arbitrary with the length label (above the first point, growing upwards) and the
// spacing labels (at each further point): where a spacing label's own place would cover the
// length label or an earlier spacing label, it is drawn clear of them, on the screen road and on
// the device road alike, at every zoom and label size. The length label stays where it was, and
// its hit test finds it there.
TEST_F(Line2Test, SpacingLabelsKeepClearOfTheLengthLabel)
{
    struct Case {
        const char* what;
        std::vector<POINT> points;
        int32_t numerator, denominator, fontSize;
    };
    const std::vector<POINT> three{{100, 150}, {500, 150}, {130, 135}};
    const std::vector<POINT> four{{100, 450}, {500, 450}, {200, 400}, {400, 520}};
    const Case cases[] = {
        {"three points at 100%", three, 1, 1, 16},
        {"three points at 50%", three, 1, 2, 16},
        {"four points at 50%", four, 1, 2, 16},
        {"four points at 33%", four, 1, 3, 16},
        {"four points at 100%, label font 28", four, 1, 1, 28},
        {"four points at 50%, label font 28", four, 1, 2, 28},
    };
    const auto overlap = [](const RECT& a, const RECT& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    for (const Case& c : cases) {
        MeasureDefaults.Label_FontSize = c.fontSize;
        RecreateLabelFont();
        controller->viewState().zoomNumerator = c.numerator;
        controller->viewState().zoomDenominator = c.denominator;
        Line2* s = Make(MeasureKind::VerticalAny, c.points[0]);
        for (size_t i = 1; i < c.points.size(); ++i)
            Click(s, c.points[i]);
        s->DropLastListPoint();
        s->SetFinished(true);
        s->SetLabelOffset(POINT{0, 0});
        s->SetLabelFlagsField(LabelBit(LabelLength) | LabelBit(LabelSegmentDistance));
        const size_t spacings = c.points.size() - 2;
        for (int road = 0; road < 2; ++road) {
            const std::string what = std::string(c.what) + (road ? ", screen" : ", device");
            QImage img(900, 700, QImage::Format_RGB32);
            img.fill(Qt::white);
            {
                QPainter painter(&img);
                if (road == 0) {
                    GdiDeviceContext dc(painter);
                    s->DrawGdi(dc, false);
                } else {
                    D2DRenderTarget target(painter);
                    D2DSolidBrush brush;
                    s->DrawD2D(target, brush, false);
                }
            }
            const RECT label = s->labelRect();
            ASSERT_FALSE(IsRectEmpty(label)) << what;
            // The length label sits above the first point and starts at it.
            const POINT first{MulDiv(c.points[0].x, c.numerator, c.denominator),
                              MulDiv(c.points[0].y, c.numerator, c.denominator)};
            EXPECT_EQ(label.left, first.x) << what;
            EXPECT_EQ(label.bottom, first.y) << what;
            const std::vector<RECT>& boxes = s->segmentLabelRects();
            ASSERT_EQ(boxes.size(), spacings) << what;
            // The first spacing label's own place (starting at its point, centred on it) would
            // cover the length label: the case the user met.
            const POINT p{MulDiv(c.points[2].x, c.numerator, c.denominator),
                          MulDiv(c.points[2].y, c.numerator, c.denominator)};
            const int32_t w = boxes[0].right - boxes[0].left, h = boxes[0].bottom - boxes[0].top;
            EXPECT_TRUE(overlap(RECT{p.x, p.y - h / 2, p.x + w, p.y - h / 2 + h}, label)) << what;
            for (size_t i = 0; i < boxes.size(); ++i) {
                EXPECT_FALSE(IsRectEmpty(boxes[i])) << what;
                EXPECT_FALSE(overlap(boxes[i], label)) << what << ": spacing " << i;
                for (size_t j = 0; j < i; ++j)
                    EXPECT_FALSE(overlap(boxes[i], boxes[j])) << what << ": " << i << ", " << j;
                // Drawn where the box says: dark text inside it.
                int dark = 0;
                for (int y = std::max(0, int(boxes[i].top)); y < boxes[i].bottom; ++y)
                    for (int x = std::max(0, int(boxes[i].left)); x < boxes[i].right; ++x)
                        dark += qGray(img.pixel(x, y)) < 160;
                EXPECT_GT(dark, 0) << what << ": spacing " << i << " painted in its box";
            }
            int32_t part = -1;
            EXPECT_TRUE(s->HitTestLabel(POINT{(label.left + label.right) / 2, label.top + 1},
                                        &part))
                << what;
            EXPECT_EQ(part, 0) << what;
        }
    }
    controller->viewState().zoomNumerator = controller->viewState().zoomDenominator = 1;
}

TEST_F(Line2Test, ControlDragTurnsTheDraggedLineAndTheOtherFollowsFromItsStart)
{
    Line2* s = Make(MeasureKind::Parallel2, {10, 10});
    Click(s, {10, 100});
    Click(s, {50, 20});
    Click(s, {50, 90});
    s->BeginHandleDrag(1, EditCtrl);
    // Line 1 turns to direction (10, 90): P2 drops onto the parallel through P3 = (50, 90),
    // the foot of (50, 20) is (42.3, 20.9).
    s->MoveHandle(1, {0, 10}, EditCtrl);
    ExpectPoint(s->point(2), 42, 21, "first move");
    // Direction (5, 90): from the kept (50, 20) the foot is (46.1, 20.2); from the moved
    // (42, 21) it would be (46.1, 20.8).
    s->MoveHandle(1, {5, 10}, EditCtrl);
    ExpectPoint(s->point(2), 46, 20, "second move starts again from the press");
    ExpectPoint(s->point(3), 50, 90, "the far end stays");

    // A drag pressed without Control keeps nothing, so nothing stale is put back.
    Line2* f = Make(MeasureKind::Parallel4, {0, 0});
    for (POINT q : {POINT{100, 0}, POINT{100, 10}, POINT{0, 10}, POINT{0, 50}, POINT{100, 50},
                    POINT{0, 60}, POINT{100, 60}})
        Click(f, q);
    f->BeginHandleDrag(8, 0);
    f->MoveHandle(8, {100, 70}, EditCtrl);
    ExpectPoint(f->point(7), 100, 70, "the dragged point");
    ExpectPoint(f->point(2), 100, 10, "first points stay");
    ExpectPoint(f->point(4), 0, 50, "first points stay");
    // The second ends follow the new direction (100, 10): (100, 0) drops to (99.0, 9.9).
    ExpectPoint(f->point(1), 99, 10, "second end of line 1");
}

namespace {

// Zoomed out by two, a line at x = -5 lies at -2.5 on the device and its mirror at +5 lies at
// +2.5: both round away from zero, so the two are drawn 3 pixels either side of the origin.
TEST_F(Line2Test, ZoomedOutLinesLeftOfTheOriginRoundLikeTheirMirror)
{
    controller->viewState().zoomDenominator = 2;
    Line2* s = Make(MeasureKind::Parallel2, {-5, 10});
    LOGPEN p = s->pen();
    p.lopnWidth.x = 1;
    p.lopnStyle = PS_SOLID;
    p.lopnColor = 0x000000;
    s->SetPen(p);
    Click(s, {-5, 90});
    Click(s, {5, 10});
    Click(s, {5, 90});
    QImage img(40, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter painter(&img);
        painter.translate(20, 0);
        GdiDeviceContext dc(painter);
        s->DrawGdi(dc, false);
    }
    controller->viewState().zoomDenominator = 1;
    for (const int x : {20 - 3, 20 + 3})
        EXPECT_EQ(qGray(img.pixel(x, 10)), 0) << x;
    for (const int x : {20 - 2, 20 + 2})
        EXPECT_EQ(qGray(img.pixel(x, 10)), 255) << x;
}

} // namespace
