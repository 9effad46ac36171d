// Hand-vectorised row kernels of demosaic method 1 for 8-bit and 12-bit samples (SSE4.1, AVX2).
#pragma once

#include "sdk/pipeline/DemosaicDirectionalSimd.h"
#include "sdk/pipeline/DemosaicFrame.h"

#include <cstddef>
#include <cstdint>

namespace pel {

// Raw rows come split by column parity: a row pointer p of the first site x reads the sample
// at x + 2m as p[m] and the one at x + 2m + 1 as p[other + m]. Samples run in 16-bit lanes,
// where every gradient, threshold and sum of the method fits: any 8-bit samples, 16-bit ones up
// to kVngNarrowMax (12-bit data). The kernels work a whole vector at a time: they may read up
// to kVngSlack samples past the last site's neighbourhood and write up to kVngSlack estimates
// past count, so the caller pads its rows and results.
constexpr std::ptrdiff_t kVngSlack = 64;
constexpr int32_t kVngNarrowMax = 4095;

template <typename T> struct VngKernels {
    // The two estimates of count sites of one kind in a row, two columns apart, from raw rows
    // y - 2 .. y + 2, clamped to [0, maxValue]. At red and blue sites e1 is green and e2 the
    // diagonal colour; at green sites e1 is the row's colour (left-right) and e2 the other
    // (up-down).
    void (*colourSites)(const T* const raw[5], std::ptrdiff_t other, int32_t count,
                        int32_t maxValue, T* e1, T* e2);
    void (*greenSites)(const T* const raw[5], std::ptrdiff_t other, int32_t count, int32_t maxValue,
                       T* e1, T* e2);
};
using VngKernels8 = VngKernels<uint8_t>;
using VngKernels16 = VngKernels<uint16_t>;

// The kernels of each instruction set; the caller checks the processor first. The 16-bit ones
// take samples up to kVngNarrowMax only.
const VngKernels8& VngKernels8Sse41();
const VngKernels8& VngKernels8Avx2();
const VngKernels16& VngKernels16NarrowSse41();
const VngKernels16& VngKernels16NarrowAvx2();

// Rows 2 .. h - 3 of the frame, for w and h of at least 5: the ring's sides by sides, then
// columns 2 .. w - 3. The output holds three or four samples a pixel, the fourth left alone.
// Splitting and interleaving come from method 2's files of the same instruction set. The
// 16-bit form runs the narrow kernels on rows whose raw rows y - 2 .. y + 2 are all at most
// kVngNarrowMax, the compiler-vectorised kernels of form on the others.
void VngRowsSplit(const VngKernels8& kernels, const DemosaicPlaneKernels<uint8_t>& rowKernels,
                  const uint8_t* map, int32_t w, int32_t h, const uint8_t* raw,
                  const DemosaicOutput<uint8_t>& out, int32_t maxValue,
                  const DemosaicBorderSides<uint8_t>& sides);
void VngRowsSplit(const VngKernels16& narrow, KernelForm form,
                  const DemosaicPlaneKernels<uint16_t>& rowKernels, const uint8_t* map, int32_t w,
                  int32_t h, const uint16_t* raw, const DemosaicOutput<uint16_t>& out,
                  int32_t maxValue, const DemosaicBorderSides<uint16_t>& sides);

} // namespace pel
