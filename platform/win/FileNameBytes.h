// File names as bytes and as UTF-16 text, without loss; no Qt, so that the libraries that do
// without it (the capture library) name files by the same rule as the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace file_name_bytes {

constexpr char16_t RawByteBase = 0xDC00; // bytes 0x80..0xFF become U+DC80..U+DCFF

// Length of the well-formed UTF-8 sequence at bytes[i] (the table of well-formed sequences of
// the Unicode standard: no overlong forms, no surrogates, nothing past U+10FFFF), or 0.
inline size_t Utf8SequenceAt(std::string_view bytes, size_t i, char32_t& code)
{
    const auto at = [&](size_t k) { return uint8_t(bytes[i + k]); };
    const uint8_t b0 = at(0);
    const size_t left = bytes.size() - i;
    const auto cont = [](uint8_t b, uint8_t lo = 0x80, uint8_t hi = 0xBF) {
        return b >= lo && b <= hi;
    };
    if (b0 < 0x80) {
        code = b0;
        return 1;
    }
    if (b0 >= 0xC2 && b0 <= 0xDF && left >= 2 && cont(at(1))) {
        code = char32_t(b0 & 0x1F) << 6 | (at(1) & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && left >= 3) {
        const uint8_t lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const uint8_t hi = b0 == 0xED ? 0x9F : 0xBF; // ED A0..BF would be a surrogate
        if (cont(at(1), lo, hi) && cont(at(2))) {
            code = char32_t(b0 & 0x0F) << 12 | char32_t(at(1) & 0x3F) << 6 | (at(2) & 0x3F);
            return 3;
        }
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && left >= 4) {
        const uint8_t lo = b0 == 0xF0 ? 0x90 : 0x80;
        const uint8_t hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (cont(at(1), lo, hi) && cont(at(2)) && cont(at(3))) {
            code = char32_t(b0 & 0x07) << 18 | char32_t(at(1) & 0x3F) << 12 |
                   char32_t(at(2) & 0x3F) << 6 | (at(3) & 0x3F);
            return 4;
        }
    }
    return 0;
}

inline void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

inline bool IsRawByteUnit(char16_t c)
{
    return c >= RawByteBase + 0x80 && c <= RawByteBase + 0xFF;
}

} // namespace file_name_bytes

// The file system names files with bytes, nearly always UTF-8; the program keeps paths as UTF-16
// text. Every byte that is not part of valid UTF-8 becomes the unpaired low surrogate
// U+DC80 + (byte - 0x80), which no valid text holds, and becomes that byte again on the way
// out, so any name survives the round trip; a name that is text is unchanged both ways.
inline std::u16string DecodeFileName(std::string_view bytes)
{
    using namespace file_name_bytes;
    std::u16string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t code = 0;
        const size_t n = Utf8SequenceAt(bytes, i, code);
        if (n == 0) {
            out += char16_t(RawByteBase + uint8_t(bytes[i]));
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            out += char16_t(0xD800 + (code >> 10));
            out += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            out += char16_t(code);
        }
        i += n;
    }
    return out;
}

inline std::string EncodeFileName(std::u16string_view text)
{
    using namespace file_name_bytes;
    std::string out;
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + (char32_t(c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (IsRawByteUnit(c)) {
            out += char(c - RawByteBase);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Any other unpaired surrogate names no file any system gave us.
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}
