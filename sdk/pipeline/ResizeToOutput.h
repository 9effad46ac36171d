// Conversion of a processed 8-bit frame from the raw size to the delivered size.
#pragma once

#include <cstdint>

namespace pel {

// Narrows a wider raw frame by averaging groups of k = srcW / dstW pixels and stretches a
// shorter one by interpolating rows. src is overwritten when both happen. Raw frames narrower
// or taller than the output are left unconverted (dst untouched).
void ResizeToOutput(int32_t dstW, int32_t dstH, int32_t srcW, int32_t srcH, uint8_t* dst,
                    uint8_t* src, uint8_t bytesPerPixel);

// Each output pixel of each row: per byte, truncated average of k consecutive source pixels
// from a start offset of (srcW - k dstW) / 2 pixels. Any pixel size of 1..4 bytes.
void ReduceWidthAverage(int32_t dstW, int32_t srcW, int32_t rows, uint8_t* dst, const uint8_t* src,
                        uint8_t bytesPerPixel);
// Output row i: source row i / m when i mod m = 0, else the truncated average of rows i / m
// and i / m + 1 (clamped to the last source row); m = dstH / srcH.
void ExpandHeightInterpolate(int32_t width, int32_t dstH, int32_t srcH, uint8_t* dst,
                             const uint8_t* src, uint8_t bytesPerPixel);

} // namespace pel
