// LiveRoiMapping: the ROI box drawn on the live view (displayed, turned picture) as the
// rectangle a camera takes as its ROI (preview pixels, sensor orientation).
#pragma once

#include "video/CameraRegions.h"
#include "video/LiveVideoGeometry.h"

#include <cstdint>
#include <optional>

// A rectangle in preview pixels; right and bottom exclusive.
struct SensorRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    friend bool operator==(const SensorRect&, const SensorRect&) = default;
};

// The smallest ROI side a source takes is one more than this: SDK cameras 16, others 32.
inline constexpr int32_t SdkRoiMinimumExclusive = 16;
inline constexpr int32_t OtherRoiMinimumExclusive = 32;

// Maps the drawn box (unbinned pixels of the displayed picture, relative to the current ROI)
// to the camera: even edges, the minimum size, the rotation undone, the ROI offset added and
// the flips mirrored. Nothing when the box is too small for the source.
std::optional<SensorRect> MapSelectionToSensor(const RegionRect& box, const SensorOrientation& flip,
                                               const LiveVideoGeometry& g,
                                               int32_t minimumExclusive);
