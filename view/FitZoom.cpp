// Fit-to-window zoom: a ratio per direction from a fixed list, the smaller one wins.
#include "view/FitZoom.h"

// Picks a zoom for a new image by fitting width and height separately against a descending ratio
// list and keeping the smaller result. Room is what remains of the client area, or of the
// maximised size, after margin and caption.
ZoomRatio FitRatio(int64_t s, int64_t r, bool allowSmallRatios)
{
    if (allowSmallRatios && s > 20 * r)
        return {1, 20};
    if (allowSmallRatios && s > 10 * r)
        return {1, 10};
    struct Step {
        int64_t rMul, sMul;
        ZoomRatio ratio;
    };
    static constexpr Step steps[] = {
        {1, 1, {1, 1}},   {10, 9, {9, 10}},     {5, 4, {4, 5}},   {4, 3, {3, 4}},
        {10, 7, {7, 10}}, {3, 2, {2, 3}},       {10, 6, {6, 10}}, {100, 55, {55, 100}},
        {2, 1, {1, 2}},   {100, 45, {45, 100}}, {10, 4, {4, 10}}, {3, 1, {1, 3}},
        {10, 3, {3, 10}}, {4, 1, {1, 4}},       {5, 1, {1, 5}},   {100, 15, {15, 100}},
    };
    // Cross-multiplying keeps the test in integers. For s = 1000 and r = 850, 850 >= 1000 and 8500
    // >= 9000 fail, but 4250 >= 4000 holds, giving 4/5.
    for (const Step& step : steps)
        if (step.rMul * r >= step.sMul * s)
            return step.ratio;
    return {1, 10};
}

ZoomRatio ComputeFitZoom(const FitArea& area, int32_t imageWidth, int32_t imageHeight,
                         bool allowSmallRatios)
{
    int64_t width = area.clientWidth;
    int64_t height = area.clientHeight;
    if (width <= 0 || height <= 0) {
        width = area.maxWidth;
        height = area.maxHeight;
    }
    const int64_t roomX = width - area.margin;
    const int64_t roomY = height - area.margin - area.captionHeight;
    // With no room left there is nothing to fit, so the image stays at 1/1.
    if (roomX <= 0 || roomY <= 0)
        return {1, 1};
    const ZoomRatio rx = FitRatio(imageWidth, roomX, allowSmallRatios);
    const ZoomRatio ry = FitRatio(imageHeight, roomY, allowSmallRatios);
    // On a tie the height's ratio is taken.
    return rx.value() < ry.value() ? rx : ry;
}
