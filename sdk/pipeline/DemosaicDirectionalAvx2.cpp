// Method 2's rows in 256-bit vectors (AVX2): sixteen 16-bit lanes a vector for 8-bit samples,
// eight 32-bit lanes for 16-bit samples.
#include "sdk/pipeline/DemosaicDirectionalSimd.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

// Everything below, and only that, is compiled for the instruction set; the library headers
// above keep their baseline code, so no shared inline function can carry these instructions.
#pragma GCC target("avx2")

#include "sdk/pipeline/DemosaicDirectionalSimdRow.h"
#include "sdk/pipeline/DemosaicLanes16Avx2.h"

namespace pel {

namespace {

struct Ops256 : Lanes16Avx2 {
    // The type whose Masks and Pixels32 zip planes into pixels.
    using PixelOps = Ops256;
    using Sample = uint8_t;
    static constexpr int kLaneBits = 16;
    // Planes hold 16-bit samples; lanes hold 0..255 here.
    static V Load(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static void Store(uint16_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    // The kLanes even samples of 2 x kLanes bytes from src, and the odd ones.
    static void SplitWords8(const uint8_t* src, uint16_t* even, uint16_t* odd)
    {
        const V v = _mm256_loadu_si256(reinterpret_cast<const V*>(src));
        _mm256_storeu_si256(reinterpret_cast<V*>(even),
                            _mm256_and_si256(v, _mm256_set1_epi16(0x00FF)));
        _mm256_storeu_si256(reinterpret_cast<V*>(odd), _mm256_srli_epi16(v, 8));
    }
    // The kLanes even samples of 2 x kLanes 16-bit ones from src, and the odd ones; returns bits
    // or-ed with every sample. packus works within 128-bit halves; the permute puts the
    // quarters back in order.
    static V SplitWords16(const uint16_t* src, uint16_t* even, uint16_t* odd, V bits)
    {
        const V a = Load(src), b = Load(src + kLanes);
        const V low = _mm256_set1_epi32(0xFFFF);
        Store(even,
              _mm256_permute4x64_epi64(
                  _mm256_packus_epi32(_mm256_and_si256(a, low), _mm256_and_si256(b, low)), 0xD8));
        Store(odd,
              _mm256_permute4x64_epi64(
                  _mm256_packus_epi32(_mm256_srli_epi32(a, 16), _mm256_srli_epi32(b, 16)), 0xD8));
        return _mm256_or_si256(bits, _mm256_or_si256(a, b));
    }
    // Every lane's bits or-ed together.
    static uint16_t OrLanes(V v)
    {
        __m128i x = _mm_or_si128(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        x = _mm_or_si128(x, _mm_srli_si128(x, 8));
        x = _mm_or_si128(x, _mm_srli_si128(x, 4));
        x = _mm_or_si128(x, _mm_srli_si128(x, 2));
        return static_cast<uint16_t>(_mm_cvtsi128_si32(x));
    }
    // 32-bit float lanes of the low and high quarters of each 128-bit half of a signed v, each
    // word widened with its sign; _mm256_packs_epi32 of the two puts the lanes back in order.
    static __m256 Low(V v)
    {
        return _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(v, _mm256_srai_epi16(v, 15)));
    }
    static __m256 High(V v)
    {
        return _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(v, _mm256_srai_epi16(v, 15)));
    }
    // a x b / d truncated toward zero, per lane, for |a| < |d| <= kDirectionalNarrowMax with a and
    // d of one sign and |b| <= kDirectionalNarrowMax; other lanes get some value. The signed
    // product is formed in 32 bits from its two 16-bit halves; the quotient remark in
    // DemosaicDirectionalSimdRow.h tells why one float division of signed values makes it exact.
    static V MulDiv(V a, V b, V d)
    {
        const V nLow = _mm256_mullo_epi16(a, b), nHigh = _mm256_mulhi_epi16(a, b);
        const __m256i lo = _mm256_cvttps_epi32(
            _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_unpacklo_epi16(nLow, nHigh)), Low(d)));
        const __m256i hi = _mm256_cvttps_epi32(
            _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_unpackhi_epi16(nLow, nHigh)), High(d)));
        return _mm256_packs_epi32(lo, hi);
    }

    // The nine pixel masks, each in both 128-bit halves.
    struct Masks {
        __m256i m[3][3];
        explicit Masks(const PixelMasks& table)
        {
            for (int q = 0; q < 3; ++q) {
                for (int c = 0; c < 3; ++c) {
                    m[q][c] = _mm256_broadcastsi128_si256(PixelMask(table, q, c));
                }
            }
        }
    };
    // 32 three-byte pixels from three planes of 32 samples each: each half of a vector makes
    // 48 bytes, and the halves' blocks are put back in order as they are stored. Streamed,
    // dst must be 32-byte aligned; the stores then bypass the caches.
    template <bool Stream = false>
    static void PixelsZipped(const Masks& k, __m256i p0, __m256i p1, __m256i p2, uint8_t* dst)
    {
        // Written out block by block: a loop here left the blocks on the stack.
        const auto block = [&](int b) __attribute__((always_inline))
        {
            return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(p0, k.m[b][0]),
                                                   _mm256_shuffle_epi8(p1, k.m[b][1])),
                                   _mm256_shuffle_epi8(p2, k.m[b][2]));
        };
        const __m256i q0 = block(0), q1 = block(1), q2 = block(2);
        __m256i* o = reinterpret_cast<__m256i*>(dst);
        const auto store = [](__m256i* at, __m256i v) {
            if constexpr (Stream) {
                _mm256_stream_si256(at, v);
            } else {
                _mm256_storeu_si256(at, v);
            }
        };
        store(o, _mm256_permute2x128_si256(q0, q1, 0x20));
        store(o + 1, _mm256_blend_epi32(q2, q0, 0xF0));
        store(o + 2, _mm256_permute2x128_si256(q1, q2, 0x31));
    }
    // The same from planes of 16 + 16 samples.
    static void Pixels32(const Masks& k, __m128i lo0, __m128i hi0, __m128i lo1, __m128i hi1,
                         __m128i lo2, __m128i hi2, uint8_t* dst)
    {
        PixelsZipped(k, _mm256_set_m128i(hi0, lo0), _mm256_set_m128i(hi1, lo1),
                     _mm256_set_m128i(hi2, lo2), dst);
    }
    // Output blocks here may be streamed past the caches.
    static constexpr bool kStreams = true;
    // The same from 16-bit planes of bytes, 16 pairs from pair j on: the even word with the
    // odd one shifted into its high byte.
    template <bool Stream = false>
    static void PixelsFromWords(const Masks& k, const uint16_t* const even[3],
                                const uint16_t* const odd[3], int32_t j, uint8_t* dst)
    {
        const auto zip = [&](int c) {
            return _mm256_or_si256(Load(even[c] + j), _mm256_slli_epi16(Load(odd[c] + j), 8));
        };
        PixelsZipped<Stream>(k, zip(0), zip(1), zip(2), dst);
    }
    // 32 pixels of three 16-bit samples from 16-bit planes, 16 pairs from pair j on (masks of
    // kMasks16): each plane's halves zipped within the 128-bit halves, whose quarters the
    // permutes put in pixel order, 8 pixels a half.
    template <bool Stream = false>
    static void PixelsFromWords16(const Masks& k, const uint16_t* const even[3],
                                  const uint16_t* const odd[3], int32_t j, uint16_t* dst)
    {
        __m256i first[3], second[3];
        for (int c = 0; c < 3; ++c) {
            const V e = Load(even[c] + j), o = Load(odd[c] + j);
            const V lo = _mm256_unpacklo_epi16(e, o), hi = _mm256_unpackhi_epi16(e, o);
            first[c] = _mm256_permute2x128_si256(lo, hi, 0x20);
            second[c] = _mm256_permute2x128_si256(lo, hi, 0x31);
        }
        auto* out = reinterpret_cast<uint8_t*>(dst);
        PixelsZipped<Stream>(k, first[0], first[1], first[2], out);
        PixelsZipped<Stream>(k, second[0], second[1], second[2], out + 96);
    }
};

// 16-bit samples up to kDirectionalNarrowMax in 16-bit lanes, sixteen a vector.
struct Ops256x16 : Ops256 {
    using Sample = uint16_t;
};

// 16-bit samples in 32-bit lanes, eight a vector.
struct Ops256x32 {
    using Sample = uint16_t;
    using PixelOps = Ops256;
    using V = __m256i;
    static constexpr int kLanes = 8;
    static constexpr int kLaneBits = 32;
    static V Load(const uint16_t* p)
    {
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    // Lanes hold 0..65535 here.
    static void Store(uint16_t* p, V v)
    {
        const __m128i packed =
            _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), packed);
    }
    static V Set(int32_t v) { return _mm256_set1_epi32(v); }
    static V Zero() { return _mm256_setzero_si256(); }
    static V Add(V a, V b) { return _mm256_add_epi32(a, b); }
    static V Sub(V a, V b) { return _mm256_sub_epi32(a, b); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V Abs(V a) { return _mm256_abs_epi32(a); }
    static V Min(V a, V b) { return _mm256_min_epi32(a, b); }
    static V Max(V a, V b) { return _mm256_max_epi32(a, b); }
    static V Gt(V a, V b) { return _mm256_cmpgt_epi32(a, b); }
    static V Srai(V a, int n) { return _mm256_srai_epi32(a, n); }
    // b where mask is set, else a.
    static V Blend(V a, V b, V mask) { return _mm256_blendv_epi8(a, b, mask); }
    static V Sign(V a, V b) { return _mm256_sign_epi32(a, b); }
    // a x b / d truncated toward zero, per lane, for |a| < |d| <= 65535 with a and d of one
    // sign and |b| <= 65535; other lanes get some value. The
    // 16-bit quotient remark in DemosaicDirectionalSimdRow.h tells why it is exact.
    static V MulDiv(V a, V b, V d)
    {
        const V ma = _mm256_abs_epi32(a), mb = _mm256_abs_epi32(b), md = _mm256_abs_epi32(d);
        const __m256 fd = _mm256_cvtepi32_ps(md);
        const __m256 r0 = _mm256_rcp_ps(fd);
        const __m256 r1 =
            _mm256_mul_ps(r0, _mm256_sub_ps(_mm256_set1_ps(2.0f), _mm256_mul_ps(fd, r0)));
        const __m256 qf =
            _mm256_mul_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(ma), _mm256_cvtepi32_ps(mb)), r1);
        V q = _mm256_cvttps_epi32(qf);
        const V rem = _mm256_sub_epi32(_mm256_mullo_epi32(ma, mb), _mm256_mullo_epi32(q, md));
        // One less where the remainder is negative, one more where it reaches |d|.
        q = _mm256_add_epi32(q, _mm256_cmpgt_epi32(_mm256_setzero_si256(), rem));
        q = _mm256_sub_epi32(q,
                             _mm256_cmpgt_epi32(rem, _mm256_sub_epi32(md, _mm256_set1_epi32(1))));
        return _mm256_sign_epi32(q, b);
    }
};

} // namespace

const DirectionalKernels8& DirectionalKernels8Avx2()
{
    return KernelTable<Ops256>();
}

const DirectionalKernels16& DirectionalKernels16Avx2()
{
    return KernelTable<Ops256x32>();
}

const DirectionalKernels16& DirectionalKernels16NarrowAvx2()
{
    return KernelTable<Ops256x16>();
}

const DemosaicPlaneKernels<uint8_t>& DemosaicBytePlanesAvx2()
{
    return BytePlaneTable<Ops256>();
}

} // namespace pel
