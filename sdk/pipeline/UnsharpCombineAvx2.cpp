// The 8-bit unsharp-mask combine in 256-bit vectors (AVX2).
#include "sdk/pipeline/UnsharpCombineSimd.h"

#include <immintrin.h>

#include <algorithm>

// Everything below, and only that, is compiled for the instruction set; the library headers
// above keep their baseline code.
#pragma GCC target("avx2")

namespace pel {

namespace {

// 16 samples widened to 16 bits. With amount = 128 hi + lo (0 <= lo < 128),
// (amount d) >> 7 == hi d + ((lo d) >> 7) exactly, and every term fits 16 bits for 8-bit d.
inline __m256i CombineHalf(__m256i o, __m256i b, __m256i hi, __m256i lo, __m256i thr, __m256i maxV,
                           bool thresholded)
{
    const __m256i d = _mm256_sub_epi16(o, b);
    const __m256i step = _mm256_add_epi16(_mm256_mullo_epi16(d, hi),
                                          _mm256_srai_epi16(_mm256_mullo_epi16(d, lo), 7));
    const __m256i v = _mm256_min_epi16(_mm256_add_epi16(o, step), maxV);
    if (!thresholded) {
        return v;
    }
    const __m256i sharpen = _mm256_cmpgt_epi16(_mm256_abs_epi16(d), thr);
    return _mm256_blendv_epi8(o, v, sharpen);
}

} // namespace

std::size_t UsmCombineRow8Avx2(uint8_t* row, const uint8_t* blur, std::size_t count, uint32_t n,
                               int32_t amount, int32_t threshold, int32_t maxValue)
{
    // hi d stays far inside 16 bits up to hi = 120; strengths give at most 5.
    if (amount < 0 || amount >= 120 * 128 || maxValue < 0) {
        return 0;
    }
    const __m256i hi = _mm256_set1_epi16(static_cast<int16_t>(amount >> 7));
    const __m256i lo = _mm256_set1_epi16(static_cast<int16_t>(amount & 127));
    const bool thresholded = threshold > 0;
    const __m256i thr = _mm256_set1_epi16(static_cast<int16_t>(std::min(threshold, 32767)));
    const __m256i maxV = _mm256_set1_epi16(static_cast<int16_t>(std::min(maxValue, 255)));
    // Byte 3 of every pixel of four samples keeps its value.
    const __m256i keep =
        n == 4 ? _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)) : _mm256_setzero_si256();
    std::size_t j = 0;
    for (; j + 32 <= count; j += 32) {
        const __m256i o8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + j));
        const __m256i b8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blur + j));
        const __m256i oLo = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(o8));
        const __m256i oHi = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(o8, 1));
        const __m256i bLo = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(b8));
        const __m256i bHi = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(b8, 1));
        const __m256i vLo = CombineHalf(oLo, bLo, hi, lo, thr, maxV, thresholded);
        const __m256i vHi = CombineHalf(oHi, bHi, hi, lo, thr, maxV, thresholded);
        // packus clamps below at 0 and interleaves the 128-bit halves; the permute undoes that.
        const __m256i v8 = _mm256_permute4x64_epi64(_mm256_packus_epi16(vLo, vHi), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + j), _mm256_blendv_epi8(v8, o8, keep));
    }
    return j;
}

} // namespace pel
