// Zero-copy OpenCV views of PackedDib rows for the processing library's filters, and the
// conversion of OpenCV failures into the library's result codes.
#pragma once

#include "image/PackedDib.h"

#include <opencv2/core.hpp>

#include <functional>

// Pixel layouts the filters meet.
enum class ZivaLayout { None, Grey8, Bgr24, Deep };

ZivaLayout ZivaLayoutOf(const PackedDib* dib);

// The rows of dib as stored (bottom row first): CV_8UC1, CV_8UC3 or CV_16UC3. The block,
// owned by the caller, keeps the pixels; the view must not outlive it. Empty for other layouts
// or sizes OpenCV cannot address.
cv::Mat ZivaRows(PackedDib* dib);
// The same rows flipped into display order (top row first), as a copy.
cv::Mat ZivaDisplayCopy(const PackedDib* dib);
// Writes a display-order matrix of the image's own type back into its rows.
void ZivaStoreDisplay(PackedDib* dib, const cv::Mat& display);

// Largest sample value of the image (255, or 2^(bitCount / 3) - 1 for deep colour).
double ZivaSampleMax(const PackedDib* dib);

// Runs a filter body, turning exceptions into result codes: std::bad_alloc and OpenCV's
// out-of-memory error give ZivaNoMemory, other OpenCV errors ZivaFailed.
int ZivaGuard(const std::function<int()>& body);
