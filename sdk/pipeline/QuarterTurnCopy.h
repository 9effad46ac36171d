// Quarter turns of one bitmap into another: cache-sized blocks of register-transposed tiles.
#pragma once

#include "sdk/pipeline/PlServices.h"

#include <cstddef>
#include <cstdint>

namespace pel {

// A source of width x height pixels of pixelBytes bytes, rows srcStride bytes apart, and a
// destination of height x width pixels, rows dstStride bytes apart; the two do not overlap.
// Clockwise, destination (r, c) takes source row c, column width - 1 - r; otherwise source
// row height - 1 - c, column r (rows counted in storage order).
struct TurnCopy {
    const unsigned char* src = nullptr;
    std::size_t srcStride = 0;
    unsigned char* dst = nullptr;
    std::size_t dstStride = 0;
    int32_t width = 0, height = 0;
    uint32_t pixelBytes = 0;
    bool clockwise = true;
    // Write the destination in whole cache lines that bypass the cache, through a small
    // buffer per block: for frames far larger than the cache, where the turned frame would
    // not stay there anyway and each partly written line would first be read.
    bool wholeLines = false;
};

// Whether a turn of a frame of this many bytes, in pixels of pixelBytes, should write whole
// lines (TurnCopy::wholeLines).
bool TurnWritesWholeLines(std::size_t frameBytes, uint32_t pixelBytes);

// Writes the destination rows that source columns [colBegin, colEnd) make. Pixels of 1, 2, 3,
// 4, 6 and 8 bytes go through the vector tiles of the best instruction set that features
// names (AVX2, else SSE4.1 with SSSE3), the rest pixel by pixel; the bytes are the same.
void QuarterTurnCopy(const TurnCopy& t, int32_t colBegin, int32_t colEnd,
                     const CpuFeatures& features);

// The whole turn of t split into bands of source columns (whole destination rows) run at once
// on the band pool; one band runs on the calling thread alone.
void QuarterTurnCopyBands(const TurnCopy& t, int bands, const CpuFeatures& features);

} // namespace pel
