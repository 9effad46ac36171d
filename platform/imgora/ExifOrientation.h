// The EXIF orientation of a JPEG's picture and turning a decoded picture upright by it.
#pragma once

#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>

// The orientation tag (1..8) of the first image directory of an APP1 segment's contents
// ("Exif\0\0", then the TIFF-structured block). 1 (upright) when the segment is not EXIF,
// holds no orientation, holds a value outside 1..8, or ends before what it points to.
int ExifOrientationOf(const uint8_t* segment, size_t size);

// True when the orientation turns the picture by a quarter (its width becomes its height).
bool ExifOrientationSwapsSides(int orientation);

// Turns a top-down decoded picture upright: mirrored (2), half turn (3), flipped (4),
// transposed (5), quarter turn clockwise (6), transverse (7), quarter turn anticlockwise (8).
cv::Mat ApplyExifOrientation(const cv::Mat& picture, int orientation);
