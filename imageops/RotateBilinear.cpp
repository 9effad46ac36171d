// RotateBilinear: one output row of a rotation, pixel by pixel or eight pixels a vector.
#include "imageops/RotateBilinear.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ORB_ROTATE_AVX2 1
#endif

namespace {

// The definition: the background stays where the position falls outside the source; a
// position in (-1, 0) cuts to 0 and samples the first pixel; the right and upper neighbours
// are held at the last column and row.
template <int Ch>
inline void SamplePixel(const RotateSource& s, const RotateRowPlan& p, uint8_t* row, int64_t j)
{
    const float sx = p.cdx[j] + p.sdy + p.halfW;
    const float sy = p.sdx[j] - p.cdy + p.halfH;
    const int64_t ix = int64_t(sx), iy = int64_t(sy);
    if (ix < 0 || ix >= s.width || iy < 0 || iy >= s.height)
        return;
    const float fx = std::max(sx - float(ix), 0.0f), fy = std::max(sy - float(iy), 0.0f);
    const int64_t x1 = std::min(ix + 1, s.width - 1), y1 = std::min(iy + 1, s.height - 1);
    const uint8_t* row0 = s.rows + iy * s.stride;
    const uint8_t* row1 = s.rows + y1 * s.stride;
    const uint8_t* p00 = row0 + Ch * ix;
    const uint8_t* p10 = row0 + Ch * x1;
    const uint8_t* p01 = row1 + Ch * ix;
    const uint8_t* p11 = row1 + Ch * x1;
    const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
    for (int c = 0; c < Ch; ++c) {
        const float v = w00 * p00[c] + w10 * p10[c] + w01 * p01[c] + w11 * p11[c];
        row[Ch * j + c] = uint8_t(int(std::clamp(v, 0.0f, 255.0f)));
    }
}

template <int Ch>
void ScalarSpan(const RotateSource& s, const RotateRowPlan& p, uint8_t* row, int64_t begin,
                int64_t end)
{
    for (int64_t j = begin; j < end; ++j)
        SamplePixel<Ch>(s, p, row, j);
}

#ifdef ORB_ROTATE_AVX2

// Byte c of each gathered word as a float.
__attribute__((target("avx2"))) inline __m256 Level(__m256i words, int c, __m256i byteMask)
{
    return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(words, 8 * c), byteMask));
}

// Eight pixels a step with the scalar operations lane by lane: truncating conversions, the
// same products and sums in the same order, max and min ordered as std::max and std::clamp.
// The four neighbours are gathered as 32-bit words; a step whose words would reach past the
// last source byte goes pixel by pixel. Returns the first column not done.
template <int Ch>
__attribute__((target("avx2"))) int64_t SpanAvx2(const RotateSource& s, const RotateRowPlan& p,
                                                 uint8_t* row, int64_t begin, int64_t end)
{
    const int64_t total = s.height * s.stride;
    // Offsets are 32-bit lanes.
    if (total > INT32_MAX - 64 || s.width > INT32_MAX / 4)
        return begin;
    const __m256 sdy = _mm256_set1_ps(p.sdy), cdy = _mm256_set1_ps(p.cdy);
    const __m256 halfW = _mm256_set1_ps(p.halfW), halfH = _mm256_set1_ps(p.halfH);
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f),
                 top = _mm256_set1_ps(255.0f);
    const __m256i width = _mm256_set1_epi32(int(s.width)),
                  height = _mm256_set1_epi32(int(s.height));
    const __m256i lastX = _mm256_set1_epi32(int(s.width - 1)),
                  lastY = _mm256_set1_epi32(int(s.height - 1));
    const __m256i stride = _mm256_set1_epi32(int(s.stride));
    const __m256i minus1 = _mm256_set1_epi32(-1), plus1 = _mm256_set1_epi32(1);
    const __m256i lastWord = _mm256_set1_epi32(int(total - 4));
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const int* base = reinterpret_cast<const int*>(s.rows);
    alignas(32) int32_t packed[8];
    int64_t j = begin;
    for (; j + 8 <= end; j += 8) {
        const __m256 sx = _mm256_add_ps(_mm256_add_ps(_mm256_loadu_ps(p.cdx + j), sdy), halfW);
        const __m256 sy = _mm256_add_ps(_mm256_sub_ps(_mm256_loadu_ps(p.sdx + j), cdy), halfH);
        // Positions past the 32-bit range convert to INT32_MIN: outside, as they are scalar.
        const __m256i ix = _mm256_cvttps_epi32(sx), iy = _mm256_cvttps_epi32(sy);
        const __m256i inside = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpgt_epi32(ix, minus1), _mm256_cmpgt_epi32(width, ix)),
            _mm256_and_si256(_mm256_cmpgt_epi32(iy, minus1), _mm256_cmpgt_epi32(height, iy)));
        const int mask = _mm256_movemask_ps(_mm256_castsi256_ps(inside));
        if (mask == 0)
            continue;
        const __m256i x1 = _mm256_min_epi32(_mm256_add_epi32(ix, plus1), lastX);
        const __m256i y1 = _mm256_min_epi32(_mm256_add_epi32(iy, plus1), lastY);
        const __m256i row0 = _mm256_mullo_epi32(iy, stride), row1 = _mm256_mullo_epi32(y1, stride);
        __m256i c0 = ix, c1 = x1;
        if constexpr (Ch == 3) {
            c0 = _mm256_add_epi32(_mm256_add_epi32(ix, ix), ix);
            c1 = _mm256_add_epi32(_mm256_add_epi32(x1, x1), x1);
        }
        const __m256i o00 = _mm256_add_epi32(row0, c0), o10 = _mm256_add_epi32(row0, c1);
        const __m256i o01 = _mm256_add_epi32(row1, c0), o11 = _mm256_add_epi32(row1, c1);
        // o11 is the furthest of an inside pixel's four words.
        if (_mm256_movemask_ps(_mm256_castsi256_ps(
                _mm256_and_si256(inside, _mm256_cmpgt_epi32(o11, lastWord)))) != 0) {
            ScalarSpan<Ch>(s, p, row, j, j + 8);
            continue;
        }
        const __m256i none = _mm256_setzero_si256();
        const __m256i g00 = _mm256_mask_i32gather_epi32(none, base, o00, inside, 1);
        const __m256i g10 = _mm256_mask_i32gather_epi32(none, base, o10, inside, 1);
        const __m256i g01 = _mm256_mask_i32gather_epi32(none, base, o01, inside, 1);
        const __m256i g11 = _mm256_mask_i32gather_epi32(none, base, o11, inside, 1);
        // std::max(d, 0.0f) is d < 0 ? 0 : d, which is max_ps(0, d) operand for operand.
        const __m256 fx = _mm256_max_ps(zero, _mm256_sub_ps(sx, _mm256_cvtepi32_ps(ix)));
        const __m256 fy = _mm256_max_ps(zero, _mm256_sub_ps(sy, _mm256_cvtepi32_ps(iy)));
        const __m256 gx = _mm256_sub_ps(one, fx), gy = _mm256_sub_ps(one, fy);
        const __m256 w00 = _mm256_mul_ps(gx, gy), w10 = _mm256_mul_ps(fx, gy);
        const __m256 w01 = _mm256_mul_ps(gx, fy), w11 = _mm256_mul_ps(fx, fy);
        __m256i out = _mm256_setzero_si256();
        for (int c = 0; c < Ch; ++c) {
            __m256 v = _mm256_add_ps(_mm256_mul_ps(w00, Level(g00, c, byteMask)),
                                     _mm256_mul_ps(w10, Level(g10, c, byteMask)));
            v = _mm256_add_ps(v, _mm256_mul_ps(w01, Level(g01, c, byteMask)));
            v = _mm256_add_ps(v, _mm256_mul_ps(w11, Level(g11, c, byteMask)));
            // std::clamp(v, 0, 255): v < 0 ? 0 : (255 < v ? 255 : v).
            v = _mm256_min_ps(top, _mm256_max_ps(zero, v));
            out = _mm256_or_si256(out, _mm256_slli_epi32(_mm256_cvttps_epi32(v), 8 * c));
        }
        if (mask == 0xFF) {
            // All eight inside: the pixels' bytes packed together, stored in two or three
            // stores that stay within the eight pixels.
            uint8_t* dst = row + Ch * j;
            if constexpr (Ch == 3) {
                const __m256i squeeze =
                    _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1,
                                     2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
                const __m256i bytes = _mm256_shuffle_epi8(out, squeeze);
                const __m128i low = _mm256_castsi256_si128(bytes);
                const __m128i high = _mm256_extracti128_si256(bytes, 1);
                // Low half: 12 bytes, then the high half's first 4 over its spare bytes.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                                 _mm_or_si128(low, _mm_slli_si128(high, 12)));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 16), _mm_srli_si128(high, 4));
            } else {
                const __m256i words = _mm256_packus_epi32(out, out);
                const __m256i bytes = _mm256_packus_epi16(words, words);
                const __m128i both = _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes),
                                                        _mm256_extracti128_si256(bytes, 1));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), both);
            }
            continue;
        }
        _mm256_store_si256(reinterpret_cast<__m256i*>(packed), out);
        for (int k = 0; k < 8; ++k) {
            if (mask & (1 << k))
                std::memcpy(row + Ch * (j + k), &packed[k], Ch);
        }
    }
    return j;
}

#endif

} // namespace

void RotateBilinearRow(RowForm form, const RotateSource& src, const RotateRowPlan& plan,
                       uint8_t* row, int64_t begin, int64_t end)
{
    int64_t j = begin;
#ifdef ORB_ROTATE_AVX2
    // The AVX-512 form runs the AVX2 one.
    if (form == RowForm::Avx2 || form == RowForm::Avx512)
        j = src.channels == 3 ? SpanAvx2<3>(src, plan, row, begin, end)
                              : SpanAvx2<1>(src, plan, row, begin, end);
#else
    (void)form;
#endif
    if (src.channels == 3)
        ScalarSpan<3>(src, plan, row, j, end);
    else
        ScalarSpan<1>(src, plan, row, j, end);
}
