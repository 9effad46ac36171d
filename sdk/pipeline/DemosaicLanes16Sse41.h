// Operations on 16-bit lanes of 128-bit vectors shared by the hand-vectorised demosaic rows.
// Include only after #pragma GCC target("sse4.1"): everything here is compiled for that
// instruction set, and has internal linkage so each instruction set keeps its own copy.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace pel {
namespace {

struct Lanes16Sse41 {
    using V = __m128i;
    static constexpr int kLanes = 8;
    static V Set(int32_t v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static V Zero() { return _mm_setzero_si128(); }
    static V Add(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub(V a, V b) { return _mm_sub_epi16(a, b); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    // b where mask is clear, else 0.
    static V AndNot(V mask, V b) { return _mm_andnot_si128(mask, b); }
    static V Abs(V a) { return _mm_abs_epi16(a); }
    static V Min(V a, V b) { return _mm_min_epi16(a, b); }
    static V Max(V a, V b) { return _mm_max_epi16(a, b); }
    static V Gt(V a, V b) { return _mm_cmpgt_epi16(a, b); }
    static V Srai(V a, int n) { return _mm_srai_epi16(a, n); }
    static V Srli(V a, int n) { return _mm_srli_epi16(a, n); }
    static V MulLo(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V MulHiU(V a, V b) { return _mm_mulhi_epu16(a, b); }
    // a negated where b is negative, 0 where b is 0.
    static V Sign(V a, V b) { return _mm_sign_epi16(a, b); }
    // b where mask is set, else a.
    static V Blend(V a, V b, V mask) { return _mm_blendv_epi8(a, b, mask); }
    static V Shuffle(V table, V index) { return _mm_shuffle_epi8(table, index); }
};

} // namespace
} // namespace pel
