// The 5 x 5 median by a pruned sorting network and the 3 x 3 median from sorted columns, on
// whole vectors, per instruction set.
#include "imageops/MedianRows.h"

#include "imageops/MedianRows3Forms.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

// The vector helpers below are inline and never called across a library boundary, so the
// compiler's note on the vector-return ABI of the baseline build does not apply to them.
// Off for this file only: in a unity batch the files after it keep the warning.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace {

// The comparators of the odd-even merge sort of 25 values that can reach element 12, each
// cut to the min or the max alone where only one of its results is used later. Written out
// in full so every value stays in a register and many pixels run at once.
struct Exchange {
    uint8_t a, b;
    uint8_t keep; // 0 both, 1 the low one into a, 2 the high one into b
};
constexpr Exchange kMedian25[] = {
    {0, 1, 0},   {2, 3, 0},   {4, 5, 0},   {6, 7, 0},   {8, 9, 0},   {10, 11, 0}, {12, 13, 0},
    {14, 15, 0}, {16, 17, 0}, {18, 19, 0}, {20, 21, 0}, {22, 23, 0}, {0, 2, 0},   {1, 3, 0},
    {4, 6, 0},   {5, 7, 0},   {8, 10, 0},  {9, 11, 0},  {12, 14, 0}, {13, 15, 0}, {16, 18, 0},
    {17, 19, 0}, {20, 22, 0}, {21, 23, 0}, {1, 2, 0},   {5, 6, 0},   {9, 10, 0},  {13, 14, 0},
    {17, 18, 0}, {21, 22, 0}, {0, 4, 0},   {1, 5, 0},   {2, 6, 0},   {3, 7, 0},   {8, 12, 0},
    {9, 13, 0},  {10, 14, 0}, {11, 15, 0}, {16, 20, 0}, {17, 21, 0}, {18, 22, 0}, {19, 23, 0},
    {2, 4, 0},   {3, 5, 0},   {10, 12, 0}, {11, 13, 0}, {18, 20, 0}, {19, 21, 0}, {1, 2, 0},
    {3, 4, 0},   {5, 6, 0},   {9, 10, 0},  {11, 12, 0}, {13, 14, 0}, {17, 18, 0}, {19, 20, 0},
    {21, 22, 0}, {0, 8, 0},   {1, 9, 0},   {2, 10, 0},  {3, 11, 0},  {4, 12, 0},  {5, 13, 0},
    {6, 14, 0},  {7, 15, 1},  {16, 24, 0}, {4, 8, 0},   {5, 9, 0},   {6, 10, 0},  {7, 11, 0},
    {20, 24, 0}, {2, 4, 0},   {3, 5, 0},   {6, 8, 0},   {7, 9, 0},   {10, 12, 0}, {11, 13, 0},
    {18, 20, 0}, {19, 21, 0}, {22, 24, 0}, {1, 2, 0},   {3, 4, 0},   {5, 6, 0},   {7, 8, 0},
    {9, 10, 0},  {11, 12, 0}, {13, 14, 1}, {17, 18, 0}, {19, 20, 0}, {21, 22, 0}, {23, 24, 0},
    {0, 16, 2},  {1, 17, 2},  {2, 18, 2},  {3, 19, 2},  {4, 20, 2},  {5, 21, 2},  {6, 22, 1},
    {7, 23, 1},  {8, 24, 1},  {8, 16, 2},  {9, 17, 2},  {10, 18, 1}, {11, 19, 1}, {12, 20, 1},
    {13, 21, 1}, {6, 10, 2},  {7, 11, 2},  {12, 16, 1}, {13, 17, 1}, {10, 12, 2}, {11, 13, 1},
    {11, 12, 2}};
constexpr size_t kExchanges = sizeof kMedian25 / sizeof kMedian25[0];

typedef uint8_t Bytes32 __attribute__((vector_size(32)));
typedef uint8_t Bytes64 __attribute__((vector_size(64)));

template <class V, size_t I> __attribute__((always_inline)) inline void ApplyExchange(V* v)
{
    constexpr Exchange e = kMedian25[I];
    const V lo = v[e.a] < v[e.b] ? v[e.a] : v[e.b];
    const V hi = v[e.a] < v[e.b] ? v[e.b] : v[e.a];
    if constexpr (e.keep != 2)
        v[e.a] = lo;
    if constexpr (e.keep != 1)
        v[e.b] = hi;
}

template <class V, size_t... I>
__attribute__((always_inline)) inline void ApplyNetwork(V* v, std::index_sequence<I...>)
{
    (ApplyExchange<V, I>(v), ...);
}

template <class V>
__attribute__((always_inline)) inline void MedianVector(const uint8_t* const* rows, uint8_t* out,
                                                        int64_t at, int ch)
{
    V v[25];
    for (int m = 0; m < 5; ++m)
        for (int dx = 0; dx < 5; ++dx)
            std::memcpy(&v[5 * m + dx], rows[m] + at + (dx - 2) * ch, sizeof(V));
    ApplyNetwork<V>(v, std::make_index_sequence<kExchanges>());
    std::memcpy(out + at, &v[12], sizeof(V));
}

void ScalarRow(const uint8_t* const* rows, uint8_t* out, int64_t first, int64_t last, int ch)
{
    for (int64_t i = first; i < last; ++i) {
        uint8_t v[25];
        for (int m = 0; m < 5; ++m)
            for (int dx = 0; dx < 5; ++dx)
                v[5 * m + dx] = rows[m][i + (dx - 2) * ch];
        std::nth_element(v, v + 12, v + 25);
        out[i] = v[12];
    }
}

// Whole vectors, then one more ending at the last byte over bytes already done; rows
// shorter than a vector byte by byte.
template <class V>
__attribute__((always_inline)) inline void VectorRow(const uint8_t* const* rows, uint8_t* out,
                                                     int64_t first, int64_t last, int ch)
{
    constexpr int64_t n = sizeof(V);
    if (last - first < n)
        return ScalarRow(rows, out, first, last, ch);
    int64_t i = first;
    for (; i + n <= last; i += n)
        MedianVector<V>(rows, out, i, ch);
    if (i < last)
        MedianVector<V>(rows, out, last - n, ch);
}

void BaselineRow(const uint8_t* const* rows, uint8_t* out, int64_t first, int64_t last, int ch)
{
    VectorRow<Bytes32>(rows, out, first, last, ch);
}

} // namespace

void median_rows::ScalarRow3(const uint8_t* const* rows, uint8_t* out, int64_t first, int64_t last,
                             int ch)
{
    for (int64_t i = first; i < last; ++i) {
        uint8_t v[9];
        for (int m = 0; m < 3; ++m)
            for (int dx = 0; dx < 3; ++dx)
                v[3 * m + dx] = rows[m][i + (dx - 1) * ch];
        std::nth_element(v, v + 4, v + 9);
        out[i] = v[4];
    }
}

namespace {

using median_rows::ScalarRow3;

template <class V> __attribute__((always_inline)) inline V Load(const uint8_t* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V> __attribute__((always_inline)) inline V Min(V a, V b)
{
    return a < b ? a : b;
}

template <class V> __attribute__((always_inline)) inline V Max(V a, V b)
{
    return a < b ? b : a;
}

// The middle one of three values.
template <class V> __attribute__((always_inline)) inline V Middle(V a, V b, V c)
{
    return Max(Min(a, b), Min(Max(a, b), c));
}

// The 3 x 3 median from sorted columns: the middle of (the largest column low, the middle of
// the column middles, the smallest column high). A column serves the three outputs that
// read it, so each is sorted once into a chunk of scratch rows and the outputs read the
// three columns back at -ch, 0 and +ch; every step works on whole vectors, the last one of a
// run ending at its end over values already done. Runs shorter than a vector go byte by byte.
template <class V>
__attribute__((always_inline)) inline void Median3Vectors(const uint8_t* const* rows, uint8_t* out,
                                                          int64_t first, int64_t last, int ch)
{
    constexpr int64_t n = sizeof(V);
    constexpr int64_t kChunk = 16 * n;
    if (last - first < n)
        return ScalarRow3(rows, out, first, last, ch);
    alignas(64) uint8_t lo[kChunk + 64], mid[kChunk + 64], hi[kChunk + 64];
    const uint8_t* r0 = rows[0];
    const uint8_t* r1 = rows[1];
    const uint8_t* r2 = rows[2];
    auto sortColumns = [&](int64_t from, int64_t k) {
        const V a = Load<V>(r0 + from + k), b = Load<V>(r1 + from + k), c = Load<V>(r2 + from + k);
        const V l = Min(a, b), h = Max(a, b);
        const V sl = Min(l, c), sm = Max(l, Min(h, c)), sh = Max(h, c);
        std::memcpy(lo + k, &sl, sizeof sl);
        std::memcpy(mid + k, &sm, sizeof sm);
        std::memcpy(hi + k, &sh, sizeof sh);
    };
    auto combine = [&](int64_t at, int64_t j) {
        const int64_t c2 = 2 * ch;
        const V maxLo = Max(Max(Load<V>(lo + j), Load<V>(lo + j + ch)), Load<V>(lo + j + c2));
        const V minHi = Min(Min(Load<V>(hi + j), Load<V>(hi + j + ch)), Load<V>(hi + j + c2));
        const V mids = Middle(Load<V>(mid + j), Load<V>(mid + j + ch), Load<V>(mid + j + c2));
        const V m = Middle(maxLo, mids, minHi);
        std::memcpy(out + at + j, &m, sizeof m);
    };
    for (int64_t i0 = first; i0 < last; i0 += kChunk) {
        int64_t at = i0, len = std::min(kChunk, last - i0);
        if (len < n) {
            at = last - n;
            len = n;
        }
        // Columns of bytes [at - ch, at + len + ch), scratch index 0 at byte at - ch.
        const int64_t from = at - ch, span = len + 2 * ch;
        int64_t k = 0;
        for (; k + n <= span; k += n)
            sortColumns(from, k);
        if (k < span)
            sortColumns(from, span - n);
        int64_t j = 0;
        for (; j + n <= len; j += n)
            combine(at, j);
        if (j < len)
            combine(at, len - n);
    }
}

void BaselineRow3(const uint8_t* const* rows, uint8_t* out, int64_t first, int64_t last, int ch)
{
    Median3Vectors<Bytes32>(rows, out, first, last, ch);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define ORB_MEDIAN_TARGETS 1
__attribute__((target("avx2"))) void Avx2Row(const uint8_t* const* rows, uint8_t* out,
                                             int64_t first, int64_t last, int ch)
{
    VectorRow<Bytes32>(rows, out, first, last, ch);
}

__attribute__((target("avx512bw"))) void Avx512Row(const uint8_t* const* rows, uint8_t* out,
                                                   int64_t first, int64_t last, int ch)
{
    VectorRow<Bytes64>(rows, out, first, last, ch);
}

// Pixels of 1 or 3 bytes go to the register loops of their own files; other sizes read the
// column sorts back from scratch rows.
__attribute__((target("avx2"))) void Avx2Row3(const uint8_t* const* rows, uint8_t* out,
                                              int64_t first, int64_t last, int ch)
{
#ifdef ORB_MEDIAN3_FORMS
    if (ch == 1 || ch == 3)
        return median_rows::Avx2Row3(rows, out, first, last, ch);
#endif
    Median3Vectors<Bytes32>(rows, out, first, last, ch);
}

__attribute__((target("avx512bw"))) void Avx512Row3(const uint8_t* const* rows, uint8_t* out,
                                                    int64_t first, int64_t last, int ch)
{
#ifdef ORB_MEDIAN3_FORMS
    if (ch == 1 || ch == 3)
        return median_rows::Avx512Row3(rows, out, first, last, ch);
#endif
    Median3Vectors<Bytes64>(rows, out, first, last, ch);
}
#endif

} // namespace

bool MedianFormAvailable(MedianForm form)
{
    switch (form) {
    case MedianForm::Scalar:
    case MedianForm::Baseline:
        return true;
#ifdef ORB_MEDIAN_TARGETS
    case MedianForm::Avx2:
        return __builtin_cpu_supports("avx2");
    case MedianForm::Avx512:
        return __builtin_cpu_supports("avx512bw");
#endif
    default:
        return false;
    }
}

void Median5RowForm(MedianForm form, const uint8_t* const* rows, uint8_t* out, int64_t first,
                    int64_t last, int ch)
{
    switch (form) {
#ifdef ORB_MEDIAN_TARGETS
    case MedianForm::Avx512:
        return Avx512Row(rows, out, first, last, ch);
    case MedianForm::Avx2:
        return Avx2Row(rows, out, first, last, ch);
#endif
    case MedianForm::Baseline:
        return BaselineRow(rows, out, first, last, ch);
    default:
        return ScalarRow(rows, out, first, last, ch);
    }
}

namespace {

MedianForm BestMedianForm()
{
    static const MedianForm best = MedianFormAvailable(MedianForm::Avx512) ? MedianForm::Avx512
                                   : MedianFormAvailable(MedianForm::Avx2) ? MedianForm::Avx2
                                                                           : MedianForm::Baseline;
    return best;
}

} // namespace

void Median5Row(const uint8_t* const* rows, uint8_t* out, int64_t first, int64_t last, int ch)
{
    Median5RowForm(BestMedianForm(), rows, out, first, last, ch);
}

void Median3RowForm(MedianForm form, const uint8_t* const* rows, uint8_t* out, int64_t first,
                    int64_t last, int ch)
{
    switch (form) {
#ifdef ORB_MEDIAN_TARGETS
    case MedianForm::Avx512:
        return Avx512Row3(rows, out, first, last, ch);
    case MedianForm::Avx2:
        return Avx2Row3(rows, out, first, last, ch);
#endif
    case MedianForm::Baseline:
        return BaselineRow3(rows, out, first, last, ch);
    default:
        return ScalarRow3(rows, out, first, last, ch);
    }
}

void Median3Row(const uint8_t* const* rows, uint8_t* out, int64_t first, int64_t last, int ch)
{
    Median3RowForm(BestMedianForm(), rows, out, first, last, ch);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
