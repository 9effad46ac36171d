// The live scale: calibration state, scale-bar lengths and texts, tick spacing, live ruler ticks
// and grid lines. Expected values are worked by hand from the geometry (a 1000 x 750 preview
// of a 2000 x 1500 sensor, 1 µm per sensor pixel, so 2 µm per preview pixel).
#include "video/LiveScale.h"

#include <gtest/gtest.h>

namespace {

LiveScaleInput Calibrated()
{
    LiveScaleInput in;
    in.g.fullWidth = 2000;
    in.g.fullHeight = 1500;
    in.g.videoWidth = 1000;
    in.g.videoHeight = 750;
    in.g.scale = 1e6; // sensor pixels per metre
    in.g.displayNum = 1;
    in.g.displayDen = 1;
    in.unitIndex = 4; // µm
    in.unitRatio = 1e6;
    in.unitAbbreviation = QStringLiteral("um");
    return in;
}

} // namespace

TEST(LiveScale, CalibratedOnlyWithUnitScaleSizesAndMicroscope)
{
    EXPECT_TRUE(IsLiveCalibrated(Calibrated()));
    struct Case {
        const char* name;
        void (*change)(LiveScaleInput&);
    };
    const Case cases[] = {
        {"pixel unit", [](LiveScaleInput& in) { in.unitIndex = 0; }},
        {"astronomy", [](LiveScaleInput& in) { in.microscope = false; }},
        {"no scale", [](LiveScaleInput& in) { in.g.scale = 0; }},
        {"no full height", [](LiveScaleInput& in) { in.g.fullHeight = 0; }},
        {"no video width", [](LiveScaleInput& in) { in.g.videoWidth = 0; }},
    };
    for (const Case& c : cases) {
        LiveScaleInput in = Calibrated();
        c.change(in);
        EXPECT_FALSE(IsLiveCalibrated(in)) << c.name;
    }
}

TEST(LiveScale, PixelUnitGivesNoBarAndZoomOnlyTicks)
{
    LiveScaleInput in = Calibrated();
    in.unitIndex = 0;
    const ScaleBarTexts bars = ComputeScaleBarTexts(in);
    EXPECT_EQ(bars.barLength, 0);
    EXPECT_TRUE(bars.text.isEmpty());
    EXPECT_EQ(bars.stillBarLength, 0);
    EXPECT_TRUE(bars.stillText.isEmpty());
    // At 96 dpi and zoom 1: x = 100, spacing 10 pixels; at zoom 2: x = 200, still 10 image
    // pixels, 20 view pixels; at 1/4: x = 25, 50 image pixels, 12.5 view pixels.
    EXPECT_DOUBLE_EQ(ComputeLiveTickSpacing(in), 10);
    in.g.displayNum = 2;
    EXPECT_DOUBLE_EQ(ComputeLiveTickSpacing(in), 20);
    in.g.displayNum = 1;
    in.g.displayDen = 4;
    EXPECT_DOUBLE_EQ(ComputeLiveTickSpacing(in), 12.5);
}

TEST(LiveScale, ScaleBarTextForms)
{
    struct Case {
        int64_t step;
        int32_t exponent;
        bool space;
        const char* text;
    };
    const Case cases[] = {
        {20, -3, false, "2/100(um)"}, // the step reduced to one digit first
        {5, 2, true, "500 um"},       {5, 2, false, "500um"},
        {1, 0, false, "1um"},         {2, -1, true, "2/10(um)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatScaleBarText(c.step, c.exponent, QStringLiteral("um"), c.space),
                  QString::fromLatin1(c.text))
            << c.step << "e" << c.exponent;
}

TEST(LiveScale, CalibratedBarsAndTicks)
{
    LiveScaleInput in = Calibrated();
    // 180 px cover 360 µm at 2 µm a pixel: step 2 x 10^2 = 200 µm = 100 preview pixels. The still
    // (full sensor) covers 180 µm in 180 px: step 100 µm = 100 still pixels.
    in.g.stillWidth = in.g.stillMaxWidth = 2000;
    in.g.stillHeight = in.g.stillMaxHeight = 1500;
    const ScaleBarTexts bars = ComputeScaleBarTexts(in);
    EXPECT_NEAR(bars.barLength, 100.0, 1e-9);
    EXPECT_EQ(bars.text, QStringLiteral("200um"));
    EXPECT_EQ(bars.stillBarLength, 100);
    EXPECT_EQ(bars.stillText, QStringLiteral("100um"));
    // Without a still size the still bar stays empty.
    in.g.stillMaxHeight = 0;
    EXPECT_EQ(ComputeScaleBarTexts(in).stillBarLength, 0);

    // 1 mm in view pixels at zoom 1: 500 preview pixels; at zoom 1/2: 250.
    EXPECT_NEAR(ScaleToLiveViewX(in, 1000, 0), 500, 1e-9);
    in.g.displayDen = 2;
    EXPECT_NEAR(ScaleToLiveViewX(in, 1000, 0), 250, 1e-9);
    EXPECT_NEAR(ScaleToLiveViewY(in, 1000, 10), 240, 1e-9);
    // At zoom 1/2, 180 px cover 720 µm: step 5 x 10^2, one tick 50 µm = 12.5 view pixels.
    EXPECT_NEAR(ComputeLiveTickSpacing(in), 12.5, 1e-9);
    int32_t e = 0;
    EXPECT_EQ(GetLiveScaleX(in, e), 5);
    EXPECT_EQ(e, 2);
}

TEST(LiveScale, GridStartsAtTheTenthTick)
{
    LiveScaleInput in = Calibrated();
    in.unitIndex = 0;
    // Uncalibrated at zoom 1: lines every 100 pixels, none at the image origin.
    LiveGridLines lines = ComputeLiveGrid(in, 20, 5, 370, 260);
    EXPECT_EQ(lines.xs, (std::vector<int>{120, 220, 320}));
    EXPECT_EQ(lines.ys, (std::vector<int>{105, 205}));
    // Calibrated at zoom 1: step 200 µm, lines every 10 ticks = 200 µm = 100 view pixels.
    in = Calibrated();
    lines = ComputeLiveGrid(in, 0, 0, 350, 150);
    EXPECT_EQ(lines.xs, (std::vector<int>{100, 200, 300}));
    EXPECT_EQ(lines.ys, (std::vector<int>{100}));
    // No video: nothing.
    in.g.videoWidth = 0;
    EXPECT_TRUE(ComputeLiveGrid(in, 0, 0, 350, 150).xs.empty());
}

TEST(LiveScale, RulerTicksFromTheImageEdge)
{
    LiveScaleInput in = Calibrated();
    in.unitIndex = 0;
    // Uncalibrated: a tick every 10 pixels from the image's edge at -25 (scrolled), long ones
    // every tenth, labelled with their pixel; ticks before the ruler's start are skipped.
    const std::vector<LiveRulerTick> ticks = LiveRulerTicks(in, false, -25, 120);
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.front().position, 5);
    EXPECT_EQ(ticks.front().label, 30);
    EXPECT_FALSE(ticks.front().isLong);
    EXPECT_EQ(ticks.back().position, 115);
    int longs = 0;
    for (const LiveRulerTick& t : ticks)
        if (t.isLong) {
            ++longs;
            EXPECT_EQ(t.label % 100, 0);
        }
    EXPECT_EQ(longs, 1); // the tick of pixel 100
    // Calibrated: step 2 x 10^2 µm, one tick a tenth of it (10 view pixels); the label of tick
    // v is (v x 2) / 10 with the exponent 2, so tick 10 reads 2 x 10^2 µm.
    in = Calibrated();
    const std::vector<LiveRulerTick> cal = LiveRulerTicks(in, true, 0, 100);
    ASSERT_EQ(cal.size(), 11u);
    EXPECT_EQ(cal[10].position, 100);
    EXPECT_TRUE(cal[10].isLong);
    EXPECT_EQ(cal[10].label, 2);
    EXPECT_EQ(cal[10].exponent, 2);
}
