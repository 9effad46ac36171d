// Per-pixel stages on raw Bayer mosaics and on monochrome frames.
#pragma once

#include "sdk/pipeline/Pl.h"

#include <cstdint>

namespace pel {

// Channel (0 red, 1 green, 2 blue) of the site at (x, y) of a mosaic with the given pattern.
inline int BayerChannelAt(uint8_t pattern, uint32_t x, uint32_t y)
{
    // Red and blue sites by pattern, as (row parity, column parity).
    static constexpr uint8_t kRed[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    static constexpr uint8_t kBlue[4][2] = {{1, 0}, {1, 1}, {0, 0}, {0, 1}};
    const uint32_t r = y & 1;
    const uint32_t c = x & 1;
    const uint8_t p = pattern & 3;
    if (kRed[p][0] == r && kRed[p][1] == c) {
        return 0;
    }
    if (kBlue[p][0] == r && kBlue[p][1] == c) {
        return 2;
    }
    return 1;
}

// v becomes v - level[c] when v > level[c], else 0, for the channel c of every site.
void SubtractBlackLevelBayer(uint8_t pattern, const uint8_t level[3], int32_t width, int32_t height,
                             uint8_t* raw);
void SubtractBlackLevelBayer(uint8_t pattern, const uint16_t level[3], int32_t width,
                             int32_t height, uint16_t* raw);

// v becomes lut_c[v]; each table covers every value of the sample type.
void ApplyWhiteBalanceLutBayer(uint8_t pattern, const uint8_t* lutRed, const uint8_t* lutGreen,
                               const uint8_t* lutBlue, int32_t width, int32_t height, uint8_t* raw);
void ApplyWhiteBalanceLutBayer(uint8_t pattern, const uint16_t* lutRed, const uint16_t* lutGreen,
                               const uint16_t* lutBlue, int32_t width, int32_t height,
                               uint16_t* raw);

// One-sample raw frame into the output pixel layout (or through the user demosaic callback).
template <typename Sample>
void PL_ExpandMonoFrame(const PL<Sample>* pl, int32_t width, int32_t height, const Sample* raw,
                        Sample* out);

// Gray tone lookup in place; lut covers every value of the sample type.
template <typename Sample>
void ApplyGrayToneLut(const Sample* lut, int32_t width, int32_t height, Sample* image,
                      uint8_t bytesPerPixel);

} // namespace pel
