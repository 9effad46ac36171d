// Vector form of the unsharp-mask combine of 8-bit rows, in place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pel {

// row[j] = combine(row[j], blur[j]) for the leading whole vectors of count samples, a fourth
// sample of a pixel (n == 4) kept; returns how many samples it did (a multiple of 32, 0 when
// amount is outside what 16-bit lanes hold exactly). The caller finishes the row in scalar.
// Needs AVX2.
std::size_t UsmCombineRow8Avx2(uint8_t* row, const uint8_t* blur, std::size_t count, uint32_t n,
                               int32_t amount, int32_t threshold, int32_t maxValue);

} // namespace pel
