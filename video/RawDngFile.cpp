// Raw camera frames as DNG files: one uncompressed strip, top row first, little-endian TIFF.
#include "video/RawDngFile.h"

#include "platform/imgora/ImgoraFiles.h"
#include "platform/win/FileNameText.h"
#include "video/BayerPattern.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds a DNG file in memory from a raw grab and writes it out in one go. The encoder checks the
// grab, collects the directory entries, sorts them, and only then gives offsets to the values and
// the samples, since every offset depends on the number and size of the entries. It then writes
// the bytes in that same order. An empty result means failure, which the writing function turns
// into an error text. The capture function at the end feeds it from a save record.
constexpr uint16_t TypeByte = 1;
constexpr uint16_t TypeAscii = 2;
constexpr uint16_t TypeShort = 3;
constexpr uint16_t TypeLong = 4;
constexpr uint16_t TypeRational = 5;
constexpr uint16_t TypeSRational = 10;

// One directory entry; values that do not fit the entry's four bytes go to the data area.
struct Entry {
    uint16_t tag;
    uint16_t type;
    // Counts values, not bytes: a rational takes eight bytes but has count 1.
    uint32_t count;
    std::vector<uint8_t> value; // little-endian, count x the type's size
};

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

Entry Shorts(uint16_t tag, std::initializer_list<uint16_t> values)
{
    Entry e{tag, TypeShort, uint32_t(values.size()), {}};
    for (uint16_t v : values)
        Put16(e.value, v);
    return e;
}

Entry Long(uint16_t tag, uint32_t value)
{
    Entry e{tag, TypeLong, 1, {}};
    Put32(e.value, value);
    return e;
}

Entry Bytes(uint16_t tag, std::initializer_list<uint8_t> values)
{
    return {tag, TypeByte, uint32_t(values.size()), std::vector<uint8_t>(values)};
}

// The count includes the closing zero, as TIFF asks: "Camera" has count 7.
Entry Ascii(uint16_t tag, const std::string& text)
{
    Entry e{tag, TypeAscii, uint32_t(text.size() + 1), {}};
    e.value.assign(text.begin(), text.end());
    e.value.push_back(0);
    return e;
}

// A TIFF rational is two 32-bit numbers, numerator first.
Entry Rational(uint16_t tag, uint32_t num, uint32_t den)
{
    Entry e{tag, TypeRational, 1, {}};
    Put32(e.value, num);
    Put32(e.value, den);
    return e;
}

// The camera's colours taken as the sRGB primaries under D65: the matrix from XYZ to linear sRGB,
// in ten-thousandths. The frames carry no measured calibration, and a reader needs a matrix to
// develop a colour mosaic at all.
Entry XyzToCameraMatrix()
{
    static const int32_t m[9] = {32406, -15372, -4986, -9689, 18758, 415, 557, -2040, 10570};
    Entry e{50721, TypeSRational, 9, {}};
    for (int32_t v : m) {
        // The cast keeps the two's complement bits, which is how a signed rational stores a
        // negative: -4986 over 10000 is -0.4986.
        Put32(e.value, uint32_t(v));
        Put32(e.value, 10000);
    }
    return e;
}

// The codes are TIFF's colour numbers, red 0, green 1, blue 2. Any letter other than R and G
// counts as blue.
uint8_t CfaColour(char c)
{
    return c == 'R' ? 0 : c == 'G' ? 1 : 2;
}

// Sample bytes of a raw grab's site: one up to 8 significant bits, two above.
int SampleBytes(const PackedDib* raw)
{
    return raw->header.biBitCount > 8 ? 2 : 1;
}

} // namespace

bool IsRawDngFrame(const PackedDib* raw)
{
    if (!raw)
        return false;
    const BitmapInfoHeader& h = raw->header;
    const uint32_t code = h.biCompression;
    if (!IsBayerFourcc(code) && code != FourccMono)
        return false;
    if (h.biWidth <= 0 || h.biHeight <= 0 || h.biBitCount < 8 || h.biBitCount > 16)
        return false;
    // The rows have no padding, so a 12-bit grab of 4000 x 3000 needs 24,000,000 bytes. The
    // factors are widened first, so the product is not cut to 32 bits.
    const uint64_t need = uint64_t(h.biWidth) * uint64_t(h.biHeight) * uint64_t(SampleBytes(raw));
    return uint64_t(h.biSizeImage) >= need;
}

std::vector<uint8_t> EncodeRawDng(const PackedDib* raw, const RawDngInfo& info)
{
    if (!IsRawDngFrame(raw))
        return {};
    const BitmapInfoHeader& h = raw->header;
    const uint32_t width = uint32_t(h.biWidth);
    const uint32_t height = uint32_t(h.biHeight);
    const int sampleBytes = SampleBytes(raw);
    const uint64_t rowBytes = uint64_t(width) * uint64_t(sampleBytes);
    const uint64_t imageBytes = rowBytes * height;
    // Everything before the samples stays far below 64 KiB; the file must keep 32-bit offsets.
    if (imageBytes > 0xFFFFFFFFull - 0x10000)
        return {};
    // An empty pattern stands for mono samples, and the mosaic entries below are then left out. A
    // pattern that is not empty must have four letters, as the CFA entry reads all of them.
    const std::string pattern = FilePatternForSdkFourcc(h.biCompression, h.biHeight);
    const bool mosaic = !pattern.empty();
    const std::string model = info.model.empty() ? std::string("Camera") : info.model;

    std::vector<Entry> entries;
    entries.push_back(Long(254, 0)); // the main image
    entries.push_back(Long(256, width));
    entries.push_back(Long(257, height));
    entries.push_back(Shorts(258, {uint16_t(8 * sampleBytes)}));
    entries.push_back(Shorts(259, {1})); // no compression
    entries.push_back(Shorts(262, {uint16_t(mosaic ? 32803 : 34892)})); // CFA or Linear Raw
    entries.push_back(Ascii(272, model));
    // The placeholder already has its final four bytes, so setting the offset later does not move
    // anything in the layout.
    entries.push_back(Long(273, 0)); // strip offset, set below
    entries.push_back(Shorts(274, {1}));
    entries.push_back(Shorts(277, {1}));
    entries.push_back(Long(278, height));
    entries.push_back(Long(279, uint32_t(imageBytes)));
    entries.push_back(Shorts(284, {1}));
    if (!info.software.empty())
        entries.push_back(Ascii(305, info.software));
    // 19 characters plus the closing zero make the 20 bytes TIFF asks for; a text of another
    // length is left out.
    if (info.dateTime.size() == 19)
        entries.push_back(Ascii(306, info.dateTime));
    if (mosaic) {
        entries.push_back(Shorts(33421, {2, 2}));
        entries.push_back(Bytes(33422, {CfaColour(pattern[0]), CfaColour(pattern[1]),
                                        CfaColour(pattern[2]), CfaColour(pattern[3])}));
    }
    if (info.exposureNum != 0 && info.exposureDen != 0)
        entries.push_back(Rational(33434, info.exposureNum, info.exposureDen));
    entries.push_back(Bytes(50706, {1, 4, 0, 0}));
    entries.push_back(Bytes(50707, {1, 1, 0, 0}));
    entries.push_back(Ascii(50708, model));
    if (mosaic) {
        entries.push_back(Bytes(50710, {0, 1, 2}));
        entries.push_back(Shorts(50711, {1}));
    }
    // A 12-bit grab gives 4095 although its samples take two bytes each, because they are stored
    // as they come, without scaling to 16 bits.
    entries.push_back(Long(50717, (1u << h.biBitCount) - 1)); // white level: the camera's depth
    if (mosaic) {
        entries.push_back(XyzToCameraMatrix());
        entries.push_back(Shorts(50778, {21})); // D65
    }
    // TIFF wants the tags in ascending order. Sorting must come before the offsets are given out,
    // because these are kept by index.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.tag < b.tag; });

    // Layout: header (8), directory, values that do not fit their entries, then the samples.
    const uint32_t directoryBytes = 2 + 12 * uint32_t(entries.size()) + 4;
    // With 25 entries the directory takes 2 + 300 + 4 = 306 bytes, so the values start at 314.
    uint32_t dataOffset = 8 + directoryBytes;
    std::vector<uint32_t> valueOffsets(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].value.size() > 4) {
            valueOffsets[i] = dataOffset;
            // An odd length takes one byte more: the 7 bytes of "Camera" and its zero move the
            // offset by 8. The writing loop below must pad in the same way.
            dataOffset += uint32_t((entries[i].value.size() + 1) & ~size_t(1)); // word aligned
        }
    }
    // The samples start at the next multiple of 4, so values ending at 314 put the strip at 316.
    const uint32_t stripOffset = (dataOffset + 3) & ~uint32_t(3);
    for (Entry& e : entries)
        if (e.tag == 273)
            e.value = {uint8_t(stripOffset), uint8_t(stripOffset >> 8),
                       uint8_t(stripOffset >> 16), uint8_t(stripOffset >> 24)};

    std::vector<uint8_t> out;
    try {
        // Reserving the whole file at once means that a shortage of memory shows here, where it is
        // caught, and that the inserts below need no further allocation.
        out.reserve(size_t(stripOffset) + size_t(imageBytes));
    } catch (const std::bad_alloc&) {
        return {};
    }
    // The byte order mark for little-endian and the number 42 open a TIFF file; the offset of the
    // first directory, 8, follows.
    out.insert(out.end(), {'I', 'I', 42, 0});
    Put32(out, 8);
    Put16(out, uint16_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        Put16(out, e.tag);
        Put16(out, e.type);
        Put32(out, e.count);
        if (e.value.size() > 4) {
            Put32(out, valueOffsets[i]);
        } else {
            uint8_t inline4[4] = {};
            // Short values sit at the start of the field with zeros after them, so a single short
            // 8 becomes 08 00 00 00.
            std::memcpy(inline4, e.value.data(), e.value.size());
            out.insert(out.end(), inline4, inline4 + 4);
        }
    }
    Put32(out, 0); // no further directory
    // Must walk the entries in the same order and with the same size test as the offset pass, or
    // the directory would point at the wrong bytes.
    for (const Entry& e : entries) {
        if (e.value.size() <= 4)
            continue;
        out.insert(out.end(), e.value.begin(), e.value.end());
        if (e.value.size() % 2 != 0)
            out.push_back(0);
    }
    out.resize(stripOffset, 0);
    // The grab's rows are bottom-up; the file's first row is the top one.
    const uint8_t* samples = reinterpret_cast<const uint8_t*>(raw) + sizeof(BitmapInfoHeader);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = samples + uint64_t(height - 1 - y) * rowBytes;
        out.insert(out.end(), row, row + rowBytes);
    }
    return out;
}

bool WriteRawDng(const std::string& path, const PackedDib* raw, const RawDngInfo& info,
                 std::string& error)
{
    const std::vector<uint8_t> bytes = EncodeRawDng(raw, info);
    if (bytes.empty()) {
        error = IsRawDngFrame(raw) ? "There is not enough memory to write the image."
                                   : "This format cannot store an image of this kind.";
        return false;
    }
    return WriteBytesReplacing(path, bytes, error);
}

RawDngInfo DngInfoOfRecord(const ImageSaveInfo& record)
{
    RawDngInfo info;
    // The length is limited to the field's size, so a field filled to its last character needs no
    // closing zero.
    info.model = std::string(record.model, strnlen(record.model, sizeof record.model));
    std::string time(record.dateTimeOrg, strnlen(record.dateTimeOrg, sizeof record.dateTimeOrg));
    // A time of any other shape leaves the field empty, and the file then has no time entry.
    if (time.size() == 19 && time[4] == '-' && time[7] == '-' && time[10] == 'T') {
        time[4] = time[7] = ':';
        time[10] = ' ';
        info.dateTime = time;
    }
    // Both terms must be positive; otherwise they stay 0 and the exposure is left out.
    if (record.exposureNum > 0 && record.exposureDen > 0) {
        info.exposureNum = record.exposureNum;
        info.exposureDen = record.exposureDen;
    }
    return info;
}

bool WriteRawDngCapture(const QString& path, const PackedDib* raw, const ImageSaveInfo& record,
                        QString& reason)
{
    std::string error;
    if (WriteRawDng(EncodeFileNameQt(path).toStdString(), raw, DngInfoOfRecord(record), error))
        return true;
    reason = QString::fromStdString(error);
    return false;
}
