/*
 * Turns a list of presets into one byte block and back, and moves that block to and from the
 * profile. The writer puts a signature and an MD5 digest in front of the little-endian fields; the
 * reader checks both before it parses, and returns either the whole list or an empty one. Both
 * sides walk the fields in the same order, so a change to one must be made in the other. Two more
 * functions convert between presets and the categories of a count, dropping the marks on the way.
 */
#include "count/ManualCountPresets.h"

#include "count/CountRecords.h"
#include "libsrc/md5/Md5.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::array<uint8_t, 16> SignatureV2 = {0x64, 0x42, 0x41, 0xBF, 0x90, 0xBB, 0xBA, 0x43,
                                                 0xBC, 0x33, 0xA1, 0x9A, 0x2B, 0x4B, 0x3D, 0x8F};
constexpr std::array<uint8_t, 16> SignatureV1 = {0x0E, 0xBE, 0xD7, 0xCB, 0x99, 0x96, 0x1E, 0x4A,
                                                 0x9F, 0x58, 0xF5, 0xA1, 0x9C, 0x05, 0x98, 0x66};
constexpr size_t HeaderBytes = 32;
// Smallest record a count can announce: a template of version 1 (colour and name length), a
// preset (name length and template count).
constexpr size_t MinTemplateV1 = 8;
constexpr size_t MinPreset = 8;

// Appends the low byte first whatever the machine's byte order: 0x12345678 becomes 78 56 34 12,
// which Cursor::U32 puts together again.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// The length prefix counts UTF-16 units, not bytes, and no terminator follows: "A" is written as
// 01 00 00 00 41 00.
void PutText(std::vector<uint8_t>& out, const QString& s)
{
    PutU32(out, uint32_t(s.size()));
    for (const QChar c : s) {
        out.push_back(uint8_t(c.unicode()));
        out.push_back(uint8_t(c.unicode() >> 8));
    }
}

std::array<uint8_t, 16> Digest(const uint8_t* data, size_t length)
{
    Md5Context ctx;
    Md5Init(&ctx);
    // The digest runs in pieces a 32-bit length can hold.
    while (length > 0) {
        const uint32_t piece = uint32_t(std::min<size_t>(length, 1u << 30));
        Md5Update(&ctx, data, piece);
        data += piece;
        length -= piece;
    }
    std::array<uint8_t, 16> out{};
    Md5Final(out.data(), &ctx);
    return out;
}

// Reads fields while they fit; every read says whether it did.
class Cursor {
public:
    // The length is measured from the start of data, not from pos, so pos must not exceed it, or
    // Left() would wrap round to a huge value.
    Cursor(const uint8_t* data, size_t length, size_t pos) : m_data(data), m_end(length), m_pos(pos)
    {
    }
    size_t Left() const { return m_end - m_pos; }
    bool U8(uint8_t& v)
    {
        if (Left() < 1)
            return false;
        v = m_data[m_pos++];
        return true;
    }
    bool U32(uint32_t& v)
    {
        if (Left() < 4)
            return false;
        v = uint32_t(m_data[m_pos]) | uint32_t(m_data[m_pos + 1]) << 8 |
            uint32_t(m_data[m_pos + 2]) << 16 | uint32_t(m_data[m_pos + 3]) << 24;
        m_pos += 4;
        return true;
    }
    bool Text(QString& s)
    {
        uint32_t n = 0;
        // Halving the bytes left instead of doubling n keeps a huge n from overflowing. With 7
        // bytes left, 3 characters fit and n = 4 is refused before the string is resized.
        if (!U32(n) || Left() / 2 < n)
            return false;
        s.resize(qsizetype(n));
        for (uint32_t i = 0; i < n; ++i)
            s[qsizetype(i)] =
                QChar(char16_t(m_data[m_pos + 2 * i] | m_data[m_pos + 2 * i + 1] << 8));
        m_pos += size_t(n) * 2;
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_end;
    size_t m_pos;
};

} // namespace

// Writes the version 2 layout in every case. A single preset named "A" without templates takes 32
// header bytes, 4 for the list count, 6 for the name and 4 for the template count, 46 in all.
std::vector<uint8_t> WriteCountManualPresets(const std::vector<CountManualSaveV2>& list)
{
    // The signature, then a placeholder where the digest goes once the rest is written.
    std::vector<uint8_t> out(HeaderBytes);
    std::copy(SignatureV2.begin(), SignatureV2.end(), out.begin());
    std::memcpy(out.data() + 16, "0123456789abcdef", 16);
    PutU32(out, uint32_t(list.size()));
    for (const CountManualSaveV2& p : list) {
        PutText(out, p.name);
        PutU32(out, uint32_t(p.templates.size()));
        for (const CountManualTemplate& t : p.templates) {
            PutU32(out, t.color);
            out.push_back(t.size);
            out.push_back(t.shape);
            PutText(out, t.name);
        }
    }
    // The digest covers only the bytes behind the header, so the placeholder text has no influence
    // on it and the reader can compute it over the same range.
    const std::array<uint8_t, 16> digest =
        Digest(out.data() + HeaderBytes, out.size() - HeaderBytes);
    std::copy(digest.begin(), digest.end(), out.begin() + 16);
    return out;
}

std::vector<CountManualSaveV2> ReadCountManualPresets(const uint8_t* data, size_t length)
{
    // The shortest block accepted is 36 bytes, a header and a zero count. It also yields an empty
    // list, so callers cannot tell it from a refused block.
    if (!data || length < HeaderBytes + 4)
        return {};
    bool v2 = false;
    if (std::equal(SignatureV2.begin(), SignatureV2.end(), data))
        v2 = true;
    else if (!std::equal(SignatureV1.begin(), SignatureV1.end(), data))
        return {};
    const std::array<uint8_t, 16> digest = Digest(data + HeaderBytes, length - HeaderBytes);
    if (!std::equal(digest.begin(), digest.end(), data + 16))
        return {};
    // Every count is checked against the bytes left before anything is allocated for it, and
    // a block in which a field does not fit is refused whole: half-read presets (empty names,
    // templates of size 0) would replace a working list with damaged entries.
    Cursor in(data, length, HeaderBytes);
    uint32_t count = 0;
    // Each preset takes at least 8 bytes, so with 20 bytes left a count of 3 is refused (20 / 8 =
    // 2) before the vector is sized by it.
    if (!in.U32(count) || count > in.Left() / MinPreset)
        return {};
    // Version 2 adds the size and shape bytes, which raises the smallest template from 8 to 10
    // bytes.
    const size_t minTemplate = v2 ? MinTemplateV1 + 2 : MinTemplateV1;
    std::vector<CountManualSaveV2> list(count);
    for (CountManualSaveV2& p : list) {
        uint32_t templates = 0;
        if (!in.Text(p.name) || !in.U32(templates) || templates > in.Left() / minTemplate)
            return {};
        p.templates.resize(templates);
        for (CountManualTemplate& t : p.templates) {
            uint32_t color = 0;
            if (!in.U32(color))
                return {};
            t.color = color;
            if (v2) {
                if (!in.U8(t.size) || !in.U8(t.shape))
                    return {};
            } else {
                // Version 1 stores neither field, so its templates get the defaults of
                // CountManualCategory: size 3 and the square.
                t.size = 3;
                t.shape = 0;
            }
            if (!in.Text(t.name))
                return {};
        }
    }
    return list;
}

std::vector<CountManualSaveV2> LoadCountManualPresets()
{
    const std::vector<uint8_t> blob =
        ReadCountPresetBlob(QStringLiteral("CountManual"), QStringLiteral("save"));
    if (blob.size() <= HeaderBytes)
        return {};
    return ReadCountManualPresets(blob.data(), blob.size());
}

bool StoreCountManualPresets(const std::vector<CountManualSaveV2>& list)
{
    return WriteCountPresetBlob(QStringLiteral("CountManual"), QStringLiteral("save"),
                                WriteCountManualPresets(list));
}

CountManualSaveV2 ManualPresetFromCategories(const QString& name,
                                             const std::vector<CountManualCategory>& categories)
{
    CountManualSaveV2 p;
    p.name = name;
    for (const CountManualCategory& c : categories)
        p.templates.push_back(CountManualTemplate{c.name, c.color, c.size, c.shape});
    return p;
}

std::vector<CountManualCategory> ManualCategoriesFromPreset(const CountManualSaveV2& preset)
{
    std::vector<CountManualCategory> out;
    for (const CountManualTemplate& t : preset.templates)
        out.push_back(CountManualCategory{t.name, t.color, t.size, t.shape, {}});
    return out;
}
