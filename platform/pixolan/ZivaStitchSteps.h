// The panorama stitcher in steps: registration on reduced copies, seams and exposure on smaller
// ones, then every picture warped and blended at full size. No step runs long between two looks
// at the cancel flag, so a cancelled job ends within a fraction of a second.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <functional>
#include <vector>

struct ZivaStitchSettings {
    int32_t wrapType = 1;
    int32_t seamFinder = 2;
    int32_t exposure = 2;
    int32_t bundleAdjust = 0;
    int32_t matchConf = 65;
    int32_t confThresh = 100;
    int32_t blendStrength = 5;
    int32_t matchStrength = 25;
    int32_t direction = 0;
};

struct ZivaStitchCalls {
    std::function<void(int32_t percent)> report;
    std::function<bool()> stop;
};

// pictures: display-order CV_8UC3 or CV_16UC3, all of one type; sampleMax the largest sample
// value of 16-bit pictures. The panorama has the pictures' type; empty when it cannot be found
// or the job was stopped.
cv::Mat ZivaStitchPictures(const std::vector<cv::Mat>& pictures, double sampleMax,
                           const ZivaStitchSettings& settings, const ZivaStitchCalls& calls);
