// ConvolutionRows: the row loops of the convolution engine's two roads for kernels of
// non-negative weights at full strength, in one form per instruction set: a separable kernel
// whose weights sum to a power of two, and a box of equal weights whose column sums are carried
// from row to row. Sums are kept in 16-bit lanes, so every weighted sum of 255s must fit them.
#pragma once

#include "imageops/RowForms.h"

#include <cstdint>
#include <optional>

// Truncating division of the values 0..limit by a fixed divisor d in 16-bit lanes:
// v / d == ((v * multiplier) >> 16) >> shift.
struct WordDivider {
    uint16_t multiplier = 0;
    int shift = 0;
};

// The divider of d (>= 2) for the values 0..limit (limit <= 65535), checked on every one of them;
// nothing when no 16-bit multiplier is exact.
std::optional<WordDivider> MakeWordDivider(int d, int limit);

// The widest and tallest kernel the power-of-two road takes (its column sums of a chunk of the
// row are kept with the margin the row sums read past the chunk).
constexpr int kMaxShiftKernelSide = 32;

// A separable kernel: weight (x, y) = colWeight[x] * rowWeight[y], x from the left and y from the
// top, all >= 0, summing to 2^shift with 255 * 2^shift <= 65535. bias (-255..255, which covers
// every result) is added after the shift, then the value is held to 0..255.
struct ShiftKernel {
    const uint16_t* rowWeight = nullptr;
    int height = 0;
    const uint16_t* colWeight = nullptr;
    int width = 0; // both 1..kMaxShiftKernelSide
    int shift = 0;
    int bias = 0;
};

// out[i] = ((sum over y, x of rowWeight[y] colWeight[x] rows[y][i + x ch]) >> shift) + bias, held
// to 0..255, for i in [0, n); rows[y] is the kernel's row y, readable over
// [0, n + (width - 1) ch). Every form gives the bytes of RowForm::Scalar.
void ShiftKernelRow(RowForm form, const uint8_t* const* rows, const ShiftKernel& k, int ch,
                    uint8_t* out, int64_t n);

// The column sums of a box: sums[i] += row[i], and sums[i] += entering[i] - leaving[i], for i in
// [0, n).
void AddBoxRow(RowForm form, uint16_t* sums, const uint8_t* row, int64_t n);
void SlideBoxRows(RowForm form, uint16_t* sums, const uint8_t* entering, const uint8_t* leaving,
                  int64_t n);

// out[i] = (sum over x < width of sums[i + x ch]) / d + bias, held to 0..255, for i in [0, n),
// where divide is the divider of d for every such sum and bias is within -255..255; sums
// readable over [0, n + (width - 1) ch).
void BoxRow(RowForm form, const uint16_t* sums, int width, int ch, WordDivider divide, int bias,
            uint8_t* out, int64_t n);
