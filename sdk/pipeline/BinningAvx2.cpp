// 8-bit binning by 2 in 256-bit vectors (AVX2).
#include "sdk/pipeline/BinningSimd.h"

#include <immintrin.h>

// Everything below, and only that, is compiled for the instruction set; the library headers
// above keep their baseline code.
#pragma GCC target("avx2")

namespace pel {

namespace {

// The 16-bit sums of 16 outputs from 32 samples of each row: neighbouring bytes are added by
// a multiply-add with ones, after the bayer order has brought same-colour sites together.
inline __m256i Sums(const uint8_t* a, const uint8_t* b, __m256i order, bool bayer)
{
    const __m256i ones = _mm256_set1_epi8(1);
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    if (bayer) {
        x = _mm256_shuffle_epi8(x, order);
        y = _mm256_shuffle_epi8(y, order);
    }
    return _mm256_add_epi16(_mm256_maddubs_epi16(x, ones), _mm256_maddubs_epi16(y, ones));
}

} // namespace

std::size_t Bin2Row8Avx2(const uint8_t* r0, const uint8_t* r1, uint8_t* out, std::size_t outWidth,
                         bool bayer, bool average, uint8_t maxValue)
{
    // Bytes 0 1 2 3 of every group of four become 0 2 1 3.
    const __m256i order = _mm256_setr_epi8(0, 2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11, 12, 14, 13, 15, 0,
                                           2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11, 12, 14, 13, 15);
    const __m256i maxV = _mm256_set1_epi16(maxValue);
    std::size_t j = 0;
    for (; j + 32 <= outWidth; j += 32) {
        __m256i s0 = Sums(r0 + 2 * j, r1 + 2 * j, order, bayer);
        __m256i s1 = Sums(r0 + 2 * j + 32, r1 + 2 * j + 32, order, bayer);
        if (average) {
            s0 = _mm256_srli_epi16(s0, 2);
            s1 = _mm256_srli_epi16(s1, 2);
        } else {
            s0 = _mm256_min_epu16(s0, maxV);
            s1 = _mm256_min_epu16(s1, maxV);
        }
        // The pack works per 128-bit half; the permute restores the order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(s0, s1), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), packed);
    }
    return j;
}

} // namespace pel
