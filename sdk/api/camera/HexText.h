// HexText: byte blobs as settings text ("x" and two lower-case hex digits a byte).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// Value of one hex digit of either case, or -1.
int HexDigitValue(char c);

// "x" followed by the digits, high nibble first; an empty blob is "x".
std::string EncodeHexText(const uint8_t* data, size_t length);
// Text beginning with "x" and of odd length: the digits after the "x"; text of
// even length: all of it; anything else, or a non-hex digit: an empty blob.
std::vector<uint8_t> DecodeHexText(std::string_view text);

} // namespace pelmora
