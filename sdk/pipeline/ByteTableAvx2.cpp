// The 256-entry byte lookup in 256-bit vectors (AVX2), by in-lane byte shuffles over 16-entry
// sub-tables.
#include "sdk/pipeline/ByteTableSimd.h"

#include <immintrin.h>

#include <algorithm>

// Everything below, and only that, is compiled for the instruction set; the library headers
// above keep their baseline code.
#pragma GCC target("avx2")

namespace pel {

namespace {

// Sixteen 16-entry step tables, each in both 128-bit lanes: within each half of the byte range
// (0..127, 128..255) the first holds the half's first sub-table (high nibble 0 or 8) and every
// later one the XOR of its sub-table with the one before, so that the XOR of the steps 0..j of
// a half is sub-table j of it.
struct Steps256 {
    __m256i d[16];
    explicit Steps256(const uint8_t* table)
    {
        __m128i previous = _mm_setzero_si128();
        for (int k = 0; k < 16; ++k) {
            const __m128i sub = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * k));
            const __m128i step = k % 8 == 0 ? sub : _mm_xor_si128(sub, previous);
            d[k] = _mm256_broadcastsi128_si256(step);
            previous = sub;
        }
    }
};

// Half h of the byte range (h = 0: values 0..127, h = 1: 128..255). x is the bytes with bit 7
// flipped for the upper half, so the bytes of the other half are negative and shuffle to zero.
// Step k takes 16 k off with signed saturation: a byte stays non-negative, keeping its low
// nibble, for the steps up to its high nibble (within the half) and the step tables it meets
// add up to its entry. The steps are independent of each other, so they overlap.
inline __m256i Step(__m256i x, __m256i d, int k)
{
    return _mm256_shuffle_epi8(d, _mm256_subs_epi8(x, _mm256_set1_epi8(static_cast<char>(16 * k))));
}

inline __m256i Half(__m256i x, const __m256i* d)
{
    const __m256i r01 = _mm256_xor_si256(_mm256_shuffle_epi8(d[0], x), Step(x, d[1], 1));
    const __m256i r23 = _mm256_xor_si256(Step(x, d[2], 2), Step(x, d[3], 3));
    const __m256i r45 = _mm256_xor_si256(Step(x, d[4], 4), Step(x, d[5], 5));
    const __m256i r67 = _mm256_xor_si256(Step(x, d[6], 6), Step(x, d[7], 7));
    return _mm256_xor_si256(_mm256_xor_si256(r01, r23), _mm256_xor_si256(r45, r67));
}

inline __m256i Lookup(__m256i v, const Steps256& s)
{
    const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
    return _mm256_xor_si256(Half(v, s.d), Half(_mm256_xor_si256(v, flip), s.d + 8));
}

} // namespace

void MapBytesAvx2(const uint8_t* table, uint8_t* p, std::size_t n)
{
    const Steps256 s(table);
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), Lookup(v, s));
    }
    if (i < n) {
        // The last bytes through a copy: nothing past p + n is read or written.
        alignas(32) uint8_t tail[32] = {};
        std::copy(p + i, p + n, tail);
        const __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i*>(tail));
        _mm256_store_si256(reinterpret_cast<__m256i*>(tail), Lookup(v, s));
        std::copy(tail, tail + (n - i), p + i);
    }
}

} // namespace pel
