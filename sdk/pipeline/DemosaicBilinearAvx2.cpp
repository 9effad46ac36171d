// Bilinear rows of three-sample pixels in 256-bit vectors (AVX2).
#include "sdk/pipeline/DemosaicBilinearSimd.h"

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

// Everything below, and only that, is compiled for the instruction set; the library headers
// above keep their baseline code, so no shared inline function can carry these instructions.
#pragma GCC target("avx2")

#include "sdk/pipeline/DemosaicBilinearSimdRow.h"

namespace pel {

namespace {

template <bool Wide> struct Ops256 {
    using V = __m256i;
    static constexpr int kLanes = Wide ? 16 : 32;
    static V Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    static V One() { return Wide ? _mm256_set1_epi16(1) : _mm256_set1_epi8(1); }
    static V Odd(V a, V b) { return _mm256_and_si256(_mm256_xor_si256(a, b), One()); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Add(V a, V b) { return Wide ? _mm256_add_epi16(a, b) : _mm256_add_epi8(a, b); }
    // pavg rounds up; taking off the parity bit of a ^ b gives the floor.
    static V Avg(V a, V b)
    {
        const V up = Wide ? _mm256_avg_epu16(a, b) : _mm256_avg_epu8(a, b);
        return Wide ? _mm256_sub_epi16(up, Odd(a, b)) : _mm256_sub_epi8(up, Odd(a, b));
    }
    static V EvenMask() { return Wide ? _mm256_set1_epi32(0x0000FFFF) : _mm256_set1_epi16(0x00FF); }
    static V Select(V m, V a, V b)
    {
        return _mm256_or_si256(_mm256_and_si256(m, a), _mm256_andnot_si256(m, b));
    }
    // Each 128-bit half holds consecutive pixels, so the halves interleave one after the other.
    static void Store3(V p0, V p1, V p2, void* o)
    {
        constexpr int kElem = Wide ? 2 : 1;
        auto* bytes = static_cast<unsigned char*>(o);
        Interleave3<kElem>(_mm256_castsi256_si128(p0), _mm256_castsi256_si128(p1),
                           _mm256_castsi256_si128(p2), bytes);
        Interleave3<kElem>(_mm256_extracti128_si256(p0, 1), _mm256_extracti128_si256(p1, 1),
                           _mm256_extracti128_si256(p2, 1), bytes + 48);
    }
};

} // namespace

int32_t BilinearRow3Avx2(const uint8_t* u, const uint8_t* x, const uint8_t* d, uint8_t* o,
                         int32_t pairs, bool greenFirst, int colour)
{
    return Row3<Ops256<false>>(u, x, d, o, pairs, greenFirst, colour);
}

int32_t BilinearRow3Avx2(const uint16_t* u, const uint16_t* x, const uint16_t* d, uint16_t* o,
                         int32_t pairs, bool greenFirst, int colour)
{
    return Row3<Ops256<true>>(u, x, d, o, pairs, greenFirst, colour);
}

} // namespace pel
