// Entry points of the processing library that the EDF engine's focus-measure method calls.
#pragma once

#include <cstdint>

// The frame whose grey levels carry the most information (Shannon entropy of
// the grey histogram), as an index into frames; 0 when count < 2 or on bad
// arguments. Frames are 24-bit bottom-up rows of ((width * 24 + 31) / 32) * 4 bytes.
int32_t ziva_entropy(const uint8_t* const* frames, int32_t count, int32_t width, int32_t height);

// Registers the 24-bit image `copy` onto `reference` (same size and layout)
// in place: shift, rotation and scale. 0 on success (a copy that already lies
// over the reference is left as it is), negative when no plausible transform
// was found; the copy is then unchanged.
int32_t ziva_matcher(uint8_t* copy, const uint8_t* reference, int32_t width, int32_t height);
