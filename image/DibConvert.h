// Bit-depth conversions, row flips and crops between PackedDib formats.
#pragma once

#include "image/PackedDib.h"

// A rectangle in image coordinates, origin at the top-left pixel; left and top
// inclusive, right and bottom exclusive.
struct DibRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Every routine here returns a new block (or null) and never frees or changes
// its input, except FlipDibRowsInPlace. Inputs are bottom-up BI_RGB images
// except for ConvertDibTo24. Null comes back for a null input, a format the
// routine does not take, sizes that do not fit in one block, or a
// failed allocation. Outputs have a 40-byte header with the rows right behind
// it, biCompression BI_RGB and no colour table; unless said otherwise, width,
// height and resolution come from the input.

// Deep colour (27 to 48 bits) to 24 bits: each byte is the low 8 bits of
// (sample >> (bitCount / 3 - 8)), without rounding; row order kept.
PackedDibPtr ConvertDib48To24(const PackedDib* dib);

// 32 to 24 bits: the first three bytes of each pixel; row order kept.
PackedDibPtr ConvertDib32To24(const PackedDib* dib);

// 32 bits with the row order reversed; the header is copied unchanged.
PackedDibPtr FlipDib32(const PackedDib* dib);

// 24 to 32 bits (fourth byte 0) with the row order reversed.
PackedDibPtr ConvertDib24To32Flipped(const PackedDib* dib);

// 1/4/8-bit palette image to 32 bits (fourth byte 0) through the full colour
// table; rows reversed when flip is true. Other bit counts give null.
PackedDibPtr ConvertPaletteDibTo32(const PackedDib* dib, bool flip);

// The rectangle of a 1/4/8/24/32-bit image as 32 bits per pixel (fourth byte
// 0) with its rows in top-down order although biHeight is positive (a block
// for GPU textures, not for the usual bottom-up readers); its header is
// fresh, resolution 0. A rectangle that is empty or reaches outside the
// image gives null.
PackedDibPtr CropDibTo32(const PackedDib* dib, const DibRect& rect);

// Reverses the stored row order of the block itself, with one row-sized
// temporary. Works for every bit count: rows are located by the display rule
// (a colour table or masks are skipped and stay as they are) and deep-colour
// images use their 48-bit stride. False for a null or non-positive-height
// image or when the temporary cannot be allocated.
bool FlipDibRowsInPlace(PackedDib* dib);

// Any bottom-up image as the display can draw it (1/4/8-bit palette, 16-bit
// 5-5-5, 24, 32 bits; 16 and 32 bits also with BI_BITFIELDS masks) into a new
// 24-bit image with full colour resolution: mask fields narrower than 8 bits
// are widened by repeating their high bits, wider ones keep their top 8.
// Run-length and other compressions, deep colour and top-down images give
// null.
PackedDibPtr ConvertDibTo24(const PackedDib* dib);
