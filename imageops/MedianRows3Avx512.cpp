// The 3 x 3 median's row loop in 512-bit vectors (AVX-512 BW).
#include "imageops/MedianRows3Forms.h"

#ifdef ORB_MEDIAN3_FORMS

#include <immintrin.h>

#include <cstdint>

// Everything below, and only that, is compiled for the instruction set; the library headers
// above keep their baseline code, so no shared inline function can carry these instructions.
#pragma GCC target("avx512f,avx512bw")

namespace {

using V = __m512i;
constexpr int64_t kBytes = 64;

inline V Load(const uint8_t* p)
{
    return _mm512_loadu_si512(p);
}
inline void Store(uint8_t* p, V v)
{
    _mm512_storeu_si512(p, v);
}
inline V Min(V a, V b)
{
    return _mm512_min_epu8(a, b);
}
inline V Max(V a, V b)
{
    return _mm512_max_epu8(a, b);
}
// alignr shifts within 128-bit lanes, so each lane first gets its neighbouring lane beside it
// (valignd in its all-lanes masked spelling: GCC 12 warns of an uninitialised value in the
// plain one).
template <int ch> inline V Left(V prev, V cur)
{
    return _mm512_alignr_epi8(cur, _mm512_maskz_alignr_epi32(0xFFFF, cur, prev, 12), 16 - ch);
}
template <int ch> inline V Right(V cur, V next)
{
    return _mm512_alignr_epi8(_mm512_maskz_alignr_epi32(0xFFFF, next, cur, 4), cur, ch);
}

} // namespace

#include "imageops/MedianRows3Body.h"

void median_rows::Avx512Row3(const uint8_t* const* rows, uint8_t* out, int64_t first, int64_t last,
                             int ch)
{
    if (ch == 3)
        VectorRow3<3>(rows, out, first, last);
    else
        VectorRow3<1>(rows, out, first, last);
}

#endif
