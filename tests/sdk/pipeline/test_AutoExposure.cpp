// Tests of auto exposure: light-period rounding, the search states, one-shot ends, the marker.
#include "sdk/pipeline/AutoExposure.h"

#include "PipelineCamera.h"

#include <gtest/gtest.h>

using namespace pel;
using pipeline_test::Camera;

namespace {

// Drives the exposure search on a fresh 64 x 64 8-bit pipeline and checks the state it leaves.
// Some tests feed brightness values or whole frames through the entry points; others plant
// reference samples and a search state, then ask for the next setting alone. Parameters, limits,
// reference samples and status all live in the pipeline object, so each test builds its own. A
// frame carries the time and gain it was taken with, and that record must match the setting in
// force or the frame is treated as stale.
std::unique_ptr<PL8> NewPl()
{
    Camera cam(64, 64);
    return cam.New<uint8_t>();
}

// A frame taken with the setting in force.
FrameInfo Taken(const PL8& pl)
{
    return FrameInfo{pl.params.expoTime, pl.params.expoGain, {0, 0}};
}

TEST(AutoExposure, FlickerFreeTimes)
{
    auto pl = NewPl();
    struct Case {
        uint8_t light;
        uint32_t timeMax, t, expected;
    };
    // Times round to the nearest whole light period, with at least one period: at light 0, 12000
    // is 1.44 periods and gives 8333, while 12500 is 1.5 and gives 16666. A result above the
    // maximum drops by a period, so 16000 under a limit of 15000 gives 10000. Light 2 leaves the
    // time alone.
    const Case cases[] = {
        {0, 1000000, 1, 8333},
        {0, 1000000, 12000, 8333},
        {0, 1000000, 12500, 16666},
        {0, 1000000, 350000, 350000},
        {1, 1000000, 4999, 10000},
        {1, 1000000, 15000, 20000},
        {1, 15000, 16000, 10000},
        {1, 9500, 9000, 0},
        {1, 9500, 4000, 10000},
        {2, 1000000, 12345, 12345},
        // 50 minutes under 60 Hz light: three times the time passes 32 bits.
        {0, 0xFFFFFFFFu, 3000000000u, 3000000000u},
    };
    for (const Case& c : cases) {
        pl->params.lightFrequency = c.light;
        pl->timeMax = c.timeMax;
        EXPECT_EQ(PL_FlickerFreeExpoTime(pl.get(), c.t), c.expected)
            << int(c.light) << " " << c.timeMax << " " << c.t;
    }
    // Without a pipeline the time comes back unchanged.
    EXPECT_EQ(PL_FlickerFreeExpoTime<uint8_t>(nullptr, 777), 777u);
}

TEST(AutoExposure, ZeroBrightnessCountsAsOne)
{
    auto pl = NewPl();
    pl->params.aePolicy = 0;
    const FrameInfo info = Taken(*pl);
    EXPECT_EQ(AutoExposure(pl.get(), 0, &info), 0);
    EXPECT_EQ(pl->aeStatus, 1u);
    // The stored sample is 1, not 0, which keeps a ratio of target to brightness finite.
    EXPECT_EQ(pl->aeRefBri[0], 1);
}

TEST(AutoExposure, OverExposureAtTheStartTakesTheShortestSetting)
{
    auto pl = NewPl();
    pl->params.expoTime = 50000;
    pl->params.expoGain = 400;
    const FrameInfo info = Taken(*pl);
    EXPECT_EQ(AutoExposure(pl.get(), 231, &info), 0);
    EXPECT_EQ(pl->params.expoTime, pl->aeTimeMin);
    EXPECT_EQ(pl->params.expoGain, pl->aeGainMin);
}

TEST(AutoExposure, FramesOfAnOlderSettingCountEveryThird)
{
    auto pl = NewPl();
    FrameInfo old = Taken(*pl);
    // A difference in time alone is enough to mark the frame as taken with another setting.
    old.expoTime += 1000;
    EXPECT_EQ(AutoExposure(pl.get(), 60, &old), 0);
    EXPECT_EQ(AutoExposure(pl.get(), 60, &old), 0);
    EXPECT_EQ(pl->aeStatus, 0u) << "ignored twice";
    EXPECT_EQ(AutoExposure(pl.get(), 60, &old), 0);
    EXPECT_EQ(pl->aeStatus, 1u) << "used the third time";
}

TEST(AutoExposure, StabilityThreshold)
{
    // The limit is exclusive: with target 120 and threshold 5, a difference of 4 is stable and a
    // difference of 5 is not, on either side.
    for (const auto& [n, stable] :
         {std::pair{116, true}, {115, false}, {124, true}, {125, false}}) {
        // A new pipeline per value keeps the search state of one case out of the next.
        auto pl = NewPl();
        ASSERT_EQ(pl->params.aeTarget, 120);
        ASSERT_EQ(pl->params.aeThreshold, 5u);
        const FrameInfo info = Taken(*pl);
        EXPECT_EQ(AutoExposure(pl.get(), n, &info), stable ? 1 : 0) << n;
        EXPECT_EQ(pl->aeStable, stable ? 1 : 0);
    }
}

TEST(AutoExposure, ProportionalStepLocksToTheLightPeriod)
{
    auto pl = NewPl();
    pl->params.lightFrequency = 1;
    pl->params.aePolicy = 1;
    // The raised limit leaves room for the step, so the result shows the ratio and not a cut.
    pl->aeTimeMax = 1000000;
    pl->aeStatus = 1;
    pl->aeRefBri[0] = 60;
    pl->aeRefExpoTime[0] = 20000;
    pl->aeRefGain[0] = pl->aeGainMin;
    uint32_t t = 0;
    uint16_t g = 0;
    AeNextSetting(pl.get(), &t, &g, 1);
    // 20000 * 120 / 60 = 40000, already four periods of 10000, so rounding changes nothing and the
    // gain can stay at its minimum.
    EXPECT_EQ(t, 40000u);
    EXPECT_EQ(g, pl->aeGainMin);
}

TEST(AutoExposure, PeriodsOneApartHandTheSearchToTheGain)
{
    auto pl = NewPl();
    pl->params.lightFrequency = 1;
    pl->params.aePolicy = 1;
    pl->aeTimeMax = 1000000;
    // Two samples bracket the target of 120. The time between them would be 35000, but no whole
    // period of 10000 lies between 30000 and 40000.
    pl->aeStatus = 2;
    pl->aeRefBri[0] = 100;
    pl->aeRefExpoTime[0] = 30000;
    pl->aeRefBri[1] = 140;
    pl->aeRefExpoTime[1] = 40000;
    pl->aeRefGain[0] = pl->aeRefGain[1] = pl->aeGainMin;
    pl->aeLastBri = 100;
    pl->params.expoTime = 30000;
    pl->params.expoGain = pl->aeGainMin;
    const FrameInfo info = Taken(*pl);
    EXPECT_EQ(AutoExposure(pl.get(), 100, &info), 0);
    EXPECT_EQ(pl->aeStatus, 3u);
    EXPECT_EQ(pl->params.expoTime, 30000u);
    // The darker time is kept and the gain makes up the rest: 120 / 100 = 1.2.
    EXPECT_EQ(pl->params.expoGain, static_cast<uint16_t>(1.2 * pl->aeGainMin));
}

TEST(AutoExposure, GainFirstPolicyHalvesTheTime)
{
    auto pl = NewPl();
    pl->params.aePolicy = 3;
    pl->aeStatus = 1;
    pl->aeRefBri[0] = 240;
    pl->aeRefExpoTime[0] = 200000;
    pl->aeRefGain[0] = 300;
    uint32_t t = 0;
    uint16_t g = 0;
    AeNextSetting(pl.get(), &t, &g, 3);
    // Brightness 240 is twice the target, so the exposure must halve; this policy takes all of it
    // from the time and leaves the gain at 300.
    EXPECT_EQ(t, 100000u);
    EXPECT_EQ(g, 300);
}

TEST(AutoExposure, SecantOfLongExposuresStaysInRange)
{
    // Samples of 2000 s and 3000 s: the product of the secant passes 32 bits.
    auto pl = NewPl();
    pl->aeTimeMax = 3600000000u;
    pl->aeStatus = 2;
    pl->aeRefBri[0] = 100;
    pl->aeRefExpoTime[0] = 2000000000u;
    pl->aeRefBri[1] = 140;
    pl->aeRefExpoTime[1] = 3000000000u;
    uint32_t t = 0;
    uint16_t g = 0;
    AeNextSetting(pl.get(), &t, &g, 0);
    // 2000000000 + (120 - 100) * 1000000000 / (140 - 100) = 2500000000. The product is
    // 20000000000, so it needs 64-bit arithmetic.
    EXPECT_EQ(t, 2500000000u);
}

TEST(AutoExposure, RestartWithoutAShortestTime)
{
    auto pl = NewPl();
    pl->aeTimeMin = 0; // steady light: Emin is 0
    pl->params.expoTime = 5000;
    pl->params.expoGain = 200;
    uint32_t t = 0;
    uint16_t g = 0;
    EXPECT_TRUE(AeRestart(pl.get(), 100, 3, &t, &g));
    // The restart writes its setting into the pipeline's parameters, which is why these are
    // checked here. With the time at its minimum of 0, the gain goes to its maximum.
    EXPECT_EQ(pl->params.expoTime, 0u);
    EXPECT_EQ(pl->params.expoGain, pl->aeGainMax);
}

TEST(AutoExposure, OneShotEndsShortOfTheTarget)
{
    auto pl = NewPl();
    pl->params.aePolicy = 0;
    pl->params.aeEnable = 2;
    pl->params.expoTime = pl->aeTimeMax; // already the longest time, steady light
    std::vector<uint8_t> frame(64 * 64, 10);
    const FrameInfo info = Taken(*pl);
    // The frame is far below the target but the time cannot grow, so the one-shot run ends with 14
    // and switches auto exposure off instead of searching on.
    EXPECT_EQ(PL_MeasureBrightness(pl.get(), frame.data(), nullptr, &info), 14u);
    EXPECT_EQ(pl->params.aeEnable, 0u);
}

TEST(AutoExposure, BridgeWritesTheExposureAndRaisesStable)
{
    auto pl = NewPl();
    struct Seen {
        int exposures = 0;
        uint16_t gain = 0;
        std::vector<int32_t> events;
    } seen;
    pl->callbacks.context = &seen;
    // The lambdas capture nothing and reach the counters through the context pointer, so the
    // counters must outlive the calls.
    pl->callbacks.onExposure = [](uint16_t gain, void* ctx) {
        static_cast<Seen*>(ctx)->exposures += 1;
        static_cast<Seen*>(ctx)->gain = gain;
        return int32_t{0};
    };
    pl->callbacks.onEvent = [](int32_t e, void* ctx) {
        static_cast<Seen*>(ctx)->events.push_back(e);
    };
    pl->params.aePolicy = 0;
    std::vector<uint8_t> dark(64 * 64, 60);
    FrameInfo info = Taken(*pl);
    EXPECT_EQ(PL_AutoExposureStep(pl.get(), dark.data(), nullptr, &info), 0u);
    EXPECT_EQ(seen.exposures, 1);
    EXPECT_EQ(pl->timeApplied, pl->params.expoTime);
    EXPECT_EQ(pl->params.expoTime, 20000u); // twice as long for twice the brightness
    std::vector<uint8_t> right(64 * 64, 120);
    // The first step changed the setting, so the record is taken again; with the old one this
    // frame would count as stale.
    info = Taken(*pl);
    EXPECT_EQ(PL_AutoExposureStep(pl.get(), right.data(), nullptr, &info), 13u);
    // A stable frame raises its event, with the same code as the return value, but writes no new
    // exposure.
    EXPECT_EQ(seen.exposures, 1);
    ASSERT_EQ(seen.events.size(), 1u);
    EXPECT_EQ(seen.events[0], 13);
    pl->params.aeEnable = 0;
    EXPECT_EQ(PL_AutoExposureStep(pl.get(), right.data(), nullptr, &info), 0u);
}

TEST(AutoExposure, MarkerBlinksAndStaysInsideARegionFrame)
{
    auto pl = NewPl();
    // Right and bottom edges are exclusive: 4 pixels wide and 2 high.
    pl->aeRectPx = PlRect{4, 4, 8, 6};
    const int32_t w = 16, h = 8;
    const std::size_t stride = Stride8(w, 3);
    std::vector<uint8_t> image(stride * h, 10);
    PL_MarkAeRect(pl.get(), image.data(), w, h, nullptr, 1);
    EXPECT_EQ(std::count(image.begin(), image.end(), 245), 0) << "first frame shows none";
    PL_MarkAeRect(pl.get(), image.data(), w, h, nullptr, 1);
    // Rows 4 and 5 from the top are storage rows 3 and 2.
    EXPECT_EQ(image[3 * stride + 4 * 3], 245);
    EXPECT_EQ(image[2 * stride + 7 * 3 + 2], 245);
    // Storage row 4 is image row 3, just outside the rectangle.
    EXPECT_EQ(image[4 * stride + 4 * 3], 10);
    EXPECT_EQ(std::count(image.begin(), image.end(), 245), 4 * 2 * 3);
    // A region frame of 6 x 4 at (6, 3): the rectangle is cut to the frame's own pixels.
    std::vector<uint8_t> small(Stride8(6, 3) * 4, 0);
    const PlRect roi{6, 3, 12, 7};
    PL_MarkAeRect(pl.get(), small.data(), 6, 4, &roi, 1);
    // Columns 6 and 7 and rows 4 and 5 remain, 2 x 2 pixels of 3 bytes, each inverted from 0 to
    // 255. The marker is still showing on this third call.
    EXPECT_EQ(std::count(small.begin(), small.end(), 255), 2 * 2 * 3);
}

} // namespace
