// The convolution roads' row loops in 256-bit vectors (AVX2).
#include "imageops/ConvolutionRowsForms.h"

// clang (the fuzz build) takes no #pragma GCC target; there the baseline form runs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)

#include <immintrin.h>

#include <cstdint>

// Everything below, and only that, is compiled for the instruction set; the library headers
// above keep their baseline code, so no shared inline function can carry these instructions.
#pragma GCC target("avx2")

namespace {

typedef uint16_t Words __attribute__((vector_size(32)));
typedef uint8_t Bytes __attribute__((vector_size(16)));

inline Words MulHigh(Words a, Words b)
{
    return Words(_mm256_mulhi_epu16(__m256i(a), __m256i(b)));
}

} // namespace

#include "imageops/ConvolutionRowsBody.h"

const convolution_rows::RowLoops convolution_rows::kAvx2Loops = kFormLoops;

#endif
