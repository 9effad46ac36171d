// ConvolutionRowsForms: the convolution roads' row loops of each instruction set, behind
// ConvolutionRows. Each vector form is a file of its own compiled for its instruction set.
#pragma once

#include "imageops/ConvolutionRows.h"

#include <cstdint>

namespace convolution_rows {

// The plain per-element definitions over [first, n); the vector forms finish short rows and the
// tails of the running sums with them.
void ScalarShiftRow(const uint8_t* const* rows, const ShiftKernel& k, int ch, uint8_t* out,
                    int64_t first, int64_t n);
void ScalarAdd(uint16_t* sums, const uint8_t* row, int64_t first, int64_t n);
void ScalarSlide(uint16_t* sums, const uint8_t* entering, const uint8_t* leaving, int64_t first,
                 int64_t n);
void ScalarBoxRow(const uint16_t* sums, int width, int ch, WordDivider divide, int bias,
                  uint8_t* out, int64_t first, int64_t n);

// The four loops of one form, with the arguments of ConvolutionRows' functions.
struct RowLoops {
    void (*shiftRow)(const uint8_t* const* rows, const ShiftKernel& k, int ch, uint8_t* out,
                     int64_t n);
    void (*add)(uint16_t* sums, const uint8_t* row, int64_t n);
    void (*slide)(uint16_t* sums, const uint8_t* entering, const uint8_t* leaving, int64_t n);
    void (*boxRow)(const uint16_t* sums, int width, int ch, WordDivider divide, int bias,
                   uint8_t* out, int64_t n);
};

// 16 bytes at a time in the plain x86-64 build; 32 with AVX2; 64 with AVX-512 BW (x86-64 only).
extern const RowLoops kBaselineLoops;
extern const RowLoops kAvx2Loops;
extern const RowLoops kAvx512Loops;

} // namespace convolution_rows
