// The two drawing roads rendered into small images: the pixels the device road fixes and where
// the screen road differs.
#include "tests/measure/shapes/MeasureFixtures.h"

#include "measure/props/LabelFont.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/ArrowDrawing.h"
#include "measure/shapes/D2DRenderTarget.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "measure/shapes/Point.h"
#include "platform/win/ScreenDpi.h"

#include <QImage>
#include <QPainter>

#include <set>
#include <utility>

namespace {

// A new QImage has undefined contents, so it must be filled before any pixel is compared with
// white.
QImage White(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// The positions whose pixel is no longer white.
std::set<std::pair<int, int>> Touched(const QImage& img)
{
    // Comparing whole sets catches stray pixels as well as missing ones. A position drawn in white
    // would not show up.
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                out.insert({x, y});
    return out;
}

bool IsTouched(const QImage& img, int x, int y)
{
    return img.pixel(x, y) != qRgb(255, 255, 255);
}

// The callback draws on a fresh image at the origin, so the result depends on nothing but that
// callback.
template <class F> QImage DrawGdi(int w, int h, F f)
{
    QImage img = White(w, h);
    QPainter p(&img);
    GdiDeviceContext dc(p);
    f(dc);
    return img;
}

// The counterpart for the screen road, with the same white start, so that both results can be
// examined by the same helpers.
template <class F> QImage DrawD2D(int w, int h, F f)
{
    QImage img = White(w, h);
    QPainter p(&img);
    D2DRenderTarget t(p);
    f(t);
    return img;
}

TEST(DeviceRoad, LineToStopsBeforeItsEndPoint)
{
    const QImage img = DrawGdi(20, 20, [](GdiDeviceContext& dc) {
        dc.MoveTo(2, 3);
        dc.LineTo(9, 3);
        dc.MoveTo(4, 6);
        dc.LineTo(10, 12);
    });
    std::set<std::pair<int, int>> expected;
    // The line to x = 9 covers 2 to 8. The diagonal below likewise ends at (9, 11), one step
    // before (10, 12).
    for (int x = 2; x < 9; ++x)
        expected.insert({x, 3});
    for (int i = 0; i < 6; ++i)
        expected.insert({4 + i, 6 + i});
    EXPECT_EQ(Touched(img), expected);
}

TEST(DeviceRoad, MarkerCrossRunsOneStepPastItsArmsAndStopsThere)
{
    // s = 3 at (10, 10): (7, 7) to (14, 14) and (13, 7) to (6, 14), end points excluded.
    MeasureDefaults.handleHalfSize = 3;
    const POINT at{10, 10};
    const QImage img = DrawGdi(24, 24, [&](GdiDeviceContext& dc) {
        // Style and width of the pen are ignored and its colour is kept. Colours are in COLORREF
        // order with red in the low byte, so 0x0000FF is red.
        DrawMarkerCrossesGdi(dc, &at, 1, LOGPEN{PS_DASH, {5, 0}, 0x0000FF});
    });
    std::set<std::pair<int, int>> expected;
    // Each arm has seven pixels, (7, 7) to (13, 13) and (13, 7) to (7, 13). They share (10, 10),
    // so the set holds 13 positions.
    for (int i = 0; i < 7; ++i) {
        expected.insert({7 + i, 7 + i});
        expected.insert({13 - i, 7 + i});
    }
    EXPECT_EQ(Touched(img), expected) << "solid and one pixel wide whatever the pen";
    EXPECT_EQ(img.pixel(7, 7), qRgb(255, 0, 0));
}

TEST(DeviceRoad, DashedCosmeticPenFollowsTheDevicePattern)
{
    const QImage img = DrawGdi(40, 4, [](GdiDeviceContext& dc) {
        GdiPen pen;
        pen.style = PS_DOT;
        dc.SelectPen(pen);
        dc.MoveTo(0, 1);
        dc.LineTo(20, 1);
    });
    // The period is six pixels, three drawn and three left: 0 to 2 are set, 3 to 5 stay white, and
    // 6 starts the next dot.
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(IsTouched(img, x, 1), (x % 6) < 3) << "x " << x;
}

class HandleDrawing : public MeasureTest {};

TEST_F(HandleDrawing, DeviceRoadInvertsTheHandleOutlineAndASecondPassRestoresIt)
{
    MeasureDefaults.handleHalfSize = 3;
    // The rectangle is collapsed to one position so that its eight handles coincide. Inverting the
    // same outline eight times would cancel out and show nothing, so equal handles have to be
    // drawn once.
    auto* s =
        Add<TestShape>(MeasureKind::Rect2, ShapeGeometryType::Rectangle, RECT{10, 10, 10, 10});
    QImage img = White(24, 24);
    img.setPixel(10, 10, qRgb(12, 34, 56)); // inside: untouched by the outline
    const QImage before = img;
    {
        QPainter p(&img);
        GdiDeviceContext dc(p);
        s->DrawHandlesGdi(dc); // eight equal handles: drawn once
    }
    std::set<std::pair<int, int>> outline;
    // The outline is the border of a 7 by 7 square from 7 to 13. The corners are inserted twice
    // and the set keeps them once, which leaves 24 positions.
    for (int i = 7; i <= 13; ++i) {
        outline.insert({i, 7});
        outline.insert({i, 13});
        outline.insert({7, i});
        outline.insert({13, i});
    }
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const bool on = outline.count({x, y}) > 0;
            // Inverting white gives black. The coloured pixel at the centre must come through
            // unchanged, which a filled handle would not allow.
            EXPECT_EQ(img.pixel(x, y), on ? qRgb(0, 0, 0) : before.pixel(x, y)) << x << "," << y;
        }
    {
        QPainter p(&img);
        GdiDeviceContext dc(p);
        // Inversion undoes itself, so drawing the handles again erases them without repainting the
        // image underneath.
        s->DrawHandlesGdi(dc);
    }
    EXPECT_EQ(img, before);
}

TEST_F(HandleDrawing, ScreenRoadStrokesOnePixelFurtherWithAntialiasing)
{
    MeasureDefaults.handleHalfSize = 3;
    auto* s =
        Add<TestShape>(MeasureKind::Rect2, ShapeGeometryType::Rectangle, RECT{10, 10, 10, 10});
    // A black stroke on white makes any value strictly between 0 and 255 a blend, which is how
    // antialiasing is recognised below.
    s->SetPen(LOGPEN{0, {0, 0}, 0x000000});
    const QImage img = DrawD2D(24, 24, [&](D2DRenderTarget& t) {
        D2DSolidBrush brush;
        s->DrawHandlesD2D(t, brush);
    });
    // The rectangle runs from 7 to 14 with a stroke centred on those lines.
    EXPECT_TRUE(IsTouched(img, 14, 10));
    // The handle is an outline, so its centre stays white.
    EXPECT_FALSE(IsTouched(img, 10, 10));
    bool partial = false;
    for (const auto& [x, y] : Touched(img)) {
        const QRgb c = img.pixel(x, y);
        partial = partial || (qRed(c) > 0 && qRed(c) < 255);
    }
    EXPECT_TRUE(partial) << "antialiased edges";
}

TEST(ArrowHeads, HeadVectorAndBaseByIntegerDivision)
{
    // The vector points from the tip back along the line and is 16 long: 16 * (0 - 100) / 100 =
    // -16.
    POINT u = ArrowHeadVector(POINT{0, 0}, POINT{100, 0}, 100);
    EXPECT_EQ(u, (POINT{-16, 0}));
    EXPECT_EQ(ArrowBasePoint(POINT{100, 0}, POINT{0, 0}, u), (POINT{84, 0}));
    u = ArrowHeadVector(POINT{0, 0}, POINT{3, 4}, 5);
    // 16 * 3 / 5 = 9.6 and 16 * 4 / 5 = 12.8 are both cut towards zero, so the head comes out
    // slightly shorter than 16.
    EXPECT_EQ(u, (POINT{-9, -12}));
    // The base is the tip plus the vector, (3 - 9, 4 - 12). The line is shorter than the head, so
    // the base lies beyond its other end.
    EXPECT_EQ(ArrowBasePoint(POINT{3, 4}, POINT{0, 0}, u), (POINT{-6, -8}));
    // At the opposite end the vector is subtracted, so one vector serves both heads.
    EXPECT_EQ(ArrowBasePoint(POINT{0, 0}, POINT{3, 4}, u), (POINT{9, 12}));
}

TEST(ArrowHeads, OpenHeadBarbsOnTheDeviceRoad)
{
    RECT line{0, 10, 100, 10};
    const QImage img = DrawGdi(110, 24, [&](GdiDeviceContext& dc) {
        // The rectangle is an in and out argument: its right end moves from 100 to 100 - 16 = 84,
        // so the caller must not reuse it as the original line.
        DrawArrowLineGdi(dc, line, GdiPen{}, 0, ArrowNone, ArrowOpen);
    });
    EXPECT_EQ(line, (RECT{0, 10, 84, 10})) << "the end's base is written back";
    // Barbs (84, 18) and (84, 2) run to the tip (100, 10).
    EXPECT_TRUE(IsTouched(img, 84, 18));
    EXPECT_TRUE(IsTouched(img, 84, 2));
    // The midpoint of the lower barb, halfway between (84, 18) and (100, 10).
    EXPECT_TRUE(IsTouched(img, 92, 14));
    EXPECT_FALSE(IsTouched(img, 100, 10)) << "the tip is the end of every stroke";
}

TEST(ArrowHeads, ShortLinesAndUnknownStylesDrawNoDecoration)
{
    const QImage none = DrawD2D(10, 10, [](D2DRenderTarget& t) {
        D2DSolidBrush brush;
        PointD p2{2.9, 2};
        // The length is cut to an integer before use, so a real length below 1 counts as 0 and
        // even the bar is left out.
        DrawArrowLineD2DReal(t, PointD{2, 2}, p2, nullptr, 1, brush, 0, ArrowFilledBar);
    });
    EXPECT_TRUE(Touched(none).empty()) << "length 0.9 truncates to 0: nothing at all";

    // On the device road a line without length draws no heads either. It has no direction to
    // orient them.
    RECT same{5, 5, 5, 5};
    const QImage dot = DrawGdi(10, 10, [&](GdiDeviceContext& dc) {
        DrawArrowLineGdi(dc, same, GdiPen{}, 0, ArrowFilled, ArrowFilled);
    });
    EXPECT_TRUE(Touched(dot).empty());

    // Each call gets its own copy because drawing may write the ends back.
    RECT plain{0, 5, 40, 5}, styled{0, 5, 40, 5};
    const QImage a = DrawGdi(50, 12, [&](GdiDeviceContext& dc) {
        DrawArrowLineGdi(dc, plain, GdiPen{}, 0, ArrowNone, ArrowNone);
    });
    const QImage b = DrawGdi(
        50, 12, [&](GdiDeviceContext& dc) { DrawArrowLineGdi(dc, styled, GdiPen{}, 0, 6, 6); });
    // Equality of the whole images also shows that an unknown style does not shorten the line.
    EXPECT_EQ(a, b) << "style 6 draws the line without decoration";
}

TEST(ArrowHeads, FilledHeadIsFilledAndOutlined)
{
    const QImage img = DrawD2D(60, 30, [](D2DRenderTarget& t) {
        D2DSolidBrush brush;
        RECT line{0, 15, 50, 15};
        // 0xFF0000 is blue in COLORREF order, which matches qRgb(0, 0, 255) below.
        DrawArrowLineD2D(t, line, &PenStyleStroke(PS_SOLID), 1, brush, 0xFF0000, ArrowNone,
                         ArrowFilled);
    });
    EXPECT_EQ(img.pixel(42, 15), qRgb(0, 0, 255)) << "inside the head";
}

TEST(ExtendedLines, PerpendicularThroughTheFirstPointClippedToTheRectangle)
{
    const QImage img = DrawGdi(41, 41, [](GdiDeviceContext& dc) {
        // The two points give the direction (10, 10). The perpendicular through (20, 20) is x + y
        // = 40, which the rectangle cuts at (0, 40) and (40, 0).
        DrawExtendedLineGdi(dc, RECT{0, 0, 40, 40}, POINT{20, 20}, POINT{30, 30}, 0);
    });
    // At x = 0 the row is 40, which is why the image is 41 pixels high.
    for (int x = 0; x < 40; ++x)
        EXPECT_TRUE(IsTouched(img, x, 40 - x)) << "x " << x;
    EXPECT_FALSE(IsTouched(img, 40, 0)) << "the far end is not drawn";
    // The second point gives the direction only and is not on the drawn line.
    EXPECT_FALSE(IsTouched(img, 30, 30));
}

TEST(ComboSamples, StyleSampleOutsideTheRangeLeavesTheItemUntouched)
{
    const QImage none = DrawGdi(40, 12, [](GdiDeviceContext& dc) {
        // Style 5 is just past the accepted range. The green background is not painted either, so
        // the item keeps what it showed before.
        DrawLineStyleSample(dc, RECT{0, 0, 40, 12}, 0x0000FF, 0x00FF00, 5);
    });
    EXPECT_TRUE(Touched(none).empty());
    const QImage solid = DrawGdi(40, 12, [](GdiDeviceContext& dc) {
        DrawLineStyleSample(dc, RECT{0, 0, 40, 12}, 0x0000FF, 0x00FF00, 0);
    });
    EXPECT_EQ(solid.pixel(0, 0), qRgb(0, 255, 0));
    // The line runs in the middle row, 12 / 2 = 6, and starts at the left edge with no margin.
    EXPECT_EQ(solid.pixel(0, 6), qRgb(255, 0, 0));
    EXPECT_EQ(solid.pixel(35, 6), qRgb(255, 0, 0));
    EXPECT_EQ(solid.pixel(36, 6), qRgb(0, 255, 0)) << "4 pixels short of the right edge";
}

TEST(ComboSamples, ArrowSampleTipBarbsAndBar)
{
    const QImage img = DrawGdi(60, 20, [](GdiDeviceContext& dc) {
        // The tip is at (56, 10), 4 pixels short of the right edge and at half the height. The
        // white background keeps the touched test meaningful.
        DrawLineArrowSample(dc, RECT{0, 0, 60, 20}, 0x000000, 0xFFFFFF, ArrowOpenBar);
    });
    EXPECT_TRUE(IsTouched(img, 40, 6)) << "upper barb (56 - 16, 10 - 4)";
    EXPECT_TRUE(IsTouched(img, 40, 14));
    EXPECT_TRUE(IsTouched(img, 56, 6)) << "bar through the tip";
    // The bar goes from (56, 6) to (56, 14), and the last pixel of a stroke is not drawn.
    EXPECT_FALSE(IsTouched(img, 56, 14)) << "the bar stops before its end";
}

class PointDrawing : public MeasureTest {};

TEST_F(PointDrawing, CrossOnBothRoadsAtZoomTwo)
{
    auto* p = Add<Point>(POINT{10, 10});
    p->SetMarkHalfLength(4);
    p->SetLabelFlagsField(0);
    // At zoom 2 both the position and the arm length double: (10, 10) becomes (20, 20) and 4
    // becomes 8.
    controller->viewState().zoomNumerator = 2;
    const QImage gdi = DrawGdi(40, 40, [&](GdiDeviceContext& dc) { p->DrawGdi(dc, false); });
    std::set<std::pair<int, int>> expected;
    // The arms run from 20 - 8 = 12 to 20 + 8 = 28, with 28 excluded.
    for (int i = 12; i < 28; ++i) {
        expected.insert({20, i});
        expected.insert({i, 20});
    }
    EXPECT_EQ(Touched(gdi), expected);

    const QImage d2d = DrawD2D(40, 40, [&](D2DRenderTarget& t) {
        D2DSolidBrush brush;
        p->DrawD2D(t, brush, false);
    });
    EXPECT_TRUE(IsTouched(d2d, 27, 20));
    // A stroke centred on x = 20 with antialiasing may colour the column on either side, so either
    // one is accepted.
    EXPECT_TRUE(IsTouched(d2d, 19, 27) || IsTouched(d2d, 20, 27));
}

class LabelFonts : public MeasureTest {};

TEST_F(LabelFonts, DeviceRoadRoundsTheHeightAndScreenRoadKeepsTheFraction)
{
    MeasureDefaults.Label_FontSize = 10;
    // The font objects are built from the settings, so the size has to be set before this call.
    RecreateLabelFont(MeasureDefaults);
    ASSERT_TRUE(MeasureDefaults.labelFont);
    ASSERT_TRUE(MeasureDefaults.labelTextFormat);
    // The expected values read ScreenDpi, so it has to be filled in before them.
    InitScreenDpi();
    // At 96 dpi 10 points are 13.33 pixels: the device font gets -13 and the text format keeps
    // 13.33. A negative lfHeight asks for the character height, not the cell height.
    EXPECT_EQ(MeasureDefaults.labelFont->logfont.lfHeight, -MulDiv(10, ScreenDpi.verticalDpi, 72));
    EXPECT_FLOAT_EQ(MeasureDefaults.labelTextFormat->pixelSize,
                    10.f * ScreenDpi.verticalDpi / 72.f);
}

TEST_F(LabelFonts, NamedPointShowsItsLabelAboveTheMarkInTheLabelColour)
{
    MeasureDefaults.Label_FontSize = 12;
    MeasureDefaults.Label_Color = 0x0000FF;
    RecreateLabelFont(MeasureDefaults);
    auto* p = Add<Point>(POINT{20, 60});
    p->SetStoredName(QStringLiteral("Mark"));
    p->SetLabelFlagsField(uint64_t(1) << 11);
    // The mark is green and the label colour red, so a red pixel in the box can only come from the
    // text.
    p->SetPen(LOGPEN{0, {0, 0}, 0x00FF00});
    const QImage gdi = DrawGdi(120, 80, [&](GdiDeviceContext& dc) { p->DrawGdi(dc, false); });
    const RECT box = p->labelRect();
    EXPECT_EQ(box.left, 20);
    // The anchor is raised by the mark's arm length so that the text does not cover the cross.
    EXPECT_EQ(box.bottom, 60 - p->markHalfLength()) << "alignment 4: the box sits on the anchor";
    bool red = false;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            red = red || (qRed(gdi.pixel(x, y)) > 128 && qGreen(gdi.pixel(x, y)) < 128);
    EXPECT_TRUE(red);
}

} // namespace
