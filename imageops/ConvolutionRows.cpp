// The power-of-two and box roads of the convolution engine: 16-bit sums on whole vectors,
// written once for every vector width and built per instruction set.
#include "imageops/ConvolutionRows.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#define ORB_CONVOLUTION_TARGETS 1
#include <immintrin.h>
#endif

// The vector helpers are inline and stay inside this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

std::optional<WordDivider> MakeWordDivider(int d, int limit)
{
    if (d < 2 || limit < 0 || limit > 65535)
        return std::nullopt;
    for (int shift = 0; shift < 16; ++shift) {
        const int64_t m = ((int64_t(1) << (16 + shift)) + d - 1) / d;
        if (m > 65535)
            break;
        bool exact = true;
        for (int64_t v = 0; v <= limit && exact; ++v)
            exact = ((v * m) >> (16 + shift)) == v / d;
        if (exact)
            return WordDivider{uint16_t(m), shift};
    }
    return std::nullopt;
}

namespace {

// ---- The plain per-element definitions ----

uint8_t Held(int32_t v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

void ScalarShiftRow(const uint8_t* const* rows, const ShiftKernel& k, int ch, uint8_t* out,
                    int64_t first, int64_t n)
{
    for (int64_t i = first; i < n; ++i) {
        int32_t sum = 0;
        for (int y = 0; y < k.height; ++y)
            for (int x = 0; x < k.width; ++x)
                sum += int32_t(k.rowWeight[y]) * k.colWeight[x] * rows[y][i + int64_t(x) * ch];
        out[i] = Held((sum >> k.shift) + k.bias);
    }
}

void ScalarAdd(uint16_t* sums, const uint8_t* row, int64_t first, int64_t n)
{
    for (int64_t i = first; i < n; ++i)
        sums[i] = uint16_t(sums[i] + row[i]);
}

void ScalarSlide(uint16_t* sums, const uint8_t* entering, const uint8_t* leaving, int64_t first,
                 int64_t n)
{
    for (int64_t i = first; i < n; ++i)
        sums[i] = uint16_t(sums[i] + entering[i] - leaving[i]);
}

void ScalarBoxRow(const uint16_t* sums, int width, int ch, WordDivider divide, int bias,
                  uint8_t* out, int64_t first, int64_t n)
{
    for (int64_t i = first; i < n; ++i) {
        uint32_t sum = 0;
        for (int x = 0; x < width; ++x)
            sum += sums[i + int64_t(x) * ch];
        const uint32_t q = ((sum * divide.multiplier) >> 16) >> divide.shift;
        out[i] = Held(int32_t(q) + bias);
    }
}

// ---- Whole vectors: W holds 16-bit lanes, B as many bytes ----

#define ORB_INLINE __attribute__((always_inline)) inline

typedef uint16_t Words8 __attribute__((vector_size(16)));
typedef uint8_t Bytes8 __attribute__((vector_size(8)));
typedef uint16_t Words16 __attribute__((vector_size(32)));
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint16_t Words32 __attribute__((vector_size(64)));
typedef uint8_t Bytes32 __attribute__((vector_size(32)));

// The high halves of the 32-bit products, one instruction per form. Not forced inline: each
// form's entry point below flattens them into code built for its instruction set.
#ifdef ORB_CONVOLUTION_TARGETS
inline Words8 MulHigh(Words8 a, Words8 b)
{
    return Words8(_mm_mulhi_epu16(__m128i(a), __m128i(b)));
}
#else
typedef uint32_t Longs8 __attribute__((vector_size(32)));
inline Words8 MulHigh(Words8 a, Words8 b)
{
    const Longs8 p = __builtin_convertvector(a, Longs8) * __builtin_convertvector(b, Longs8);
    return __builtin_convertvector(p >> 16, Words8);
}
#endif

#ifdef ORB_CONVOLUTION_TARGETS
__attribute__((target("avx2"))) inline Words16 MulHigh(Words16 a, Words16 b)
{
    return Words16(_mm256_mulhi_epu16(__m256i(a), __m256i(b)));
}
__attribute__((target("avx512bw"))) inline Words32 MulHigh(Words32 a, Words32 b)
{
    return Words32(_mm512_mulhi_epu16(__m512i(a), __m512i(b)));
}
#endif

template <class V> ORB_INLINE V Load(const void* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V> ORB_INLINE void Store(void* p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

template <class W, class B> ORB_INLINE W Widen(const uint8_t* p)
{
    return __builtin_convertvector(Load<B>(p), W);
}

// Adds the bias to values 0..255 and holds the result there; bias within -255..255.
template <class W> ORB_INLINE W AddBias(W v, int bias)
{
    if (bias > 0) {
        v += uint16_t(bias);
        return v > 255 ? W{} + 255 : v;
    }
    if (bias < 0) {
        const W down = W{} + uint16_t(-bias);
        return v - (v < down ? v : down);
    }
    return v;
}

// H and Wd: the kernel's height and width when fixed at build time, 0 when read from k.
template <class W, class B, int H, int Wd>
inline void ShiftRowVectors(const uint8_t* const* rows, const ShiftKernel& k, int ch, uint8_t* out,
                            int64_t n)
{
    constexpr int64_t L = sizeof(W) / 2;
    constexpr int64_t kChunk = 1024;
    if (n < L)
        return ScalarShiftRow(rows, k, ch, out, 0, n);
    const int height = H ? H : k.height, width = Wd ? Wd : k.width;
    // The column sums of a chunk of the row stay in L1 while its row sums read them back.
    alignas(64) uint16_t column[kChunk + 3 * kMaxShiftKernelSide + 64];
    W rowWeight[H ? H : kMaxShiftKernelSide];
    W colWeight[Wd ? Wd : kMaxShiftKernelSide];
    for (int y = 0; y < height; ++y)
        rowWeight[y] = W{} + k.rowWeight[y];
    for (int x = 0; x < width; ++x)
        colWeight[x] = W{} + k.colWeight[x];
    const int64_t margin = int64_t(width - 1) * ch;
    const int bias = k.bias, shift = k.shift;
    for (int64_t i0 = 0; i0 < n; i0 += kChunk) {
        int64_t at = i0, len = std::min(kChunk, n - i0);
        if (len < L) {
            at = n - L;
            len = L;
        }
        const int64_t span = len + margin;
        auto columnSums = [&](int64_t j) {
            W s = Widen<W, B>(rows[0] + at + j) * rowWeight[0];
            for (int y = 1; y < height; ++y)
                s += Widen<W, B>(rows[y] + at + j) * rowWeight[y];
            Store(column + j, s);
        };
        auto rowSums = [&](int64_t j) {
            W s = Load<W>(column + j) * colWeight[0];
            for (int x = 1; x < width; ++x)
                s += Load<W>(column + j + int64_t(x) * ch) * colWeight[x];
            const W v = AddBias(s >> shift, bias);
            Store(out + at + j, __builtin_convertvector(v, B));
        };
        int64_t j = 0;
        for (; j + L <= span; j += L)
            columnSums(j);
        if (j < span)
            columnSums(span - L);
        for (j = 0; j + L <= len; j += L)
            rowSums(j);
        if (j < len)
            rowSums(len - L);
    }
}

template <class W, class B>
inline void ShiftRowOf(const uint8_t* const* rows, const ShiftKernel& k, int ch, uint8_t* out,
                       int64_t n)
{
    if (k.height == 3 && k.width == 3)
        ShiftRowVectors<W, B, 3, 3>(rows, k, ch, out, n);
    else
        ShiftRowVectors<W, B, 0, 0>(rows, k, ch, out, n);
}

// Sums are updated once each: the last part of a row that fills no vector goes element by
// element.
template <class W, class B> inline void AddVectors(uint16_t* sums, const uint8_t* row, int64_t n)
{
    constexpr int64_t L = sizeof(W) / 2;
    int64_t i = 0;
    for (; i + L <= n; i += L)
        Store(sums + i, Load<W>(sums + i) + Widen<W, B>(row + i));
    ScalarAdd(sums, row, i, n);
}

template <class W, class B>
inline void SlideVectors(uint16_t* sums, const uint8_t* entering, const uint8_t* leaving, int64_t n)
{
    constexpr int64_t L = sizeof(W) / 2;
    int64_t i = 0;
    for (; i + L <= n; i += L)
        Store(sums + i, Load<W>(sums + i) + Widen<W, B>(entering + i) - Widen<W, B>(leaving + i));
    ScalarSlide(sums, entering, leaving, i, n);
}

template <class W, class B, int Wd>
inline void BoxRowVectors(const uint16_t* sums, int width, int ch, WordDivider divide, int bias,
                          uint8_t* out, int64_t n)
{
    constexpr int64_t L = sizeof(W) / 2;
    if (n < L)
        return ScalarBoxRow(sums, width, ch, divide, bias, out, 0, n);
    const int w = Wd ? Wd : width;
    const W multiplier = W{} + divide.multiplier;
    auto one = [&](int64_t j) {
        W s = Load<W>(sums + j);
        for (int x = 1; x < w; ++x)
            s += Load<W>(sums + j + int64_t(x) * ch);
        const W q = MulHigh(s, multiplier) >> divide.shift;
        Store(out + j, __builtin_convertvector(AddBias(q, bias), B));
    };
    int64_t j = 0;
    for (; j + L <= n; j += L)
        one(j);
    if (j < n)
        one(n - L);
}

template <class W, class B>
inline void BoxRowOf(const uint16_t* sums, int width, int ch, WordDivider divide, int bias,
                     uint8_t* out, int64_t n)
{
    switch (width) {
    case 3:
        return BoxRowVectors<W, B, 3>(sums, width, ch, divide, bias, out, n);
    case 5:
        return BoxRowVectors<W, B, 5>(sums, width, ch, divide, bias, out, n);
    case 7:
        return BoxRowVectors<W, B, 7>(sums, width, ch, divide, bias, out, n);
    default:
        return BoxRowVectors<W, B, 0>(sums, width, ch, divide, bias, out, n);
    }
}

// ---- One entry point per form; flatten builds every helper for the form's instruction set ----

#define ORB_CONVOLUTION_FORM(Name, Target, W, B)                                                   \
    Target void ShiftRow##Name(const uint8_t* const* rows, const ShiftKernel& k, int ch,           \
                               uint8_t* out, int64_t n)                                            \
    {                                                                                              \
        ShiftRowOf<W, B>(rows, k, ch, out, n);                                                     \
    }                                                                                              \
    Target void Add##Name(uint16_t* sums, const uint8_t* row, int64_t n)                           \
    {                                                                                              \
        AddVectors<W, B>(sums, row, n);                                                            \
    }                                                                                              \
    Target void Slide##Name(uint16_t* sums, const uint8_t* entering, const uint8_t* leaving,       \
                            int64_t n)                                                             \
    {                                                                                              \
        SlideVectors<W, B>(sums, entering, leaving, n);                                            \
    }                                                                                              \
    Target void BoxRow##Name(const uint16_t* sums, int width, int ch, WordDivider divide,          \
                             int bias, uint8_t* out, int64_t n)                                    \
    {                                                                                              \
        BoxRowOf<W, B>(sums, width, ch, divide, bias, out, n);                                     \
    }

ORB_CONVOLUTION_FORM(Baseline, __attribute__((flatten)), Words8, Bytes8)
#ifdef ORB_CONVOLUTION_TARGETS
ORB_CONVOLUTION_FORM(Avx2, __attribute__((target("avx2"), flatten)), Words16, Bytes16)
ORB_CONVOLUTION_FORM(Avx512, __attribute__((target("avx512bw"), flatten)), Words32, Bytes32)
#endif

#undef ORB_CONVOLUTION_FORM
#undef ORB_INLINE

} // namespace

void ShiftKernelRow(RowForm form, const uint8_t* const* rows, const ShiftKernel& k, int ch,
                    uint8_t* out, int64_t n)
{
    switch (form) {
    case RowForm::Scalar:
        return ScalarShiftRow(rows, k, ch, out, 0, n);
#ifdef ORB_CONVOLUTION_TARGETS
    case RowForm::Avx512:
        return ShiftRowAvx512(rows, k, ch, out, n);
    case RowForm::Avx2:
        return ShiftRowAvx2(rows, k, ch, out, n);
#endif
    default:
        return ShiftRowBaseline(rows, k, ch, out, n);
    }
}

void AddBoxRow(RowForm form, uint16_t* sums, const uint8_t* row, int64_t n)
{
    switch (form) {
    case RowForm::Scalar:
        return ScalarAdd(sums, row, 0, n);
#ifdef ORB_CONVOLUTION_TARGETS
    case RowForm::Avx512:
        return AddAvx512(sums, row, n);
    case RowForm::Avx2:
        return AddAvx2(sums, row, n);
#endif
    default:
        return AddBaseline(sums, row, n);
    }
}

void SlideBoxRows(RowForm form, uint16_t* sums, const uint8_t* entering, const uint8_t* leaving,
                  int64_t n)
{
    switch (form) {
    case RowForm::Scalar:
        return ScalarSlide(sums, entering, leaving, 0, n);
#ifdef ORB_CONVOLUTION_TARGETS
    case RowForm::Avx512:
        return SlideAvx512(sums, entering, leaving, n);
    case RowForm::Avx2:
        return SlideAvx2(sums, entering, leaving, n);
#endif
    default:
        return SlideBaseline(sums, entering, leaving, n);
    }
}

void BoxRow(RowForm form, const uint16_t* sums, int width, int ch, WordDivider divide, int bias,
            uint8_t* out, int64_t n)
{
    switch (form) {
    case RowForm::Scalar:
        return ScalarBoxRow(sums, width, ch, divide, bias, out, 0, n);
#ifdef ORB_CONVOLUTION_TARGETS
    case RowForm::Avx512:
        return BoxRowAvx512(sums, width, ch, divide, bias, out, n);
    case RowForm::Avx2:
        return BoxRowAvx2(sums, width, ch, divide, bias, out, n);
#endif
    default:
        return BoxRowBaseline(sums, width, ch, divide, bias, out, n);
    }
}
