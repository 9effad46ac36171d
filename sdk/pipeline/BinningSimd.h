// Vector form of 8-bit binning by 2, one output row at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pel {

// Output samples 0 .. outWidth - 1 of one row binned by 2 from source rows r0 and r1: each the
// sum of two neighbouring samples of both rows (bayer: samples 4k and 4k + 2 for output 2k,
// 4k + 1 and 4k + 3 for 2k + 1), then the sum / 4 (average) or min(sum, maxValue). Does the
// leading whole vectors and returns how many outputs it wrote (a multiple of 32). Each vector
// of sources is read before its outputs are stored, and output j lies before source 2j, so out
// may be the start of r0 (binning in place). Needs AVX2.
std::size_t Bin2Row8Avx2(const uint8_t* r0, const uint8_t* r1, uint8_t* out, std::size_t outWidth,
                         bool bayer, bool average, uint8_t maxValue);

} // namespace pel
