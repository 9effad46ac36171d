// Vector forms of the reversal of rows of pixels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pel {

// In place, from both ends of the rows at once: exchanges pixel j of row a with pixel
// width - 1 - j of row b for j from 0 up to the returned J <= count, in whole vector blocks;
// the caller exchanges [J, count). a and b are distinct rows, or the same row with
// count <= width / 2 (a mirror). Reads and writes only the rows' width pixels. Pixels of 1, 2,
// 3, 4, 6 or 8 bytes (others return 0). Unless fetchAhead is 0, the lines fetchAhead bytes
// on from those it exchanges are prefetched. Needs AVX2.
int32_t ExchangeReversedPixelsAvx2(unsigned char* a, unsigned char* b, int32_t width, int32_t count,
                                   uint32_t pixelBytes, std::ptrdiff_t fetchAhead);

} // namespace pel
