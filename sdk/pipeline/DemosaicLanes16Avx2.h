// Operations on 16-bit lanes of 256-bit vectors shared by the hand-vectorised demosaic rows.
// Include only after #pragma GCC target("avx2"): everything here is compiled for that
// instruction set, and has internal linkage so each instruction set keeps its own copy.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace pel {
namespace {

struct Lanes16Avx2 {
    using V = __m256i;
    static constexpr int kLanes = 16;
    static V Set(int32_t v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static V Zero() { return _mm256_setzero_si256(); }
    static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    // b where mask is clear, else 0.
    static V AndNot(V mask, V b) { return _mm256_andnot_si256(mask, b); }
    static V Abs(V a) { return _mm256_abs_epi16(a); }
    static V Min(V a, V b) { return _mm256_min_epi16(a, b); }
    static V Max(V a, V b) { return _mm256_max_epi16(a, b); }
    static V Gt(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
    static V Srai(V a, int n) { return _mm256_srai_epi16(a, n); }
    static V Srli(V a, int n) { return _mm256_srli_epi16(a, n); }
    static V MulLo(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V MulHiU(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    // a negated where b is negative, 0 where b is 0.
    static V Sign(V a, V b) { return _mm256_sign_epi16(a, b); }
    // b where mask is set, else a.
    static V Blend(V a, V b, V mask) { return _mm256_blendv_epi8(a, b, mask); }
    static V Shuffle(V table, V index) { return _mm256_shuffle_epi8(table, index); }
};

} // namespace
} // namespace pel
