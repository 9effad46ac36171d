// TextConvert: conversions between the SDK's UTF-16 text and 8-bit text.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// UTF-16 to UTF-8; a null pointer gives an empty text, unpaired surrogates U+FFFD.
std::string Utf8(const char16_t* text);
std::string Utf8(std::u16string_view text);
// UTF-8 to UTF-16; invalid bytes give U+FFFD.
std::u16string Utf16(std::string_view text);
// Length of a zero-terminated UTF-16 text, reading at most max units.
size_t U16Length(const char16_t* text, size_t max);
// A printable stand-in for a null 8-bit text in trace lines.
inline const char* TraceText(const char* text) {
    return text ? text : "(null)";
}

} // namespace pelmora
