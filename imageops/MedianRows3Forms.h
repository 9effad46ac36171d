// MedianRows3Forms: the 3 x 3 median's row loops of each vector instruction set, behind
// MedianRows. Each form is a file of its own compiled for its instruction set.
#pragma once

#include <cstdint>

// clang (the fuzz build) takes no #pragma GCC target, so there the forms' files are empty.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ORB_MEDIAN3_FORMS 1
#endif

namespace median_rows {

// The plain sort per byte; the vector forms finish rows shorter than a vector with it.
void ScalarRow3(const uint8_t* const* rows, uint8_t* out, int64_t first, int64_t last, int ch);

// Median3Row's arguments, for pixels of 1 or 3 bytes (ch); 32 bytes at a time with AVX2, 64
// with AVX-512 BW (x86-64 only).
void Avx2Row3(const uint8_t* const* rows, uint8_t* out, int64_t first, int64_t last, int ch);
void Avx512Row3(const uint8_t* const* rows, uint8_t* out, int64_t first, int64_t last, int ch);

} // namespace median_rows
