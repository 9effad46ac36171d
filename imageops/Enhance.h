// Enhance filters: smoothing and sharpening kernels, histogram equalisation, median and rank.
#pragma once

#include "image/PackedDib.h"

// EnhanceFilterCode: the Enhance page's filter choice.
enum EnhanceFilterCode : int {
    EnhanceLowPass = 0,
    EnhanceHighPass = 1,
    EnhanceGauss = 2,
    EnhanceHighGauss = 3,
    EnhanceEqualization = 4,
    EnhanceSharpness = 5,
    EnhanceFlatten = 6,
    EnhanceMedian = 7,
    EnhanceRank = 8,
};

// EqualizeMapping: the transfer curve of the equalisation.
enum EqualizeMapping : int {
    EqualizeUniform = 0,
    EqualizeLog = 1,
    EqualizeExp = 2,
    EqualizeStretch = 3,
};

int ApplyEnhanceFilter(PackedDib* dib, int sizeIndex, int passes, int strength, int windowSize,
                       int rankPercent, int code, int localSwitch, int mapping);

// Whole image, 8- and 24-bit (24-bit: one table from the luminance for all channels).
int EqualizeDibUniform(PackedDib* dib);
int EqualizeDibLog(PackedDib* dib);
int EqualizeDibExp(PackedDib* dib);
int EqualizeDibStretch(PackedDib* dib);
// Square tiles of side tileSide, each equalised on its own; other bit counts stay (result 1).
int EqualizeDibTilesUniform(PackedDib* dib, int tileSide);
int EqualizeDibTilesLog(PackedDib* dib, int tileSide);
int EqualizeDibTilesExp(PackedDib* dib, int tileSide);
int EqualizeDibTilesStretch(PackedDib* dib, int tileSide);

// Rank filter over a square window (side 3, 5, 7 ...): element rank x (s*s - 1) / 100
// of the sorted window; rank 50 is the median. Border pixels keep the pass input.
int RankFilterDib(PackedDib* dib, int windowSide, int passes, int rankPercent);
// -1, 0 or 1 by unsigned byte value: the ascending order of the rank filter.
int CompareBytes(const void* a, const void* b);

// The transfer curve T(c) of a mapping for a cdf value c (0..1), before limiting.
double EqualizeTransfer(int mapping, double c);
