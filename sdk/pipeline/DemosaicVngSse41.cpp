// Method 1's rows in 128-bit vectors (SSE4.1): eight 16-bit lanes a vector for
// 8-bit samples and for 16-bit ones up to 4095.
#include "sdk/pipeline/DemosaicVngSimd.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

// Everything below, and only that, is compiled for the instruction set; the library headers
// above keep their baseline code, so no shared inline function can carry these instructions.
#pragma GCC target("sse4.1")

#include "sdk/pipeline/DemosaicVngSimdRow.h"

namespace pel {

namespace {

struct VngOps128 {
    using Sample = uint8_t;
    using V = __m128i;
    static constexpr int32_t kLanes = 8;
    static V Load(const uint8_t* p)
    {
        return _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
    static void Store(uint8_t* p, V v)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
    }
    static V Table(const uint16_t* t) { return _mm_load_si128(reinterpret_cast<const V*>(t)); }
    static V Set(int32_t v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static V Add(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub(V a, V b) { return _mm_sub_epi16(a, b); }
    // b where mask is clear, else 0.
    static V AndNot(V mask, V b) { return _mm_andnot_si128(mask, b); }
    static V Abs(V a) { return _mm_abs_epi16(a); }
    static V Min(V a, V b) { return _mm_min_epi16(a, b); }
    static V Max(V a, V b) { return _mm_max_epi16(a, b); }
    static V Gt(V a, V b) { return _mm_cmpgt_epi16(a, b); }
    static V Srli(V a, int n) { return _mm_srli_epi16(a, n); }
    static V MulLo(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V MulHiU(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V Sign(V a, V b) { return _mm_sign_epi16(a, b); }
    static V Shuffle(V table, V index) { return _mm_shuffle_epi8(table, index); }
};

// 16-bit samples up to kVngNarrowMax in 16-bit lanes.
struct VngOps128x16 : VngOps128 {
    using Sample = uint16_t;
    static V Load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    // Lanes below zero store as 0.
    static void Store(uint16_t* p, V v)
    {
        _mm_storeu_si128(reinterpret_cast<V*>(p), _mm_max_epi16(v, _mm_setzero_si128()));
    }
};

} // namespace

const VngKernels8& VngKernels8Sse41()
{
    return VngKernelTable<VngOps128>();
}

const VngKernels16& VngKernels16NarrowSse41()
{
    return VngKernelTable<VngOps128x16>();
}

} // namespace pel
