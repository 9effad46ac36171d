// Synthetic focus stacks for the EDF benchmark: a sharp picture, a known depth map, blur and
// shifts.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

struct EdfSyntheticStack {
    cv::Mat sharp;               // the truth, in the geometry of the last frame
    cv::Mat depth;               // CV_8U: the frame that is sharp at each pixel
    std::vector<cv::Mat> frames; // CV_8UC3
    int maxShift = 0;            // largest shift of any frame in pixels
};

// A photograph-like picture: colour structure at every scale, edges and fine texture.
cv::Mat EdfMakeSharpPicture(int width, int height, uint32_t seed);

// Each frame is sharp where the depth map names it and Gaussian-blurred
// elsewhere (sigma grows with the depth distance), then shifted by up to
// maxShift whole pixels; the last frame is not shifted.
EdfSyntheticStack EdfMakeSyntheticStack(int width, int height, int frames, int maxShift,
                                        uint32_t seed);
