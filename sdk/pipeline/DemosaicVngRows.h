// Row kernels of demosaic method 1 written for the compiler to vectorise.
#pragma once

#include "sdk/pipeline/DemosaicFrame.h"

#include <cstddef>
#include <cstdint>

namespace pel {

// The two estimates of count pixels of one kind in a row, two columns apart. The raw rows
// y - 2 .. y + 2 come split by column parity: rows[k][m] is row k's sample at x + 2m and
// rows[k][other + m] its sample at x + 2m + 1, x the first pixel (m from -1). At red and blue sites
// e1 is green and e2 the diagonal colour; at green sites e1 is the left-right colour and e2 the
// up-down colour. Both are clamped to [0, maxValue]. form is Vector128 or Vector256.
// byteSamples: the rows hold 8-bit samples (widened to 16 bits, which the loop handles faster).
void VngRowEstimates(KernelForm form, bool greenSites, bool byteSamples,
                     const uint16_t* const rows[5], std::ptrdiff_t other, int32_t count,
                     int32_t maxValue, int32_t* e1, int32_t* e2);

} // namespace pel
