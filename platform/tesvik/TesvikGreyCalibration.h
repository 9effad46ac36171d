// The capture library's grey calibration: the mean grey value inside a rectangle of a live
// picture or of an image.
#pragma once

#include "platform/tesvik/TesvikSource.h"

#include <cstdint>

// The rectangle is four floats (left, top, right, bottom) in image pixels counted from the
// picture's top row; its edges are rounded to whole pixels and cut to the picture. The result
// is ten times the mean grey value (luma 0.299 R + 0.587 G + 0.114 B; the sample itself for a
// grey palette), rounded; negative when no pixel lies inside or the input is not understood.
//
// An image: bottom-up rows padded to 4 bytes of 8 (with a 256-entry palette of blue, green,
// red, reserved bytes, or none for plain grey), 24 or 32 bits (blue, green, red), or three
// 16-bit samples (blue, green, red) for the bit counts 30, 36, 42 and 48; the mean is then in
// the samples' own scale.
int32_t tesvik_greycalibration(const void* pixels, int32_t bitCount, int32_t width, int32_t height,
                               const float rect[4], const void* palette);

// The same over the newest live frame of an open source.
int32_t tesvik_get_greycalibration(TesvikHandle handle, const float rect[4]);

// The measurement over 24-bit blue, green, red rows: top is the picture's top row, rowStep the
// bytes from one row to the one below it (negative for bottom-up storage).
int32_t GreyMeanTenthsBgr24(const uint8_t* top, int64_t rowStep, int32_t width, int32_t height,
                            const float rect[4]);
