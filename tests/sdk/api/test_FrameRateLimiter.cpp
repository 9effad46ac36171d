// The FRAMERATE cap over frames arriving at a fixed rate, the bypass, stills, one frame a second,
// and the frame-rate readings of the statistics ring.
#include "sdk/api/camera/FrameRateLimiter.h"
#include "sdk/api/camera/FrameStatistics.h"

#include <gtest/gtest.h>

using namespace pelmora;

namespace {

// Frames every `intervalMs` for `spanMs`: how many pass, and the longest gap between two.
struct Delivered {
    int passed = 0;
    uint32_t shortestGap = 0xFFFFFFFF;
};

Delivered Feed(FrameRateLimiter& l, uint32_t intervalMs, uint32_t spanMs, bool still = false)
{
    Delivered r;
    uint32_t last = 0;
    bool any = false;
    for (uint32_t t = 1000; t < 1000 + spanMs; t += intervalMs) {
        if (l.Pass(still, t)) {
            ++r.passed;
            if (any)
                r.shortestGap = std::min(r.shortestGap, t - last);
            last = t;
            any = true;
        }
    }
    return r;
}

// The cap works in 10 ms ticks and lets a frame through one tick early (a camera's frames
// jitter around its rate): frames that keep arriving early pass every period - 1 ticks.
TEST(FrameRateLimiter, CapsVideoFramesAtTheLimit)
{
    struct Case {
        uint32_t limit, interval;
        int low, high;
        uint32_t minGap;
    } cases[] = {
        {10, 10, 11, 12, 90}, // 100 frames a second held to about ten
        {10, 33, 8, 11, 90},  // 30 a second: every third or fourth
        {10, 50, 8, 10, 100},  {25, 10, 33, 34, 30}, {5, 10, 5, 6, 190},
        {1, 10, 1, 1, 1000},   // one a second, remembered past the 64-tick history
        {0, 10, 100, 100, 10}, // no limit
    };
    for (const Case& c : cases) {
        FrameRateLimiter l;
        l.SetLimit(c.limit);
        const Delivered r = Feed(l, c.interval, 1000);
        EXPECT_GE(r.passed, c.low) << "limit " << c.limit << ", every " << c.interval << " ms";
        EXPECT_LE(r.passed, c.high) << "limit " << c.limit << ", every " << c.interval << " ms";
        if (r.passed > 1) {
            EXPECT_GE(r.shortestGap, c.minGap) << "limit " << c.limit;
        }
    }
}

TEST(FrameRateLimiter, StillsAndBypassPass)
{
    FrameRateLimiter l;
    l.SetLimit(10);
    EXPECT_EQ(Feed(l, 10, 1000, true).passed, 100);
    l.SetBypass(true);
    EXPECT_EQ(Feed(l, 10, 1000).passed, 100);
}

TEST(FrameStatistics, FramesOverTheRing)
{
    FrameStatistics s;
    // Right after the first frames, without a second sample: frames since the first one.
    s.CountGrabbed(1000);
    s.CountGrabbed(1100);
    FrameRateReading r = s.Grabbed(1150);
    EXPECT_EQ(r.total, 2u);
    EXPECT_EQ(r.milliseconds, 150u);
    // 30 frames a second for 10 seconds: the ring spans 20 samples of 200 ms at least.
    for (uint32_t t = 1133; t < 11000; t += 33)
        s.CountGrabbed(t);
    r = s.Grabbed(11000);
    ASSERT_GT(r.milliseconds, 0u);
    const double fps = 1000.0 * r.frames / r.milliseconds;
    EXPECT_NEAR(fps, 30.3, 1.0);
    EXPECT_GE(r.milliseconds, 20u * 200u - 200u);
    EXPECT_EQ(s.Pending(), r.total);
    for (uint32_t i = 0; i < r.total; ++i)
        s.CountProcessed(11000 + i);
    EXPECT_EQ(s.Pending(), 0u);
}

} // namespace
