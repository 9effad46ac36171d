// Entry points of the processing library that the image operations call.
#pragma once

#include "view/PackedDib.h"

// Resizes the 24-bit pixels of source into destination, whose header (width,
// height, bit count) is already set and whose pixel area is allocated.
// flags is reserved and must be 0. Returns 0 on success, a negative value on
// failure (bad arguments, unsupported layout, library error); the destination
// pixels are then unspecified and the caller falls back to its own sampler.
int pixolan_resize(const PackedDib* source, PackedDib* destination, int flags);
