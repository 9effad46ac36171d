// Body of the hand-vectorised rows of demosaic method 2, included once per instruction set.
// The including file sets the target with #pragma GCC target and defines Ops, the lane
// operations for one sample type (16-bit lanes for 8-bit samples and 16-bit ones up to
// kDirectionalNarrowMax, 32-bit lanes for the others) over planes of 16-bit samples;
// everything here has internal linkage so each instruction set keeps its own copy.
#pragma once

#include "sdk/pipeline/DemosaicBilinearSimdRow.h"
#include "sdk/pipeline/DemosaicDirectionalSimd.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace pel {
namespace {

// Scalar sites for rows shorter than one vector; the same rules as the vector bodies below.
inline int32_t AbsSite(int32_t a)
{
    return a < 0 ? -a : a;
}

// The product of 16-bit samples leaves the 32-bit range.
inline int32_t TransitSite(int32_t gA, int32_t gC, int32_t gB, int32_t vA, int32_t vB, int32_t m)
{
    int32_t v;
    if ((gA < gC && gC < gB) || (gA > gC && gC > gB)) {
        v = vA + static_cast<int32_t>(int64_t{gC - gA} * (vB - vA) / (gB - gA));
    } else {
        v = (2 * gC - gA - gB) / 4 + (vA + vB) / 2;
    }
    return std::clamp(v, 0, m);
}

template <typename T>
inline T GreenSite(const T* const raw[5], std::ptrdiff_t other, std::ptrdiff_t j, int32_t m)
{
    const T* r = raw[2];
    const int32_t C = r[j];
    const int32_t gn = raw[1][j], gs = raw[3][j], gw = r[other + j - 1], ge = r[other + j];
    const int32_t cn = raw[0][j], cs = raw[4][j], cw = r[j - 1], ce = r[j + 1];
    const int32_t vertical = AbsSite(gn - gs), horizontal = AbsSite(gw - ge);
    // Ties keep the earlier direction: north, east, west, south.
    int32_t best = vertical + 2 * AbsSite(cn - C);
    int32_t estimate = 3 * gn + gs - cn;
    if (horizontal + 2 * AbsSite(ce - C) < best) {
        best = horizontal + 2 * AbsSite(ce - C);
        estimate = 3 * ge + gw - ce;
    }
    if (horizontal + 2 * AbsSite(cw - C) < best) {
        best = horizontal + 2 * AbsSite(cw - C);
        estimate = 3 * gw + ge - cw;
    }
    if (vertical + 2 * AbsSite(cs - C) < best) {
        estimate = 3 * gs + gn - cs;
    }
    return static_cast<T>(std::clamp((C + estimate) / 4, 0, m));
}

template <typename T>
inline T DiagonalSite(const T* const g[3], const T* const raw[5], std::ptrdiff_t other,
                      std::ptrdiff_t j, int32_t m)
{
    const std::ptrdiff_t left = other + j - 1, right = other + j;
    const int32_t xc = raw[2][j], gc = g[1][j];
    const int32_t gUL = g[0][left], gUR = g[0][right], gLL = g[2][left], gLR = g[2][right];
    const int32_t vUL = raw[1][left], vUR = raw[1][right], vLL = raw[3][left], vLR = raw[3][right];
    const int32_t mainGrad = AbsSite(xc - raw[4][j + 1]) + AbsSite(raw[0][j - 1] - xc) +
                             AbsSite(gc - gLR) + AbsSite(vUL - vLR) + AbsSite(gUL - gc);
    const int32_t antiGrad = AbsSite(xc - raw[4][j - 1]) + AbsSite(raw[0][j + 1] - xc) +
                             AbsSite(vUR - vLL) + AbsSite(gc - gLL) + AbsSite(gUR - gc);
    const int32_t v = mainGrad < antiGrad ? TransitSite(gUL, gc, gLR, vUL, vLR, m)
                                          : TransitSite(gUR, gc, gLL, vUR, vLL, m);
    return static_cast<T>(v);
}

// The proportional quotient q = a x b / d of samples up to kDirectionalNarrowMax (8-bit ones
// and 12-bit ones), |a| < |d| <= 4095, |b| <= 4095, from one float division: the magnitudes'
// product, below 2^24, and |d| are exact in float, and the division rounds correctly. A quotient
// that is an integer comes out exactly; one that is not lies at least 1 / |d| >= 1 / 4095 below
// the next integer, more than half the spacing of floats there (at most 2^-13 below 4096), so
// it cannot round up to it: truncation gives the integer quotient exactly. The product and
// divisor may keep their signs: floats are symmetric about 0, so the signed quotient rounds to
// the magnitudes' one, signed, and truncation toward zero takes the same integer. Every sum of
// the method stays below 2^15 there, so these samples run in 16-bit lanes.

// For 16-bit samples, |a| < |d| <= 65535, |b| <= 65535, the product no longer fits a float: on
// magnitudes, the float quotient from a once-refined reciprocal is within 2^16 x 2^-21 < 1 of the
// exact one, so its truncation q0 is the integer quotient or one off either way. The remainder |a|
// x |b| - q0 x |d| lies in [-|d|, 2|d|), so it comes out right in 32-bit integers even though the
// product itself wraps there; it tells which. The sign of b goes on last: a and d share theirs
// where the proportional form is taken.

// Runs body(j) on whole vectors; a ragged end is done by one more vector ending at count (its
// overlap rewrites the same values), or by scalar(j) when the row is shorter than a vector.
template <int Lanes, typename Body, typename Scalar>
inline __attribute__((always_inline)) void ForSites(int32_t count, Body body, Scalar scalar)
{
    int32_t j = 0;
    for (; j + Lanes <= count; j += Lanes) {
        body(j);
    }
    if (j == count) {
        return;
    }
    if (count >= Lanes) {
        body(count - Lanes);
        return;
    }
    for (; j < count; ++j) {
        scalar(j);
    }
}

template <typename Ops> struct DirectionalBody {
    using V = typename Ops::V;
    // Every plane holds 16-bit samples.
    using T = uint16_t;
    static constexpr int kLanes = Ops::kLanes;

    // C++ division by 4 truncates toward zero: the magnitude's quarter, signed back. The
    // magnitudes stay far below the lanes' top, so an arithmetic shift of one is a logical one.
    static V Quarter(V x) { return Ops::Sign(Ops::Srai(Ops::Abs(x), 2), x); }

    static V Clamp(V v, V m) { return Ops::Min(Ops::Max(v, Ops::Zero()), m); }

    // Hue transit in the lanes. With a = gC - gA and e = gB - gC, gC lies strictly between
    // gA and gB where a and e are both positive or both negative, that is where a signed by e
    // is positive; there the quotient is taken, and elsewhere its lanes are dropped, so it
    // needs no safe divisor. 2gC - gA - gB is a - e.
    static inline __attribute__((always_inline)) V Transit(V gA, V gC, V gB, V vA, V vB, V m)
    {
        const V a = Ops::Sub(gC, gA), e = Ops::Sub(gB, gC);
        const V between = Ops::Gt(Ops::Sign(a, e), Ops::Zero());
        const V offset = Ops::Add(Quarter(Ops::Sub(a, e)), Ops::Srai(Ops::Add(vA, vB), 1));
        const V proportional = Ops::Add(vA, Ops::MulDiv(a, Ops::Sub(vB, vA), Ops::Add(a, e)));
        return Clamp(Ops::Blend(offset, proportional, between), m);
    }

    static V AbsDiff(V a, V b) { return Ops::Abs(Ops::Sub(a, b)); }

    // Green along one direction: three times the near green, the far green, less the colour;
    // sum is near + far, shared by the two directions of an axis.
    static V Estimate(V near, V sum, V c)
    {
        return Ops::Sub(Ops::Add(Ops::Add(near, near), sum), c);
    }

    static void Greens(const T* const raw[5], std::ptrdiff_t other, int32_t count, int32_t maxValue,
                       T* green)
    {
        const V m = Ops::Set(maxValue);
        const T *rn2 = raw[0], *rn = raw[1], *r = raw[2], *rs = raw[3], *rs2 = raw[4];
        const auto body = [&](std::ptrdiff_t j) __attribute__((always_inline))
        {
            const V C = Ops::Load(r + j);
            const V gn = Ops::Load(rn + j), gs = Ops::Load(rs + j);
            const V gw = Ops::Load(r + other + j - 1), ge = Ops::Load(r + other + j);
            const V cn = Ops::Load(rn2 + j), cs = Ops::Load(rs2 + j);
            const V cw = Ops::Load(r + j - 1), ce = Ops::Load(r + j + 1);
            const V vertical = AbsDiff(gn, gs), horizontal = AbsDiff(gw, ge);
            const auto grad = [&](V flat, V c) {
                const V d = AbsDiff(c, C);
                return Ops::Add(flat, Ops::Add(d, d));
            };
            const V sumV = Ops::Add(gn, gs), sumH = Ops::Add(gw, ge);
            // Ties keep the earlier direction: north, east, west, south.
            V best = grad(vertical, cn);
            V est = Estimate(gn, sumV, cn);
            const V gradE = grad(horizontal, ce);
            est = Ops::Blend(est, Estimate(ge, sumH, ce), Ops::Gt(best, gradE));
            best = Ops::Min(best, gradE);
            const V gradW = grad(horizontal, cw);
            est = Ops::Blend(est, Estimate(gw, sumH, cw), Ops::Gt(best, gradW));
            best = Ops::Min(best, gradW);
            est = Ops::Blend(est, Estimate(gs, sumV, cs), Ops::Gt(best, grad(vertical, cs)));
            // An arithmetic shift floors where the division truncates; the two differ only
            // below zero, where the clamp makes both 0.
            Ops::Store(green + j, Clamp(Ops::Srai(Ops::Add(C, est), 2), m));
        };
        ForSites<kLanes>(count, body,
                         [&](int32_t j) { green[j] = GreenSite<T>(raw, other, j, maxValue); });
    }

    static void GreenSites(const T* const green[3], const T* const raw[3], std::ptrdiff_t other,
                           int32_t count, int32_t maxValue, T* leftRight, T* upDown)
    {
        const V m = Ops::Set(maxValue);
        const T *gn = green[0], *g0 = green[1], *gs = green[2];
        const T *rn = raw[0], *r = raw[1], *rs = raw[2];
        const auto body = [&](std::ptrdiff_t j) __attribute__((always_inline))
        {
            const V g = Ops::Load(g0 + j);
            const std::ptrdiff_t left = other + j - 1, right = other + j;
            Ops::Store(leftRight + j, Transit(Ops::Load(g0 + left), g, Ops::Load(g0 + right),
                                              Ops::Load(r + left), Ops::Load(r + right), m));
            Ops::Store(upDown + j, Transit(Ops::Load(gn + j), g, Ops::Load(gs + j),
                                           Ops::Load(rn + j), Ops::Load(rs + j), m));
        };
        ForSites<kLanes>(count, body, [&](int32_t j) {
            const int32_t g = g0[j];
            leftRight[j] = static_cast<T>(TransitSite(g0[other + j - 1], g, g0[other + j],
                                                      r[other + j - 1], r[other + j], maxValue));
            upDown[j] = static_cast<T>(TransitSite(gn[j], g, gs[j], rn[j], rs[j], maxValue));
        });
    }

    // The diagonal neighbours of a red or blue site carry the other colour as their own sample.
    static void ColourSites(const T* const green[3], const T* const raw[5], std::ptrdiff_t other,
                            int32_t count, int32_t maxValue, T* diagonal)
    {
        const V m = Ops::Set(maxValue);
        const T *gn = green[0], *g0 = green[1], *gs = green[2];
        const T *rn2 = raw[0], *rn = raw[1], *r = raw[2], *rs = raw[3], *rs2 = raw[4];
        const auto body = [&](std::ptrdiff_t j) __attribute__((always_inline))
        {
            const std::ptrdiff_t left = other + j - 1, right = other + j;
            const V xc = Ops::Load(r + j), g = Ops::Load(g0 + j);
            const V gUL = Ops::Load(gn + left), gUR = Ops::Load(gn + right);
            const V gLL = Ops::Load(gs + left), gLR = Ops::Load(gs + right);
            const V vUL = Ops::Load(rn + left), vUR = Ops::Load(rn + right);
            const V vLL = Ops::Load(rs + left), vLR = Ops::Load(rs + right);
            const V mainGrad = Ops::Add(
                Ops::Add(AbsDiff(xc, Ops::Load(rs2 + j + 1)), AbsDiff(Ops::Load(rn2 + j - 1), xc)),
                Ops::Add(Ops::Add(AbsDiff(g, gLR), AbsDiff(vUL, vLR)), AbsDiff(gUL, g)));
            const V antiGrad = Ops::Add(
                Ops::Add(AbsDiff(xc, Ops::Load(rs2 + j - 1)), AbsDiff(Ops::Load(rn2 + j + 1), xc)),
                Ops::Add(Ops::Add(AbsDiff(vUR, vLL), AbsDiff(g, gLL)), AbsDiff(gUR, g)));
            const V main = Ops::Gt(antiGrad, mainGrad);
            Ops::Store(diagonal + j,
                       Transit(Ops::Blend(gUR, gUL, main), g, Ops::Blend(gLL, gLR, main),
                               Ops::Blend(vUR, vUL, main), Ops::Blend(vLL, vLR, main), m));
        };
        ForSites<kLanes>(count, body, [&](int32_t j) {
            diagonal[j] = DiagonalSite<T>(green, raw, other, j, maxValue);
        });
    }
};

// 16 samples of a row at a time: the even bytes and the odd bytes of two vectors packed apart.
// Returns 0: bytes always fit the lanes.
inline uint8_t SplitRow8(const uint8_t* src, int32_t w, uint8_t* even, uint8_t* odd)
{
    const __m128i low = _mm_set1_epi16(0x00FF);
    int32_t i = 0;
    for (; 2 * i + 32 <= w; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(even + i),
                         _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(odd + i),
                         _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
    }
    for (; 2 * i + 1 < w; ++i) {
        even[i] = src[2 * i];
        odd[i] = src[2 * i + 1];
    }
    if (w & 1) {
        even[w / 2] = src[w - 1];
    }
    return 0;
}

// A vector of samples of a row at a time into 16-bit planes: the low byte of each word and
// its high one, by Ops::SplitWords8. Returns 0: bytes always fit the lanes.
template <typename Ops>
uint16_t SplitRow8Words(const uint8_t* src, int32_t w, uint16_t* even, uint16_t* odd)
{
    int32_t i = 0;
    for (; 2 * i + 2 * Ops::kLanes <= w; i += Ops::kLanes) {
        Ops::SplitWords8(src + 2 * i, even + i, odd + i);
    }
    // A ragged end of whole pairs is one more vector ending at the last pair; its overlap
    // rewrites the same samples.
    if (2 * i + 1 < w && w >= 2 * Ops::kLanes) {
        i = w / 2 - Ops::kLanes;
        Ops::SplitWords8(src + 2 * i, even + i, odd + i);
        i = w / 2;
    }
    for (; 2 * i + 1 < w; ++i) {
        even[i] = src[2 * i];
        odd[i] = src[2 * i + 1];
    }
    if (w & 1) {
        even[w / 2] = src[w - 1];
    }
    return 0;
}

// A vector of samples of a row at a time, by Ops::SplitWords16, which also ors their bits
// into a vector; a ragged end of whole pairs is one more vector ending at the last pair (its
// overlap rewrites the same samples and ors the same bits). Returns every sample's bits
// or-ed together.
template <typename Ops>
uint16_t SplitRow16(const uint16_t* src, int32_t w, uint16_t* even, uint16_t* odd)
{
    typename Ops::V bits = Ops::Zero();
    int32_t i = 0;
    for (; 2 * i + 2 * Ops::kLanes <= w; i += Ops::kLanes) {
        bits = Ops::SplitWords16(src + 2 * i, even + i, odd + i, bits);
    }
    if (2 * i + 1 < w && w >= 2 * Ops::kLanes) {
        i = w / 2 - Ops::kLanes;
        bits = Ops::SplitWords16(src + 2 * i, even + i, odd + i, bits);
        i = w / 2;
    }
    auto all = Ops::OrLanes(bits);
    for (int32_t k = 2 * i; k < w; ++k) {
        all = static_cast<uint16_t>(all | src[k]);
    }
    for (; 2 * i + 1 < w; ++i) {
        even[i] = src[2 * i];
        odd[i] = src[2 * i + 1];
    }
    if (w & 1) {
        even[w / 2] = src[w - 1];
    }
    return all;
}

// The pshufb masks of Interleave3: output block q takes plane c through table[q][c] (kMasks8
// for bytes, kMasks16 for words).
using PixelMasks = decltype(kMasks8);
inline __m128i PixelMask(const PixelMasks& table, int q, int c)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table[q][c].data()));
}

// 16 pixel pairs at a time: each plane's even and odd halves zipped, then the three planes
// shuffled into pixels by Ops::Pixels32.
template <typename Ops>
void Interleave3Split(const uint8_t* const even[3], const uint8_t* const odd[3], int32_t pairs,
                      uint8_t* out)
{
    const auto load = [](const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    const typename Ops::Masks masks(kMasks8);
    int32_t k = 0;
    for (; k + 16 <= pairs; k += 16) {
        const __m128i e0 = load(even[0] + k), o0 = load(odd[0] + k);
        const __m128i e1 = load(even[1] + k), o1 = load(odd[1] + k);
        const __m128i e2 = load(even[2] + k), o2 = load(odd[2] + k);
        Ops::Pixels32(masks, _mm_unpacklo_epi8(e0, o0), _mm_unpackhi_epi8(e0, o0),
                      _mm_unpacklo_epi8(e1, o1), _mm_unpackhi_epi8(e1, o1),
                      _mm_unpacklo_epi8(e2, o2), _mm_unpackhi_epi8(e2, o2),
                      out + 6 * static_cast<std::size_t>(k));
    }
    for (; k < pairs; ++k) {
        uint8_t* dst = out + 6 * static_cast<std::size_t>(k);
        for (int c = 0; c < 3; ++c) {
            dst[c] = even[c][k];
            dst[3 + c] = odd[c][k];
        }
    }
}

// The same for four-sample pixels: the fourth byte of each pixel is read and written back.
inline void Interleave4Split(const uint8_t* const even[3], const uint8_t* const odd[3],
                             int32_t pairs, uint8_t* out)
{
    const auto load = [](const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    const __m128i fourth = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    // Four pixels from 16-bit pairs of samples 0 and 1 and of sample 2 and zero.
    const auto store = [&](__m128i pixels, uint8_t* dst) {
        __m128i* p = reinterpret_cast<__m128i*>(dst);
        _mm_storeu_si128(p, _mm_or_si128(pixels, _mm_and_si128(_mm_loadu_si128(p), fourth)));
    };
    const auto store8 = [&](__m128i s0, __m128i s1, __m128i s2, uint8_t* dst) {
        const __m128i a = _mm_unpacklo_epi8(s0, s1), b = _mm_unpacklo_epi8(s2, zero);
        const __m128i c = _mm_unpackhi_epi8(s0, s1), d = _mm_unpackhi_epi8(s2, zero);
        store(_mm_unpacklo_epi16(a, b), dst);
        store(_mm_unpackhi_epi16(a, b), dst + 16);
        store(_mm_unpacklo_epi16(c, d), dst + 32);
        store(_mm_unpackhi_epi16(c, d), dst + 48);
    };
    int32_t k = 0;
    for (; k + 16 <= pairs; k += 16) {
        __m128i lo[3], hi[3];
        for (int c = 0; c < 3; ++c) {
            const __m128i e = load(even[c] + k), o = load(odd[c] + k);
            lo[c] = _mm_unpacklo_epi8(e, o);
            hi[c] = _mm_unpackhi_epi8(e, o);
        }
        uint8_t* dst = out + 8 * static_cast<std::size_t>(k);
        store8(lo[0], lo[1], lo[2], dst);
        store8(hi[0], hi[1], hi[2], dst + 64);
    }
    for (; k < pairs; ++k) {
        uint8_t* dst = out + 8 * static_cast<std::size_t>(k);
        for (int c = 0; c < 3; ++c) {
            dst[c] = even[c][k];
            dst[4 + c] = odd[c][k];
        }
    }
}

// Streamed stores need 32-byte aligned blocks: the first pair below limit whose pixels start
// on such an address, or -1 where none does (a row starting on an odd byte).
template <typename T> int32_t FirstAlignedPair(const T* out, int32_t limit)
{
    for (int32_t k = 0; k < limit; ++k) {
        if (reinterpret_cast<std::uintptr_t>(out + 6 * static_cast<std::size_t>(k)) % 32 == 0) {
            return k;
        }
    }
    return -1;
}

// The same from 16-bit planes of bytes: a pixel pair's two samples of a plane are the even
// word with the odd one shifted into its high byte. Ops::PixelsFromWords zips and shuffles 16
// pairs. Streamed, the blocks go past the caches where the row allows aligned ones: one block
// through the caches covers the pairs before the first aligned one.
template <typename Ops, bool Stream = false>
void Interleave3Words8(const uint16_t* const even[3], const uint16_t* const odd[3], int32_t pairs,
                       uint8_t* out)
{
    const typename Ops::Masks masks(kMasks8);
    // Copies the output cannot alias, so the loop keeps them in registers.
    const uint16_t* const e[3] = {even[0], even[1], even[2]};
    const uint16_t* const o[3] = {odd[0], odd[1], odd[2]};
    int32_t k = 0;
    if constexpr (Stream) {
        const int32_t first = pairs >= 32 ? FirstAlignedPair(out, 16) : -1;
        if (first >= 0) {
            Ops::PixelsFromWords(masks, e, o, 0, out);
            for (k = first; k + 16 <= pairs; k += 16) {
                Ops::template PixelsFromWords<true>(masks, e, o, k,
                                                    out + 6 * static_cast<std::size_t>(k));
            }
        }
    }
    for (; k + 16 <= pairs; k += 16) {
        Ops::PixelsFromWords(masks, e, o, k, out + 6 * static_cast<std::size_t>(k));
    }
    // A ragged end is one more block ending at the last pair; its overlap rewrites the same
    // pixels.
    if (k < pairs && pairs >= 16) {
        Ops::PixelsFromWords(masks, e, o, pairs - 16,
                             out + 6 * static_cast<std::size_t>(pairs - 16));
        k = pairs;
    }
    for (; k < pairs; ++k) {
        uint8_t* dst = out + 6 * static_cast<std::size_t>(k);
        for (int c = 0; c < 3; ++c) {
            dst[c] = static_cast<uint8_t>(even[c][k]);
            dst[3 + c] = static_cast<uint8_t>(odd[c][k]);
        }
    }
}

// Eight zipped pairs of a 16-bit plane of bytes, from pair k on.
inline __m128i ZipWords8(const uint16_t* even, const uint16_t* odd, int32_t k)
{
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(even + k));
    const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(odd + k));
    return _mm_or_si128(e, _mm_slli_epi16(o, 8));
}

// Four-sample pixels from 16-bit planes of bytes: the fourth byte of each pixel is read and
// written back.
inline void Interleave4Words8(const uint16_t* const even[3], const uint16_t* const odd[3],
                              int32_t pairs, uint8_t* out)
{
    const __m128i fourth = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    // Four pixels from 16-bit pairs of samples 0 and 1 and of sample 2 and zero.
    const auto store = [&](__m128i pixels, uint8_t* dst) {
        __m128i* p = reinterpret_cast<__m128i*>(dst);
        _mm_storeu_si128(p, _mm_or_si128(pixels, _mm_and_si128(_mm_loadu_si128(p), fourth)));
    };
    const auto store8 = [&](__m128i s0, __m128i s1, __m128i s2, uint8_t* dst) {
        const __m128i a = _mm_unpacklo_epi8(s0, s1), b = _mm_unpacklo_epi8(s2, zero);
        const __m128i c = _mm_unpackhi_epi8(s0, s1), d = _mm_unpackhi_epi8(s2, zero);
        store(_mm_unpacklo_epi16(a, b), dst);
        store(_mm_unpackhi_epi16(a, b), dst + 16);
        store(_mm_unpacklo_epi16(c, d), dst + 32);
        store(_mm_unpackhi_epi16(c, d), dst + 48);
    };
    int32_t k = 0;
    for (; k + 16 <= pairs; k += 16) {
        __m128i lo[3], hi[3];
        for (int c = 0; c < 3; ++c) {
            lo[c] = ZipWords8(even[c], odd[c], k);
            hi[c] = ZipWords8(even[c], odd[c], k + 8);
        }
        uint8_t* dst = out + 8 * static_cast<std::size_t>(k);
        store8(lo[0], lo[1], lo[2], dst);
        store8(hi[0], hi[1], hi[2], dst + 64);
    }
    for (; k < pairs; ++k) {
        uint8_t* dst = out + 8 * static_cast<std::size_t>(k);
        for (int c = 0; c < 3; ++c) {
            dst[c] = static_cast<uint8_t>(even[c][k]);
            dst[4 + c] = static_cast<uint8_t>(odd[c][k]);
        }
    }
}

// Ops::kLanes pixel pairs at a time by Ops::PixelsFromWords16, which zips each plane's even
// and odd halves and shuffles the three planes into pixels. A ragged end is one more block
// ending at the last pair. Streamed as Interleave3Words8.
template <typename Ops, bool Stream = false>
void Interleave3Split16(const uint16_t* const even[3], const uint16_t* const odd[3], int32_t pairs,
                        uint16_t* out)
{
    const typename Ops::Masks masks(kMasks16);
    // Copies the output cannot alias, so the loop keeps them in registers.
    const uint16_t* const e[3] = {even[0], even[1], even[2]};
    const uint16_t* const o[3] = {odd[0], odd[1], odd[2]};
    constexpr int32_t kBlock = Ops::kLanes;
    int32_t k = 0;
    if constexpr (Stream) {
        const int32_t first = pairs >= 2 * kBlock ? FirstAlignedPair(out, kBlock) : -1;
        if (first >= 0) {
            Ops::PixelsFromWords16(masks, e, o, 0, out);
            for (k = first; k + kBlock <= pairs; k += kBlock) {
                Ops::template PixelsFromWords16<true>(masks, e, o, k,
                                                      out + 6 * static_cast<std::size_t>(k));
            }
        }
    }
    for (; k + kBlock <= pairs; k += kBlock) {
        Ops::PixelsFromWords16(masks, e, o, k, out + 6 * static_cast<std::size_t>(k));
    }
    if (k < pairs && pairs >= kBlock) {
        Ops::PixelsFromWords16(masks, e, o, pairs - kBlock,
                               out + 6 * static_cast<std::size_t>(pairs - kBlock));
        k = pairs;
    }
    for (; k < pairs; ++k) {
        uint16_t* dst = out + 6 * static_cast<std::size_t>(k);
        for (int c = 0; c < 3; ++c) {
            dst[c] = e[c][k];
            dst[3 + c] = o[c][k];
        }
    }
}

// The same for four-sample pixels: the fourth word of each pixel is read and written back.
inline void Interleave4Split16(const uint16_t* const even[3], const uint16_t* const odd[3],
                               int32_t pairs, uint16_t* out)
{
    const auto load = [](const uint16_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    const __m128i fourth = _mm_set1_epi64x(static_cast<long long>(0xFFFF000000000000ull));
    const __m128i zero = _mm_setzero_si128();
    // Two pixels from 32-bit pairs of samples 0 and 1 and of sample 2 and zero.
    const auto store = [&](__m128i pixels, uint16_t* dst) {
        __m128i* p = reinterpret_cast<__m128i*>(dst);
        _mm_storeu_si128(p, _mm_or_si128(pixels, _mm_and_si128(_mm_loadu_si128(p), fourth)));
    };
    const auto store4 = [&](__m128i s0, __m128i s1, __m128i s2, uint16_t* dst) {
        const __m128i a = _mm_unpacklo_epi16(s0, s1), b = _mm_unpacklo_epi16(s2, zero);
        const __m128i c = _mm_unpackhi_epi16(s0, s1), d = _mm_unpackhi_epi16(s2, zero);
        store(_mm_unpacklo_epi32(a, b), dst);
        store(_mm_unpackhi_epi32(a, b), dst + 8);
        store(_mm_unpacklo_epi32(c, d), dst + 16);
        store(_mm_unpackhi_epi32(c, d), dst + 24);
    };
    int32_t k = 0;
    for (; k + 8 <= pairs; k += 8) {
        __m128i lo[3], hi[3];
        for (int c = 0; c < 3; ++c) {
            const __m128i e = load(even[c] + k), o = load(odd[c] + k);
            lo[c] = _mm_unpacklo_epi16(e, o);
            hi[c] = _mm_unpackhi_epi16(e, o);
        }
        uint16_t* dst = out + 8 * static_cast<std::size_t>(k);
        store4(lo[0], lo[1], lo[2], dst);
        store4(hi[0], hi[1], hi[2], dst + 32);
    }
    for (; k < pairs; ++k) {
        uint16_t* dst = out + 8 * static_cast<std::size_t>(k);
        for (int c = 0; c < 3; ++c) {
            dst[c] = even[c][k];
            dst[4 + c] = odd[c][k];
        }
    }
}

template <typename Ops> const DirectionalKernels<typename Ops::Sample>& KernelTable()
{
    using Body = DirectionalBody<Ops>;
    if constexpr (sizeof(typename Ops::Sample) == 1) {
        static const DirectionalKernels8 table{
            {SplitRow8Words<Ops>, Interleave3Words8<Ops>, Interleave4Words8},
            Interleave3Words8<Ops, Ops::kStreams>,
            Body::Greens,
            Body::GreenSites,
            Body::ColourSites};
        return table;
    } else {
        static const DirectionalKernels16 table{
            {SplitRow16<typename Ops::PixelOps>, Interleave3Split16<typename Ops::PixelOps>,
             Interleave4Split16},
            Interleave3Split16<typename Ops::PixelOps, Ops::PixelOps::kStreams>,
            Body::Greens,
            Body::GreenSites,
            Body::ColourSites};
        return table;
    }
}

// Byte planes for the methods that keep 8-bit rows in bytes.
template <typename Ops> const DemosaicPlaneKernels<uint8_t>& BytePlaneTable()
{
    static const DemosaicPlaneKernels<uint8_t> table{SplitRow8, Interleave3Split<Ops>,
                                                     Interleave4Split};
    return table;
}

} // namespace
} // namespace pel
