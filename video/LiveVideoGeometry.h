// LiveVideoGeometry: the picture of the single live window (sizes, ratios, ROI, binning,
// rotation, zoom, scale) and the sizes derived from it.
#pragma once

#include <cstdint>

struct LiveVideoGeometry {
    int32_t fullWidth = 0, fullHeight = 0;
    int32_t videoWidth = 0, videoHeight = 0;
    int32_t ratioNum = 0, ratioDen = 0;
    int32_t roiWidth = 0, roiHeight = 0, roiX = 0, roiY = 0;
    int32_t stillMaxWidth = 0, stillMaxHeight = 0;
    int32_t stillWidth = 0, stillHeight = 0;
    int32_t stillRatioNum = 0, stillRatioDen = 0;
    int32_t displayDen = 1, displayNum = 1;
    double scale = 0;
    bool roiActive = false;
    bool roiSupported = false;
    int32_t bin = 1;
    uint32_t rotation = 0;
};

// The program's one record (UI thread only).
LiveVideoGeometry& TheLiveGeometry();
// Back to the reset state: all zero, zoom 1/1, bin 1.
void ResetLiveGeometry(LiveVideoGeometry& g);

// Whether the rotation (90 or 270 degrees) swaps the picture's axes.
bool LiveAxesSwapped(const LiveVideoGeometry& g);

// The live image size: the ROI when active, else the video size, axes swapped at 90 and 270
// degrees, divided by the software binning and rounded down to an even number.
int32_t GetLiveImageWidth(const LiveVideoGeometry& g);
int32_t GetLiveImageHeight(const LiveVideoGeometry& g);
// The live view size: the image size times displayNum / displayDen.
int32_t GetLiveViewWidth(const LiveVideoGeometry& g);
int32_t GetLiveViewHeight(const LiveVideoGeometry& g);

// The measurement resolution of the live picture from a calibration of the full sensor (pixels
// per metre): scaled by the SDK ratio when both its terms are known, else by the video width
// over the full width, and divided by the binning. 0 when the calibration is 0 or the sizes do
// not give a ratio.
double LiveMeasureResolution(const LiveVideoGeometry& g, double calibration);
// The resolution a grabbed frame carries: a video frame that of the live picture
// (LiveMeasureResolution), a still scaled by the still's ratio when both its terms are known,
// else by its width over the largest still's width. 0 when the calibration is 0 or the sizes
// do not give a ratio.
double LiveCaptureResolution(const LiveVideoGeometry& g, double calibration, bool still);

// Stores a rectangle in preview pixels as the ROI when it is one (it differs from the whole
// preview), else clears the ROI.
void SetLiveRoiGeometry(LiveVideoGeometry& g, int32_t x, int32_t y, int32_t width, int32_t height);

// A new video size (and SDK ratio, 0/0 for other sources); true when anything changed.
bool SetLiveVideoSize(LiveVideoGeometry& g, int32_t width, int32_t height, int32_t ratioNum,
                      int32_t ratioDen);
