// The benchmark's peer: a Laplacian-pyramid maximum-selection focus stack written with OpenCV.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

// Aligns every frame to the last one by phase correlation of neighbouring
// frames (grey, half size) when `align` is set, then fuses: per pyramid level and pixel the Laplacian
// coefficient of greatest colour magnitude, the mean of the coarsest Gaussian
// levels, collapsed with cv::pyrUp. Frames are CV_8UC3 of one size.
cv::Mat EdfReferenceFuse(const std::vector<cv::Mat>& frames, bool align);
