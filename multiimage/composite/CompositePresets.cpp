// Colour composite preset lists: writing version 3, reading versions 1 to 3.
#include "multiimage/composite/CompositePresets.h"

#include "libsrc/md5/Md5.h"
#include "multiimage/composite/CompositeArithmetic.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using Signature = std::array<uint8_t, 16>;
// Writes preset lists to a byte block and reads them back, refusing blocks whose signature or MD5
// digest does not match. A block is a 16-byte signature naming the version, a 16-byte digest of
// everything from byte 32 on, then a count and the presets. Writer appends little-endian values,
// and Reader takes them back in the same order, checking the bytes left before it moves on. Counts
// are checked against the remaining bytes before memory is sized by them.
constexpr Signature SignatureV3 = {0x9C, 0xAF, 0x1A, 0xB6, 0x7D, 0xEE, 0x46, 0x4C,
                                   0xAB, 0x56, 0x85, 0x88, 0x79, 0x57, 0x90, 0xB2};
constexpr Signature SignatureV2 = {0x50, 0xAD, 0xDB, 0x63, 0xA3, 0xE8, 0xBB, 0x47,
                                   0x9C, 0x49, 0xC7, 0xE1, 0xAC, 0x68, 0x87, 0x70};
constexpr Signature SignatureV1 = {0x24, 0x88, 0x2E, 0x52, 0x42, 0x28, 0x63, 0x4A,
                                   0xB2, 0x19, 0x95, 0x16, 0x07, 0x88, 0x5D, 0xF9};

// The smallest a preset can be: name length, five values, channel count.
constexpr size_t MinPresetBytes = 4 + 20 + 4;
// Signature 16, digest 16 and preset count 4.
constexpr size_t HeaderBytes = 36;

void Digest(const uint8_t* data, size_t size, uint8_t out[16])
{
    Md5Context ctx;
    Md5Init(&ctx);
    // The digest covers the whole tail, fed in pieces the 32-bit length takes.
    while (size > 0) {
        const auto piece = uint32_t(std::min<size_t>(size, 1u << 30));
        Md5Update(&ctx, data, piece);
        data += piece;
        size -= piece;
    }
    Md5Final(out, &ctx);
}

class Writer {
public:
    // Lowest byte first, whatever the machine's own byte order: 0x01020304 is stored as 04 03 02
    // 01.
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    // The length counts UTF-16 units, not bytes, and no terminator is written.
    void text(const std::u16string& s)
    {
        u32(uint32_t(s.size()));
        for (char16_t c : s) {
            bytes.push_back(uint8_t(c));
            bytes.push_back(uint8_t(c >> 8));
        }
    }
    std::vector<uint8_t> bytes;
};

class Reader {
public:
    Reader(const uint8_t* data, size_t size, size_t at) : m_data(data), m_size(size), m_at(at) {}
    // The position must not exceed the size, or this unsigned difference would wrap. Each read
    // keeps to that by checking before it advances.
    size_t left() const { return m_size - m_at; }
    bool u32(uint32_t& v)
    {
        if (left() < 4)
            return false;
        v = uint32_t(m_data[m_at]) | uint32_t(m_data[m_at + 1]) << 8 |
            uint32_t(m_data[m_at + 2]) << 16 | uint32_t(m_data[m_at + 3]) << 24;
        m_at += 4;
        return true;
    }
    bool i32(int32_t& v)
    {
        uint32_t u;
        if (!u32(u))
            return false;
        v = int32_t(u);
        return true;
    }
    // A counted UTF-16LE text; the count is checked against the bytes left first. Texts
    // longer than keep are read whole and cut.
    bool text(std::u16string& s, size_t keep)
    {
        uint32_t length;
        // Halving the bytes left avoids doubling a length read from the data, which could overflow
        // where size_t has 32 bits.
        if (!u32(length) || size_t(length) > left() / 2)
            return false;
        const size_t kept = std::min<size_t>(length, keep);
        s.resize(kept);
        for (size_t i = 0; i < kept; ++i)
            s[i] = char16_t(m_data[m_at + 2 * i] | m_data[m_at + 2 * i + 1] << 8);
        // Skips the full stored length, even when the text was cut, so the next read starts at the
        // right place.
        m_at += size_t(length) * 2;
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at;
};

bool ReadChannel(Reader& r, int version, CompositePresetChannel& c)
{
    // Version 1 stores seven values, so the exposure fields stay 0 for it. Collecting the values
    // first leaves the channel untouched when one is missing.
    int32_t v[10] = {};
    const int fields = version == 1 ? 7 : 10;
    for (int i = 0; i < fields; ++i)
        if (!r.i32(v[i]))
            return false;
    c.colour = v[0];
    c.brightness = v[1];
    c.contrast = v[2];
    c.gamma = v[3];
    c.xOffset = v[4];
    c.yOffset = v[5];
    c.background = v[6];
    c.autoExposure = v[7];
    c.exposureTime = v[8];
    c.gain = v[9];
    if (version == 3)
        return r.text(c.dyeName, MaxChannelDyeName);
    return true;
}

} // namespace

std::vector<uint8_t> SerializeCompositePresets(const std::vector<CompositePreset>& presets)
{
    Writer w;
    w.bytes.assign(SignatureV3.begin(), SignatureV3.end());
    // Reserves the digest's place in bytes 16 to 31; the data it covers starts after it.
    w.bytes.resize(32, 0);
    w.u32(uint32_t(presets.size()));
    for (const CompositePreset& p : presets) {
        w.text(p.name);
        for (int32_t v : {p.brightness, p.contrast, p.gamma, p.xOffset, p.yOffset})
            w.i32(v);
        w.u32(uint32_t(p.channels.size()));
        for (const CompositePresetChannel& c : p.channels) {
            for (int32_t v : {c.colour, c.brightness, c.contrast, c.gamma, c.xOffset, c.yOffset,
                              c.background, c.autoExposure, c.exposureTime, c.gain})
                w.i32(v);
            w.text(c.dyeName);
        }
    }
    // Must come last, as the digest covers the count and every preset. It is written outside the
    // range it covers.
    Digest(w.bytes.data() + 32, w.bytes.size() - 32, w.bytes.data() + 16);
    // A member is not moved out implicitly on return, so without the move the block would be
    // copied.
    return std::move(w.bytes);
}

// A bad header, digest or count gives an empty list. If a preset breaks off later, the list keeps
// its full count: earlier entries are complete, the broken one holds what was read, and the rest
// keep their defaults.
std::vector<CompositePreset> ParseCompositePresets(const uint8_t* data, size_t size)
{
    if (!data || size < HeaderBytes)
        return {};
    int version = 0;
    if (std::memcmp(data, SignatureV3.data(), 16) == 0)
        version = 3;
    else if (std::memcmp(data, SignatureV2.data(), 16) == 0)
        version = 2;
    else if (std::memcmp(data, SignatureV1.data(), 16) == 0)
        version = 1;
    else
        return {};
    uint8_t digest[16];
    Digest(data + 32, size - 32, digest);
    if (std::memcmp(digest, data + 16, 16) != 0)
        return {};
    Reader r(data, size, 32);
    uint32_t count = 0;
    // Cannot fail, because the size check above guarantees the four bytes.
    r.u32(count);
    // Every preset takes at least MinPresetBytes: a larger count cannot be genuine.
    if (count > r.left() / MinPresetBytes)
        return {};
    std::vector<CompositePreset> presets(count);
    // The smallest channel entry: 7 values of 4 bytes in version 1, 10 in version 2, and 10 plus a
    // name length in version 3.
    const size_t entryBytes = version == 1 ? 28 : version == 2 ? 40 : 44;
    for (CompositePreset& p : presets) {
        int32_t values[5];
        uint32_t channels = 0;
        bool ok = r.text(p.name, SIZE_MAX);
        for (int i = 0; ok && i < 5; ++i)
            ok = r.i32(values[i]);
        ok = ok && r.u32(channels);
        if (!ok)
            break;
        p.brightness = values[0];
        p.contrast = values[1];
        p.gamma = values[2];
        p.xOffset = values[3];
        p.yOffset = values[4];
        // Version 3 entries carry a dye name, so their block's size shows only while reading;
        // the smallest entry still bounds the count.
        if (size_t(channels) > r.left() / entryBytes)
            break;
        p.channels.resize(channels);
        bool complete = true;
        for (CompositePresetChannel& c : p.channels)
            if (!ReadChannel(r, version, c)) {
                complete = false;
                break;
            }
        if (!complete)
            break;
    }
    return presets;
}

// Windows menus take a single ampersand as the mark for an access key and show a doubled one as
// itself, so "R&D" becomes "R&&D".
std::u16string EscapeMenuAmpersands(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        out.push_back(c);
        if (c == u'&')
            out.push_back(u'&');
    }
    return out;
}
