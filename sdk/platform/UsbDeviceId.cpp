// UsbDeviceId: formatting and reading of camera id texts.
#include "sdk/platform/UsbDeviceId.h"

namespace pelmora {
namespace {

// Returns 0 to 15, or -1 for a character that is no hex digit, so a caller must test the sign
// before using the result as a value.
int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Up to four hex digits at pos, as "%04hx" reads them; at least one.
std::optional<uint16_t> ReadHex4(std::u16string_view s, size_t& pos)
{
    uint32_t v = 0;
    size_t n = 0;
    // The cap of four digits keeps v within 16 bits, so the narrowing on return loses nothing; a
    // fifth digit is left unread at pos.
    while (n < 4 && pos < s.size() && HexDigit(s[pos]) >= 0) {
        v = v * 16 + static_cast<uint32_t>(HexDigit(s[pos]));
        ++pos;
        ++n;
    }
    if (n == 0)
        return std::nullopt;
    return static_cast<uint16_t>(v);
}

// Moves pos past the literal only on a match and leaves it alone otherwise. pos must not be beyond
// s.size(), because substr throws there.
bool Expect(std::u16string_view s, size_t& pos, std::u16string_view literal)
{
    if (s.substr(pos, literal.size()) != literal)
        return false;
    pos += literal.size();
    return true;
}

std::optional<UsbDeviceId> ParsePath(std::u16string_view s, std::u16string_view vid,
                                     std::u16string_view pid)
{
    size_t pos = 0;
    UsbDeviceId id;
    id.devicePath = true;
    if (!Expect(s, pos, vid))
        return std::nullopt;
    const auto v = ReadHex4(s, pos);
    if (!v || !Expect(s, pos, pid))
        return std::nullopt;
    const auto p = ReadHex4(s, pos);
    // Zero is how UsbDeviceId says that no vendor is named, so a path with a zero id cannot be
    // represented and is refused.
    if (!p || *v == 0 || *p == 0)
        return std::nullopt;
    id.vendorId = *v;
    id.productId = *p;
    return id;
}

} // namespace

std::u16string FormatDeviceId(uint32_t index, uint16_t productId)
{
    const std::string digits = std::to_string(index);
    static const char kHex[] = "0123456789abcdef";
    std::u16string out(digits.begin(), digits.end());
    out += u'-';
    // Takes the four-bit groups from the highest down and keeps leading zeros: index 3 with
    // product 0x0A3F gives "3-0a3f".
    for (int shift = 12; shift >= 0; shift -= 4)
        out += static_cast<char16_t>(kHex[(productId >> shift) & 0xF]);
    return out;
}

std::optional<UsbDeviceId> ParseDeviceId(std::u16string_view s)
{
    // A leading backslash commits the text to the path form. The prefixes are compared whole in
    // one case or the other, so a mix such as "usb#VID_" fails, while the hex digits may be in
    // either case.
    if (!s.empty() && s[0] == u'\\') {
        if (auto id = ParsePath(s, u"\\\\?\\usb#vid_", u"&pid_"))
            return id;
        return ParsePath(s, u"\\\\?\\USB#VID_", u"&PID_");
    }
    size_t pos = 0;
    uint64_t index = 0;
    size_t digits = 0;
    while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9') {
        index = index * 10 + static_cast<uint64_t>(s[pos] - u'0');
        // Tested after every digit, so a long run of digits cannot wrap the 64-bit total:
        // 4294967295 passes and 4294967296 is refused.
        if (index > 0xFFFFFFFFu)
            return std::nullopt;
        ++pos;
        ++digits;
    }
    if (digits == 0 || !Expect(s, pos, u"-"))
        return std::nullopt;
    const auto pid = ReadHex4(s, pos);
    if (!pid)
        return std::nullopt;
    UsbDeviceId id;
    id.index = static_cast<uint32_t>(index);
    id.productId = *pid;
    return id;
}

std::string NarrowId(std::u16string_view id)
{
    std::string out;
    out.reserve(id.size());
    // Works per UTF-16 unit, so the result is as long as the input and a surrogate pair shows as
    // two question marks.
    for (char16_t c : id)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

} // namespace pelmora
