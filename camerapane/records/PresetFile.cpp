// Preset file reading, writing and the conversion of older preset records.
#include "camerapane/records/PresetFile.h"

#include "platform/win/FileByName.h"
#include "platform/win/WholeFileWrite.h"
#include <QFile>

#include <boost/crc.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace {

using Guid = std::array<uint8_t, 16>;

// A GUID in its binary form: the first three fields little-endian, the last eight bytes as
// written.
constexpr Guid MakeGuid(uint32_t a, uint16_t b, uint16_t c, uint64_t d)
{
    // 0x261CEAF3 is laid out as F3 EA 1C 26, whereas the last loop puts the top byte of d first.
    Guid g{};
    for (int i = 0; i < 4; ++i)
        g[i] = uint8_t(a >> (8 * i));
    for (int i = 0; i < 2; ++i) {
        g[4 + i] = uint8_t(b >> (8 * i));
        g[6 + i] = uint8_t(c >> (8 * i));
    }
    for (int i = 0; i < 8; ++i)
        g[8 + i] = uint8_t(d >> (8 * (7 - i)));
    return g;
}

constexpr Guid CurrentSignature = MakeGuid(0x261CEAF3, 0x0D57, 0x4E15, 0xABA1838B13719CD1);

// How an older record becomes a current one: copied byte ranges, then fixed values.
struct CopyRange {
    // ConvertLegacyRecord copies without bounds checks, so each range must keep to + length within
    // 480 and from + length within the layout's recordSize.
    uint16_t to, from, length;
};
enum class Fill { None, AutoExposurePolicy, All };
// The signature alone selects a layout: record sizes 400, 456 and 464 each occur twice in the
// table, and the two layouts of 400 and of 456 bytes are converted differently.
struct LegacyLayout {
    Guid signature;
    size_t recordSize;
    std::array<CopyRange, 5> copies; // length 0 ends the list
    Fill fill;
};

// Ranges are [to, to + length) = S[from, from + length).
const std::array<LegacyLayout, 13> LegacyLayouts = {{
    {MakeGuid(0x46DF005E, 0x5A10, 0x496D, 0xA8DB3D6EDC00742D),
     376,
     {{{0, 0, 368}, {416, 368, 3}}},
     Fill::All},
    {MakeGuid(0xB510FC6A, 0xD235, 0x45E2, 0x85E4E5E5EB397F15),
     384,
     {{{0, 0, 376}, {416, 376, 3}}},
     Fill::All},
    {MakeGuid(0xF3EA2626, 0x2CA5, 0x4100, 0x88B405339ACA7D57),
     392,
     {{{0, 0, 376}, {416, 376, 5}, {424, 384, 4}}},
     Fill::All},
    {MakeGuid(0xDAA4FF31, 0xF63F, 0x4BD8, 0x803F0ADDB3091416),
     400,
     {{{0, 0, 376}, {416, 376, 5}, {424, 384, 12}}},
     Fill::All},
    {MakeGuid(0x33A78603, 0x4F01, 0x4753, 0x8CFF7982B793B1AF),
     400,
     {{{0, 0, 376}, {416, 376, 5}, {424, 384, 12}, {422, 382, 2}}},
     Fill::All},
    {MakeGuid(0x7B7DF5C5, 0xD0F3, 0x4E55, 0xBB74B8AD97EEB288),
     416,
     {{{0, 0, 392}, {416, 392, 5}, {422, 398, 2}, {424, 400, 12}}},
     Fill::All},
    {MakeGuid(0xAE84A8CD, 0x517A, 0x4012, 0x851280E7CAA43225),
     432,
     {{{0, 0, 400}, {416, 400, 8}, {424, 408, 20}}},
     Fill::AutoExposurePolicy},
    {MakeGuid(0x958DEC2A, 0x2D7C, 0x4D85, 0xB4B5B701CBC1455D),
     440,
     {{{0, 0, 408}, {416, 408, 8}, {424, 416, 20}}},
     Fill::AutoExposurePolicy},
    {MakeGuid(0xFFADEB38, 0x63A4, 0x4D38, 0x89141DBD469D32CB),
     448,
     {{{0, 0, 444}}},
     Fill::AutoExposurePolicy},
    {MakeGuid(0xE921124D, 0xDB59, 0x4BF4, 0x80733B8345AF0156),
     456,
     {{{0, 0, 444}, {449, 449, 1}}},
     Fill::AutoExposurePolicy},
    {MakeGuid(0x475E4FBF, 0x291B, 0x451C, 0x8AF3BC4F26ADAFA8), 456, {{{0, 0, 456}}}, Fill::None},
    {MakeGuid(0xC64206B8, 0x1DE1, 0x4B4E, 0x9A2428D5F735C04B), 464, {{{0, 0, 464}}}, Fill::None},
    {MakeGuid(0xE62EB917, 0x504C, 0x4A6F, 0xB923C1226CCD0658), 464, {{{0, 0, 464}}}, Fill::None},
}};

void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* p)
{
    // Widened to unsigned before shifting, because a byte of 0x80 or more shifted by 24 would
    // overflow a signed int.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Builds a 480-byte record from a zeroed one, so target bytes that neither a range nor a fill
// covers stay 0. For the 376-byte layout, source bytes 368..370 move to 416..418 and the gap from
// 368 is zero until the fills run.
PresetRecord ConvertLegacyRecord(const LegacyLayout& layout, const uint8_t* source)
{
    PresetRecord t;
    for (const CopyRange& r : layout.copies) {
        if (r.length)
            std::memcpy(t.bytes.data() + r.to, source + r.from, r.length);
    }
    // The fills must follow the copies: in the 440-byte layout the first range reaches byte 407
    // and in the 448-byte one byte 443, so old data lies at offset 400 and must be overwritten.
    if (layout.fill != Fill::None) {
        t.bytes[400] = 1;         // auto-exposure policy
        PutU32(&t.bytes[408], 5); // auto-exposure threshold
    }
    // Fill::All has also passed through the block above, so it sets five values in total.
    if (layout.fill == Fill::All) {
        t.bytes[421] = 1;              // binning
        PutU32(&t.bytes[436], 350000); // longest auto exposure, µs
        PutU32(&t.bytes[440], 500);    // highest auto-exposure gain
    }
    return t;
}

// The NUL-terminated name of a header field; nothing when the field holds no terminator within
// its first 64 characters.
std::optional<std::u16string> FieldName(const uint8_t* field, size_t fieldBytes)
{
    // A 64-byte legacy field allows 32 units and a 128-byte field 64; one of them must be the
    // terminator, so the longest accepted names have 31 and 63 characters.
    const size_t limit = std::min<size_t>(fieldBytes / 2, 64);
    std::u16string name;
    for (size_t i = 0; i < limit; ++i) {
        const char16_t c = char16_t(field[2 * i] | (field[2 * i + 1] << 8));
        if (c == 0)
            return name;
        name.push_back(c);
    }
    return std::nullopt;
}

bool EndsWith(std::u16string_view s, std::u16string_view suffix)
{
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Removes a suffix when the name is longer than the suffix and ends with it.
std::u16string_view StripSuffix(std::u16string_view s, std::u16string_view suffix)
{
    if (s.size() > suffix.size() && EndsWith(s, suffix))
        s.remove_suffix(suffix.size());
    return s;
}

} // namespace

uint32_t PresetCrc32(std::span<const uint8_t> bytes)
{
    boost::crc_32_type crc;
    crc.process_bytes(bytes.data(), bytes.size());
    return crc.checksum();
}

// Compares from strict to loose and reports the first step at which the names agree. The
// white-balance suffix goes first, so "A(USB2.0)@WBRGB" against "A(USB3.0)" still gives OtherUsb,
// while "A@WBRGB" against "A" gives OtherMode.
int ComparePresetModel(std::u16string_view fileModel, std::u16string_view cameraModel)
{
    if (fileModel == cameraModel)
        return 0;
    std::u16string_view a = StripSuffix(fileModel.substr(0, 63), u"@WBRGB");
    std::u16string_view b = StripSuffix(cameraModel.substr(0, 63), u"@WBRGB");
    if (a == b)
        return PresetError::OtherMode;
    a = StripSuffix(StripSuffix(a, u"(USB2.0)"), u"(USB3.0)");
    b = StripSuffix(StripSuffix(b, u"(USB2.0)"), u"(USB3.0)");
    return a == b ? PresetError::OtherUsb : PresetError::OtherProduct;
}

int ParsePresetFile(std::span<const uint8_t> file, std::u16string_view cameraModel,
                    std::vector<PresetRecord>& list)
{
    const size_t length = file.size();
    // At least 84 bytes, so the signature, a legacy model field and the trailer can be read below
    // without further length checks, and the legacy body size cannot wrap below zero.
    if (length < LegacyPresetHeaderSize + 4)
        return PresetError::FileFormat;
    const uint8_t* data = file.data();

    if (std::equal(CurrentSignature.begin(), CurrentSignature.end(), data)) {
        // The model field alone runs to byte 144; a shorter file cannot hold it.
        if (length < PresetFileHeaderSize + 4)
            return PresetError::FileFormat;
        const auto model = FieldName(data + 16, PresetFileModelBytes);
        if (!model)
            return PresetError::FileFormat;
        // The model is judged before size and checksum, so a damaged file of another camera
        // reports the model code, not FileFormat.
        if (const int r = ComparePresetModel(*model, cameraModel); r < 0)
            return r;
        // The body may be empty: 148 bytes hold no preset and can still succeed with an empty
        // list, 628 bytes hold one.
        const size_t body = length - PresetFileHeaderSize - 4;
        if (body % PresetRecord::Size)
            return PresetError::FileFormat;
        const size_t count = body / PresetRecord::Size;
        // The checksum covers everything before the trailer, signature and model name included.
        if (GetU32(data + length - 4) != PresetCrc32(file.first(length - 4)))
            return PresetError::FileFormat;
        std::vector<PresetRecord> records(count);
        for (size_t i = 0; i < count; ++i)
            std::memcpy(records[i].bytes.data(),
                        data + PresetFileHeaderSize + i * PresetRecord::Size, PresetRecord::Size);
        // Touching the caller's list last keeps it intact on every earlier return.
        list = std::move(records);
        return 0;
    }

    // An unknown signature falls through the loop to FileFormat; a matching one returns from
    // inside it, whether reading succeeds or fails.
    for (const LegacyLayout& layout : LegacyLayouts) {
        if (!std::equal(layout.signature.begin(), layout.signature.end(), data))
            continue;
        const auto model = FieldName(data + 16, LegacyPresetModelBytes);
        if (!model)
            return PresetError::FileFormat;
        if (const int r = ComparePresetModel(*model, cameraModel); r < 0)
            return r;
        // The divisor is the old record size: two presets of 376 bytes make a file of 80 + 752 + 4
        // = 836 bytes.
        const size_t body = length - LegacyPresetHeaderSize - 4;
        if (body % layout.recordSize)
            return PresetError::FileFormat;
        const size_t count = body / layout.recordSize;
        if (GetU32(data + length - 4) != PresetCrc32(file.first(length - 4)))
            return PresetError::FileFormat;
        std::vector<PresetRecord> records;
        records.reserve(count);
        for (size_t i = 0; i < count; ++i)
            records.push_back(
                ConvertLegacyRecord(layout, data + LegacyPresetHeaderSize + i * layout.recordSize));
        list = std::move(records);
        return 0;
    }
    return PresetError::FileFormat;
}

int ReadPresetFile(const QString& path, std::u16string_view cameraModel,
                   std::vector<PresetRecord>& list)
{
    QFile file;
    if (!OpenFileByName(file, path, QIODevice::ReadOnly))
        return PresetError::OpenFile;
    const qint64 size = file.size();
    // Far above any real preset list; a bigger file is not one of ours.
    constexpr qint64 MaxFileSize = 64 * 1024 * 1024;
    // Tested before reading, so an oversized file is refused without being loaded.
    if (size <= 0 || size > MaxFileSize)
        return PresetError::FileFormat;
    const QByteArray bytes = file.readAll();
    // A short read, or a file whose length changed meanwhile, is refused.
    if (bytes.size() != size)
        return PresetError::FileFormat;
    // The span only borrows the buffer; the parser copies the records out before bytes goes away.
    return ParsePresetFile(
        std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())),
        cameraModel, list);
}

std::vector<uint8_t> BuildPresetFile(std::u16string_view model,
                                     const std::vector<PresetRecord>& list)
{
    const size_t body = PresetRecord::Size * list.size();
    std::vector<uint8_t> image(PresetFileHeaderSize + body + 4, 0);
    std::copy(CurrentSignature.begin(), CurrentSignature.end(), image.begin());
    // At most 63 units are written, so the zero-filled field keeps the terminator that FieldName
    // demands. The loop also stops at an embedded NUL.
    const size_t n = std::min<size_t>(model.size(), PresetFileModelBytes / 2 - 1);
    for (size_t i = 0; i < n && model[i] != 0; ++i) {
        image[16 + 2 * i] = uint8_t(model[i] & 0xFF);
        image[16 + 2 * i + 1] = uint8_t(model[i] >> 8);
    }
    for (size_t i = 0; i < list.size(); ++i)
        std::copy(list[i].bytes.begin(), list[i].bytes.end(),
                  image.begin() + PresetFileHeaderSize + i * PresetRecord::Size);
    // The trailer comes last because its checksum runs over the finished header and records.
    const size_t crcAt = PresetFileHeaderSize + body;
    PutU32(image.data() + crcAt, PresetCrc32(std::span(image.data(), crcAt)));
    return image;
}

int WritePresetFile(const QString& path, std::u16string_view model,
                    const std::vector<PresetRecord>& list)
{
    // The image is complete in memory before the write starts.
    const std::vector<uint8_t> image = BuildPresetFile(model, list);
    return WriteWholeFile(
               path,
               QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(image.size())),
               nullptr)
               ? 0
               : PresetError::OpenFile;
}
