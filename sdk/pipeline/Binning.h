// Software binning of raw frames in place by factors 2..8: saturated sums, wrapped sums, averages.
#pragma once

#include <cstdint>

namespace pel {

// High nibble of the "BINNING" camera option.
enum BinMode : uint8_t {
    SaturatedSum = 0x00,
    WrappedSum = 0x40,
    Average = 0x80,
};

using BinKernel8 = void (*)(uint8_t* samples, uint32_t width, uint32_t height, uint8_t bitDepth,
                            bool bayer);
using BinKernel16 = void (*)(uint16_t* samples, uint32_t width, uint32_t height, uint8_t bitDepth,
                             bool bayer);

// Output size of one side: floor(size / f) rounded down to even.
constexpr uint32_t BinnedSize(uint32_t size, uint32_t factor)
{
    const uint32_t q = size / factor;
    return q - (q % 2);
}

#define PEL_DECLARE_BIN(f)                                                                         \
    void BinKernel##f##_v1(uint8_t*, uint32_t, uint32_t, uint8_t, bool);                           \
    void BinKernel##f##_v2(uint16_t*, uint32_t, uint32_t, uint8_t, bool);                          \
    void BinKernel##f##_v5(uint8_t*, uint32_t, uint32_t, uint8_t, bool);                           \
    void BinKernel##f##_v6(uint16_t*, uint32_t, uint32_t, uint8_t, bool);
#define PEL_DECLARE_BIN_WRAPPED(f)                                                                 \
    void BinKernel##f##_v3(uint8_t*, uint32_t, uint32_t, uint8_t, bool);                           \
    void BinKernel##f##_v4(uint16_t*, uint32_t, uint32_t, uint8_t, bool);

PEL_DECLARE_BIN(2)
PEL_DECLARE_BIN(3)
PEL_DECLARE_BIN(4)
PEL_DECLARE_BIN(5)
PEL_DECLARE_BIN(6)
PEL_DECLARE_BIN(7)
PEL_DECLARE_BIN(8)
PEL_DECLARE_BIN_WRAPPED(3)
PEL_DECLARE_BIN_WRAPPED(4)
PEL_DECLARE_BIN_WRAPPED(5)
PEL_DECLARE_BIN_WRAPPED(6)
PEL_DECLARE_BIN_WRAPPED(7)
PEL_DECLARE_BIN_WRAPPED(8)
#undef PEL_DECLARE_BIN
#undef PEL_DECLARE_BIN_WRAPPED

// The member for a factor and mode (0x00 saturated, 0x40 wrapped, any other value average);
// null for factors outside 2..8 and for the wrapped sum at factor 2, which the caller computes.
BinKernel8 SelectBinKernel8(uint32_t factor, uint8_t mode);
BinKernel16 SelectBinKernel16(uint32_t factor, uint8_t mode);

} // namespace pel
