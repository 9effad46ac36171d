// Zoom step tables and the step, wheel and gesture rules.
#include "view/ZoomSteps.h"

#include "view/ViewGeometry.h"

#include <cmath>

namespace {

// Finds the next zoom up or down for still and live views by scanning two tables, forwards for the
// first larger entry and backwards for the first smaller one. Both tables must stay ascending,
// because the first hit is returned.
constexpr ZoomRatio StillSteps[] = {
    {1, 20}, {1, 10}, {1, 8}, {1, 5}, {1, 4},  {3, 10}, {1, 3},  {4, 10}, {1, 2},  {6, 10},
    {2, 3},  {7, 10}, {3, 4}, {4, 5}, {9, 10}, {1, 1},  {3, 2},  {2, 1},  {3, 1},  {4, 1},
    {5, 1},  {6, 1},  {7, 1}, {8, 1}, {10, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 1},
};
constexpr int32_t LiveSteps[] = {10, 20, 25, 30, 33,  40,  50,  60,  67,
                                 70, 75, 80, 90, 100, 150, 200, 300, 400};

} // namespace

std::span<const ZoomRatio> StillZoomSteps()
{
    return StillSteps;
}

std::span<const int32_t> LiveZoomSteps()
{
    return LiveSteps;
}

std::optional<ZoomRatio> NextStillZoom(const ZoomRatio& current, bool zoomIn)
{
    if (zoomIn) {
        for (const ZoomRatio& step : StillSteps)
            if (ZoomLess(current, step))
                return step;
        return std::nullopt;
    }
    for (auto it = std::rbegin(StillSteps); it != std::rend(StillSteps); ++it)
        if (ZoomLess(*it, current))
            return *it;
    return std::nullopt;
}

std::optional<int32_t> NextLiveZoom(int32_t currentPercent, bool zoomIn)
{
    if (zoomIn) {
        for (int32_t step : LiveSteps)
            if (step > currentPercent)
                return step;
        return std::nullopt;
    }
    // From 45 percent this scan passes 400 down to 50 and returns 40; from 10 or less it finds
    // nothing.
    for (auto it = std::rbegin(LiveSteps); it != std::rend(LiveSteps); ++it)
        if (*it < currentPercent)
            return *it;
    return std::nullopt;
}

int32_t LivePercent(const ZoomRatio& ratio)
{
    if (ratio.denominator == 0)
        return 100;
    return ZoomedLength(100, ratio);
}

int32_t GestureZoomPercent(double distanceDelta, int32_t screenHeight, double currentZoom)
{
    if (screenHeight <= 0)
        return 0;
    // A full screen height counts as 200 percent, cut towards zero to whole tens: 300 pixels on
    // 1080 give 55.6 and so 50, while 50 pixels give 9.3 and so 0.
    const int32_t step = int32_t(std::trunc(distanceDelta * 200.0 / screenHeight / 10.0)) * 10;
    if (step == 0)
        return 0;
    // The current zoom comes in as a factor: 0.33337 becomes 3333, then 33.33, then 33. A step of
    // -40 would make that -7, which is returned as 0.
    const int32_t target = step + int32_t(std::trunc(std::trunc(currentZoom * 10000.0) / 100.0));
    return target > 0 ? target : 0;
}
