#include "analysis/HistogramPaneModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(HistogramQueues, LiveHandOffDropsAndReconfigures)
{
    HistogramQueues q;
    q.Configure(8, true, true);
    std::vector<uint32_t> a(256, 1), b(256, 2);
    // Another format is refused so the owner can reconfigure.
    EXPECT_FALSE(q.PushCounts(a.data(), 8, false));
    EXPECT_FALSE(q.PushCounts(a.data(), 12, true));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(q.PushCounts(i == 0 ? a.data() : b.data(), 8, true));
    // Three buffers: the fourth histogram found none free.
    EXPECT_EQ(q.counters().dropped, 1u);
    EXPECT_TRUE(q.TakeReady());
    EXPECT_EQ(q.current()[0], 1u); // oldest first
    EXPECT_TRUE(q.TakeReady());
    EXPECT_FALSE(q.TakeReady());
    EXPECT_EQ(q.current()[0], 2u);
    q.Configure(0, false, false);
    EXPECT_EQ(q.current(), nullptr);
    EXPECT_FALSE(q.TakeReady());
}

TEST(HistogramQueues, CameraThreadAgainstReconfigurationNeverOverruns)
{
    // A camera thread keeps pushing 16-bit colour counts while the UI thread switches between
    // 8-bit grey and 16-bit colour; a buffer sized for one must never take the other's copy
    // (the address sanitizer run catches an overrun).
    HistogramQueues q;
    std::vector<uint32_t> big(65536 * 3, 7), small(256, 3);
    std::atomic<bool> stop{false};
    std::thread camera([&] {
        while (!stop)
            q.PushCounts(big.data(), 16, false);
    });
    for (int i = 0; i < 300; ++i) {
        q.Configure(i % 2 ? 8 : 16, i % 2 == 1, true);
        q.PushCounts(small.data(), 8, true);
        q.TakeReady();
        if (const uint32_t* c = q.current()) {
            EXPECT_EQ(c[0], q.mono() ? 3u : 7u);
        }
    }
    stop = true;
    camera.join();
}

TEST(HistogramPaneModel, CurveScalesIn64Bits)
{
    // One level of a 24 MP frame at full zoom: the product count × zoom × height overflows
    // 32 bits.
    const HistogramArea a = HistogramGraphArea(400, 300, 20, 0);
    HistogramView v;
    v.zoomY = 10000;
    std::vector<uint32_t> counts(256, 0);
    counts[100] = 24000000;
    std::vector<HistogramPoint> pts;
    ASSERT_TRUE(HistogramCurveLinear(counts.data(), 256, 24000000, a, v, pts));
    EXPECT_EQ(pts[100].y, a.bottom - a.h() * 100 - 1);
    EXPECT_EQ(pts[0].y, a.bottom - 1);
    EXPECT_FALSE(HistogramCurveLinear(counts.data(), 256, 0, a, v, pts));
    // Logarithmic: a single count of 1 draws nothing, 10 a full spike.
    std::vector<double> logs(256);
    counts.assign(256, 0);
    counts[5] = 1;
    EXPECT_FALSE(HistogramCurveLog(logs.data(), 256,
                                   HistogramLogValues(counts.data(), 256, logs.data()), a,
                                   HistogramView{}, pts));
    counts[5] = 10;
    ASSERT_TRUE(HistogramCurveLog(logs.data(), 256,
                                  HistogramLogValues(counts.data(), 256, logs.data()), a,
                                  HistogramView{}, pts));
    EXPECT_EQ(pts[5].y, a.top - 1);
}

TEST(HistogramPaneModel, LevelAxisOfTwelveBits)
{
    const HistogramArea a{0, 0, 400, 300};
    EXPECT_NEAR(HistogramAxisDensity(400, 100, 4096, 96), 9.77, 0.01);
    const HistogramAxis axis = HistogramLevelAxis(4096, a, HistogramView{}, 96, 30);
    EXPECT_TRUE(axis.zeroLabel);
    EXPECT_TRUE(axis.topLabel);
    ASSERT_EQ(axis.ticks.size(), 4u);
    EXPECT_EQ(axis.ticks[0].level, 1000);
    EXPECT_TRUE(axis.ticks[2].labelled);
    EXPECT_FALSE(axis.ticks[3].labelled); // 4000 would collide with "4095"
    HistogramView panned{150, 100, 40, 0};
    EXPECT_FALSE(HistogramLevelAxis(4096, a, panned, 96, 30).zeroLabel);
    EXPECT_EQ(HistogramAxisStep(1.5), 5000);
    EXPECT_EQ(HistogramAxisStep(30000), 1);
}

TEST(HistogramPaneModel, ZoomStepsAndClamp)
{
    const HistogramArea a{0, 0, 400, 300};
    HistogramView v;
    std::vector<int> seen;
    while (HistogramZoom(v, true, true, a))
        seen.push_back(v.zoomX);
    EXPECT_EQ(seen[0], 150);
    EXPECT_EQ(seen[1], 225);
    EXPECT_EQ(seen[2], 337);
    EXPECT_EQ(seen.back(), 10000);
    EXPECT_LE(v.scrollX, 400 * 100 - 400);
    HistogramView w{150, 100, 0, 0};
    EXPECT_TRUE(HistogramZoom(w, true, false, a));
    EXPECT_EQ(w.zoomX, 100);
    EXPECT_EQ(w.scrollX, 0);
    EXPECT_FALSE(HistogramZoom(w, true, false, a));
}

TEST(HistogramPaneModel, StatsAndHover)
{
    std::vector<uint32_t> c(256, 0);
    c[10] = 1, c[20] = 3;
    const LevelStats s = ComputeLevelStats(c.data(), 256);
    EXPECT_EQ(s.min, 10u);
    EXPECT_EQ(s.max, 20u);
    EXPECT_DOUBLE_EQ(s.mean, 17.5);
    EXPECT_NEAR(s.std, 4.330127, 1e-6);
    // No counts at all: zero statistics, no division by zero.
    const std::vector<uint32_t> none(256, 0);
    const LevelStats z = ComputeLevelStats(none.data(), 256);
    EXPECT_EQ(z.mean, 0);
    const QString names[4] = {"Max", "Min", "Avg", "Std"};
    EXPECT_EQ(HistogramStatsLine(c.data(), 256, true, true, 20, names),
              "Max: 20; Min: 10; Avg: 17.50; Std: 4.33; X: 20, Y: 3");
    const HistogramArea a{0, 0, 256, 100};
    EXPECT_EQ(HistogramHoverLevel(20, 50, 256, a, HistogramView{}), 20);
    EXPECT_EQ(HistogramHoverLevel(0, 50, 256, a, HistogramView{}), -1);
    EXPECT_EQ(HistogramHoverLevel(20, 100, 256, a, HistogramView{}), -1);
}
