// In-place reversed exchanges of rows of pixels in 256-bit vectors (AVX2).
#include "sdk/pipeline/ReversePixelsSimd.h"

// clang (the fuzz build) takes no #pragma GCC target; there the baseline form runs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Everything below, and only that, is compiled for the instruction set; the library headers
// above keep their baseline code.
#pragma GCC target("avx2")

namespace pel {

namespace {

// A block of K pixels sits in a 32-byte vector either at the bottom (loaded from its first
// byte, the O bytes above it belonging to whatever follows) or at the top (loaded up to its
// last byte). The masks turn a top block into its reversal at the bottom, and a bottom block
// into its reversal at the top. The byte shuffle works within 128-bit halves, so each half is
// shuffled once from the vector and once from its halves swapped, the shuffle indexes clearing
// (bit 7) what the other one supplies.
template <int P> struct ExchangeMasks {
    static constexpr int K = 32 / P; // 10 pixels of 3 bytes, 5 of 6; 32 bytes of the others
    static constexpr int B = K * P;
    static constexpr int O = 32 - B;
    std::array<int8_t, 32> bottomSame{}, bottomSwapped{}, topSame{}, topSwapped{};
    constexpr ExchangeMasks()
    {
        for (int i = 0; i < 32; ++i) {
            // Bytes outside the block take any byte: they are never stored, or are rewritten.
            const int k = i - O;
            Split(i, i < B ? O + (K - 1 - i / P) * P + i % P : i, bottomSame[i], bottomSwapped[i]);
            Split(i, k >= 0 ? (K - 1 - k / P) * P + k % P : i, topSame[i], topSwapped[i]);
        }
    }
    static constexpr void Split(int i, int from, int8_t& same, int8_t& swapped)
    {
        const bool inHalf = from / 16 == i / 16;
        same = static_cast<int8_t>(inHalf ? from % 16 : -128);
        swapped = static_cast<int8_t>(inHalf ? -128 : from % 16);
    }
};

inline __m256i Load32(const void* p)
{
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

inline __m256i Shuffle32(__m256i v, __m256i same, __m256i swapped)
{
    return _mm256_or_si256(_mm256_shuffle_epi8(v, same),
                           _mm256_shuffle_epi8(_mm256_permute4x64_epi64(v, 0x4E), swapped));
}

// Blocks of K pixels from both ends at once: a's block j (loaded from its first byte) and b's
// block ending at pixel width - j (loaded up to its last byte) trade places reversed. With 3-
// and 6-byte pixels a block is 30 bytes and each 32-byte store covers O = 2 bytes of the next
// block inwards; that block is loaded before the store, and the last block is stored exactly,
// so no byte is written before it is read and nothing is written outside the J pixels.
template <int P>
int32_t Exchange(unsigned char* a, unsigned char* b, int32_t width, int32_t count, bool sameRow,
                 std::ptrdiff_t fetchAhead)
{
    static constexpr ExchangeMasks<P> kMasks{};
    constexpr int K = ExchangeMasks<P>::K;
    constexpr int B = ExchangeMasks<P>::B;
    constexpr int O = ExchangeMasks<P>::O;
    const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(width) * P;
    // a's loads end O bytes after pixel J and b's start O bytes before pixel width - J, both
    // inside the row; in one row the bytes either side touches must not meet.
    std::ptrdiff_t limit = std::min<std::ptrdiff_t>(count, (rowBytes - O) / P);
    if (sameRow) {
        limit = std::min<std::ptrdiff_t>(limit, (rowBytes - 2 * O) / (2 * P));
    }
    const auto J = static_cast<int32_t>(limit / K * K);
    if (J == 0) {
        return 0;
    }
    const __m256i bottomSame = Load32(kMasks.bottomSame.data());
    const __m256i bottomSwapped = Load32(kMasks.bottomSwapped.data());
    const __m256i topSame = Load32(kMasks.topSame.data());
    const __m256i topSwapped = Load32(kMasks.topSwapped.data());
    // Where a's block j starts, and where the 32 bytes that end with b's block j start.
    const auto atA = [&](int32_t j) { return a + static_cast<std::ptrdiff_t>(j) * P; };
    const auto atB = [&](int32_t j) {
        return b + static_cast<std::ptrdiff_t>(width - j - K) * P - O;
    };
    __m256i fromA = Load32(atA(0));
    __m256i fromB = Load32(atB(0));
    int32_t j = 0;
    for (; j + K < J; j += K) {
        const __m256i toA = Shuffle32(fromB, bottomSame, bottomSwapped);
        const __m256i toB = Shuffle32(fromA, topSame, topSwapped);
        if (fetchAhead != 0) {
            _mm_prefetch(reinterpret_cast<const char*>(atA(j)) + fetchAhead, _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(atB(j)) + fetchAhead, _MM_HINT_T0);
        }
        fromA = Load32(atA(j + K));
        fromB = Load32(atB(j + K));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(atA(j)), toA);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(atB(j)), toB);
    }
    const __m256i toA = Shuffle32(fromB, bottomSame, bottomSwapped);
    const __m256i toB = Shuffle32(fromA, topSame, topSwapped);
    if constexpr (O == 0) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(atA(j)), toA);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(atB(j)), toB);
    } else {
        alignas(32) unsigned char last[32];
        _mm256_store_si256(reinterpret_cast<__m256i*>(last), toA);
        std::memcpy(atA(j), last, B);
        _mm256_store_si256(reinterpret_cast<__m256i*>(last), toB);
        std::memcpy(atB(j) + O, last + O, B);
    }
    return J;
}

} // namespace

int32_t ExchangeReversedPixelsAvx2(unsigned char* a, unsigned char* b, int32_t width, int32_t count,
                                   uint32_t pixelBytes, std::ptrdiff_t fetchAhead)
{
    const bool sameRow = a == b;
    switch (pixelBytes) {
    case 1:
        return Exchange<1>(a, b, width, count, sameRow, fetchAhead);
    case 2:
        return Exchange<2>(a, b, width, count, sameRow, fetchAhead);
    case 3:
        return Exchange<3>(a, b, width, count, sameRow, fetchAhead);
    case 4:
        return Exchange<4>(a, b, width, count, sameRow, fetchAhead);
    case 6:
        return Exchange<6>(a, b, width, count, sameRow, fetchAhead);
    case 8:
        return Exchange<8>(a, b, width, count, sameRow, fetchAhead);
    default:
        return 0;
    }
}

} // namespace pel

#else

namespace pel {

int32_t ExchangeReversedPixelsAvx2(unsigned char*, unsigned char*, int32_t, int32_t, uint32_t,
                                   std::ptrdiff_t)
{
    return 0;
}

} // namespace pel

#endif
