// Method 1's rows in 256-bit vectors (AVX2): sixteen 16-bit lanes a vector
// for 8-bit samples and for 16-bit ones up to 4095.
#include "sdk/pipeline/DemosaicVngSimd.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

// Everything below, and only that, is compiled for the instruction set; the library headers
// above keep their baseline code, so no shared inline function can carry these instructions.
#pragma GCC target("avx2")

#include "sdk/pipeline/DemosaicLanes16Avx2.h"
#include "sdk/pipeline/DemosaicVngSimdRow.h"

namespace pel {

namespace {

struct VngOps256 : Lanes16Avx2 {
    using Sample = uint8_t;
    static V Load(const uint8_t* p)
    {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static void Store(uint8_t* p, V v)
    {
        const __m128i packed =
            _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), packed);
    }
    // The same table in both halves: the shuffle picks within each.
    static V Table(const uint16_t* t)
    {
        return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t)));
    }
};

// 16-bit samples up to kVngNarrowMax in 16-bit lanes.
struct VngOps256x16 : VngOps256 {
    using Sample = uint16_t;
    static V Load(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    // Lanes below zero store as 0.
    static void Store(uint16_t* p, V v)
    {
        _mm256_storeu_si256(reinterpret_cast<V*>(p), _mm256_max_epi16(v, _mm256_setzero_si256()));
    }
};

} // namespace

const VngKernels8& VngKernels8Avx2()
{
    return VngKernelTable<VngOps256>();
}

const VngKernels16& VngKernels16NarrowAvx2()
{
    return VngKernelTable<VngOps256x16>();
}

} // namespace pel
