/*
 * Does the arithmetic for showing pictures side by side: zoom steps, pane layout and the part of
 * each picture to draw. Zoom is a fraction, compared by cross multiplication so that no rounding
 * enters. A pane from ComparePaneRect can be narrowed to the picture by CompareImageRect, and
 * CompareSourceRect maps that rectangle back to picture pixels. The functions keep no state beyond
 * a constant table.
 */
#include "browser/compare/CompareZoom.h"

#include <algorithm>
#include <cmath>

// Must stay in ascending order: ZoomStepIn takes the first larger entry from the front,
// ZoomStepOut the first smaller one from the back.
const std::array<ZoomRatioValue, 30>& ZoomSteps()
{
    static const std::array<ZoomRatioValue, 30> steps = {{
        {1, 20}, {1, 10}, {1, 8}, {1, 5}, {1, 4},  {3, 10}, {1, 3},  {4, 10}, {1, 2},  {6, 10},
        {2, 3},  {7, 10}, {3, 4}, {4, 5}, {9, 10}, {1, 1},  {3, 2},  {2, 1},  {3, 1},  {4, 1},
        {5, 1},  {6, 1},  {7, 1}, {8, 1}, {10, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 1},
    }};
    return steps;
}

namespace {

// a < b for positive ratios, by cross multiplication.
bool Less(ZoomRatioValue a, ZoomRatioValue b)
{
    return int64_t(a.num) * b.den < int64_t(b.num) * a.den;
}

} // namespace

bool SameZoom(ZoomRatioValue a, ZoomRatioValue b)
{
    // Unreduced fractions match too: 4/10 equals 2/5, as both products are 20.
    return int64_t(a.num) * b.den == int64_t(b.num) * a.den;
}

// The current ratio need not be in the table: 45/100 steps in to 1/2 and out to 4/10. At 16/1 or
// above it is returned unchanged.
ZoomRatioValue ZoomStepIn(ZoomRatioValue current)
{
    for (const ZoomRatioValue& step : ZoomSteps())
        if (Less(current, step))
            return step;
    return current;
}

ZoomRatioValue ZoomStepOut(ZoomRatioValue current)
{
    const auto& steps = ZoomSteps();
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        if (Less(*it, current))
            return *it;
    return current;
}

bool CompareUsesGrid(int paneCount)
{
    return paneCount > 2;
}

// Panes fill row by row, two to a row. An odd pixel goes to the right or bottom pane: width 1001
// with gap 4 gives 0 to 498 and 502 to 1001.
PaneRect ComparePaneRect(int index, int paneCount, int32_t width, int32_t height, int32_t gap)
{
    const int32_t leftWidth = (width - gap) / 2;
    const int column = index % 2;
    PaneRect r;
    r.left = column == 0 ? 0 : leftWidth + gap;
    r.right = column == 0 ? leftWidth : width;
    if (!CompareUsesGrid(paneCount)) {
        r.top = 0;
        r.bottom = height;
        return r;
    }
    const int32_t topHeight = (height - gap) / 2;
    const int row = index / 2;
    r.top = row == 0 ? 0 : topHeight + gap;
    r.bottom = row == 0 ? topHeight : height;
    return r;
}

// Each axis is handled alone: a smaller picture is centred, a larger one gets the full pane. A
// width of 301 in a pane of 500 starts 99 pixels in.
PaneRect CompareImageRect(const PaneRect& pane, int64_t zoomedWidth, int64_t zoomedHeight)
{
    PaneRect r = pane;
    if (zoomedWidth < pane.width()) {
        r.left = pane.left + int32_t((pane.width() - zoomedWidth) / 2);
        r.right = r.left + int32_t(zoomedWidth);
    }
    if (zoomedHeight < pane.height()) {
        r.top = pane.top + int32_t((pane.height() - zoomedHeight) / 2);
        r.bottom = r.top + int32_t(zoomedHeight);
    }
    return r;
}

int64_t ScaleByRatio(int64_t value, int32_t num, int32_t den)
{
    if (den == 0)
        return 0;
    // The product is formed in floating point, so it cannot wrap; halves round away from zero, 2.5
    // to 3.
    const long double v = (long double)value * num / den;
    return int64_t(std::llround(v));
}

// For two panes, client 1004 x 600, gap 4 and picture 2000 x 1000, the factors are 0.25 and 0.6,
// so the smaller gives 25 percent. Modes -1 and -2 force width or height. On false, percent is
// left untouched.
bool CompareFitPercent(int mode, int paneCount, int32_t clientWidth, int32_t clientHeight,
                       int32_t gap, int32_t imageWidth, int32_t imageHeight, int32_t& percent)
{
    if (imageWidth <= 0 || imageHeight <= 0)
        return false;
    const float fx = float((clientWidth - gap) / 2) / float(imageWidth);
    const float fy = float(CompareUsesGrid(paneCount) ? (clientHeight - gap) / 2 : clientHeight) /
                     float(imageHeight);
    float f = std::min(fx, fy);
    if (mode == -1)
        f = fx;
    else if (mode == -2)
        f = fy;
    const int64_t p = int64_t(f * 100.0f);
    // Tested after truncation, so a factor of 1.005 still passes as 100.
    if (mode == -4 && p > 100)
        return false;
    percent = int32_t(std::clamp<int64_t>(p, 1, 1600));
    return true;
}

PaneRect CompareSourceRect(const PaneRect& imageRect, int32_t scrollX, int32_t scrollY,
                           ZoomRatioValue zoom, int32_t width, int32_t height)
{
    PaneRect s;
    if (zoom.num == zoom.den) {
        s.left = scrollX;
        s.top = scrollY;
        s.right = scrollX + imageRect.width();
        s.bottom = scrollY + imageRect.height();
    } else {
        s.left = int32_t(ScaleByRatio(scrollX, zoom.den, zoom.num));
        s.top = int32_t(ScaleByRatio(scrollY, zoom.den, zoom.num));
        s.right = int32_t(ScaleByRatio(int64_t(scrollX) + imageRect.width(), zoom.den, zoom.num));
        s.bottom = int32_t(ScaleByRatio(int64_t(scrollY) + imageRect.height(), zoom.den, zoom.num));
    }
    // Rounding can overshoot: a width of 100 at 2/3 becomes 67, which maps back to 101 and is cut
    // to 100.
    s.right = std::min(s.right, width);
    s.bottom = std::min(s.bottom, height);
    return s;
}
