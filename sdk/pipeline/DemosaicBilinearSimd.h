// Hand-vectorised rows of the bilinear demosaic for three-sample pixels (SSSE3 and AVX2).
#pragma once

#include <cstdint>

namespace pel {

// One row of bilinear cells for three samples per pixel. x, u and d point at column 2 of the
// raw row and of the rows above and below, o at output pixel 2. greenFirst tells whether the
// even columns are green; colour (0 or 2) is the output sample of the row's other colour.
// Each routine does as many pixel pairs as whole vectors cover and returns that count; the
// caller finishes the row. Exact: every mean is the floor of the sum, as the scalar rule.
int32_t BilinearRow3Ssse3(const uint8_t* u, const uint8_t* x, const uint8_t* d, uint8_t* o,
                          int32_t pairs, bool greenFirst, int colour);
int32_t BilinearRow3Ssse3(const uint16_t* u, const uint16_t* x, const uint16_t* d, uint16_t* o,
                          int32_t pairs, bool greenFirst, int colour);
int32_t BilinearRow3Avx2(const uint8_t* u, const uint8_t* x, const uint8_t* d, uint8_t* o,
                         int32_t pairs, bool greenFirst, int colour);
int32_t BilinearRow3Avx2(const uint16_t* u, const uint16_t* x, const uint16_t* d, uint16_t* o,
                         int32_t pairs, bool greenFirst, int colour);

} // namespace pel
