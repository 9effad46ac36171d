// PullCopy: the pull functions' copy of a queued frame into the caller's buffer, by output format
// and requested bit count.
#pragma once

#include "sdk/platform/HResult.h"

#include <cstdint>

namespace pelmora {

// Output formats of the RGB option.
namespace OutputFormat {
constexpr uint32_t Rgb24 = 0;
constexpr uint32_t Rgb48 = 1;
constexpr uint32_t Rgb32 = 2;
constexpr uint32_t Grey8 = 3;
constexpr uint32_t Grey16 = 4;
constexpr uint32_t Rgb64 = 5;
} // namespace OutputFormat

// Bits per pixel of output formats 0..5 (24, 48, 32, 8, 16, 64); 0 for others.
uint32_t OutputBits(uint32_t format);
// Bytes of a bitmap of width x height at bits per pixel, rows padded to 4 bytes.
uint64_t DibBytes(uint32_t width, uint32_t height, uint32_t bits);
// Rows of a stored frame: padded for formats 0, 1, 3, 4; packed (the same) for 2 and 5.
uint64_t StoredRowBytes(uint32_t format, uint32_t width);

// E_INVALIDARG unless the requested bits can be made from the format: 0 for any format 0..5,
// 8, 24 and 32 from 0, 2, 3, and 16, 48 and 64 from 1, 4, 5.
HRESULT CheckBits(uint32_t format, int32_t bits);

// The row pitch the caller's buffer gets: 0 the bitmap pitch (width x 4 or x 8 for 32 and 64
// bits), 0xFFFFFFFF packed, anything else as given; 0 when the given pitch is negative or too
// small.
uint64_t DestinationPitch(uint32_t width, int32_t bits, int32_t rowPitch);

// Copies a processed frame of the format into dst at the requested bits (CheckBits passed, bits
// not 0) and pitch. E_OUTOFMEMORY for a pitch below the row's bytes.
HRESULT CopyProcessedFrame(const uint8_t* src, uint32_t format, uint32_t width, uint32_t height,
                           int32_t bits, int32_t rowPitch, uint8_t* dst);

// Copies raw samples (bytesPerSample each, packed rows) with the caller's pitch: 0 or 0xFFFFFFFF
// packed; a smaller pitch is E_OUTOFMEMORY.
HRESULT CopyRawFrame(const uint8_t* src, uint32_t bytesPerSample, uint32_t width, uint32_t height,
                     int32_t rowPitch, uint8_t* dst);

} // namespace pelmora
