// Negative of 8-bit and 16-bit images, scalar and vector forms.
#pragma once

#include <cstdint>

namespace pel {

// Every colour sample v becomes 255 - v; row padding is left as it is.
void InvertImage8(uint8_t* image, int32_t width, int32_t height, uint8_t bytesPerPixel,
                  uint8_t useSimd);
// Every sample v becomes (0xFFFF >> (16 - bitDepth)) - v modulo 65536.
void InvertImage16(uint16_t* image, int32_t width, int32_t height, uint8_t bytesPerPixel,
                   uint8_t bitDepth, uint8_t useSimd);
void InvertImage8Simd(uint8_t* image, int32_t width, int32_t height, uint8_t bytesPerPixel);
void InvertImage16Simd(uint16_t* image, int32_t width, int32_t height, uint8_t bytesPerPixel,
                       uint8_t bitDepth);

} // namespace pel
