// Reversed copies of rows of 3- and 6-byte pixels in 256-bit vectors (AVX2).
#include "sdk/pipeline/ReversePixelsSimd.h"

// clang (the fuzz build) takes no #pragma GCC target; there the baseline form runs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

// Everything below, and only that, is compiled for the instruction set; the library headers
// above keep their baseline code.
#pragma GCC target("avx2")

namespace pel {

namespace {

// A block of K pixels (30 bytes) sits at the top of a 32-byte vector: its loads end at the
// block's end, O bytes of the pixels before it under it. The reversal takes output byte i from
// input byte O + (K - 1 - i / P) P + i % P; the byte shuffle works within 128-bit halves, so
// each half is shuffled once from the vector and once from its halves swapped, the shuffle
// indexes clearing (bit 7) what the other one supplies.
template <int P> struct Masks {
    static constexpr int K = 30 / P;
    static constexpr int B = K * P;
    static constexpr int O = 32 - B;
    std::array<int8_t, 32> same{}, swapped{};
    constexpr Masks()
    {
        for (int i = 0; i < 32; ++i) {
            const int from = i < B ? O + (K - 1 - i / P) * P + i % P : i;
            const bool inHalf = from / 16 == i / 16;
            same[i] = static_cast<int8_t>(inHalf ? from % 16 : -128);
            swapped[i] = static_cast<int8_t>(inHalf ? -128 : from % 16);
        }
    }
};

template <int P> int32_t Reverse(unsigned char* dst, const unsigned char* src, int32_t width)
{
    static constexpr Masks<P> kMasks{};
    constexpr int K = Masks<P>::K;
    constexpr int O = Masks<P>::O;
    const __m256i same = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kMasks.same.data()));
    const __m256i swapped =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kMasks.swapped.data()));
    const auto rowBytes = static_cast<std::ptrdiff_t>(width) * P;
    int32_t j = 0;
    // Each store writes 32 bytes from the block's start, the last 2 on the block after it
    // (written next), so it must end inside the row; each load starts O bytes before its
    // block, which must not be before the row.
    for (; static_cast<std::ptrdiff_t>(j) * P + 32 <= rowBytes &&
           static_cast<std::ptrdiff_t>(width - j - K) * P >= O;
         j += K) {
        const __m256i v = _mm256_loadu_si256(
            reinterpret_cast<const __m256i*>(src + static_cast<std::ptrdiff_t>(width - j - K) * P - O));
        const __m256i halvesSwapped = _mm256_permute4x64_epi64(v, 0x4E);
        const __m256i r = _mm256_or_si256(_mm256_shuffle_epi8(v, same),
                                          _mm256_shuffle_epi8(halvesSwapped, swapped));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + static_cast<std::ptrdiff_t>(j) * P),
                            r);
    }
    return j;
}

} // namespace

int32_t ReversePixelsAvx2(unsigned char* dst, const unsigned char* src, int32_t width,
                          uint32_t pixelBytes)
{
    switch (pixelBytes) {
    case 3:
        return Reverse<3>(dst, src, width);
    case 6:
        return Reverse<6>(dst, src, width);
    default:
        return 0;
    }
}

} // namespace pel

#else

namespace pel {

int32_t ReversePixelsAvx2(unsigned char*, const unsigned char*, int32_t, uint32_t)
{
    return 0;
}

} // namespace pel

#endif
