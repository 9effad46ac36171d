// Grid lines, presets and the ".grid" file: every count is checked against the bytes present
// before anything is allocated.
#include "view/GridLines.h"

#include "platform/win/FileByName.h"
#include "platform/win/WholeFileWrite.h"
#include <QCryptographicHash>
#include <QFile>

#include <cmath>
#include <cstring>

namespace {

// {291994E9-6310-4565-9990-2361484C99CA} and {1E5B05C6-9276-4905-BE75-ADC1F4E84913} in their
// binary form (first three fields little-endian).
constexpr uint8_t CurrentSignature[16] = {0xE9, 0x94, 0x19, 0x29, 0x10, 0x63, 0x65, 0x45,
                                          0x99, 0x90, 0x23, 0x61, 0x48, 0x4C, 0x99, 0xCA};
constexpr uint8_t OldSignature[16] = {0xC6, 0x05, 0x5B, 0x1E, 0x76, 0x92, 0x05, 0x49,
                                      0xBE, 0x75, 0xAD, 0xC1, 0xF4, 0xE8, 0x49, 0x13};
// No sane preset file comes near this; a larger one is not read into memory.
constexpr qint64 MaxGridFileBytes = qint64(64) << 20;

// Assembles the value byte by byte, so neither the alignment of p nor the host's byte order
// matters. Each byte is widened to unsigned before shifting, which keeps a top byte of 0x80 or
// more out of a sign bit.
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutU32(QByteArray& out, uint32_t v)
{
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                       char((v >> 24) & 0xFF)};
    out.append(b, 4);
}

// Decodes one record; the caller has already checked that recordSize bytes are present. An 8-byte
// record has no length field, so the length keeps its default of 0.
GridLine LineFrom(const uint8_t* p, size_t recordSize)
{
    GridLine line;
    line.flags = int32_t(ReadU32(p));
    line.position = int32_t(ReadU32(p + 4));
    if (recordSize == 16) {
        // The double is rebuilt from its 64-bit pattern, low half first, mirroring PutLine.
        const uint64_t bits = uint64_t(ReadU32(p + 8)) | uint64_t(ReadU32(p + 12)) << 32;
        std::memcpy(&line.length, &bits, 8);
    }
    return line;
}

void PutLine(QByteArray& out, const GridLine& line)
{
    PutU32(out, uint32_t(line.flags));
    PutU32(out, uint32_t(line.position));
    uint64_t bits = 0;
    std::memcpy(&bits, &line.length, 8);
    PutU32(out, uint32_t(bits & 0xFFFFFFFFu));
    PutU32(out, uint32_t(bits >> 32));
}

// Parses either layout, which differ in signature and record size. The order is signature, preset
// count, presets, then an MD5 digest of everything between signature and digest. Results gather in
// a local list that replaces the caller's after the last check, so a failure leaves the output
// untouched.
int ReadLayout(const QString& path, std::vector<GridPreset>& presets, const uint8_t* signature,
               size_t recordSize)
{
    QFile file;
    if (!OpenFileByName(file, path, QIODevice::ReadOnly))
        return GridFileCannotOpen;
    // The smallest valid file has 36 bytes: signature 16, count 4, digest 16. Checking this first
    // also keeps the subtraction for bodyEnd from wrapping.
    if (file.size() > MaxGridFileBytes || file.size() < 16 + 4 + 16)
        return GridFileBad;
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        return GridFileBad;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    if (std::memcmp(data, signature, 16) != 0)
        return GridFileBad;
    // The body lies between the signature and the trailing digest.
    const size_t bodyEnd = size - 16;
    size_t at = 16;
    // Unsigned, so at must not pass bodyEnd or the difference would wrap to a huge value. Every
    // advance below therefore follows a check against it.
    auto remaining = [&] { return bodyEnd - at; };
    if (remaining() < 4)
        return GridFileBad;
    const uint32_t count = ReadU32(data + at);
    at += 4;
    // Every preset takes at least its two counts.
    if (uint64_t(count) * 8 > remaining())
        return GridFileBad;
    std::vector<GridPreset> read;
    read.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (remaining() < 4)
            return GridFileBad;
        const uint32_t nameUnits = ReadU32(data + at);
        at += 4;
        // The product is taken in 64 bits: 0x80000000 units times 2 would wrap to 0 in 32 bits and
        // pass the test.
        if (uint64_t(nameUnits) * 2 > remaining())
            return GridFileBad;
        GridPreset preset;
        std::u16string name(nameUnits, u'\0');
        for (uint32_t k = 0; k < nameUnits; ++k)
            name[k] = char16_t(data[at + 2 * k] | data[at + 2 * k + 1] << 8);
        preset.name = QString::fromStdU16String(name);
        at += size_t(nameUnits) * 2;
        if (remaining() < 4)
            return GridFileBad;
        const uint32_t lines = ReadU32(data + at);
        at += 4;
        if (uint64_t(lines) * recordSize > remaining())
            return GridFileBad;
        preset.lines.reserve(lines);
        for (uint32_t k = 0; k < lines; ++k) {
            preset.lines.push_back(LineFrom(data + at, recordSize));
            at += recordSize;
        }
        read.push_back(std::move(preset));
    }
    if (at != bodyEnd)
        return GridFileBad; // the digest must follow the last preset
    // The digest is compared after parsing, so the bounds checks above cannot lean on it and must
    // hold for damaged files too.
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(bytes.constData() + 16, qsizetype(bodyEnd - 16)), QCryptographicHash::Md5);
    if (std::memcmp(digest.constData(), data + bodyEnd, 16) != 0)
        return GridFileBad;
    presets = std::move(read);
    return GridFileOk;
}

struct PresetState {
    std::vector<GridPreset> presets;
    QString path;
};

// The function-local static is built on first use and then shared by the list and path functions
// below, which hand out references into it.
PresetState& Presets()
{
    static PresetState state;
    return state;
}

// Takes a row in storage order, not a top-down y, and checks no bounds; callers clip and convert
// first. The colour carries red in its low byte while the pixel stores blue first, hence the
// swapped order.
void SetPixel(PackedDib* dib, int64_t x, int64_t storedRow, uint32_t colour)
{
    uint8_t* p = DibStoredRow(dib, storedRow) + x * 3;
    p[0] = uint8_t((colour >> 16) & 0xFF); // blue
    p[1] = uint8_t((colour >> 8) & 0xFF);  // green
    p[2] = uint8_t(colour & 0xFF);         // red
}

// Guards the burning functions: SetPixel's three bytes per pixel hold for this depth alone. A
// negative height passes, as it marks top-down rows.
bool Is24Bit(const PackedDib* dib)
{
    return dib && dib->header.biBitCount == 24 && dib->header.biWidth > 0 &&
           dib->header.biHeight != 0;
}

} // namespace

int ReadGridPresetFile(const QString& path, std::vector<GridPreset>& presets)
{
    return ReadLayout(path, presets, CurrentSignature, 16);
}

int ReadOldGridPresetFile(const QString& path, std::vector<GridPreset>& presets)
{
    return ReadLayout(path, presets, OldSignature, 8);
}

// The older layout is tried just for a file that opened but did not parse; one that cannot be
// opened is reported at once. The readers leave their output alone on failure, so the list has to
// be cleared here.
int LoadGridPresets(const QString& path, std::vector<GridPreset>& presets)
{
    int result = ReadGridPresetFile(path, presets);
    if (result == GridFileOk)
        return result;
    presets.clear();
    if (result == GridFileBad) {
        result = ReadOldGridPresetFile(path, presets);
        if (result != GridFileOk)
            presets.clear();
    }
    return result;
}

// Writes the fields in the order ReadLayout expects. The body is built apart from the signature
// because the digest covers the body alone.
int WriteGridPresetFile(const QString& path, const std::vector<GridPreset>& presets)
{
    QByteArray body;
    PutU32(body, uint32_t(presets.size()));
    for (const GridPreset& p : presets) {
        const std::u16string name = p.name.toStdU16String();
        // Counts UTF-16 units, not characters: a character outside the basic plane counts as two,
        // matching the two bytes per unit that the reader steps over.
        PutU32(body, uint32_t(name.size()));
        for (const char16_t c : name) {
            const char b[2] = {char(c & 0xFF), char(c >> 8)};
            body.append(b, 2);
        }
        PutU32(body, uint32_t(p.lines.size()));
        for (const GridLine& line : p.lines)
            PutLine(body, line);
    }
    QByteArray bytes(reinterpret_cast<const char*>(CurrentSignature), 16);
    bytes += body;
    bytes += QCryptographicHash::hash(body, QCryptographicHash::Md5);
    return WriteWholeFile(path, bytes, nullptr) ? GridFileOk : GridFileCannotOpen;
}

// Gives the live list, so edits through the reference take effect at once but reach the disk only
// through SaveGridPresets.
std::vector<GridPreset>& TheGridPresets()
{
    return Presets().presets;
}

void SetGridPresetPath(const QString& path)
{
    Presets().path = path;
}

const QString& GridPresetPath()
{
    return Presets().path;
}

void SaveGridPresets()
{
    if (!Presets().path.isEmpty())
        WriteGridPresetFile(Presets().path, Presets().presets);
}

QByteArray GridLinesToBytes(const std::vector<GridLine>& lines)
{
    QByteArray out;
    for (const GridLine& line : lines)
        PutLine(out, line);
    return out;
}

std::vector<GridLine> GridLinesFromBytes(const QByteArray& bytes)
{
    std::vector<GridLine> lines;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    // Stops at the last whole record: 40 bytes give two lines and the final 8 are ignored.
    for (qsizetype at = 0; at + 16 <= bytes.size(); at += 16)
        lines.push_back(LineFrom(data + at, 16));
    return lines;
}

void BurnGridLineIntoDib(PackedDib* dib, int32_t position, bool vertical, uint32_t colour)
{
    if (!Is24Bit(dib) || position <= 0)
        return;
    const int64_t width = dib->header.biWidth;
    const int64_t height = std::abs(dib->header.biHeight);
    const bool bottomUp = dib->header.biHeight > 0;
    if (vertical) {
        if (position >= width)
            return;
        // A vertical line crosses every row, so storage order makes no difference here.
        for (int64_t r = 0; r < height; ++r)
            SetPixel(dib, position, r, colour);
    } else {
        if (position >= height)
            return;
        // Position counts from the top, while bottom-up images store the last row first. With a
        // height of 100, position 10 is stored row 89.
        const int64_t stored = bottomUp ? height - 1 - position : position;
        for (int64_t x = 0; x < width; ++x)
            SetPixel(dib, x, stored, colour);
    }
}

// Starts at 100 and stops before the edge: a width of 350 gets lines at 100, 200 and 300, a width
// of 100 none.
void BurnRegularGridIntoDib(PackedDib* dib, uint32_t colour)
{
    if (!Is24Bit(dib))
        return;
    const int32_t width = dib->header.biWidth;
    const int32_t height = std::abs(dib->header.biHeight);
    if (width > 100)
        for (int32_t x = 100; x < width; x += 100)
            BurnGridLineIntoDib(dib, x, true, colour);
    for (int32_t y = 100; y < height; y += 100)
        BurnGridLineIntoDib(dib, y, false, colour);
}

double SpacedLineSpacing(const GridLine& line, double resolution, bool astronomy)
{
    double d = line.position;
    // In astronomy mode the length bit is ignored and position serves as the spacing in pixels.
    if ((line.flags & GridLineFlag::Length) && !astronomy) {
        if (resolution <= 2.220446049250313e-16)
            return 0;
        // Pixels per metre times metres: 5000 times 0.01 gives a spacing of 50 pixels.
        d = resolution * line.length;
    }
    // The negated comparison also turns NaN into 0. The lower bound of 2 keeps the loops that step
    // by this spacing advancing.
    if (!(d >= 2) || d > 32767)
        return 0;
    return d;
}

// Draws the lines in list order, so a later one overwrites an earlier one where they cross. Single
// lines use their position as it stands; spaced ones are expanded into both directions.
void BurnGridLinesIntoDib(PackedDib* dib, const std::vector<GridLine>& lines, uint32_t colour,
                          double resolution, int32_t divisor, int32_t multiplier, bool astronomy)
{
    if (!Is24Bit(dib))
        return;
    const int32_t width = dib->header.biWidth;
    const int32_t height = std::abs(dib->header.biHeight);
    for (const GridLine& line : lines) {
        if (!(line.flags & GridLineFlag::Spaced)) {
            BurnGridLineIntoDib(dib, line.position, line.flags & GridLineFlag::Vertical, colour);
            continue;
        }
        double scale = 1;
        // The ratio applies to lengths alone; a spacing in pixels is used unscaled. With
        // multiplier 1 and divisor 2, 5000 pixels per metre and 0.01 m give 25 pixels instead of
        // 50.
        if ((line.flags & GridLineFlag::Length) && divisor != 0 && multiplier != 0)
            scale = double(multiplier) / double(divisor);
        const double d = SpacedLineSpacing(line, resolution * scale, astronomy);
        if (d <= 0)
            continue;
        // Each position is rounded from k * d rather than from the previous line, so errors do not
        // add up: a spacing of 33.4 gives 33, 67 and 100. Rounding can reach the edge itself, as
        // 99.6 does at a width of 100, and BurnGridLineIntoDib then draws nothing.
        for (int k = 1; k * d < width; ++k)
            BurnGridLineIntoDib(dib, int32_t(std::lround(k * d)), true, colour);
        for (int k = 1; k * d < height; ++k)
            BurnGridLineIntoDib(dib, int32_t(std::lround(k * d)), false, colour);
    }
}
