// Entry points of the processing library that the image operations call.
#pragma once

#include "image/PackedDib.h"

// Resizes the 24-bit pixels of source into destination, whose header (width,
// height, bit count) is already set and whose pixel area is allocated.
// flags is reserved and must be 0. Returns 0 on success, a negative value on
// failure (bad arguments, unsupported layout, library error); the destination
// pixels are then unspecified and the caller falls back to its own sampler.
int pixolan_resize(const PackedDib* source, PackedDib* destination, int flags);

// FourCC of a Bayer pattern as the camera pipeline names it: the four letters are the colours
// at (column 0, row 0), (column 0, row 1), (column 1, row 0), (column 1, row 1), the first
// letter in the lowest byte.
constexpr int32_t PixolanFourCC(char a, char b, char c, char d)
{
    return int32_t(uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
                   uint32_t(uint8_t(d)) << 24);
}

// Demosaics a raw frame of width x height samples (one byte each when bitDepth is 8 or less,
// else one little-endian 16-bit word each, the low bitDepth bits used; rows without padding)
// of the Bayer pattern fourcc ("GBRG", "RGGB", "BGGR", "GRBG") into output: blue, green, red
// samples of the same type per pixel, rows in the input's order, each row padded to a
// multiple of 4 bytes. method 0 bilinear, 1 variable number of gradients (8-bit frames; a
// 16-bit frame falls back to bilinear), 2 edge-aware. flags is reserved (0). Returns 0, or
// a negative value for bad arguments (unknown pattern, a frame below 2 x 2, a depth above 16).
int pixolan_demosaic(const void* input, void* output, uint32_t width, uint32_t height,
                     uint8_t bitDepth, int32_t fourcc, int flags, int method);

// The allocator the program hands over at start-up; blocks the library gives to the program
// come from it.
using ZivaAlloc = void* (*)(size_t size);
// Frame feed of a live processing object: (object, frame data, width, height, bit count, 0).
using ZivaFeed = void (*)(void* object, const void* data, int32_t width, int32_t height,
                          int32_t bitCount, int32_t flags);

// Starts the library with the program's allocator; feeds[0] receives the live stitcher's
// frame feed and feeds[1] the live EDF object's. A feed is null while the library has no
// such object.
void ziva_init(ZivaAlloc alloc, ZivaFeed feeds[2]);
// The allocator given to ziva_init (null before).
ZivaAlloc ziva_allocator();
