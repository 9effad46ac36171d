// The 3 x 3 median's row loop in 256-bit vectors (AVX2).
#include "imageops/MedianRows3Forms.h"

#ifdef ORB_MEDIAN3_FORMS

#include <immintrin.h>

#include <cstdint>

// Everything below, and only that, is compiled for the instruction set; the library headers
// above keep their baseline code, so no shared inline function can carry these instructions.
#pragma GCC target("avx2")

namespace {

using V = __m256i;
constexpr int64_t kBytes = 32;

inline V Load(const uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const V*>(p));
}
inline void Store(uint8_t* p, V v)
{
    _mm256_storeu_si256(reinterpret_cast<V*>(p), v);
}
inline V Min(V a, V b)
{
    return _mm256_min_epu8(a, b);
}
inline V Max(V a, V b)
{
    return _mm256_max_epu8(a, b);
}
// alignr shifts within 128-bit lanes, so each lane first gets its neighbouring lane beside it.
template <int ch> inline V Left(V prev, V cur)
{
    return _mm256_alignr_epi8(cur, _mm256_permute2x128_si256(prev, cur, 0x21), 16 - ch);
}
template <int ch> inline V Right(V cur, V next)
{
    return _mm256_alignr_epi8(_mm256_permute2x128_si256(cur, next, 0x21), cur, ch);
}

} // namespace

#include "imageops/MedianRows3Body.h"

void median_rows::Avx2Row3(const uint8_t* const* rows, uint8_t* out, int64_t first, int64_t last,
                           int ch)
{
    if (ch == 3)
        VectorRow3<3>(rows, out, first, last);
    else
        VectorRow3<1>(rows, out, first, last);
}

#endif
