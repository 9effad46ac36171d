// The 256-entry byte lookup in 512-bit vectors (AVX-512 VBMI).
#include "sdk/pipeline/ByteTableSimd.h"

#include <immintrin.h>

// Everything below, and only that, is compiled for the instruction set; the library headers
// above keep their baseline code.
#pragma GCC target("avx512f,avx512bw,avx512vbmi")

namespace pel {

namespace {

// Two byte permutes cover table halves 0..127 and 128..255 (index bit 6 picks the register
// of a pair); index bit 7 picks the half.
inline __m512i Lookup(__m512i v, __m512i t0, __m512i t1, __m512i t2, __m512i t3)
{
    const __m512i low = _mm512_permutex2var_epi8(t0, v, t1);
    const __m512i high = _mm512_permutex2var_epi8(t2, v, t3);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
}

} // namespace

void MapBytesVbmi(const uint8_t* table, uint8_t* p, std::size_t n)
{
    const __m512i t0 = _mm512_loadu_si512(table);
    const __m512i t1 = _mm512_loadu_si512(table + 64);
    const __m512i t2 = _mm512_loadu_si512(table + 128);
    const __m512i t3 = _mm512_loadu_si512(table + 192);
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i v = _mm512_loadu_si512(p + i);
        _mm512_storeu_si512(p + i, Lookup(v, t0, t1, t2, t3));
    }
    if (i < n) {
        // The last bytes through a mask: nothing past p + n is read or written.
        const __mmask64 m = (__mmask64{1} << (n - i)) - 1;
        const __m512i v = _mm512_maskz_loadu_epi8(m, p + i);
        _mm512_mask_storeu_epi8(p + i, m, Lookup(v, t0, t1, t2, t3));
    }
}

} // namespace pel
