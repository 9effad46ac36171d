// Exposure fusion (Mertens' weights of contrast and saturation, blended over
// Laplacian pyramids) in short steps that each look at the cancel flag, so that a cancelled
// merge of many large pictures ends within a fraction of a second.
#pragma once

#include "platform/pixolan/ZivaStitchSteps.h"

#include <opencv2/core.hpp>

#include <vector>

// inputs: pictures of one size, all CV_8UC1, CV_8UC3 or CV_32FC3 holding 0..255. The result is
// CV_32F with the inputs' channels, 0..1 (the blend may overshoot a little); empty when the
// job was stopped or the inputs do not fit together. The inputs are used up.
cv::Mat ZivaFuseExposures(std::vector<cv::Mat> inputs, const ZivaStitchCalls& calls);
