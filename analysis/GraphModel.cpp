// Arithmetic of the line graph.
#include "analysis/GraphModel.h"

#include "platform/win/ScreenDpi.h"

#include <algorithm>
#include <climits>
#include <cmath>

// Picks a step from the table so that grid lines stay at most about 100 pixels apart at 96 DPI,
// until the step reaches 1. An empty range gives -1, the mark for "no ticks".
int ChooseGraphTickStep(int length, int range, int verticalDpi)
{
    if (range <= 0)
        return -1;
    // Hundredths of a 96-DPI pixel per unit. 510 pixels for 255 levels give 200, so the step is 50
    // and the lines are 100 pixels apart.
    const int64_t c = int64_t(length) * MulDiv(100, 96, verticalDpi > 0 ? verticalDpi : 96) / range;
    struct Step {
        int64_t upTo;
        int step;
    };
    static constexpr Step table[] = {{1, 10000}, {2, 5000},  {5, 2000},  {10, 1000},
                                     {20, 500},  {50, 200},  {100, 100}, {200, 50},
                                     {500, 20},  {1000, 10}, {2000, 5},  {5000, 2}};
    if (c <= 1) {
        // Beyond the table: long profiles (up to half a million samples) would get a label
        // every few pixels. Steps of 1, 2, 5 x 10^k from 10000 up keep them 50 pixels apart.
        const int64_t dpi = verticalDpi > 0 ? verticalDpi : 96;
        int64_t decade = 10000, step = decade;
        // For 524288 samples on 800 pixels at 96 DPI the step goes 10000, 20000, 50000 and stops,
        // with lines about 76 pixels apart. The INT_MAX / 10 bound keeps the result within int and
        // also ends the loop when length is 0.
        for (int i = 0; step * length * 96 < 50 * int64_t(range) * dpi && step < INT_MAX / 10;) {
            i = (i + 1) % 3;
            if (i == 0)
                decade *= 10;
            step = decade * (i == 0 ? 1 : i == 1 ? 2 : 5);
        }
        return int(step);
    }
    for (const Step& s : table) {
        if (c <= s.upTo)
            return s.step;
    }
    return 1;
}

namespace {

// Moves [lo, hi] apart until it spans at least minSpan.
void Widen(int& lo, int& hi, int minSpan)
{
    if (hi - lo < minSpan) {
        const int shortfall = minSpan - (hi - lo);
        lo -= shortfall / 2;
        hi += shortfall / 2;
    }
}

void Order(int& lo, int& hi)
{
    if (lo > hi)
        std::swap(lo, hi);
}

// Orders and widens a new pair, moves it back into [low, high] (the level axis reflects a high
// bound above the top) and stores it.
void SettlePair(int& a, int& b, int lo, int hi, int low, int high, int minSpan, bool reflectHigh)
{
    Order(lo, hi);
    Widen(lo, hi, minSpan);
    // Shifting both ends keeps the span: [-5, 20] with a low bound of 0 becomes [0, 25].
    if (lo < low) {
        hi += low - lo;
        lo = low;
    }
    if (hi > high) {
        if (reflectHigh) {
            // Only the upper end is mirrored and lo stays: with high = 255, a bound of 257 becomes
            // 253.
            hi = 2 * high - hi;
        } else {
            lo -= hi - high;
            hi = high;
        }
    }
    a = lo;
    b = hi;
}

// Zoom in of one pair; the X axis shifts back into [low, high], the level axis reflects a
// high bound above the top.
void NarrowPair(int& a, int& b, int low, int high, int minSpan, bool reflectHigh)
{
    // Each end moves a quarter of the way to the middle, so about three quarters of the span
    // remain: [0, 1000) becomes [125, 875). With a minimum span of 10, a window of 10 narrows to 8
    // and is widened straight back, which the caller sees as "no change".
    const int m = (a + b) / 2;
    int lo = a + (m - a) / 4;
    int hi = b - (b - m) / 4;
    SettlePair(a, b, lo, hi, low, high, minSpan, reflectHigh);
}

// q is the total growth, split over both ends and capped so the span cannot exceed full. An end
// already at its limit stays there, so near an edge the window grows on one side only: [0, 100) of
// 1000 samples with q = 25 becomes [0, 112).
void WidenPair(int& a, int& b, int low, int high, int full, int q, int minSpan, bool reflectHigh)
{
    if (b + q - a > full)
        q = full + a - b;
    // Moves each end by at least 1, so integer division cannot stall the zoom: levels [0, 254] of
    // 0..255 have only 1 left to grow and still reach [0, 255].
    const int half = std::max(q, 2) / 2;
    int hi = std::min(high, b + half);
    int lo = std::max(low, a - half);
    SettlePair(a, b, lo, hi, low, high, minSpan, reflectHigh);
}

} // namespace

// Works on a copy and compares, so the caller's window is untouched when the zoom has reached its
// limit. The minimum span is a hundredth of the data. Levels 0..255 become 31..223 in the first
// step.
bool GraphZoomIn(GraphView& view, const GraphExtent& e, bool onX)
{
    GraphView next = view;
    if (onX)
        NarrowPair(next.x0, next.x1, 0, e.sampleCount, e.sampleCount / 100, false);
    else
        NarrowPair(next.y0, next.y1, e.levelMin, e.levelMax, (e.levelMax - e.levelMin) / 100, true);
    if (next == view)
        return false;
    view = next;
    return true;
}

// X grows by a quarter of its span and the levels by half of theirs. From [125, 875) of 1000
// samples, q is 187 and the window becomes [32, 968); the next step is capped at 64 and shows
// everything.
bool GraphZoomOut(GraphView& view, const GraphExtent& e, bool onX)
{
    GraphView next = view;
    if (onX) {
        WidenPair(next.x0, next.x1, 0, e.sampleCount, e.sampleCount, (next.x1 - next.x0) / 4,
                  e.sampleCount / 100, false);
    } else {
        const int full = e.levelMax - e.levelMin;
        WidenPair(next.y0, next.y1, e.levelMin, e.levelMax, full, (next.y1 - next.y0) / 2,
                  full / 100, true);
    }
    if (next == view)
        return false;
    view = next;
    return true;
}

bool GraphCanZoomIn(const GraphView& view, const GraphExtent& e, bool onX, bool ticksValid)
{
    if (e.sampleCount <= 0 || !ticksValid)
        return false;
    // Tries the real zoom on a copy, so the answer follows the same rounding and minimum span as
    // GraphZoomIn.
    GraphView probe = view;
    return GraphZoomIn(probe, e, onX);
}

bool GraphCanZoomOut(const GraphView& view, const GraphExtent& e, bool onX, bool ticksValid)
{
    if (e.sampleCount <= 0 || !ticksValid)
        return false;
    // Zooming out is possible while either end is still inside the data, so no trial is needed.
    if (onX)
        return view.x0 > 0 || view.x1 < e.sampleCount;
    return view.y0 > e.levelMin || view.y1 < e.levelMax;
}

// Computed from the window saved at the press instead of the previous mouse move, so rounding
// errors do not add up during a drag.
GraphView GraphPan(const GraphView& saved, const GraphExtent& e, int pressX, int pressY,
                   int currentX, int currentY, const GraphRect& plot)
{
    GraphView v = saved;
    if (pressX == currentX && pressY == currentY)
        return v;
    const int spanX = saved.x1 - saved.x0;
    const int spanY = saved.y1 - saved.y0;
    // Pixels turned into samples: 50 pixels to the right on a plot 500 wide showing 1000 samples
    // give 100, and [300, 1300) becomes [200, 1200). The product is 64-bit because long profiles
    // would overflow int.
    const int dx = plot.width() > 0 ? int(int64_t(currentX - pressX) * spanX / plot.width()) : 0;
    const int dy = plot.height() > 0 ? int(int64_t(currentY - pressY) * spanY / plot.height()) : 0;
    // Only the end the window moves towards is clamped; the other is derived from the span, so
    // panning against an edge stops without changing the zoom.
    if (dx > 0) {
        v.x0 = std::max(0, saved.x0 - dx);
        v.x1 = v.x0 + spanX;
    } else if (dx < 0) {
        v.x1 = std::min(e.sampleCount, saved.x1 - dx);
        v.x0 = v.x1 - spanX;
    }
    // Screen y grows downwards, so dragging down brings higher levels into view.
    if (dy > 0) {
        v.y1 = std::min(e.levelMax, saved.y1 + dy);
        v.y0 = v.y1 - spanY;
    } else if (dy < 0) {
        v.y0 = std::max(e.levelMin, saved.y0 + dy);
        v.y1 = v.y0 + spanY;
    }
    return v;
}

// Only the sign of delta counts, not its size. A non-zero delta returns true even if the window is
// already at its limit or the step rounds to 0.
bool GraphWheel(GraphView& view, const GraphExtent& e, int delta)
{
    if (delta == 0)
        return false;
    const int span = view.y1 - view.y0;
    const int step = span / 10;
    if (delta > 0) {
        view.y1 = std::min(e.levelMax, view.y1 + step);
        view.y0 = view.y1 - span;
    } else {
        view.y0 = std::max(e.levelMin, view.y0 - step);
        view.y1 = std::min(e.levelMax, view.y0 + span);
    }
    return true;
}

GraphMetrics MakeGraphMetrics(int textHeight, int externalLeading, int width65535,
                              int averageCharWidth, int statsRows, int horizontalDpi)
{
    const auto px = [horizontalDpi](int n) { return MulDiv(n, horizontalDpi, 96); };
    GraphMetrics m;
    m.marginLeft = m.marginTop = m.marginRight = m.marginBottom = px(2);
    m.arrow = px(5);
    m.labelGap = px(5);
    m.lineHeight = textHeight + externalLeading;
    // With "65535" 35 pixels wide at 96 DPI this gives 43, unless three average characters + 2
    // need more.
    m.yLabelWidth = std::max(width65535 + px(8), 3 * averageCharWidth + 2);
    m.xLabelHeight = m.lineHeight + px(4);
    // At 96 DPI with lines of 16, two statistics rows raise the height from 20 to 60.
    if (statsRows > 0)
        m.xLabelHeight += px(8) + statsRows * m.lineHeight;
    return m;
}

// Keeps two arrow lengths free above and to the right for the axis ends. A 400 x 300 client with
// margins 2, arrow 5, Y labels 43 and X labels 20 gives left 45, top 12, right 388 and bottom 278.
// Draw derives the axes by the same sums, so change both together.
GraphRect GraphPlotRect(const GraphRect& c, const GraphMetrics& m)
{
    return {c.left + m.yLabelWidth + m.marginLeft, c.top + m.marginTop + 2 * m.arrow,
            c.right - 2 * m.arrow - m.marginRight, c.bottom - m.xLabelHeight - m.marginBottom};
}

// Takes two passes, because the deviations need the finished mean. The values 2 and 4 give mean 3
// and deviation 1. An empty input returns all zeros.
ProfileStats ComputeProfileStats(const int32_t* values, int count)
{
    ProfileStats s;
    if (count <= 0)
        return s;
    int32_t max = INT_MIN, min = INT_MAX;
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        max = std::max(max, values[i]);
        min = std::min(min, values[i]);
        sum += values[i];
    }
    const double mean = sum / count;
    double squares = 0;
    for (int i = 0; i < count; ++i) {
        const double d = values[i] - mean;
        squares += d * d;
    }
    s.max = max;
    s.min = min;
    s.mean = mean;
    s.stddev = std::sqrt(squares / count);
    return s;
}

// Stops at the first difference, so grey data costs a full pass; an empty profile counts as grey.
bool IsColourProfile(const int32_t* red, const int32_t* green, const int32_t* blue, int count)
{
    for (int i = 0; i < count; ++i) {
        if (red[i] != green[i] || red[i] != blue[i])
            return true;
    }
    return false;
}

// Needs x1 > x0. With plot left 40, width 500 and window [100, 1100), sample 300 lands at 140. The
// 64-bit product matters: 524288 samples times 4096 pixels already exceeds int.
int GraphSampleX(int i, const GraphView& v, const GraphRect& plot)
{
    return plot.left + int(int64_t(plot.width()) * (i - v.x0) / (v.x1 - v.x0));
}

// Needs y1 != y0. Higher levels get smaller y: with bottom 280, height 255 and levels 0..255,
// level 100 lies at 180. Levels outside the window give points outside the plot, which are not
// clamped.
int GraphLevelY(int32_t level, const GraphView& v, const GraphRect& plot)
{
    return plot.bottom - int((int64_t(level) - v.y0) * plot.height() / (v.y1 - v.y0));
}

// Each level has a sixteenth of the entries below it: 524288 samples give levels of 32768, 2048,
// 128 and 8 blocks.
MinMaxPyramid::MinMaxPyramid(int capacity)
{
    for (int size = capacity >> Shift; size > 0; size >>= Shift) {
        m_min.emplace_back(size_t(size));
        m_max.emplace_back(size_t(size));
        m_levelSize.push_back(0);
    }
}

// Keeps the pointer, so the values must outlive the pyramid's use, and any change to them needs
// another Build.
void MinMaxPyramid::Build(const int32_t* values, int count)
{
    m_values = values;
    m_count = count;
    constexpr int block = 1 << Shift;
    int below = count;
    for (size_t k = 0; k < m_min.size(); ++k) {
        // Only full blocks are stored: 100 samples make 6 blocks, and Range reads samples 96 to 99
        // directly. Entries past m_levelSize may be left over from longer data and must not be
        // read.
        const int size = std::min(below >> Shift, int(m_min[k].size()));
        m_levelSize[k] = size;
        for (int b = 0; b < size; ++b) {
            int32_t lo = INT_MAX, hi = INT_MIN;
            for (int j = 0; j < block; ++j) {
                const int src = b * block + j;
                const int32_t vmin = k == 0 ? values[src] : m_min[k - 1][size_t(src)];
                const int32_t vmax = k == 0 ? values[src] : m_max[k - 1][size_t(src)];
                lo = std::min(lo, vmin);
                hi = std::max(hi, vmax);
            }
            m_min[k][size_t(b)] = lo;
            m_max[k][size_t(b)] = hi;
        }
        below = size;
    }
}

// For [5, 100) it takes samples 5 to 15 and 96 to 99, rises to blocks 1 to 5 and takes those: 20
// lookups instead of 95. An empty range leaves min at INT_MAX and max at INT_MIN.
void MinMaxPyramid::Range(int begin, int end, int32_t& min, int32_t& max) const
{
    min = INT_MAX;
    max = INT_MIN;
    // Walk up the levels: unaligned edges at each level are taken from the level below.
    int level = -1; // -1: the samples themselves
    int lo = begin, hi = end;
    while (lo < hi) {
        const bool canRise = size_t(level + 1) < m_min.size();
        const int step = 1 << Shift;
        if (canRise) {
            const int alignedLo = (lo + step - 1) / step * step;
            const int alignedHi = hi / step * step;
            const int nextSize = m_levelSize[size_t(level + 1)];
            // Rises only if at least one whole block lies inside the range and every block needed
            // was built; otherwise the rest is taken at the current level.
            if (alignedLo < alignedHi && alignedHi / step <= nextSize) {
                for (int i = lo; i < alignedLo; ++i)
                    Take(level, i, min, max);
                for (int i = alignedHi; i < hi; ++i)
                    Take(level, i, min, max);
                lo = alignedLo / step;
                hi = alignedHi / step;
                ++level;
                continue;
            }
        }
        for (int i = lo; i < hi; ++i)
            Take(level, i, min, max);
        break;
    }
}

// The window must lie within the samples: x0 is checked against 0, but x1 is not checked against
// any count. The pyramid must have been built from the same values.
void DecimateCurve(const int32_t* values, const MinMaxPyramid& pyramid, const GraphView& v,
                   const GraphRect& plot, std::vector<GraphColumn>& out)
{
    out.clear();
    const int span = v.x1 - v.x0;
    const int width = plot.width();
    if (span <= 0 || v.y1 == v.y0 || width <= 0 || v.x0 < 0)
        return;
    // About a sample a column: one pass over them costs less than the pyramid's lookups.
    if (int64_t(span) <= int64_t(2) * width) {
        for (int i = v.x0; i < v.x1; ++i) {
            const int x = GraphSampleX(i, v, plot);
            const int y = GraphLevelY(values[i], v, plot);
            // Sample x never decreases, so comparing with the last column is enough to group the
            // samples.
            if (out.empty() || out.back().x != x) {
                if (!out.empty() && out.back().x > plot.right)
                    break;
                out.push_back({x, y, y, y, y});
            } else {
                GraphColumn& c = out.back();
                c.yLast = y;
                c.yMin = std::min(c.yMin, y);
                c.yMax = std::max(c.yMax, y);
            }
        }
        return;
    }
    int i = v.x0;
    while (i < v.x1) {
        const int x = GraphSampleX(i, v, plot);
        // The first sample of the next column: X(j) >= x + 1.
        const int64_t need = int64_t(x + 1 - plot.left) * span;
        // Rounding up finds the first sample that maps to x + 1 or beyond. With 1000 samples on
        // 100 pixels, column 0 needs 1000 / 100 and takes samples 0 to 9.
        int next = v.x0 + int((need + width - 1) / width);
        // At least one sample is consumed per pass, so the loop always advances, and the last
        // column ends at x1.
        next = std::clamp(next, i + 1, v.x1);
        int32_t lo = 0, hi = 0;
        pyramid.Range(i, next, lo, hi);
        // The highest level goes into yMin and the lowest into yMax, because y runs downwards.
        out.push_back({x, GraphLevelY(values[i], v, plot), GraphLevelY(values[next - 1], v, plot),
                       GraphLevelY(hi, v, plot), GraphLevelY(lo, v, plot)});
        if (x > plot.right)
            break;
        i = next;
    }
}
