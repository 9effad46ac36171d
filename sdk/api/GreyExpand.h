// GreyExpand: widening of grey frames into DIB-style RGB rows for the exported converter.
#pragma once

#include <cstdint>

namespace pelmora {

// Row stride of a DIB row of the given bit count, padded to 4 bytes.
constexpr uint32_t DibStride(uint32_t width, uint32_t bitCount) {
    return (width * bitCount + 31) / 32 * 4;
}

// Expands width x height grey samples (bytes for bitDepth <= 8, 16-bit words
// for 9..15) into rows of bitCount 24, 32, 48 or 64, rows kept in input order.
// Returns false, writing nothing, for a depth of 16 or more, an unsupported bit
// count, 48/64 bits from 8-bit input, or a non-positive size.
bool ExpandGrey(const void* input, void* output, int32_t width, int32_t height, uint8_t bitDepth,
                uint8_t bitCount);

} // namespace pelmora
