// Whether a live picture can be calibrated as it is shown: a line measured on a reduced
// resolution or a binned picture would store a wrong scale for the camera's full picture.
#pragma once

#include "video/LiveVideoGeometry.h"

enum class LiveCalibrateCheck {
    Go,                // calibrate
    ReducedResolution, // refused: the video is not the camera's full resolution
    Binned,            // refused: the picture is binned
    AskZoom,           // ask first: the live view is shown below 100 %
};

// The check for the live view's picture. SDK cameras report a resolution ratio (num/den);
// other sources report 0/0 and are judged by their video and full sizes.
LiveCalibrateCheck CheckLiveCalibration(const LiveVideoGeometry& g);

// The display zoom in whole percent, as the question shows it.
int32_t LiveDisplayPercent(const LiveVideoGeometry& g);
