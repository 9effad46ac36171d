// Method 1's rows in 128-bit vectors (SSE4.1): eight 16-bit lanes a vector for
// 8-bit samples and for 16-bit ones up to 4095.
#include "sdk/pipeline/DemosaicVngSimd.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

// Everything below, and only that, is compiled for the instruction set; the library headers
// above keep their baseline code, so no shared inline function can carry these instructions.
#pragma GCC target("sse4.1")

#include "sdk/pipeline/DemosaicLanes16Sse41.h"
#include "sdk/pipeline/DemosaicVngSimdRow.h"

namespace pel {

namespace {

struct VngOps128 : Lanes16Sse41 {
    using Sample = uint8_t;
    static V Load(const uint8_t* p)
    {
        return _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
    static void Store(uint8_t* p, V v)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
    }
    static V Table(const uint16_t* t) { return _mm_load_si128(reinterpret_cast<const V*>(t)); }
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
