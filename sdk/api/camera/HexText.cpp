// HexText: encoding and decoding of hex blob text.
#include "sdk/api/camera/HexText.h"

namespace pelmora {

// Converts byte blobs to hex text and back. The encoder writes a marker and two digits a byte; the
// decoder strips the marker if present and looks up each digit through HexDigitValue, whose -1
// rejects the whole text.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string EncodeHexText(const uint8_t* data, size_t length) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(1 + 2 * length);
    out += 'x';
    for (size_t i = 0; i < length; ++i) {
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
    }
    return out;
}

std::vector<uint8_t> DecodeHexText(std::string_view text) {
    std::string_view digits;
    // Digits come in pairs, so an odd length means a marker: bytes 0f a0 encode to the five
    // characters x0fa0. Empty text is even and gives an empty blob.
    if (text.size() % 2 == 1) {
        if (text[0] != 'x')
            return {};
        digits = text.substr(1);
    } else {
        digits = text;
    }
    std::vector<uint8_t> out;
    out.reserve(digits.size() / 2);
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int h = HexDigitValue(digits[i]), l = HexDigitValue(digits[i + 1]);
        if (h < 0 || l < 0)
            return {};
        out.push_back(static_cast<uint8_t>(h << 4 | l));
    }
    return out;
}

} // namespace pelmora
