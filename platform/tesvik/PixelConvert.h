// Pixel formats of kernel video devices to 24-bit BGR rows (BT.601, video range).
#pragma once

#include <cstdint>

// Each writes width x height pixels, rows of dstStride bytes, top row first. Widths of YUYV
// and NV12 are even (the formats pair pixels); an odd last column repeats its neighbour's
// colour.
void YuyvToBgr(const uint8_t* src, int32_t srcStride, int32_t width, int32_t height, uint8_t* dst,
               int64_t dstStride);
void Nv12ToBgr(const uint8_t* luma, int32_t lumaStride, const uint8_t* chroma, int32_t chromaStride,
               int32_t width, int32_t height, uint8_t* dst, int64_t dstStride);
void GreyToBgr(const uint8_t* src, int32_t srcStride, int32_t width, int32_t height, uint8_t* dst,
               int64_t dstStride);
