// The line graph's arithmetic: tick steps, zoom, pan and wheel on the visible window, plot
// rectangle, statistics, and the reduction of the samples to the plot's pixel columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A rectangle with exclusive right and bottom edges, as the graph's arithmetic uses them.
struct GraphRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The visible window: sample indices [x0, x1) and levels [y0, y1].
struct GraphView {
    int x0 = 0;
    int x1 = 0;
    int y0 = 0;
    int y1 = 255;
    bool operator==(const GraphView&) const = default;
};

// What the zoom and pan rules need of the data.
struct GraphExtent {
    int sampleCount = 0;
    int levelMin = 0;
    int levelMax = 255;
};

// The grid step for an axis of length pixels showing range units.
int ChooseGraphTickStep(int length, int range, int verticalDpi);

// Stepwise zoom of one axis; true when the window changed.
bool GraphZoomIn(GraphView& view, const GraphExtent& extent, bool onX);
bool GraphZoomOut(GraphView& view, const GraphExtent& extent, bool onX);
// Whether a zoom would change the window (false without samples or valid ticks).
bool GraphCanZoomIn(const GraphView& view, const GraphExtent& extent, bool onX, bool ticksValid);
bool GraphCanZoomOut(const GraphView& view, const GraphExtent& extent, bool onX, bool ticksValid);

// Panning by the mouse from press to current (plot pixels), starting from the window saved at
// the press; the window never leaves 0..sampleCount or levelMin..levelMax.
GraphView GraphPan(const GraphView& saved, const GraphExtent& extent, int pressX, int pressY,
                   int currentX, int currentY, const GraphRect& plot);
// The wheel moves the level window by a tenth of its height; false for a zero delta.
bool GraphWheel(GraphView& view, const GraphExtent& extent, int delta);

// Sizes of the graph's frame in screen pixels.
struct GraphMetrics {
    int marginLeft = 2;
    int marginTop = 2;
    int marginRight = 2;
    int marginBottom = 2;
    int arrow = 5;
    int labelGap = 5;
    int lineHeight = 0;
    int yLabelWidth = 0;
    int xLabelHeight = 0;
};
// lineHeight and the label sizes from the font: the widest Y label is "65535" + 8 pixels, at
// least three average characters + 2; the X labels take a line + 4, and the statistics their
// rows (statsRows lines, 0 while hidden) + 8.
GraphMetrics MakeGraphMetrics(int textHeight, int externalLeading, int width65535,
                              int averageCharWidth, int statsRows, int horizontalDpi);
GraphRect GraphPlotRect(const GraphRect& client, const GraphMetrics& m);

// Maximum, minimum, mean and population standard deviation of count values.
struct ProfileStats {
    int32_t max = 0;
    int32_t min = 0;
    double mean = 0;
    double stddev = 0;
};
ProfileStats ComputeProfileStats(const int32_t* values, int count);
// The data is colour when red differs from green or blue anywhere.
bool IsColourProfile(const int32_t* red, const int32_t* green, const int32_t* blue, int count);

// Sample i's x and a level's y in the plot, in the graph's integer arithmetic.
int GraphSampleX(int i, const GraphView& view, const GraphRect& plot);
int GraphLevelY(int32_t level, const GraphView& view, const GraphRect& plot);

// Minimum and maximum of every aligned block of 16 samples, and of blocks of 16 of those, and
// so on: a range's extremes come from O(log n) blocks instead of a pass over its samples.
class MinMaxPyramid {
public:
    // Allocates for up to capacity samples once; Build never allocates.
    explicit MinMaxPyramid(int capacity);
    void Build(const int32_t* values, int count);
    // Minimum and maximum of values[begin, end) (end > begin).
    void Range(int begin, int end, int32_t& min, int32_t& max) const;

private:
    void Take(int level, int i, int32_t& min, int32_t& max) const
    {
        const int32_t lo = level < 0 ? m_values[i] : m_min[size_t(level)][size_t(i)];
        const int32_t hi = level < 0 ? m_values[i] : m_max[size_t(level)][size_t(i)];
        min = lo < min ? lo : min;
        max = hi > max ? hi : max;
    }

    static constexpr int Shift = 4; // 16 samples a block
    const int32_t* m_values = nullptr;
    int m_count = 0;
    std::vector<std::vector<int32_t>> m_min; // level k: blocks of 16^(k+1) samples
    std::vector<std::vector<int32_t>> m_max;
    std::vector<int> m_levelSize;
};

// One pixel column of a curve: the y of its first and last sample and its y extremes.
struct GraphColumn {
    int x;
    int yFirst;
    int yLast;
    int yMin;
    int yMax;
};
// The visible samples of a curve reduced to the plot's columns, as the curve is drawn: a
// vertical stroke per column and a line from each column's last sample to the next one's
// first. The cost follows the number of columns, not of samples.
void DecimateCurve(const int32_t* values, const MinMaxPyramid& pyramid, const GraphView& view,
                   const GraphRect& plot, std::vector<GraphColumn>& out);
