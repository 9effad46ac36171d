// Curves, range stretch and automatic range of palette and 24-bit images.
#pragma once

#include "image/PackedDib.h"

#include <cstdint>

// Four consecutive 256-entry tables: master, red, green, blue. Only the low
// byte of each entry is used as the output level. Owned by the caller.
struct CurveTables {
    int32_t table[4][256];
};
static_assert(sizeof(CurveTables) == 4 * 256 * 4);

constexpr int CurveMaster = 0;
constexpr int CurveRed = 1;
constexpr int CurveGreen = 2;
constexpr int CurveBlue = 3;

int ApplyDibCurves(PackedDib* dib, const CurveTables& tables);
// Maps low..high onto 0..255; when high equals low it becomes low + 1 for the caller.
int StretchDibRange(PackedDib* dib, int& low, int& high);
// Finds the range from the histograms (0.5 % clipped at each end), applies it
// and reports it. An image without a spread keeps its levels.
int AutoRangeDib(PackedDib* dib, int& low, int& high);
