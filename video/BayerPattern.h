// Bayer pattern names as files store them and the raw-frame codes the camera SDK converts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The raw-frame codes: four letters in memory order, lowest byte first.
constexpr uint32_t FourccMono = 0x59595959; // "YYYY"
constexpr uint32_t FourccRggb = 0x42474752; // "RGGB"
constexpr uint32_t FourccGrbg = 0x47425247; // "GRBG"
constexpr uint32_t FourccGbrg = 0x47524247; // "GBRG"
constexpr uint32_t FourccBggr = 0x52474742; // "BGGR"

bool IsBayerFourcc(uint32_t fourcc);

// Files name a pattern row by row from the top image row ("RGGB": red, green
// on the first row). The SDK's code names the cells of a buffer whose first
// row is the bottom image row, column by column: (column 0, row 0),
// (column 0, row 1), (column 1, row 0), (column 1, row 1). Turning a file's
// rows bottom-up flips the pattern vertically only when the height is even;
// with an odd height the bottom row has the top row's phase.
//
// The code for a bottom-up buffer of the given height whose file pattern is
// text; 0 when text is not one of the four patterns.
uint32_t SdkFourccForFilePattern(std::string_view text, int64_t height);

// The inverse: the file pattern (top row first) of a bottom-up buffer with
// the given code; empty when the code is not a Bayer code.
std::string FilePatternForSdkFourcc(uint32_t fourcc, int64_t height);
