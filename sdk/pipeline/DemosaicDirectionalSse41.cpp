// Method 2's rows in 128-bit vectors (SSE4.1): eight 16-bit lanes a vector for 8-bit samples,
// four 32-bit lanes for 16-bit samples.
#include "sdk/pipeline/DemosaicDirectionalSimd.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

// Everything below, and only that, is compiled for the instruction set; the library headers
// above keep their baseline code, so no shared inline function can carry these instructions.
#pragma GCC target("sse4.1")

#include "sdk/pipeline/DemosaicDirectionalSimdRow.h"
#include "sdk/pipeline/DemosaicLanes16Sse41.h"

namespace pel {

namespace {

struct Ops128 : Lanes16Sse41 {
    // The type whose Masks and Pixels32 zip planes into pixels.
    using PixelOps = Ops128;
    using Sample = uint8_t;
    static constexpr int kLaneBits = 16;
    // Planes hold 16-bit samples; lanes hold 0..255 here.
    static V Load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static void Store(uint16_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    // The kLanes even samples of 2 x kLanes bytes from src, and the odd ones.
    static void SplitWords8(const uint8_t* src, uint16_t* even, uint16_t* odd)
    {
        const V v = _mm_loadu_si128(reinterpret_cast<const V*>(src));
        _mm_storeu_si128(reinterpret_cast<V*>(even), _mm_and_si128(v, _mm_set1_epi16(0x00FF)));
        _mm_storeu_si128(reinterpret_cast<V*>(odd), _mm_srli_epi16(v, 8));
    }
    // The kLanes even samples of 2 x kLanes 16-bit ones from src, and the odd ones; returns bits
    // or-ed with every sample.
    static V SplitWords16(const uint16_t* src, uint16_t* even, uint16_t* odd, V bits)
    {
        const V a = Load(src), b = Load(src + kLanes);
        const V low = _mm_set1_epi32(0xFFFF);
        Store(even, _mm_packus_epi32(_mm_and_si128(a, low), _mm_and_si128(b, low)));
        Store(odd, _mm_packus_epi32(_mm_srli_epi32(a, 16), _mm_srli_epi32(b, 16)));
        return _mm_or_si128(bits, _mm_or_si128(a, b));
    }
    // Every lane's bits or-ed together.
    static uint16_t OrLanes(V v)
    {
        v = _mm_or_si128(v, _mm_srli_si128(v, 8));
        v = _mm_or_si128(v, _mm_srli_si128(v, 4));
        v = _mm_or_si128(v, _mm_srli_si128(v, 2));
        return static_cast<uint16_t>(_mm_cvtsi128_si32(v));
    }
    // 32-bit float lanes of the low and high halves of an unsigned v.
    static __m128 Low(V v) { return _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, _mm_setzero_si128())); }
    static __m128 High(V v) { return _mm_cvtepi32_ps(_mm_unpackhi_epi16(v, _mm_setzero_si128())); }
    // a x b / d truncated toward zero, per lane, for |a| < |d| <= kDirectionalNarrowMax with a and
    // d of one sign and |b| <= kDirectionalNarrowMax; other lanes get some value. The
    // magnitudes' product is formed in 32 bits from its two 16-bit halves; the quotient remark
    // in DemosaicDirectionalSimdRow.h tells why one float division makes it exact.
    static V MulDiv(V a, V b, V d)
    {
        const V ma = _mm_abs_epi16(a), mb = _mm_abs_epi16(b), md = _mm_abs_epi16(d);
        const V nLow = _mm_mullo_epi16(ma, mb), nHigh = _mm_mulhi_epu16(ma, mb);
        const __m128i lo =
            _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(nLow, nHigh)), Low(md)));
        const __m128i hi = _mm_cvttps_epi32(
            _mm_div_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(nLow, nHigh)), High(md)));
        return _mm_sign_epi16(_mm_packs_epi32(lo, hi), b);
    }

    struct Masks {
        __m128i m[3][3];
        explicit Masks(const PixelMasks& table)
        {
            for (int q = 0; q < 3; ++q) {
                for (int c = 0; c < 3; ++c) {
                    m[q][c] = PixelMask(table, q, c);
                }
            }
        }
    };
    // 32 three-byte pixels from planes of 16 + 16 samples, 48 bytes from each 16.
    static void Pixels16(const Masks& k, __m128i p0, __m128i p1, __m128i p2, uint8_t* dst)
    {
        __m128i* o = reinterpret_cast<__m128i*>(dst);
        for (int b = 0; b < 3; ++b) {
            _mm_storeu_si128(o + b, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(p0, k.m[b][0]),
                                                              _mm_shuffle_epi8(p1, k.m[b][1])),
                                                 _mm_shuffle_epi8(p2, k.m[b][2])));
        }
    }
    static void Pixels32(const Masks& k, __m128i lo0, __m128i hi0, __m128i lo1, __m128i hi1,
                         __m128i lo2, __m128i hi2, uint8_t* dst)
    {
        Pixels16(k, lo0, lo1, lo2, dst);
        Pixels16(k, hi0, hi1, hi2, dst + 48);
    }
    // Output blocks are always stored through the caches.
    static constexpr bool kStreams = false;
    // The same from 16-bit planes of bytes, 16 pairs from pair j on.
    static void PixelsFromWords(const Masks& k, const uint16_t* const even[3],
                                const uint16_t* const odd[3], int32_t j, uint8_t* dst)
    {
        for (int h = 0; h < 2; ++h) {
            Pixels16(k, ZipWords8(even[0], odd[0], j + 8 * h),
                     ZipWords8(even[1], odd[1], j + 8 * h), ZipWords8(even[2], odd[2], j + 8 * h),
                     dst + 48 * h);
        }
    }
    // 16 pixels of three 16-bit samples from 16-bit planes, 8 pairs from pair j on (masks of
    // kMasks16).
    static void PixelsFromWords16(const Masks& k, const uint16_t* const even[3],
                                  const uint16_t* const odd[3], int32_t j, uint16_t* dst)
    {
        const auto zip = [&](int c, bool high) {
            const V e = Load(even[c] + j), o = Load(odd[c] + j);
            return high ? _mm_unpackhi_epi16(e, o) : _mm_unpacklo_epi16(e, o);
        };
        auto* out = reinterpret_cast<uint8_t*>(dst);
        Pixels16(k, zip(0, false), zip(1, false), zip(2, false), out);
        Pixels16(k, zip(0, true), zip(1, true), zip(2, true), out + 48);
    }
};

// 16-bit samples up to kDirectionalNarrowMax in 16-bit lanes, eight a vector.
struct Ops128x16 : Ops128 {
    using Sample = uint16_t;
};

// 16-bit samples in 32-bit lanes, four a vector.
struct Ops128x32 {
    using Sample = uint16_t;
    using PixelOps = Ops128;
    using V = __m128i;
    static constexpr int kLanes = 4;
    static constexpr int kLaneBits = 32;
    static V Load(const uint16_t* p)
    {
        return _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
    // Lanes hold 0..65535 here.
    static void Store(uint16_t* p, V v)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi32(v, v));
    }
    static V Set(int32_t v) { return _mm_set1_epi32(v); }
    static V Zero() { return _mm_setzero_si128(); }
    static V Add(V a, V b) { return _mm_add_epi32(a, b); }
    static V Sub(V a, V b) { return _mm_sub_epi32(a, b); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V Abs(V a) { return _mm_abs_epi32(a); }
    static V Min(V a, V b) { return _mm_min_epi32(a, b); }
    static V Max(V a, V b) { return _mm_max_epi32(a, b); }
    static V Gt(V a, V b) { return _mm_cmpgt_epi32(a, b); }
    static V Srai(V a, int n) { return _mm_srai_epi32(a, n); }
    // b where mask is set, else a.
    static V Blend(V a, V b, V mask) { return _mm_blendv_epi8(a, b, mask); }
    static V Sign(V a, V b) { return _mm_sign_epi32(a, b); }
    // a x b / d truncated toward zero, per lane, for |a| < |d| <= 65535 with a and d of one
    // sign and |b| <= 65535; other lanes get some value. The
    // 16-bit quotient remark in DemosaicDirectionalSimdRow.h tells why it is exact.
    static V MulDiv(V a, V b, V d)
    {
        const V ma = _mm_abs_epi32(a), mb = _mm_abs_epi32(b), md = _mm_abs_epi32(d);
        const __m128 fd = _mm_cvtepi32_ps(md);
        const __m128 r0 = _mm_rcp_ps(fd);
        const __m128 r1 = _mm_mul_ps(r0, _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(fd, r0)));
        const __m128 qf = _mm_mul_ps(_mm_mul_ps(_mm_cvtepi32_ps(ma), _mm_cvtepi32_ps(mb)), r1);
        V q = _mm_cvttps_epi32(qf);
        const V rem = _mm_sub_epi32(_mm_mullo_epi32(ma, mb), _mm_mullo_epi32(q, md));
        // One less where the remainder is negative, one more where it reaches |d|.
        q = _mm_add_epi32(q, _mm_cmpgt_epi32(_mm_setzero_si128(), rem));
        q = _mm_sub_epi32(q, _mm_cmpgt_epi32(rem, _mm_sub_epi32(md, _mm_set1_epi32(1))));
        return _mm_sign_epi32(q, b);
    }
};

} // namespace

const DirectionalKernels8& DirectionalKernels8Sse41()
{
    return KernelTable<Ops128>();
}

const DirectionalKernels16& DirectionalKernels16Sse41()
{
    return KernelTable<Ops128x32>();
}

const DirectionalKernels16& DirectionalKernels16NarrowSse41()
{
    return KernelTable<Ops128x16>();
}

const DemosaicPlaneKernels<uint8_t>& DemosaicBytePlanesSse41()
{
    return BytePlaneTable<Ops128>();
}

} // namespace pel
