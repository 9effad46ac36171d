// Row kernels of demosaic method 1 written for the compiler to vectorise.
#pragma once

#include "sdk/pipeline/DemosaicFrame.h"

#include <cstdint>

namespace pel {

// The two estimates of count pixels of one kind in a row, two columns apart. rows[0..4] point
// at the first pixel in raw rows y - 2 .. y + 2. At red and blue sites e1 is green and e2 the
// diagonal colour; at green sites e1 is the left-right colour and e2 the up-down colour.
// Both are clamped to [0, maxValue]. form is Vector128 or Vector256.
void VngRowEstimates(KernelForm form, bool greenSites, const uint8_t* const rows[5], int32_t count,
                     int32_t maxValue, int32_t* e1, int32_t* e2);
void VngRowEstimates(KernelForm form, bool greenSites, const uint16_t* const rows[5], int32_t count,
                     int32_t maxValue, int32_t* e1, int32_t* e2);

} // namespace pel
