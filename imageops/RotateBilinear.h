// RotateBilinear: the bilinear samples of a rotation for grey-level and 24-bit rows, eight
// output pixels at a time where the CPU has AVX2.
#pragma once

#include "imageops/RowForms.h"

#include <cstdint>

// The source as the sampler reads it: stored rows of one (grey level) or three (blue, green,
// red) bytes a pixel.
struct RotateSource {
    const uint8_t* rows = nullptr; // stored row 0
    int64_t stride = 0;            // bytes from one stored row to the next
    int64_t width = 0, height = 0;
    int channels = 1;
};

// Where one output row samples: column j samples the source at
// sx = cdx[j] + sdy + halfW, sy = sdx[j] - cdy + halfH, summed in that order.
struct RotateRowPlan {
    const float* cdx = nullptr;
    const float* sdx = nullptr;
    float sdy = 0, cdy = 0;
    float halfW = 0, halfH = 0;
};

// Writes the bilinear samples of columns [begin, end) into row; a pixel whose position falls
// outside the source keeps its bytes. Every form gives the bytes of RowForm::Scalar: the
// vector forms do the same float operations in the same order.
void RotateBilinearRow(RowForm form, const RotateSource& src, const RotateRowPlan& plan,
                       uint8_t* row, int64_t begin, int64_t end);
