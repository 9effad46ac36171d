// Graph arithmetic: ticks, zoom, pan, wheel, statistics, and the column reduction held equal to
// a plain pass over the samples.
#include "analysis/GraphModel.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

// Holds the graph's view arithmetic to numbers worked by hand and, where data is large, to
// brute-force answers over seeded random samples. A GraphExtent gives the limits of the data, a
// GraphView the window shown of it and a GraphRect the pixels it is drawn in. Zoom and wheel calls
// change the view they are given and return a flag, while GraphPan returns a new view. The curve
// tests build a MinMaxPyramid over the samples first, then compare what it yields with a plain
// scan. Each test makes its own data, so their order does not matter.
TEST(GraphModel, TickStepFromPixelsPerHundredUnits)
{
    struct Case {
        int length, range, step;
    };
    // Each row leaves 80 or 100 pixels between ticks: 400 pixels over 100 units at step 20 is 80,
    // and over 200 units at step 50 is 100.
    const Case cases[] = {
        {100, 10000, 10000}, {200, 10000, 5000}, {500, 10000, 2000}, {400, 2000, 500},
        {400, 400, 100},     {400, 200, 50},     {400, 100, 20},     {400, 40, 10},
        {400, 20, 5},        {400, 8, 2},        {400, 4, 1},        {500, 1000, 200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseGraphTickStep(c.length, c.range, 96), c.step) << c.length << "/" << c.range;
    // At 192 DPI a pixel counts half.
    EXPECT_EQ(ChooseGraphTickStep(400, 400, 192), 200);
    // Beyond the table the steps go on so that labels stay 50 pixels apart.
    EXPECT_EQ(ChooseGraphTickStep(150, 10000, 96), 10000);   // 150 pixels a step
    EXPECT_EQ(ChooseGraphTickStep(650, 524288, 96), 50000);  // 62 pixels a step
    EXPECT_EQ(ChooseGraphTickStep(100, 524288, 96), 500000); // 95 pixels a step
    // At 192 DPI the 650 pixels count as 325: step 50000 would leave only 31 of them between
    // labels, step 100000 leaves 62.
    EXPECT_EQ(ChooseGraphTickStep(650, 524288, 192), 100000);
}

TEST(GraphModel, ZoomInAndOutOnX)
{
    const GraphExtent e{1000, 0, 255};
    GraphView v{0, 1000, 0, 255};
    // A quarter of the 1000 samples goes, half of it from each end: 125 off the left and 125 off
    // the right.
    ASSERT_TRUE(GraphZoomIn(v, e, true));
    EXPECT_EQ(v.x0, 125);
    EXPECT_EQ(v.x1, 875);
    // The step is taken from the current width of 750, so zooming out does not undo the zoom in:
    // 936 samples show, not 1000.
    ASSERT_TRUE(GraphZoomOut(v, e, true)); // quarter 187, half 93
    EXPECT_EQ(v.x0, 32);
    EXPECT_EQ(v.x1, 968);
    // Narrow windows keep at least a hundredth of the samples and stay inside the data.
    GraphView narrow{0, 12, 0, 255};
    GraphZoomIn(narrow, e, true);
    EXPECT_GE(narrow.x1 - narrow.x0, 8);
    EXPECT_GE(narrow.x0, 0);
    GraphView whole{0, 1000, 0, 255};
    EXPECT_FALSE(GraphZoomOut(whole, e, true));
    EXPECT_FALSE(GraphCanZoomOut(whole, e, true, true));
    EXPECT_TRUE(GraphCanZoomIn(whole, e, true, true));
    EXPECT_FALSE(GraphCanZoomIn(whole, e, true, false)); // no valid ticks
    // An extent without samples refuses the zoom even though the ticks are valid.
    EXPECT_FALSE(GraphCanZoomIn(whole, GraphExtent{0, 0, 255}, true, true));
}

TEST(GraphModel, ZoomOnLevels)
{
    const GraphExtent e{100, 0, 255};
    GraphView v{0, 100, 0, 255};
    ASSERT_TRUE(GraphZoomIn(v, e, false));
    EXPECT_EQ(v.y0, 31);  // 0 + 127 / 4
    EXPECT_EQ(v.y1, 223); // 255 - 128 / 4
    // Half the span (96) is cut to what the full range leaves (63), then halved.
    ASSERT_TRUE(GraphZoomOut(v, e, false));
    // 63 / 2 = 31 levels are added at each end: 31 - 31 = 0 and 223 + 31 = 254, one level short of
    // the full range because of the integer division.
    EXPECT_EQ(v.y0, 0);
    EXPECT_EQ(v.y1, 254);
    // The top already touches the limit, but the 10 levels free below are enough to allow zooming
    // out.
    EXPECT_TRUE(GraphCanZoomOut(GraphView{0, 100, 10, 255}, e, false, true));
}

TEST(GraphModel, PanningNeverLeavesTheData)
{
    const GraphExtent e{1000, 0, 255};
    const GraphRect plot{50, 10, 550, 210}; // 500 x 200
    const GraphView saved{200, 400, 50, 150};
    // 100 pixels right: 100 x 200 / 500 = 40 samples earlier.
    const GraphView right = GraphPan(saved, e, 100, 100, 200, 100, plot);
    EXPECT_EQ(right.x0, 160);
    EXPECT_EQ(right.x1, 360);
    std::mt19937 random(7);
    // The distribution includes both its ends, hence the - 1 to stay inside the plot.
    std::uniform_int_distribution<int> px(plot.left, plot.right - 1), py(plot.top, plot.bottom - 1);
    for (int i = 0; i < 2000; ++i) {
        // Every drag starts from the saved view, so moves do not add up. A vertical drag of 199
        // pixels is worth 99 levels, which could take y0 from 50 to -49; the window must stop at 0
        // with its span of 100 unchanged.
        const GraphView v =
            GraphPan(saved, e, px(random), py(random), px(random), py(random), plot);
        ASSERT_GE(v.x0, 0);
        ASSERT_LE(v.x1, e.sampleCount);
        ASSERT_GE(v.y0, e.levelMin);
        ASSERT_LE(v.y1, e.levelMax);
        ASSERT_EQ(v.x1 - v.x0, 200);
        ASSERT_EQ(v.y1 - v.y0, 100);
    }
}

TEST(GraphModel, WheelMovesTheLevelWindowByATenth)
{
    const GraphExtent e{10, 0, 255};
    GraphView v{0, 10, 100, 200};
    EXPECT_FALSE(GraphWheel(v, e, 0));
    ASSERT_TRUE(GraphWheel(v, e, 120));
    EXPECT_EQ(v.y0, 110);
    EXPECT_EQ(v.y1, 210);
    GraphView top{0, 10, 150, 250};
    // A full tenth would end at 260, so the window moves only 5 levels and keeps its span instead
    // of being cut at the top.
    GraphWheel(top, e, 120);
    EXPECT_EQ(top.y1, 255);
    EXPECT_EQ(top.y0, 155);
    GraphView bottom{0, 10, 5, 105};
    GraphWheel(bottom, e, -120);
    EXPECT_EQ(bottom.y0, 0);
    EXPECT_EQ(bottom.y1, 100);
}

TEST(GraphModel, PlotRectangleAndStatistics)
{
    const GraphMetrics m = MakeGraphMetrics(13, 1, 30, 6, 0, 96);
    EXPECT_EQ(m.yLabelWidth, 38);
    EXPECT_EQ(m.xLabelHeight, 18);
    // Each extra line adds 14 (13 + 1), and the first also brings a gap of 8.
    EXPECT_EQ(MakeGraphMetrics(13, 1, 30, 6, 1, 96).xLabelHeight, 18 + 8 + 14);
    EXPECT_EQ(MakeGraphMetrics(13, 1, 30, 6, 2, 96).xLabelHeight, 18 + 8 + 2 * 14);
    EXPECT_EQ(MakeGraphMetrics(13, 1, 4, 6, 0, 96).yLabelWidth, 20); // three characters + 2
    const GraphRect plot = GraphPlotRect({0, 0, 400, 300}, m);
    // The label sizes plus 2 pixels set two sides: left is 38 + 2, bottom is 300 - 18 - 2. The
    // other two keep 12 pixels free.
    EXPECT_EQ(plot.left, 40);
    EXPECT_EQ(plot.top, 12);
    EXPECT_EQ(plot.right, 388);
    EXPECT_EQ(plot.bottom, 280);

    const int32_t values[] = {2, 4, 4, 4, 5, 5, 7, 9};
    // The squared deviations sum to 32; divided by 8, not 7, they give a variance of 4.
    const ProfileStats s = ComputeProfileStats(values, 8);
    EXPECT_EQ(s.max, 9);
    EXPECT_EQ(s.min, 2);
    EXPECT_DOUBLE_EQ(s.mean, 5.0);
    EXPECT_DOUBLE_EQ(s.stddev, 2.0); // the textbook population example
    const int32_t grey[] = {1, 2, 3};
    const int32_t other[] = {1, 2, 4};
    // One differing sample in one channel is enough to make the profile a colour one.
    EXPECT_FALSE(IsColourProfile(grey, grey, grey, 3));
    EXPECT_TRUE(IsColourProfile(grey, grey, other, 3));
}

namespace {

// The columns a plain pass over every visible sample gives.
std::vector<GraphColumn> Reference(const std::vector<int32_t>& v, const GraphView& view,
                                   const GraphRect& plot)
{
    std::vector<GraphColumn> out;
    for (int i = view.x0; i < view.x1; ++i) {
        const int x = GraphSampleX(i, view, plot);
        const int y = GraphLevelY(v[size_t(i)], view, plot);
        // Comparing with the last column alone is enough as long as x never falls while i rises.
        // yFirst keeps the value of the sample that opened the column.
        if (out.empty() || out.back().x != x) {
            out.push_back({x, y, y, y, y});
        } else {
            out.back().yLast = y;
            out.back().yMin = std::min(out.back().yMin, y);
            out.back().yMax = std::max(out.back().yMax, y);
        }
    }
    return out;
}

} // namespace

TEST(GraphModel, ColumnReductionMatchesAPassOverTheSamples)
{
    const int count = 100003; // not a multiple of the block size
    std::vector<int32_t> v(static_cast<size_t>(count));
    std::mt19937 random(11);
    std::uniform_int_distribution<int> level(0, 65535);
    for (auto& s : v)
        s = level(random);
    MinMaxPyramid pyramid(count);
    pyramid.Build(v.data(), count);
    // The views start and end off round positions, and range from all samples down to four, so
    // columns holding many samples and plots with more pixels than samples both occur.
    const GraphView views[] = {{0, count, 0, 65535},
                               {17, 90001, 1000, 60000},
                               {5000, 5300, 0, 65535},
                               {99990, count, 0, 65535},
                               {3, 7, 0, 65535}};
    const GraphRect plots[] = {{40, 10, 1040, 410}, {0, 0, 333, 100}, {10, 10, 11, 20}};
    // Reused for every call, so DecimateCurve must replace what the previous view left; the size
    // check would catch leftovers, and it also guards the indexing of want.
    std::vector<GraphColumn> got;
    for (const GraphView& view : views) {
        for (const GraphRect& plot : plots) {
            DecimateCurve(v.data(), pyramid, view, plot, got);
            const std::vector<GraphColumn> want = Reference(v, view, plot);
            ASSERT_EQ(got.size(), want.size()) << view.x0 << ".." << view.x1;
            for (size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i].x, want[i].x) << i;
                ASSERT_EQ(got[i].yFirst, want[i].yFirst) << i;
                ASSERT_EQ(got[i].yLast, want[i].yLast) << i;
                ASSERT_EQ(got[i].yMin, want[i].yMin) << i;
                ASSERT_EQ(got[i].yMax, want[i].yMax) << i;
            }
        }
    }
}

TEST(GraphModel, PyramidRangesMatchAPlainPass)
{
    const int count = 70000;
    std::vector<int32_t> v(static_cast<size_t>(count));
    std::mt19937 random(3);
    std::uniform_int_distribution<int> level(-50000, 50000), at(0, count - 1);
    for (auto& s : v)
        s = level(random);
    // Made for far more samples than the 70000 it is built from, so the ranges must come out right
    // in a partly filled pyramid too.
    MinMaxPyramid pyramid(524288);
    pyramid.Build(v.data(), count);
    for (int i = 0; i < 3000; ++i) {
        int a = at(random), b = at(random);
        if (a > b)
            std::swap(a, b);
        // Turns the last index into an exclusive end: a equal to b still gives one sample, so
        // min_element never gets an empty range, and b reaches at most count.
        ++b;
        int32_t lo = 0, hi = 0;
        pyramid.Range(a, b, lo, hi);
        ASSERT_EQ(lo, *std::min_element(v.begin() + a, v.begin() + b)) << a << ".." << b;
        ASSERT_EQ(hi, *std::max_element(v.begin() + a, v.begin() + b)) << a << ".." << b;
    }
}
