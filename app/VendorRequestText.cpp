// Parsing and formatting of the vendor-request dialog's fields.
#include "app/VendorRequestText.h"

namespace {

// Returns 0 to 15, or -1 for any other character, so callers must test the sign before using it.
// 'b' and 'B' both give 11.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// A hexadecimal number made of digits only; nullopt for an empty text, any other character, or
// a value beyond 32 bits.
std::optional<uint32_t> ParseHex32(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    uint64_t value = 0;
    for (QChar c : text) {
        const int d = HexDigit(c);
        if (d < 0)
            return std::nullopt;
        // Checking after each digit keeps the earlier value within 32 bits, so the multiplication
        // cannot overflow 64 bits. Leading zeros are free: "000000001" is 1.
        value = value * 16 + uint64_t(d);
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return uint32_t(value);
}

} // namespace

std::optional<uint16_t> ParseHex16(const QString& text)
{
    // Only the outer spaces go; "1 2" and "0x10" are refused for the space and the x.
    const auto value = ParseHex32(text.trimmed());
    if (!value || *value > 0xFFFF)
        return std::nullopt;
    return uint16_t(*value);
}

std::optional<uint32_t> ParseRequestLength(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Handled here because ParseHex32 refuses an empty text.
    if (trimmed.isEmpty())
        return 0u;
    // The buffer is allocated from this number: one control transfer is its upper bound.
    const auto value = ParseHex32(trimmed);
    if (!value || *value > 0xFFFF)
        return std::nullopt;
    return *value;
}

std::vector<uint8_t> ParseRequestBuffer(const QString& text, uint32_t length)
{
    // Starting from zeros gives the bytes beyond the end of a short text their value.
    std::vector<uint8_t> bytes(length, 0);
    for (uint32_t i = 0; i < length && qsizetype(2 * i) < text.size(); ++i) {
        const int high = HexDigit(text.at(2 * i));
        const int low = qsizetype(2 * i + 1) < text.size() ? HexDigit(text.at(2 * i + 1)) : -1;
        // With length 2, "1g2" gives 10 20: the g and the missing fourth character both count as
        // 0. The text is not trimmed, so a space takes up half a byte too.
        bytes[i] = uint8_t((high < 0 ? 0 : high) << 4 | (low < 0 ? 0 : low));
    }
    return bytes;
}

QString RequestBufferText(const uint8_t* data, uint32_t count)
{
    static const char digits[] = "0123456789abcdef";
    QString text;
    text.reserve(qsizetype(count) * 2);
    for (uint32_t i = 0; i < count; ++i) {
        text += QLatin1Char(digits[data[i] >> 4]);
        text += QLatin1Char(digits[data[i] & 15]);
    }
    return text;
}

QString RequestResultText(int32_t hr)
{
    // Success codes other than 0, such as 1, also read as OK.
    if (hr >= 0)
        return QStringLiteral("HRESULT: OK");
    if (uint32_t(hr) == 0x80004005u)
        return QStringLiteral("HRESULT: FAIL");
    // The unsigned cast prints the bit pattern, without a minus sign.
    return QStringLiteral("HRESULT: 0x%1").arg(uint32_t(hr), 8, 16, QLatin1Char('0'));
}
