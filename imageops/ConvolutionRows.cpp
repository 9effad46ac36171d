// The convolution roads' dividers, plain row loops and the choice of form.
#include "imageops/ConvolutionRows.h"

#include "imageops/ConvolutionRowsForms.h"

#include <algorithm>

// Defines the row results of the convolution roads one element at a time and routes each call to
// the loops of the wanted instruction set. The scalar loops also serve the vector forms, which
// call them for rows shorter than a vector and for the tails of the column sums. A box runs in
// order: AddBoxRow fills the column sums, SlideBoxRows moves them down a row, and BoxRow adds them
// across and divides with the multiplier found by MakeWordDivider.
std::optional<WordDivider> MakeWordDivider(int d, int limit)
{
    if (d < 2 || limit < 0 || limit > 65535)
        return std::nullopt;
    for (int shift = 0; shift < 16; ++shift) {
        // The multiplier is 2^(16 + shift) / d rounded up, tried from the smallest shift. For d =
        // 9 and limit 2295, shift 0 gives 7282, and (2295 * 7282) >> 16 is 255, the same as 2295 /
        // 9. It grows with the shift, so once it passes 16 bits no later shift can fit.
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

namespace convolution_rows {

namespace {

uint8_t Held(int32_t v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

} // namespace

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
    // sums must already hold the leaving row, or the subtraction wraps below zero in 16 bits.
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
        // With sum within 16 bits the product is at most 65535 * 65535, which still fits 32
        // unsigned bits.
        const uint32_t q = ((sum * divide.multiplier) >> 16) >> divide.shift;
        out[i] = Held(int32_t(q) + bias);
    }
}

} // namespace convolution_rows

namespace {

using namespace convolution_rows;

// The vector form's loops; Sse4 has no form of its own and runs the baseline.
const RowLoops& LoopsOf(RowForm form)
{
    switch (form) {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    case RowForm::Avx512:
        return kAvx512Loops;
    case RowForm::Avx2:
        return kAvx2Loops;
#endif
    default:
        return kBaselineLoops;
    }
}

} // namespace

void ShiftKernelRow(RowForm form, const uint8_t* const* rows, const ShiftKernel& k, int ch,
                    uint8_t* out, int64_t n)
{
    // Scalar has to be caught here, as LoopsOf would give it the baseline vectors.
    if (form == RowForm::Scalar)
        return ScalarShiftRow(rows, k, ch, out, 0, n);
    LoopsOf(form).shiftRow(rows, k, ch, out, n);
}

void AddBoxRow(RowForm form, uint16_t* sums, const uint8_t* row, int64_t n)
{
    if (form == RowForm::Scalar)
        return ScalarAdd(sums, row, 0, n);
    LoopsOf(form).add(sums, row, n);
}

void SlideBoxRows(RowForm form, uint16_t* sums, const uint8_t* entering, const uint8_t* leaving,
                  int64_t n)
{
    if (form == RowForm::Scalar)
        return ScalarSlide(sums, entering, leaving, 0, n);
    LoopsOf(form).slide(sums, entering, leaving, n);
}

void BoxRow(RowForm form, const uint16_t* sums, int width, int ch, WordDivider divide, int bias,
            uint8_t* out, int64_t n)
{
    if (form == RowForm::Scalar)
        return ScalarBoxRow(sums, width, ch, divide, bias, out, 0, n);
    LoopsOf(form).boxRow(sums, width, ch, divide, bias, out, n);
}
