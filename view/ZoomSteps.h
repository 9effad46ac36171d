// Zoom steps of the image views: the step tables, zooming in and out by one step, and touch-pad
// pinches.
#pragma once

#include "view/FitZoom.h"

#include <cstdint>
#include <optional>
#include <span>

// The 30 ratios of still views and the 18 percentages of live views, ascending.
std::span<const ZoomRatio> StillZoomSteps();
std::span<const int32_t> LiveZoomSteps();

// The first table ratio strictly above (in) or, scanning from the end, strictly below (out)
// the current one; nothing at the end of the table.
std::optional<ZoomRatio> NextStillZoom(const ZoomRatio& current, bool zoomIn);
std::optional<int32_t> NextLiveZoom(int32_t currentPercent, bool zoomIn);

// A live view's percentage from its display ratio: numerator x 100 / denominator rounded,
// 100 when the denominator is 0.
int32_t LivePercent(const ZoomRatio& ratio);

// The target percentage of a zoom gesture: the finger distance change in pixels on a screen
// of that height gives a step of whole tens of percent, added to the current zoom in
// percent (truncated to two decimals first). 0 when the step is 0 or the target not positive.
int32_t GestureZoomPercent(double distanceDelta, int32_t screenHeight, double currentZoom);
