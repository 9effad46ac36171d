// Vector form of a 256-entry byte lookup in place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pel {

// p[i] = table[p[i]] for all n bytes. Needs AVX-512 with VBMI (byte permutes across the
// whole 512-bit table quarter).
void MapBytesVbmi(const uint8_t* table, uint8_t* p, std::size_t n);
// The same in 256-bit vectors by 16-entry byte shuffles (AVX2).
void MapBytesAvx2(const uint8_t* table, uint8_t* p, std::size_t n);

} // namespace pel
