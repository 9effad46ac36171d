// The convolution roads' row loops in 512-bit vectors (AVX-512 F and BW).
#include "imageops/ConvolutionRowsForms.h"

// clang (the fuzz build) takes no #pragma GCC target; there the baseline form runs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)

#include <immintrin.h>

#include <cstdint>

// Everything below, and only that, is compiled for the instruction set; the library headers
// above keep their baseline code, so no shared inline function can carry these instructions.
#pragma GCC target("avx512f,avx512bw")

namespace {

typedef uint16_t Words __attribute__((vector_size(64)));
typedef uint8_t Bytes __attribute__((vector_size(32)));

inline Words MulHigh(Words a, Words b)
{
    return Words(_mm512_mulhi_epu16(__m512i(a), __m512i(b)));
}

} // namespace

#include "imageops/ConvolutionRowsBody.h"

const convolution_rows::RowLoops convolution_rows::kAvx512Loops = kFormLoops;

#endif
