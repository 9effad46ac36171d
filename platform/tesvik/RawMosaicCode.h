// The camera SDK's code of a raw mosaic, and what it becomes when rows turn over or a file
// names the pattern its own way.
#pragma once

#include <cstdint>

// The SDK names the four sites of a 2x2 cell column by column, in the order the buffer's rows
// come: (column 0, row 0), (column 0, row 1), (column 1, row 0), (column 1, row 1); its four
// letters lie in memory order, lowest byte first. "YYYY" is a mono frame.
inline constexpr uint32_t RawCodeOf(const char (&c)[5])
{
    return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
           uint32_t(uint8_t(c[3])) << 24;
}

inline constexpr bool IsBayerRawCode(uint32_t code)
{
    return code == RawCodeOf("RGGB") || code == RawCodeOf("GRBG") || code == RawCodeOf("GBRG") ||
           code == RawCodeOf("BGGR");
}

// The code of the same mosaic with its rows in the opposite order. With an even number of rows
// the first row takes the phase of the old second one; with an odd number nothing changes.
inline constexpr uint32_t RawCodeRowsReversed(uint32_t code, int64_t height)
{
    if (!IsBayerRawCode(code) || height % 2 != 0)
        return code;
    // ABCD (column-wise) becomes BADC: each column's two sites change places.
    return (code & 0x00FF00FFu) << 8 | (code & 0xFF00FF00u) >> 8;
}

// The pattern as files name it, row by row from the first row (RGGB: red, green on the first
// row), as the same 32-bit letters; mono and other codes unchanged.
inline constexpr uint32_t RawCodeRowWise(uint32_t code)
{
    if (!IsBayerRawCode(code))
        return code;
    // Column-wise ABCD is row-wise ACBD: the middle two letters change places.
    return (code & 0xFF0000FFu) | (code & 0x0000FF00u) << 8 | (code & 0x00FF0000u) >> 8;
}
