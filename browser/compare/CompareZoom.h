// The compare window's geometry without a window: the zoom steps, the panes' layout, the fit
// zoom, the scroll limits and the source rectangle of a pane.
#pragma once

#include <array>
#include <cstdint>

struct ZoomRatioValue {
    int32_t num = 1;
    int32_t den = 1;
};

// The 30 ratios zoom in and zoom out step through (shared with the image view).
const std::array<ZoomRatioValue, 30>& ZoomSteps();
// The first step strictly above / the last strictly below the ratio; the ratio itself at the
// ends.
ZoomRatioValue ZoomStepIn(ZoomRatioValue current);
ZoomRatioValue ZoomStepOut(ZoomRatioValue current);
bool SameZoom(ZoomRatioValue a, ZoomRatioValue b);

struct PaneRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
};

// Two panes side by side; three or four in a 2 x 2 grid (the fourth place of three stays
// empty). g is the gap between them.
bool CompareUsesGrid(int paneCount);
PaneRect ComparePaneRect(int index, int paneCount, int32_t width, int32_t height, int32_t gap);
// The zoomed image inside its pane: centred where smaller than the pane, filling it where
// larger.
PaneRect CompareImageRect(const PaneRect& pane, int64_t zoomedWidth, int64_t zoomedHeight);

// MulDiv with rounding, as the zoom arithmetic uses it.
int64_t ScaleByRatio(int64_t value, int32_t num, int32_t den);

// Fit modes: -1 width, -2 height, -4 best but never above 100 %, anything else best.
// The percentage to zoom to; nothing when -4 would go above 100 %. Never below 1: a window
// smaller than the gap, or a huge image, still gets a zoom that can be drawn and undone.
bool CompareFitPercent(int mode, int paneCount, int32_t clientWidth, int32_t clientHeight,
                       int32_t gap, int32_t imageWidth, int32_t imageHeight, int32_t& percent);

// Source rectangle (top-down image rows) shown in an image rectangle at the zoom and scroll.
PaneRect CompareSourceRect(const PaneRect& imageRect, int32_t scrollX, int32_t scrollY,
                           ZoomRatioValue zoom, int32_t width, int32_t height);
