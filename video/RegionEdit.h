// RegionEdit: hitting, moving and resizing the camera regions with the mouse, and the rectangle a
// region edited in the view becomes on the camera.
#pragma once

#include "video/CameraRegions.h"
#include "video/NetworkCameraCalls.h"

#include <QPoint>
#include <QRectF>

#include <cstdint>

// Handle codes: 0 inside (move), 1 top-left, 2 top middle, 3 top-right, 4 right middle,
// 5 bottom-right, 6 bottom middle, 7 bottom-left, 8 left middle; -1 nothing.
namespace RegionHandle {
inline constexpr int32_t None = -1;
inline constexpr int32_t Inside = 0;
} // namespace RegionHandle

// The handle under a point. window: the region in window pixels; shownImage: the displayed
// image (or frame) in window pixels; coversWhole: the region spans the whole picture, which
// then cannot be grabbed for moving; half: the handle squares' half size.
int32_t HitTestRegion(const QPointF& point, const QRectF& window, const QRectF& shownImage,
                      bool coversWhole, double half);

// Whether a region spans a width × height picture (within a relative 1.2e-7).
bool RegionCoversWhole(const RegionRect& r, double width, double height);

// Moves the rectangle by (dx, dy), held inside 0..width × 0..height; true when it moved.
bool MoveRegionRect(double dx, double dy, RegionRect& r, double width, double height);

// Moves the edges of the grabbed handle, clamped to the bounds; an edge that passes the
// opposite one swaps with it and the handle becomes its mirror. True when the rectangle changed.
bool ResizeRegionRect(double dx, double dy, int32_t& handle, RegionRect& r, double width,
                      double height);

// The same for cameras that need a least size: width at least minWidth, height at least 32;
// the handle never changes.
bool ResizeRegionRectMin(double dx, double dy, int32_t handle, RegionRect& r, double width,
                         double height, double minWidth);

// The bounds a camera region moves in: the ROI (or video) size, swapped at 90 and 270 degrees.
QSizeF RegionBounds(const LiveVideoGeometry& g);

// A mouse step in window pixels as unbinned video pixels at the live zoom.
QPointF RegionDragDelta(const QPoint& step, const LiveVideoGeometry& g);

// A region of the view in camera orientation: back through flips and rotation, then moved by
// the ROI offset while an ROI is active.
RegionRect RegionToCamera(const RegionRect& view, const SensorOrientation& o,
                          const LiveVideoGeometry& g);

// Sends a region (exposure, white or black balance) of an SDK camera; false when it has no
// call for it or the camera refuses.
bool SendSdkRegion(int32_t region, const RegionRect& camera, void* device,
                   const CameraRegionCalls& calls);

// The flips of a network camera whose record has the white-balance flag (parameters 37
// horizontal, 36 vertical); none for other cameras.
SensorOrientation ReadNetworkOrientation(void* device, const NetworkCameraCalls& calls);

// The white-balance region of such a camera in view orientation: its parameters 32..35 (x, y,
// width, height) scaled from its own picture size to the video size, taken when they lie in
// the video; else the centre box.
RegionRect LoadNetworkWhiteBalance(void* device, const NetworkCameraCalls& calls,
                                   const LiveVideoGeometry& g);

// Sends the white-balance region (camera orientation, video pixels) to such a camera, scaled to
// its own picture size when that differs.
bool SendNetworkWhiteBalance(const RegionRect& camera, void* device,
                             const NetworkCameraCalls& calls, const LiveVideoGeometry& g);

inline constexpr uint32_t NetworkFlagWhiteBalanceRegion = 0x800;
