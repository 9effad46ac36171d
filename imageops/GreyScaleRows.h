// GreyScaleRows: bilinear scaling of 8-bit grey levels, in one form per instruction set.
#pragma once

#include "imageops/RowForms.h"

#include <cstdint>
#include <vector>

// A w x h source of levels scaled to newW x newH. Output pixel (j, i) samples the source at
// (j w / newW, i h / newH), positions in single precision; with (x0, y0) the whole part and
// (fx, fy) the fraction, the level is
//   (1 - fx)(1 - fy) P(x0, y0) + fx (1 - fy) P(x1, y0) + (1 - fx) fy P(x0, y1) + fx fy P(x1, y1)
// summed in that order in single precision and cut toward zero, where x1 and y1 are the next
// column and row, held at the last one. Every form gives the same bytes.
class GreyScaler {
public:
    // False without memory.
    bool Prepare(int64_t w, int64_t h, int64_t newW, int64_t newH);
    // Output rows [begin, end): row i at dst + i * dstStride, source row y at src + y * srcStride.
    // False without memory.
    bool Run(RowForm form, const uint8_t* src, int64_t srcStride, uint8_t* dst, int64_t dstStride,
             int64_t begin, int64_t end) const;

private:
    int64_t w_ = 0, h_ = 0, newW_ = 0, newH_ = 0;
    float scaleY_ = 0;
    std::vector<int32_t> x0_, x1_;       // per output column
    std::vector<float> fx_, gx_;         // fx and 1 - fx per column, 0 past newW to a block end
    std::vector<int32_t> groupBase_;     // first source byte of each group of 8 columns
    std::vector<uint8_t> groupIndex_;    // 16 per group: offsets of x0 then x1 from the base
    std::vector<uint8_t> groupShuffles_; // 1 when the group's 16 bytes from its base serve it
};
