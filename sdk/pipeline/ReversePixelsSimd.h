// Vector form of a reversed copy of a row of 3- or 6-byte pixels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pel {

// Writes the first pixels of the reversal of src's width pixels of pixelBytes (3 or 6) bytes
// each to dst (dst pixel j takes src pixel width - 1 - j) and returns how many it wrote; the
// caller writes the rest. Reads only src's width pixels and writes only dst's. dst and src do
// not overlap. Needs AVX2.
int32_t ReversePixelsAvx2(unsigned char* dst, const unsigned char* src, int32_t width,
                          uint32_t pixelBytes);

} // namespace pel
