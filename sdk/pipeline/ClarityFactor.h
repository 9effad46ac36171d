// Clarity (focus) measure: variance of the luminance over a window of a bitmap.
#pragma once

#include <cstdint>

namespace pel {

// -1.0 for a null image, a window below 2 x 2 or outside the image, or an unsupported bits.
double CalcClarityFactor(const void* image, int32_t bits, uint32_t width, uint32_t height,
                         uint32_t left, uint32_t top, uint32_t w, uint32_t h);
// The 16-bit layouts (16, 30, 36, 42, 48, 64 bits).
double CalcClarityFactor16(const void* image, int32_t bits, uint32_t width, uint32_t height,
                           uint32_t left, uint32_t top, uint32_t w, uint32_t h);
// Over the centred window of width / 5 x height / 5 pixels.
double CalcClarityFactorCentred(const void* image, int32_t bits, uint32_t width, uint32_t height);

} // namespace pel
