// Flips, right-angle rotations, crops and rectangle copies: pixels moved bit for bit.
#pragma once

#include "image/DibConvert.h"
#include "image/PackedDib.h"

#include <cstdint>

// In place: 1/4/8/24/32-bit and deep-colour images.
int FlipDibHorizontal(PackedDib* dib);
int FlipDibVertical(PackedDib* dib);
// Replacing, clockwise: 1/4/8/24-bit images.
int RotateDib90(PackedDibPtr& dib);
int RotateDib180(PackedDibPtr& dib);
int RotateDib270(PackedDibPtr& dib);
// Replacing: keeps the rectangle with its right and bottom included, in picture coordinates (x
// from the left, y from the top); 0 when it is empty or leaves the image.
int CropDib(PackedDibPtr& dib, const DibRect& rect);
// New image of the rectangle at (x, y) of width x height; null when it leaves the image.
PackedDibPtr CopyDibRect(const PackedDib* dib, int32_t x, int32_t y, int32_t width, int32_t height);

// A new block for width x height with the source's header and colour table,
// the table always full (a short source table fills its first entries). Without clearRows the
// pixel rows are left as allocated, for an operation that writes every byte of them.
PackedDibPtr NewDibLike(const PackedDib* src, int64_t width, int64_t height, bool clearRows = true);
