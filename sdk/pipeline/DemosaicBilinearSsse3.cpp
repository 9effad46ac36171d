// Bilinear rows of three-sample pixels in 128-bit vectors (SSSE3).
#include "sdk/pipeline/DemosaicBilinearSimd.h"

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

// Everything below, and only that, is compiled for the instruction set; the library headers
// above keep their baseline code, so no shared inline function can carry these instructions.
#pragma GCC target("ssse3")

#include "sdk/pipeline/DemosaicBilinearSimdRow.h"

namespace pel {

namespace {

template <bool Wide> struct Ops128 {
    using V = __m128i;
    static constexpr int kLanes = Wide ? 8 : 16;
    static V Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static V One() { return Wide ? _mm_set1_epi16(1) : _mm_set1_epi8(1); }
    static V Odd(V a, V b) { return _mm_and_si128(_mm_xor_si128(a, b), One()); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Add(V a, V b) { return Wide ? _mm_add_epi16(a, b) : _mm_add_epi8(a, b); }
    // pavg rounds up; taking off the parity bit of a ^ b gives the floor.
    static V Avg(V a, V b)
    {
        const V up = Wide ? _mm_avg_epu16(a, b) : _mm_avg_epu8(a, b);
        return Wide ? _mm_sub_epi16(up, Odd(a, b)) : _mm_sub_epi8(up, Odd(a, b));
    }
    static V EvenMask() { return Wide ? _mm_set1_epi32(0x0000FFFF) : _mm_set1_epi16(0x00FF); }
    static V Select(V m, V a, V b)
    {
        return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
    }
    static void Store3(V p0, V p1, V p2, void* o) { Interleave3<Wide ? 2 : 1>(p0, p1, p2, o); }
};

} // namespace

int32_t BilinearRow3Ssse3(const uint8_t* u, const uint8_t* x, const uint8_t* d, uint8_t* o,
                          int32_t pairs, bool greenFirst, int colour)
{
    return Row3<Ops128<false>>(u, x, d, o, pairs, greenFirst, colour);
}

int32_t BilinearRow3Ssse3(const uint16_t* u, const uint16_t* x, const uint16_t* d, uint16_t* o,
                          int32_t pairs, bool greenFirst, int colour)
{
    return Row3<Ops128<true>>(u, x, d, o, pairs, greenFirst, colour);
}

} // namespace pel
