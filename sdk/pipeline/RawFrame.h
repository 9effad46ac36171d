// Raw frame conversion: a caller's Bayer frame to a top-down BGR bitmap, without a pipeline.
#pragma once

#include "sdk/platform/HResult.h"

#include <cstdint>

namespace pel {

// Bayer pattern of a FourCC ("RGGB" 1, "BGGR" 2, "GRBG" 3, anything else 0).
uint8_t DeBayerPattern(uint32_t fourcc);

// Converts width x height raw samples (bytes at bitDepth 8, 16-bit words at 9..16) into rows
// padded to 4 bytes, pixels in blue, green, red order, first input row first. bitCount 24/32
// gives 8-bit samples (deep input shifted down to 8 bits), 48/64 gives 16-bit samples at the
// input depth; the fourth sample of 32/64-bit pixels is left as the output held it, except
// that 32-bit pixels made from deep input get 0 there. Only the low 8 bits of bitDepth and
// bitCount count. Unsupported depths or counts write nothing and return HrInvalidArg.
pelmora::HRESULT DeBayerRaw(uint32_t fourcc, int32_t width, int32_t height, const void* input,
                            void* output, uint32_t bitDepth, uint32_t bitCount);

// The bilinear interior cells and border ring in input row order, with the converter's own
// blue-green-red table; depth sets the ring's clamp maximum.
void DeBayerBilinear(uint8_t pattern, const uint8_t* table, int32_t width, int32_t height,
                     const uint8_t* input, uint8_t* output, uint8_t depth, uint8_t pixelStep);
void DeBayerBilinear(uint8_t pattern, const uint8_t* table, int32_t width, int32_t height,
                     const uint16_t* input, uint16_t* output, uint8_t depth, uint8_t pixelStep);
void DeBayerBorder(uint8_t pattern, const uint8_t* table, const uint8_t* input, uint8_t* output,
                   int32_t width, int32_t height, uint8_t depth, uint8_t pixelStep);
void DeBayerBorder(uint8_t pattern, const uint8_t* table, const uint16_t* input, uint16_t* output,
                   int32_t width, int32_t height, uint8_t depth, uint8_t pixelStep);

} // namespace pel
