// Table lookups and inversions on byte runs: 16 or 32 bytes at once through byte shuffles.
#include "imageops/PointRows.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#define ORB_POINT_TARGETS 1
#include <immintrin.h>
#endif

namespace {

void ScalarMap(const uint8_t* table, uint8_t* p, int64_t n, const uint8_t keep[4], int64_t from)
{
    for (int64_t i = from; i < n; ++i) {
        if (!keep[i & 3])
            p[i] = table[p[i]];
    }
}

void ScalarXor(uint8_t* p, int64_t n, const uint8_t pattern[4], int64_t from)
{
    for (int64_t i = from; i < n; ++i)
        p[i] = uint8_t(p[i] ^ pattern[i & 3]);
}

bool KeepsAny(const uint8_t keep[4])
{
    return keep[0] | keep[1] | keep[2] | keep[3];
}

// A byte shuffle looks up 16 entries and gives 0 for an index with its top bit set. The table
// is cut into 16 slices of 16 entries. For slice g of the lower half, x + (0x70 - 16 i)
// (saturating) lands in 0x70 .. 0x7F for i = g, below 0x70 for i > g and at or above 0x80 for
// i < g and for every x >= 128. Looking up, for i = 0 .. 7, the difference of slices i and
// i + 1 (slice 7 itself) and xor-ing the results leaves slice g's entry x & 15 alone.
// Values from 128 on, shifted down by 128, do the same with the upper half.
struct SliceTables {
    alignas(16) uint8_t lower[8][16];
    alignas(16) uint8_t upper[8][16];

    explicit SliceTables(const uint8_t* table)
    {
        for (int i = 0; i < 8; ++i)
            for (int l = 0; l < 16; ++l) {
                const int next = i < 7 ? 16 * (i + 1) + l : -1;
                lower[i][l] = uint8_t(table[16 * i + l] ^ (next < 0 ? 0 : table[next]));
                upper[i][l] = uint8_t(table[128 + 16 * i + l] ^ (next < 0 ? 0 : table[128 + next]));
            }
    }
};

#ifdef ORB_POINT_TARGETS

// Bytes ahead of the lookup that are asked into the cache, held inside the run.
constexpr int64_t kPointPrefetchAhead = 1024;

inline const char* Ahead(const uint8_t* p, int64_t i, int64_t n)
{
    return reinterpret_cast<const char*>(p + std::min(i + kPointPrefetchAhead, n - 1));
}

__attribute__((target("sse4.1"))) void Sse4Map(const uint8_t* table, uint8_t* p, int64_t n,
                                               const uint8_t keep[4])
{
    const SliceTables s(table);
    __m128i lower[8], upper[8], offset[8];
    for (int i = 0; i < 8; ++i) {
        lower[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(s.lower[i]));
        upper[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(s.upper[i]));
        offset[i] = _mm_set1_epi8(char(0x70 - 16 * i));
    }
    const __m128i top = _mm_set1_epi8(char(0x80));
    int32_t keepWord;
    std::memcpy(&keepWord, keep, 4);
    const __m128i kept = _mm_xor_si128(
        _mm_cmpeq_epi8(_mm_set1_epi32(keepWord), _mm_setzero_si128()), _mm_set1_epi8(char(0xFF)));
    const bool blend = KeepsAny(keep);
    int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
        _mm_prefetch(Ahead(p, i, n), _MM_HINT_T0);
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i y = _mm_xor_si128(x, top);
        __m128i r = _mm_setzero_si128();
        for (int k = 0; k < 8; ++k) {
            r = _mm_xor_si128(r, _mm_shuffle_epi8(lower[k], _mm_adds_epu8(x, offset[k])));
            r = _mm_xor_si128(r, _mm_shuffle_epi8(upper[k], _mm_adds_epu8(y, offset[k])));
        }
        if (blend)
            r = _mm_blendv_epi8(r, x, kept);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), r);
    }
    ScalarMap(table, p, n, keep, i);
}

__attribute__((target("avx2"))) void Avx2Map(const uint8_t* table, uint8_t* p, int64_t n,
                                             const uint8_t keep[4])
{
    const SliceTables s(table);
    __m256i lower[8], upper[8], offset[8];
    for (int i = 0; i < 8; ++i) {
        lower[i] = _mm256_broadcastsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i*>(s.lower[i])));
        upper[i] = _mm256_broadcastsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i*>(s.upper[i])));
        offset[i] = _mm256_set1_epi8(char(0x70 - 16 * i));
    }
    const __m256i top = _mm256_set1_epi8(char(0x80));
    int32_t keepWord;
    std::memcpy(&keepWord, keep, 4);
    const __m256i kept =
        _mm256_xor_si256(_mm256_cmpeq_epi8(_mm256_set1_epi32(keepWord), _mm256_setzero_si256()),
                         _mm256_set1_epi8(char(0xFF)));
    const bool blend = KeepsAny(keep);
    int64_t i = 0;
    for (; i + 32 <= n; i += 32) {
        // The shuffles hold few loads in flight; ask for the bytes a few lines ahead.
        _mm_prefetch(Ahead(p, i, n), _MM_HINT_T0);
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i y = _mm256_xor_si256(x, top);
        __m256i r = _mm256_setzero_si256();
        for (int k = 0; k < 8; ++k) {
            r = _mm256_xor_si256(r, _mm256_shuffle_epi8(lower[k], _mm256_adds_epu8(x, offset[k])));
            r = _mm256_xor_si256(r, _mm256_shuffle_epi8(upper[k], _mm256_adds_epu8(y, offset[k])));
        }
        if (blend)
            r = _mm256_blendv_epi8(r, x, kept);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), r);
    }
    ScalarMap(table, p, n, keep, i);
}

#endif

typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint8_t Bytes32 __attribute__((vector_size(32)));

// Whole vectors of the repeated pattern (a vector is a multiple of 4 bytes, so every vector
// starts at pattern byte 0), then byte by byte.
template <class V>
__attribute__((always_inline)) inline void VectorXor(uint8_t* p, int64_t n,
                                                     const uint8_t pattern[4])
{
    V mask;
    for (size_t k = 0; k < sizeof(V); ++k)
        mask[k] = pattern[k & 3];
    int64_t i = 0;
    for (; i + int64_t(sizeof(V)) <= n; i += int64_t(sizeof(V))) {
        V v;
        std::memcpy(&v, p + i, sizeof v);
        v ^= mask;
        std::memcpy(p + i, &v, sizeof v);
    }
    ScalarXor(p, n, pattern, i);
}

void BaselineXor(uint8_t* p, int64_t n, const uint8_t pattern[4])
{
    VectorXor<Bytes16>(p, n, pattern);
}

#ifdef ORB_POINT_TARGETS
__attribute__((target("sse4.1"))) void Sse4Xor(uint8_t* p, int64_t n, const uint8_t pattern[4])
{
    VectorXor<Bytes16>(p, n, pattern);
}

__attribute__((target("avx2"))) void Avx2Xor(uint8_t* p, int64_t n, const uint8_t pattern[4])
{
    VectorXor<Bytes32>(p, n, pattern);
}
#endif

} // namespace

void MapBytesForm(RowForm form, const uint8_t table[256], uint8_t* p, int64_t n,
                  const uint8_t keep[4])
{
    switch (form) {
#ifdef ORB_POINT_TARGETS
    case RowForm::Avx512:
    case RowForm::Avx2:
        return Avx2Map(table, p, n, keep);
    case RowForm::Sse4:
        return Sse4Map(table, p, n, keep);
#endif
    default:
        // SSE2 has no byte shuffle: the baseline looks bytes up one at a time.
        return ScalarMap(table, p, n, keep, 0);
    }
}

void MapBytes(const uint8_t table[256], uint8_t* p, int64_t n, const uint8_t keep[4])
{
    MapBytesForm(BestRowForm(), table, p, n, keep);
}

void XorBytesForm(RowForm form, uint8_t* p, int64_t n, const uint8_t pattern[4])
{
    switch (form) {
#ifdef ORB_POINT_TARGETS
    case RowForm::Avx512:
    case RowForm::Avx2:
        return Avx2Xor(p, n, pattern);
    case RowForm::Sse4:
        return Sse4Xor(p, n, pattern);
#endif
    case RowForm::Baseline:
        return BaselineXor(p, n, pattern);
    default:
        return ScalarXor(p, n, pattern, 0);
    }
}

void XorBytes(uint8_t* p, int64_t n, const uint8_t pattern[4])
{
    XorBytesForm(BestRowForm(), p, n, pattern);
}
