// Body of the convolution roads' vector row loops, included once per instruction set.
// The including file sets the target with #pragma GCC target, names its vectors Words (16-bit
// lanes) and Bytes (as many bytes) and gives MulHigh(Words, Words), the high halves of the
// products; everything here has internal linkage so each instruction set keeps its own copy.
#pragma once

#include "imageops/ConvolutionRowsForms.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int64_t kLanes = sizeof(Words) / 2;

template <class V> inline V Load(const void* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V> inline void Store(void* p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

inline Words Widen(const uint8_t* p)
{
    return __builtin_convertvector(Load<Bytes>(p), Words);
}

// Adds the bias to values 0..255 and holds the result there; bias within -255..255.
inline Words AddBias(Words v, int bias)
{
    if (bias > 0) {
        v += uint16_t(bias);
        return v > 255 ? Words{} + 255 : v;
    }
    if (bias < 0) {
        const Words down = Words{} + uint16_t(-bias);
        return v - (v < down ? v : down);
    }
    return v;
}

// H and W: the kernel's height and width when fixed at build time, 0 when read from k.
template <int H, int W>
void ShiftRowVectors(const uint8_t* const* rows, const ShiftKernel& k, int ch, uint8_t* out,
                     int64_t n)
{
    constexpr int64_t L = kLanes;
    constexpr int64_t kChunk = 1024;
    if (n < L)
        return convolution_rows::ScalarShiftRow(rows, k, ch, out, 0, n);
    const int height = H ? H : k.height, width = W ? W : k.width;
    // The column sums of a chunk of the row stay in L1 while its row sums read them back.
    alignas(64) uint16_t column[kChunk + 3 * kMaxShiftKernelSide + 64];
    Words rowWeight[H ? H : kMaxShiftKernelSide];
    Words colWeight[W ? W : kMaxShiftKernelSide];
    for (int y = 0; y < height; ++y)
        rowWeight[y] = Words{} + k.rowWeight[y];
    for (int x = 0; x < width; ++x)
        colWeight[x] = Words{} + k.colWeight[x];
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
            Words s = Widen(rows[0] + at + j) * rowWeight[0];
            for (int y = 1; y < height; ++y)
                s += Widen(rows[y] + at + j) * rowWeight[y];
            Store(column + j, s);
        };
        auto rowSums = [&](int64_t j) {
            Words s = Load<Words>(column + j) * colWeight[0];
            for (int x = 1; x < width; ++x)
                s += Load<Words>(column + j + int64_t(x) * ch) * colWeight[x];
            const Words v = AddBias(s >> shift, bias);
            Store(out + at + j, __builtin_convertvector(v, Bytes));
        };
        // Whole vectors, then one more ending at the last element over ones already done.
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

void ShiftRowOfForm(const uint8_t* const* rows, const ShiftKernel& k, int ch, uint8_t* out,
                    int64_t n)
{
    if (k.height == 3 && k.width == 3)
        ShiftRowVectors<3, 3>(rows, k, ch, out, n);
    else
        ShiftRowVectors<0, 0>(rows, k, ch, out, n);
}

// Sums are updated once each: the last part of a row that fills no vector goes element by
// element.
void AddOfForm(uint16_t* sums, const uint8_t* row, int64_t n)
{
    int64_t i = 0;
    for (; i + kLanes <= n; i += kLanes)
        Store(sums + i, Load<Words>(sums + i) + Widen(row + i));
    convolution_rows::ScalarAdd(sums, row, i, n);
}

void SlideOfForm(uint16_t* sums, const uint8_t* entering, const uint8_t* leaving, int64_t n)
{
    int64_t i = 0;
    for (; i + kLanes <= n; i += kLanes)
        Store(sums + i, Load<Words>(sums + i) + Widen(entering + i) - Widen(leaving + i));
    convolution_rows::ScalarSlide(sums, entering, leaving, i, n);
}

template <int W>
void BoxRowVectors(const uint16_t* sums, int width, int ch, WordDivider divide, int bias,
                   uint8_t* out, int64_t n)
{
    constexpr int64_t L = kLanes;
    if (n < L)
        return convolution_rows::ScalarBoxRow(sums, width, ch, divide, bias, out, 0, n);
    const int w = W ? W : width;
    const Words multiplier = Words{} + divide.multiplier;
    auto one = [&](int64_t j) {
        Words s = Load<Words>(sums + j);
        for (int x = 1; x < w; ++x)
            s += Load<Words>(sums + j + int64_t(x) * ch);
        const Words q = MulHigh(s, multiplier) >> divide.shift;
        Store(out + j, __builtin_convertvector(AddBias(q, bias), Bytes));
    };
    int64_t j = 0;
    for (; j + L <= n; j += L)
        one(j);
    if (j < n)
        one(n - L);
}

void BoxRowOfForm(const uint16_t* sums, int width, int ch, WordDivider divide, int bias,
                  uint8_t* out, int64_t n)
{
    switch (width) {
    case 3:
        return BoxRowVectors<3>(sums, width, ch, divide, bias, out, n);
    case 5:
        return BoxRowVectors<5>(sums, width, ch, divide, bias, out, n);
    case 7:
        return BoxRowVectors<7>(sums, width, ch, divide, bias, out, n);
    default:
        return BoxRowVectors<0>(sums, width, ch, divide, bias, out, n);
    }
}

// The loops of the including file's form.
constexpr convolution_rows::RowLoops kFormLoops = {&ShiftRowOfForm, &AddOfForm, &SlideOfForm,
                                                   &BoxRowOfForm};

} // namespace
