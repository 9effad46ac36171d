// Row kernels of demosaic method 2 written for the compiler to vectorise.
#pragma once

#include "sdk/pipeline/DemosaicFrame.h"

#include <cstddef>
#include <cstdint>

namespace pel {

// Each kernel handles count sites of one kind in a row, two columns apart. Raw rows and green
// rows come split by column parity: a row pointer p of the first site x reads the sample at
// x + 2m as p[m] and the one at x + 2m + 1 as p[other + m]. Greens are the method's green plane
// (raw at green sites, estimates at red and blue sites, the border ring's values on the ring).
// Results are clamped to [0, maxValue] and written one per site. form is Vector128 or Vector256.

// Green at red and blue sites from raw rows y - 2 .. y + 2.
void DirectionalGreens(KernelForm form, const uint8_t* const raw[5], std::ptrdiff_t other,
                       int32_t count, int32_t maxValue, int32_t* green);
void DirectionalGreens(KernelForm form, const uint16_t* const raw[5], std::ptrdiff_t other,
                       int32_t count, int32_t maxValue, int32_t* green);

// At green sites: the left-right colour (leftRight) and the up-down colour (upDown), from green
// rows and raw rows y - 1 .. y + 1.
void DirectionalGreenSites(KernelForm form, const int32_t* const green[3],
                           const uint8_t* const raw[3], std::ptrdiff_t other, int32_t count,
                           int32_t maxValue, int32_t* leftRight, int32_t* upDown);
void DirectionalGreenSites(KernelForm form, const int32_t* const green[3],
                           const uint16_t* const raw[3], std::ptrdiff_t other, int32_t count,
                           int32_t maxValue, int32_t* leftRight, int32_t* upDown);

// At red and blue sites: the diagonal colour, from green rows y - 1 .. y + 1 and raw rows
// y - 2 .. y + 2.
void DirectionalColourSites(KernelForm form, const int32_t* const green[3],
                            const uint8_t* const raw[5], std::ptrdiff_t other, int32_t count,
                            int32_t maxValue, int32_t* diagonal);
void DirectionalColourSites(KernelForm form, const int32_t* const green[3],
                            const uint16_t* const raw[5], std::ptrdiff_t other, int32_t count,
                            int32_t maxValue, int32_t* diagonal);

} // namespace pel
