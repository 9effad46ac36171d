// Body of the hand-vectorised bilinear row, included once per instruction set.
// The including file sets the target with #pragma GCC target and defines the vector
// operations; everything here has internal linkage so each instruction set keeps its own copy.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace pel {
namespace {

// pshufb masks that interleave three planes into pixels: for output block q (16 bytes) and
// plane c, byte j takes plane byte (element p, byte b) when element p's channel is c, else 0.
template <int ElemBytes> constexpr std::array<std::array<std::array<int8_t, 16>, 3>, 3> Masks()
{
    std::array<std::array<std::array<int8_t, 16>, 3>, 3> m{};
    for (int q = 0; q < 3; ++q) {
        for (int c = 0; c < 3; ++c) {
            for (int j = 0; j < 16; ++j) {
                const int t = 16 * q + j;
                const int sample = t / ElemBytes;
                const int pixel = sample / 3;
                m[q][c][j] = sample % 3 == c
                                 ? static_cast<int8_t>(pixel * ElemBytes + t % ElemBytes)
                                 : int8_t{-128};
            }
        }
    }
    return m;
}
constexpr auto kMasks8 = Masks<1>();
constexpr auto kMasks16 = Masks<2>();

inline __m128i MaskAt(const std::array<int8_t, 16>& m)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.data()));
}

// Writes 16 bytes x 3 of pixels from three planes (16 bytes or 8 words each).
template <int ElemBytes> inline void Interleave3(__m128i p0, __m128i p1, __m128i p2, void* out)
{
    const auto& m = ElemBytes == 1 ? kMasks8 : kMasks16;
    auto* o = static_cast<__m128i*>(out);
    for (int q = 0; q < 3; ++q) {
        const __m128i a = _mm_shuffle_epi8(p0, MaskAt(m[q][0]));
        const __m128i b = _mm_shuffle_epi8(p1, MaskAt(m[q][1]));
        const __m128i c = _mm_shuffle_epi8(p2, MaskAt(m[q][2]));
        _mm_storeu_si128(o + q, _mm_or_si128(_mm_or_si128(a, b), c));
    }
}

// Every pixel of the block is computed both as a green site and as a colour site; the column
// parity picks one. Means are floors: Ops::Avg is the floor mean of two, and the floor mean
// of four is the floor mean of the two pair floors, the second raised by one when both pairs
// were odd (it cannot overflow then).
template <typename Ops, typename T>
inline int32_t Row3(const T* u, const T* x, const T* d, T* o, int32_t pairs, bool greenFirst,
                    int colour)
{
    using V = typename Ops::V;
    constexpr int32_t kPairs = Ops::kLanes / 2;
    const V even = Ops::EvenMask();
    int32_t k = 0;
    for (; k + kPairs <= pairs; k += kPairs) {
        const int32_t i = 2 * k;
        const V x0 = Ops::Load(x + i), xm = Ops::Load(x + i - 1), xp = Ops::Load(x + i + 1);
        const V u0 = Ops::Load(u + i), um = Ops::Load(u + i - 1), up = Ops::Load(u + i + 1);
        const V d0 = Ops::Load(d + i), dm = Ops::Load(d + i - 1), dp = Ops::Load(d + i + 1);
        const V green2 = Ops::Avg(x0, um);
        const V leftRight = Ops::Avg(xm, xp);
        const V upDown = Ops::Avg(u0, d0);
        const V green4 =
            Ops::Avg(leftRight, Ops::Add(upDown, Ops::And(Ops::Odd(xm, xp), Ops::Odd(u0, d0))));
        const V diag4 =
            Ops::Avg(Ops::Avg(um, up),
                     Ops::Add(Ops::Avg(dm, dp), Ops::And(Ops::Odd(um, up), Ops::Odd(dm, dp))));
        V p1, pc, po;
        if (greenFirst) {
            p1 = Ops::Select(even, green2, green4);
            pc = Ops::Select(even, leftRight, x0);
            po = Ops::Select(even, upDown, diag4);
        } else {
            p1 = Ops::Select(even, green4, green2);
            pc = Ops::Select(even, x0, leftRight);
            po = Ops::Select(even, diag4, upDown);
        }
        T* dst = o + static_cast<std::size_t>(i) * 3;
        if (colour == 0) {
            Ops::Store3(pc, p1, po, dst);
        } else {
            Ops::Store3(po, p1, pc, dst);
        }
    }
    return k;
}

} // namespace
} // namespace pel
