// CameraRegions: the camera's measuring regions (exposure, white balance, black balance), the
// ROI box and the autofocus zones as the live view draws them, and the conversions between the
// camera's orientation and the view's.
#pragma once

#include "video/LiveVideoGeometry.h"

#include <QRect>

#include <array>
#include <cstdint>

namespace CameraRegion {
inline constexpr int32_t Exposure = 0;
inline constexpr int32_t WhiteBalance = 1;
inline constexpr int32_t Roi = 2;
inline constexpr int32_t BlackBalance = 3;
inline constexpr int32_t GreyCalibration = 4;
inline constexpr int32_t Count = 5;
} // namespace CameraRegion

struct RegionRect {
    float left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const RegionRect&, const RegionRect&) = default;
};

// Flips and rotation the camera applies to its picture.
struct SensorOrientation {
    bool hflip = false;
    bool vflip = false;
    int32_t rotation = 0;
};

// Converts a rectangle between camera orientation and view orientation (toCamera false: camera
// to view). The extents are the ROI when active, else the video size.
RegionRect MapRectToSensor(const RegionRect& in, const SensorOrientation& o,
                           const LiveVideoGeometry& g, bool toCamera);

// The box from 40 % to 60 % of each side.
RegionRect CentreBox(float width, float height);

// Default placement of a region inside the ROI bounds (left, top, width, height), with the
// margin growing with the size; the ROI offset is not removed here.
RegionRect DefaultRegionBox(float left, float top, float width, float height);

// Whether a rectangle lies wholly inside the bounds.
bool RegionInside(const RegionRect& r, const RegionRect& bounds);

// A region in view pixels: regions 0..3 are kept in unbinned pixels, region 4 in live-image
// pixels.
QRect RegionRectInView(int32_t region, const RegionRect& r, const LiveVideoGeometry& g);

// The ROI size the ROI caption shows: camera pixels with even coordinates, swapped at 90 and
// 270 degrees, divided by the binning and made even when binned.
QSize RoiCaptionSize(const RegionRect& roi, const LiveVideoGeometry& g);

// The autofocus zone under a point of the live image; -1 without a grid.
int32_t AfZoneFromPoint(int32_t x, int32_t y, int32_t cols, int32_t rows,
                        const LiveVideoGeometry& g);
// The outline of a zone in view pixels relative to the image origin; empty without a grid.
QRect AfZoneRect(int32_t zone, int32_t cols, int32_t rows, const LiveVideoGeometry& g);

// How the live window reads and writes an SDK camera's geometry and regions (any may be null).
struct CameraRegionCalls {
    using GetRect = int32_t (*)(void* camera, int32_t rect[4]);
    using PutRect = int32_t (*)(void* camera, const int32_t rect[4]);
    GetRect getExposure = nullptr, getWhiteBalance = nullptr, getBlackBalance = nullptr;
    PutRect putExposure = nullptr, putWhiteBalance = nullptr, putBlackBalance = nullptr;
    int32_t (*getRoi)(void* camera, uint32_t* x, uint32_t* y, uint32_t* width,
                      uint32_t* height) = nullptr;
    int32_t (*putRoi)(void* camera, uint32_t x, uint32_t y, uint32_t width,
                      uint32_t height) = nullptr;
    int32_t (*getHFlip)(void* camera, int32_t* flip) = nullptr;
    int32_t (*getVFlip)(void* camera, int32_t* flip) = nullptr;
    int32_t (*getOption)(void* camera, uint32_t option, int32_t* value) = nullptr;
    int32_t (*putOption)(void* camera, uint32_t option, int32_t value) = nullptr;
    // The autofocus block: seven int32 (positions, then zone columns and rows).
    int32_t (*getAfParam)(void* camera, int32_t param[7]) = nullptr;
};

inline constexpr uint32_t CameraOptionBinning = 23;
inline constexpr uint32_t CameraOptionRotate = 24;
inline constexpr uint32_t CameraOptionAfZone = 38;

// The autofocus grid and zone of an SDK camera at open: the grid from its autofocus block when
// the model has one (flag bit 37), the zone when it also focuses itself (0x800000).
struct AfZoneSetup {
    int32_t cols = 0, rows = 0;
    int32_t zone = -1;
};
AfZoneSetup ReadSdkAfZone(void* camera, const CameraRegionCalls& calls, uint64_t modelFlags);

// The live geometry's ROI, rotation and binning as the camera reports them; an ROI equal to
// the whole preview counts as none.
void ReadSdkCameraGeometry(void* camera, const CameraRegionCalls& calls, LiveVideoGeometry& g);

SensorOrientation ReadSensorOrientation(void* camera, const CameraRegionCalls& calls);

// Regions 0..3 of an SDK camera in view orientation: regions outside the ROI bounds are placed
// anew and written back, the ROI offset is removed and the ROI box covers the live picture.
std::array<RegionRect, 4> LoadSdkCameraRegions(void* camera, const CameraRegionCalls& calls,
                                               const LiveVideoGeometry& g);
