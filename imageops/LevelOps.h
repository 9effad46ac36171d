// Histograms, binarisation, the automatic threshold and the automatic level stretches.
#pragma once

#include "image/PackedDib.h"

#include <cstdint>

// Histogram channels: 1 red, 2 green, 3 blue, 4 integer luminance (30 R + 59 G + 11 B) / 100.
constexpr int HistogramLuminance = 4;

// Default clip of the automatic stretches: 50 / 10000 of the pixels at each end.
constexpr int DefaultClipPerTenThousand = 50;

// Counts one channel of every pixel of a 1/4/8/24-bit image into hist (cleared first).
int ComputeDibHistogram(const PackedDib* dib, int32_t hist[256], int channel);
// Replacing: a 1-bit black-and-white image at threshold 0..255.
int ThresholdDib(PackedDibPtr& dib, int threshold);
// The median luminance (0..255); 0 for bit counts other than 1/4/8/24.
int ComputeDibAutoThreshold(const PackedDib* dib);
// In place: one common stretch range for all channels, clipping the fractions
// lowFraction and 1 - highFraction of the pixels.
int AutoContrastDib(PackedDib* dib, double lowFraction, double highFraction);
// In place: one stretch range per channel.
int AutoLevelDib(PackedDib* dib, double lowFraction, double highFraction);

// Level v stretched with (lo, hi): 0 below lo, 255 above hi, linear between; hi > lo.
inline uint8_t StretchLevel(int v, int lo, int hi)
{
    if (v < lo)
        return 0;
    if (v > hi)
        return 255;
    return uint8_t((v - lo) * 255 / (hi - lo));
}
