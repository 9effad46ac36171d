// The convolution roads' row loops in 128-bit vectors of the plain x86-64 build (SSE2).
#include "imageops/ConvolutionRowsForms.h"

#include <cstdint>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

typedef uint16_t Words __attribute__((vector_size(16)));
typedef uint8_t Bytes __attribute__((vector_size(8)));

inline Words MulHigh(Words a, Words b)
{
#if defined(__x86_64__)
    return Words(_mm_mulhi_epu16(__m128i(a), __m128i(b)));
#else
    typedef uint32_t Longs __attribute__((vector_size(32)));
    const Longs p = __builtin_convertvector(a, Longs) * __builtin_convertvector(b, Longs);
    return __builtin_convertvector(p >> 16, Words);
#endif
}

} // namespace

#include "imageops/ConvolutionRowsBody.h"

const convolution_rows::RowLoops convolution_rows::kBaselineLoops = kFormLoops;
