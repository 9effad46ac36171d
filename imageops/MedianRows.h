// MedianRows: the 3 x 3 and 5 x 5 medians of rows of interleaved bytes, in one form per
// instruction set.
#pragma once

#include <cstdint>

// The forms: a plain sort per byte, and the vector form on 32 bytes at a time for the baseline
// (SSE2) and AVX2 and on 64 bytes at a time for AVX-512.
enum class MedianForm { Scalar, Baseline, Avx2, Avx512 };

// True when the CPU runs the form.
bool MedianFormAvailable(MedianForm form);

// out[i] = the median of rows[m][i + dx * ch], m = 0 .. 4, dx = -2 .. 2, for i in
// [first, last); every row readable over [first - 2 ch, last + 2 ch). Picks the fastest form.
void Median5Row(const uint8_t* const* rows, uint8_t* out, int64_t first, int64_t last, int ch);
void Median5RowForm(MedianForm form, const uint8_t* const* rows, uint8_t* out, int64_t first,
                    int64_t last, int ch);

// out[i] = the median of rows[m][i + dx * ch], m = 0 .. 2, dx = -1 .. 1, for i in [first, last);
// every row readable over [first - ch, last + ch). Picks the fastest form.
void Median3Row(const uint8_t* const* rows, uint8_t* out, int64_t first, int64_t last, int ch);
void Median3RowForm(MedianForm form, const uint8_t* const* rows, uint8_t* out, int64_t first,
                    int64_t last, int ch);
