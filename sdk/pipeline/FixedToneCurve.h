// The fixed filmic tone curve, one table per bit depth (8, 10, 12, 14, 16).
#pragma once

#include <cstdint>

namespace pel {

// 256 entries.
const uint8_t* FixedToneCurve8();
// 2^bitDepth entries for bitDepth 10, 12, 14 or 16; any other depth gets the 16-bit table.
const uint16_t* FixedToneCurveDeep(uint32_t bitDepth);
// Entries of the table FixedToneCurveDeep returns for a depth.
uint32_t FixedToneCurveDeepCount(uint32_t bitDepth);

} // namespace pel
