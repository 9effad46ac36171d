// Grey bilinear scaling: source rows gathered once into neighbour pairs, weighted 8 or 16
// columns at a time.
#include "imageops/GreyScaleRows.h"

#include <algorithm>
#include <cstring>
#include <new>

// The warnings turned off below stay off for this file only: in a unity batch the files after it
// keep theirs.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#endif
#if defined(__x86_64__) && defined(__GNUC__)
// Scales 8-bit grey rows bilinearly. Prepare turns the column geometry into tables of neighbours
// and weights and marks the groups of 8 columns that one byte shuffle can fetch. Run views those
// tables through a Plan and either computes pixels straight from the source or walks the rows:
// needed source rows are gathered into neighbour pairs in two slots, then two gathered rows are
// blended into one output row. Prepare must have succeeded before Run, which leaves the members
// unchanged. The forms differ in instructions but keep one order of float operations, on which
// their equal bytes depend.
#define ORB_GREY_TARGETS 1
// GCC 12 reports the deliberately undefined source operand inside its own AVX-512 widening
// intrinsics as maybe uninitialised; the values are fully defined.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

// The vector helpers are inline and stay inside this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace {

// The vector types, the 16-entry shuffle indexes and the block layout below all assume 8, so this
// cannot be changed alone.
constexpr int64_t kGroup = 8;

typedef float Floats8 __attribute__((vector_size(32)));
typedef uint8_t Bytes8 __attribute__((vector_size(8)));
typedef int32_t Ints8 __attribute__((vector_size(32)));

// A gathered source row: per block of 16 columns (two groups of 8) the 16 left neighbours,
// then the 16 right ones, so a block's levels load as one run.
struct Gathered {
    // -1 matches no source row, so a new slot counts as empty at the first lookup.
    int64_t row = -1;
    std::vector<uint8_t> pairs;
};

constexpr int64_t kBlockBytes = 32;

// Rounds up to whole blocks, because a lone last group still has its right neighbours 16 bytes
// after its left ones: 3 groups take 2 blocks, 64 bytes.
int64_t PairBytes(int64_t groups)
{
    return kBlockBytes * ((groups + 1) / 2);
}

// The left neighbours of group g; its right ones are 16 bytes on.
inline uint8_t* LeftOf(uint8_t* pairs, int64_t g)
{
    // Group 3 is the second half of block 1: 32 * 1 + 8 * 1 puts its left neighbours at byte 40
    // and its right ones at byte 56.
    return pairs + kBlockBytes * (g / 2) + kGroup * (g % 2);
}
inline const uint8_t* LeftOf(const uint8_t* pairs, int64_t g)
{
    return pairs + kBlockBytes * (g / 2) + kGroup * (g % 2);
}
constexpr int64_t kRight = 16;

} // namespace

// Does the work that depends on columns alone, so one Prepare serves any number of Run calls. All
// four sizes must be at least 1, since the new sizes divide and w - 1 serves as the last column.
// After false the sizes are set but some tables may not be, so Run must not follow.
bool GreyScaler::Prepare(int64_t w, int64_t h, int64_t newW, int64_t newH)
{
    w_ = w;
    h_ = h;
    newW_ = newW;
    newH_ = newH;
    const float scaleX = float(w) / float(newW);
    scaleY_ = float(h) / float(newH);
    const int64_t groups = (newW + kGroup - 1) / kGroup;
    // Lets the last group load 8 weights at once without leaving the tables; the entries past newW
    // stay 0. For newW = 20 there are 3 groups and 32 entries.
    const size_t padded = size_t((groups + 1) / 2 * 2 * kGroup); // whole blocks
    try {
        x0_.assign(padded, 0);
        x1_.assign(padded, 0);
        fx_.assign(padded, 0.0f);
        gx_.assign(padded, 0.0f);
        groupBase_.assign(size_t(groups), 0);
        groupIndex_.assign(size_t(groups * 16), 0);
        groupShuffles_.assign(size_t(groups), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int64_t j = 0; j < newW; ++j) {
        const float sx = scaleX * float(j);
        // The limit keeps a position that float rounding carried up to w on the last column. With
        // w = 10 and newW = 4, column 3 sits at 7.5: neighbours 7 and 8, both weights 0.5.
        const int64_t x0 = std::min(int64_t(sx), w - 1);
        x0_[size_t(j)] = int32_t(x0);
        x1_[size_t(j)] = int32_t(std::min(x0 + 1, w - 1));
        fx_[size_t(j)] = sx - float(x0);
        gx_[size_t(j)] = 1 - fx_[size_t(j)];
    }
    // A full group whose neighbours lie within 16 bytes of its first one, all inside the row,
    // is gathered by one byte shuffle.
    for (int64_t g = 0; g < groups; ++g) {
        const int64_t first = g * kGroup;
        const int32_t base = x0_[size_t(first)];
        groupBase_[size_t(g)] = base;
        // A partial last group is refused because its padding entries are not real neighbours, and
        // the test against w keeps the 16-byte load inside the source row.
        bool fits = first + kGroup <= newW && base + 16 <= w;
        for (int64_t k = 0; fits && k < kGroup; ++k) {
            const int32_t a = x0_[size_t(first + k)] - base, b = x1_[size_t(first + k)] - base;
            // b is not below a, so testing b covers both offsets. At scale 2 from base 0 the last
            // right neighbour has offset 15 and the group fits; at scale 3 column 5 already needs
            // offset 16 and ends the loop. The offsets stored until then are ignored, as the
            // group's flag becomes 0.
            fits = b < 16;
            groupIndex_[size_t(16 * g + k)] = uint8_t(a);
            groupIndex_[size_t(16 * g + 8 + k)] = uint8_t(b);
        }
        groupShuffles_[size_t(g)] = fits;
    }
    return true;
}

namespace {

// A borrowed view of the scaler's tables for the free functions below. It owns nothing, so it must
// not outlive the scaler or a new Prepare.
struct Plan {
    int64_t w, newW, groups;
    const int32_t* x0;
    const int32_t* x1;
    const float* fx;
    const float* gx;
    const int32_t* base;
    const uint8_t* index;
    const uint8_t* shuffles;
    int64_t shuffleRun; // leading groups that shuffles serve
};

// Looks up each neighbour through the column tables, so it works for any spacing and at the row's
// end. Columns past newW get 0 instead of a source read; the blend does not store them.
inline void GatherGroupScalar(const Plan& p, const uint8_t* row, int64_t g, uint8_t* pairs)
{
    uint8_t* out = LeftOf(pairs, g);
    for (int64_t k = 0; k < kGroup; ++k) {
        const int64_t j = g * kGroup + k;
        out[k] = j < p.newW ? row[p.x0[j]] : 0;
        out[kRight + k] = j < p.newW ? row[p.x1[j]] : 0;
    }
}

// One output row from two gathered rows, a group of 8 columns at a time with the formula's
// operations in its order (the compiler contracts nothing: -ffp-contract=off).
__attribute__((always_inline)) inline void
BlendGroups(const Plan& p, const uint8_t* pairs0, const uint8_t* pairs1, float fy, uint8_t* out)
{
    const float gy = 1 - fy;
    for (int64_t g = 0; g < p.groups; ++g) {
        Floats8 fx, gx;
        std::memcpy(&fx, p.fx + g * kGroup, sizeof fx);
        std::memcpy(&gx, p.gx + g * kGroup, sizeof gx);
        Bytes8 b;
        std::memcpy(&b, LeftOf(pairs0, g), 8);
        const Floats8 l0 = __builtin_convertvector(b, Floats8);
        std::memcpy(&b, LeftOf(pairs0, g) + kRight, 8);
        const Floats8 r0 = __builtin_convertvector(b, Floats8);
        std::memcpy(&b, LeftOf(pairs1, g), 8);
        const Floats8 l1 = __builtin_convertvector(b, Floats8);
        std::memcpy(&b, LeftOf(pairs1, g) + kRight, 8);
        const Floats8 r1 = __builtin_convertvector(b, Floats8);
        // Both weights are multiplied together before the level comes in, as in ScalarRows. Float
        // products and sums are not associative, so another grouping could move a result across a
        // whole number and change the byte.
        const Floats8 w00 = gx * gy, w10 = fx * gy, w01 = gx * fy, w11 = fx * fy;
        Floats8 v = w00 * l0 + w10 * r0 + w01 * l1 + w11 * r1;
        v = v < 0.0f ? 0.0f : v;
        v = v > 255.0f ? 255.0f : v;
        // The step to integers cuts toward zero, and the step to bytes loses nothing because the
        // value is already held to 0..255: 200.7 becomes 200.
        const Bytes8 level = __builtin_convertvector(__builtin_convertvector(v, Ints8), Bytes8);
        // With newW = 20, group 2 has 4 columns left; storing all 8 bytes would write past the end
        // of the output row.
        const int64_t n = std::min(kGroup, p.newW - g * kGroup);
        std::memcpy(out + g * kGroup, &level, size_t(n));
    }
}

// Reads the two source rows directly for each pixel, without gathered pairs, so it needs no slots
// and cannot run out of memory.
void ScalarRows(const Plan& p, float scaleY, int64_t h, const uint8_t* src, int64_t srcStride,
                uint8_t* dst, int64_t dstStride, int64_t begin, int64_t end)
{
    for (int64_t i = begin; i < end; ++i) {
        const float sy = scaleY * float(i);
        // Rounding in sy must not select row h. On the last source row y1 equals y0, so both
        // halves of the sum read the same row.
        const int64_t y0 = std::min(int64_t(sy), h - 1), y1 = std::min(y0 + 1, h - 1);
        const float fy = sy - float(y0);
        const uint8_t* row0 = src + y0 * srcStride;
        const uint8_t* row1 = src + y1 * srcStride;
        uint8_t* out = dst + i * dstStride;
        for (int64_t j = 0; j < p.newW; ++j) {
            const float fx = p.fx[j];
            // With fx = 0.5, fy = 0.25 and levels 100 and 200 in both rows, the terms are 37.5 +
            // 75 + 12.5 + 25 = 150.
            const float v = (1 - fx) * (1 - fy) * row0[p.x0[j]] + fx * (1 - fy) * row0[p.x1[j]] +
                            (1 - fx) * fy * row1[p.x0[j]] + fx * fy * row1[p.x1[j]];
            out[j] = uint8_t(int(std::clamp(v, 0.0f, 255.0f)));
        }
    }
}

// Leaves the shuffle tables unread but fills the same block layout as the shuffling forms, so the
// blend need not know how a row was gathered.
void GatherBaseline(const Plan& p, const uint8_t* row, uint8_t* pairs)
{
    for (int64_t g = 0; g < p.groups; ++g)
        GatherGroupScalar(p, row, g, pairs);
}

#ifdef ORB_GREY_TARGETS
// Source bytes ahead of the gather asked into the cache, held inside the row.
constexpr int64_t kGatherPrefetchAhead = 1024;

// Near the row's end the address stops at the last byte: with w = 1500 and a base of 600, 1624
// becomes 1499.
inline const char* Ahead(const Plan& p, const uint8_t* row, int64_t g)
{
    return reinterpret_cast<const char*>(
        row + std::min<int64_t>(p.base[g] + kGatherPrefetchAhead, p.w - 1));
}

// A shuffled group, [8 left | 8 right], into its places.
__attribute__((target("sse4.1"))) inline void StorePairs(__m128i both, uint8_t* left)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(left), both);
    // The 64-bit store takes the low half of a register, so the right neighbours are moved down
    // first.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(left + kRight), _mm_unpackhi_epi64(both, both));
}

// Decides group by group between the shuffle and the table lookup, so a flag of 0 in mid-row costs
// only that group its shuffle.
__attribute__((target("sse4.1"))) void GatherSse4(const Plan& p, const uint8_t* row, uint8_t* pairs)
{
    for (int64_t g = 0; g < p.groups; ++g) {
        if (!p.shuffles[g]) {
            GatherGroupScalar(p, row, g, pairs);
            continue;
        }
        _mm_prefetch(Ahead(p, row, g), _MM_HINT_T0);
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + p.base[g]));
        const __m128i index = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.index + 16 * g));
        // Place k receives the loaded byte whose number is index[k]. At scale 1.5 from column 0
        // the left offsets are 0 1 3 4 6 7 9 10 and the right ones 1 2 4 5 7 8 10 11.
        StorePairs(_mm_shuffle_epi8(bytes, index), LeftOf(pairs, g));
    }
}

// Produces the same layout as GatherSse4 and serves both the AVX2 and the AVX-512 rows.
__attribute__((target("avx2"))) void GatherAvx2(const Plan& p, const uint8_t* row, uint8_t* pairs)
{
    int64_t g = 0;
    // Two groups per shuffle, one in each half of the register: first the leading run of
    // groups that shuffles serve (all but the last few when shrinking up to 2 times), then
    // group by group.
    for (; g + 2 <= p.shuffleRun; g += 2) {
        // Few loads are in flight per row; ask for the source bytes a few lines ahead.
        _mm_prefetch(Ahead(p, row, g), _MM_HINT_T0);
        // The byte shuffle cannot cross the 128-bit halves, so group g's source must lie in the
        // low half and group g + 1's in the high half, matching the order of their indexes.
        const __m256i bytes =
            _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(row + p.base[g + 1]),
                                reinterpret_cast<const __m128i*>(row + p.base[g]));
        const __m256i index =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.index + 16 * g));
        // [left g, right g | left g + 1, right g + 1] to [left g, left g + 1 | right ...].
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(LeftOf(pairs, g)),
                            _mm256_permute4x64_epi64(_mm256_shuffle_epi8(bytes, index), 0xD8));
    }
    // Continues where the pairs stopped: a leading run of 5 leaves group 4 to this loop, along
    // with any groups after it.
    for (; g < p.groups; ++g) {
        if (!p.shuffles[g]) {
            GatherGroupScalar(p, row, g, pairs);
            continue;
        }
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + p.base[g]));
        const __m128i index = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.index + 16 * g));
        StorePairs(_mm_shuffle_epi8(bytes, index), LeftOf(pairs, g));
    }
}
#endif

// Walks output rows [begin, end), gathering each source row once into one of two slots.
void BlendBaseline(const Plan& p, const uint8_t* pairs0, const uint8_t* pairs1, float fy,
                   uint8_t* out)
{
    // Without a target attribute the 32-byte vectors are carried out with whatever instructions
    // the build allows by default.
    BlendGroups(p, pairs0, pairs1, fy, out);
}

#ifdef ORB_GREY_TARGETS
// The last group of a row stores only the columns the row has.
__attribute__((target("sse4.1"))) inline void StoreGroup(const Plan& p, int64_t g, __m128i levels,
                                                         uint8_t* out)
{
    const int64_t n = p.newW - g * kGroup;
    if (n >= kGroup) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + g * kGroup), levels);
        return;
    }
    // The register is spilled to the stack so that exactly n bytes reach the row: with newW = 13,
    // group 1 stores 5.
    uint8_t bytes[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), levels);
    std::memcpy(out + g * kGroup, bytes, size_t(n));
}

// Reads exactly 4 bytes, at any alignment, and widens them; levels 0..255 convert to float
// exactly.
__attribute__((target("sse4.1"))) inline __m128 LevelsSse4(const uint8_t* b)
{
    int32_t four;
    std::memcpy(&four, b, 4);
    return _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(four)));
}

// Four columns: the formula's products and sums in its order, limited to 0..255, cut.
__attribute__((target("sse4.1"))) inline __m128i BlendFourSse4(const float* fxs, const float* gxs,
                                                               const uint8_t* a, const uint8_t* b,
                                                               __m128 fy, __m128 gy)
{
    const __m128 fx = _mm_loadu_ps(fxs), gx = _mm_loadu_ps(gxs);
    __m128 v = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(gx, gy), LevelsSse4(a)),
                          _mm_mul_ps(_mm_mul_ps(fx, gy), LevelsSse4(a + kRight)));
    v = _mm_add_ps(v, _mm_mul_ps(_mm_mul_ps(gx, fy), LevelsSse4(b)));
    v = _mm_add_ps(v, _mm_mul_ps(_mm_mul_ps(fx, fy), LevelsSse4(b + kRight)));
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    // Truncates whatever the current rounding mode is, like the integer cast in ScalarRows.
    return _mm_cvttps_epi32(v);
}

// Handles a group as two halves of four columns, then joins them into one 8-byte store.
__attribute__((target("sse4.1"))) void BlendSse4(const Plan& p, const uint8_t* pairs0,
                                                 const uint8_t* pairs1, float fy, uint8_t* out)
{
    const __m128 fyv = _mm_set1_ps(fy), gyv = _mm_set1_ps(1 - fy);
    for (int64_t g = 0; g < p.groups; ++g) {
        const uint8_t* a = LeftOf(pairs0, g);
        const uint8_t* b = LeftOf(pairs1, g);
        const float* fx = p.fx + g * kGroup;
        const float* gx = p.gx + g * kGroup;
        const __m128i lo = BlendFourSse4(fx, gx, a, b, fyv, gyv);
        // Moving both level pointers by 4 keeps the distance to the right neighbours at kRight,
        // because left and right share the same column order.
        const __m128i hi = BlendFourSse4(fx + 4, gx + 4, a + 4, b + 4, fyv, gyv);
        // Both packs saturate, which changes nothing for values already in 0..255. The second pack
        // repeats its input merely to fill the register; StoreGroup keeps at most the low 8 bytes.
        const __m128i words = _mm_packus_epi32(lo, hi);
        StoreGroup(p, g, _mm_packus_epi16(words, words), out);
    }
}

__attribute__((target("avx2"))) inline __m256 LevelsAvx2(const uint8_t* b)
{
    return _mm256_cvtepi32_ps(
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b))));
}

// Groups from `first` on.
__attribute__((target("avx2"))) inline void BlendAvx2From(const Plan& p, const uint8_t* pairs0,
                                                          const uint8_t* pairs1, float fy,
                                                          uint8_t* out, int64_t first)
{
    const __m256 fyv = _mm256_set1_ps(fy), gyv = _mm256_set1_ps(1 - fy);
    const __m256 zero = _mm256_setzero_ps(), top = _mm256_set1_ps(255.0f);
    // The starting group lets BlendAvx512 hand over the columns its wide steps leave, while
    // BlendAvx2 starts at 0.
    for (int64_t g = first; g < p.groups; ++g) {
        const uint8_t* a = LeftOf(pairs0, g);
        const uint8_t* b = LeftOf(pairs1, g);
        const __m256 fx = _mm256_loadu_ps(p.fx + g * kGroup);
        const __m256 gx = _mm256_loadu_ps(p.gx + g * kGroup);
        __m256 v = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(gx, gyv), LevelsAvx2(a)),
                                 _mm256_mul_ps(_mm256_mul_ps(fx, gyv), LevelsAvx2(a + kRight)));
        v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_mul_ps(gx, fyv), LevelsAvx2(b)));
        v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_mul_ps(fx, fyv), LevelsAvx2(b + kRight)));
        v = _mm256_min_ps(_mm256_max_ps(v, zero), top);
        const __m256i levels = _mm256_cvttps_epi32(v);
        // Packing the two 128-bit halves as separate operands keeps columns 0 to 7 in order; a
        // 256-bit pack would work within each half and interleave them.
        const __m128i words =
            _mm_packus_epi32(_mm256_castsi256_si128(levels), _mm256_extracti128_si256(levels, 1));
        StoreGroup(p, g, _mm_packus_epi16(words, words), out);
    }
}

__attribute__((target("avx2"))) void BlendAvx2(const Plan& p, const uint8_t* pairs0,
                                               const uint8_t* pairs1, float fy, uint8_t* out)
{
    BlendAvx2From(p, pairs0, pairs1, fy, out, 0);
}

// Expects the address of an even group: a block keeps the 16 left neighbours of two groups
// together, and likewise the right ones, so one load covers both.
__attribute__((target("avx512f,avx512bw"))) inline __m512 LevelsAvx512(const uint8_t* a)
{
    return _mm512_cvtepi32_ps(
        _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))));
}

// Two groups of 8 columns per step; a last odd group goes through the AVX2 form.
__attribute__((target("avx512f,avx512bw"))) void
BlendAvx512(const Plan& p, const uint8_t* pairs0, const uint8_t* pairs1, float fy, uint8_t* out)
{
    const __m512 fyv = _mm512_set1_ps(fy), gyv = _mm512_set1_ps(1 - fy);
    const __m512 zero = _mm512_setzero_ps(), top = _mm512_set1_ps(255.0f);
    // Counts complete groups alone, as the 16-byte store below has no partial form. With newW = 47
    // it is 5: two steps cover groups 0 to 3, and groups 4 and 5 go to the AVX2 form.
    const int64_t full = p.newW / kGroup;
    int64_t g = 0;
    for (; g + 2 <= full; g += 2) {
        const uint8_t* a = LeftOf(pairs0, g);
        const uint8_t* b = LeftOf(pairs1, g);
        const __m512 fx = _mm512_loadu_ps(p.fx + g * kGroup);
        const __m512 gx = _mm512_loadu_ps(p.gx + g * kGroup);
        __m512 v = _mm512_add_ps(_mm512_mul_ps(_mm512_mul_ps(gx, gyv), LevelsAvx512(a)),
                                 _mm512_mul_ps(_mm512_mul_ps(fx, gyv), LevelsAvx512(a + kRight)));
        v = _mm512_add_ps(v, _mm512_mul_ps(_mm512_mul_ps(gx, fyv), LevelsAvx512(b)));
        v = _mm512_add_ps(v, _mm512_mul_ps(_mm512_mul_ps(fx, fyv), LevelsAvx512(b + kRight)));
        v = _mm512_min_ps(_mm512_max_ps(v, zero), top);
        // Keeps the low byte of each of the 16 lanes in order, so no packing or reordering is
        // needed.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + g * kGroup),
                         _mm512_cvtepi32_epi8(_mm512_cvttps_epi32(v)));
    }
    BlendAvx2From(p, pairs0, pairs1, fy, out, g);
}
#endif

using GatherFn = void (*)(const Plan&, const uint8_t*, uint8_t*);
using BlendFn = void (*)(const Plan&, const uint8_t*, const uint8_t*, float, uint8_t*);

// Gather and Blend are template arguments and the walk is inlined into its caller, so each row
// loop is compiled under the instruction set of the function that names the pair.
template <GatherFn Gather, BlendFn Blend>
__attribute__((always_inline)) inline void
WalkRows(const Plan& p, float scaleY, int64_t h, const uint8_t* src, int64_t srcStride,
         uint8_t* dst, int64_t dstStride, int64_t begin, int64_t end, Gathered* rowSlots)
{
    for (int64_t i = begin; i < end; ++i) {
        // Computed from i rather than added up row by row, so an output row gets the same bytes
        // however the rows are divided among calls.
        const float sy = scaleY * float(i);
        const int64_t y0 = std::min(int64_t(sy), h - 1), y1 = std::min(y0 + 1, h - 1);
        const float fy = sy - float(y0);
        const uint8_t* pairs[2];
        for (int k = 0; k < 2; ++k) {
            const int64_t y = k == 0 ? y0 : y1, other = k == 0 ? y1 : y0;
            // Consecutive output rows often share source rows. When enlarging 2 times, output rows
            // 0 and 1 both use source rows 0 and 1, and row 2 finds row 1 in its slot and gathers
            // just row 2.
            Gathered* hit = rowSlots[0].row == y ? &rowSlots[0]
                                                 : (rowSlots[1].row == y ? &rowSlots[1] : nullptr);
            if (!hit) {
                // The slot holding the other row of this pair must survive, or the blend would
                // read one row twice. When y0 equals y1 the second lookup hits, and both pointers
                // name one slot.
                hit = rowSlots[0].row == other ? &rowSlots[1] : &rowSlots[0];
                Gather(p, src + y * srcStride, hit->pairs.data());
                hit->row = y;
            }
            pairs[k] = hit->pairs.data();
        }
        Blend(p, pairs[0], pairs[1], fy, dst + i * dstStride);
    }
}

void BaselineRows(const Plan& p, float scaleY, int64_t h, const uint8_t* src, int64_t srcStride,
                  uint8_t* dst, int64_t dstStride, int64_t begin, int64_t end, Gathered* rowSlots)
{
    WalkRows<GatherBaseline, BlendBaseline>(p, scaleY, h, src, srcStride, dst, dstStride, begin,
                                            end, rowSlots);
}

#ifdef ORB_GREY_TARGETS
__attribute__((target("sse4.1"))) void Sse4Rows(const Plan& p, float scaleY, int64_t h,
                                                const uint8_t* src, int64_t srcStride, uint8_t* dst,
                                                int64_t dstStride, int64_t begin, int64_t end,
                                                Gathered* rowSlots)
{
    WalkRows<GatherSse4, BlendSse4>(p, scaleY, h, src, srcStride, dst, dstStride, begin, end,
                                    rowSlots);
}

__attribute__((target("avx2"))) void Avx2Rows(const Plan& p, float scaleY, int64_t h,
                                              const uint8_t* src, int64_t srcStride, uint8_t* dst,
                                              int64_t dstStride, int64_t begin, int64_t end,
                                              Gathered* rowSlots)
{
    WalkRows<GatherAvx2, BlendAvx2>(p, scaleY, h, src, srcStride, dst, dstStride, begin, end,
                                    rowSlots);
}

// Gathering stays with AVX2; the wider registers serve the blend.
__attribute__((target("avx512f,avx512bw"))) void
Avx512Rows(const Plan& p, float scaleY, int64_t h, const uint8_t* src, int64_t srcStride,
           uint8_t* dst, int64_t dstStride, int64_t begin, int64_t end, Gathered* rowSlots)
{
    WalkRows<GatherAvx2, BlendAvx512>(p, scaleY, h, src, srcStride, dst, dstStride, begin, end,
                                      rowSlots);
}
#endif

} // namespace

// The processor is not checked here, so the caller must pass a form it supports. Each call writes
// to dst and its own slots, so calls on separate row ranges share no written state.
bool GreyScaler::Run(RowForm form, const uint8_t* src, int64_t srcStride, uint8_t* dst,
                     int64_t dstStride, int64_t begin, int64_t end) const
{
    // The last member is the position of the first 0 flag: flags 1 1 0 1 give a run of 2, and
    // group 3 is still shuffled singly.
    const Plan p{w_,
                 newW_,
                 int64_t(groupBase_.size()),
                 x0_.data(),
                 x1_.data(),
                 fx_.data(),
                 gx_.data(),
                 groupBase_.data(),
                 groupIndex_.data(),
                 groupShuffles_.data(),
                 int64_t(std::find(groupShuffles_.begin(), groupShuffles_.end(), 0) -
                         groupShuffles_.begin())};
    if (form == RowForm::Scalar) {
        ScalarRows(p, scaleY_, h_, src, srcStride, dst, dstStride, begin, end);
        return true;
    }
    // New slots for each call, so a row number left from another source image cannot match.
    Gathered rowSlots[2];
    try {
        for (Gathered& g : rowSlots)
            g.pairs.resize(size_t(PairBytes(p.groups)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    switch (form) {
#ifdef ORB_GREY_TARGETS
    case RowForm::Avx512:
        Avx512Rows(p, scaleY_, h_, src, srcStride, dst, dstStride, begin, end, rowSlots);
        break;
    case RowForm::Avx2:
        Avx2Rows(p, scaleY_, h_, src, srcStride, dst, dstStride, begin, end, rowSlots);
        break;
    case RowForm::Sse4:
        Sse4Rows(p, scaleY_, h_, src, srcStride, dst, dstStride, begin, end, rowSlots);
        break;
#endif
    // Also takes a vector form requested in a build where the cases above are compiled out.
    default:
        BaselineRows(p, scaleY_, h_, src, srcStride, dst, dstStride, begin, end, rowSlots);
    }
    return true;
}

#undef ORB_GREY_TARGETS
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
