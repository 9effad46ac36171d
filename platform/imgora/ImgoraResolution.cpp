// Resolution fields of PNG, BMP, JPEG, TIFF and JPEG 2000 files: put into encoded bytes, read
// from a file's first bytes or its TIFF directory.
#include "platform/imgora/ImgoraResolution.h"

#include "image/PrintResolution.h"
#include "platform/imgora/ImgoraFormats.h"
#include "platform/imgora/TiffHeader.h"

#include <opencv2/imgcodecs.hpp>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kPngChunkOverhead = 12; // length, type, CRC

uint32_t Be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t Be16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

void PutBe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void PutBe16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

int32_t Le32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                   uint32_t(p[3]) << 24);
}

void PutLe32(uint8_t* p, int32_t value)
{
    const uint32_t v = uint32_t(value);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

bool Has(const FileResolution& r)
{
    return r.x > 0 && r.y > 0;
}

int32_t PpmOfDensity(double value, double metresPerUnit)
{
    const double ppm = std::round(value / metresPerUnit);
    return ppm >= 1.0 && ppm <= 2147483647.0 ? int32_t(ppm) : 0;
}

// ---- PNG: a pHYs chunk (pixels per metre, unit 1) right after IHDR.

bool IsPng(const uint8_t* bytes, size_t size)
{
    return size >= 8 && std::memcmp(bytes, kPngSignature, 8) == 0;
}

void AddToPng(std::vector<uint8_t>& bytes, const FileResolution& r)
{
    if (!IsPng(bytes.data(), bytes.size()) || bytes.size() < 8 + kPngChunkOverhead + 13 ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0 || Be32(bytes.data() + 8) != 13)
        return;
    // Any pHYs before the image data goes; the new one follows the header chunk.
    size_t at = 8;
    while (at + kPngChunkOverhead <= bytes.size()) {
        const uint64_t length = Be32(bytes.data() + at);
        if (length > bytes.size() - at - kPngChunkOverhead)
            return;
        if (std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0)
            break;
        if (std::memcmp(bytes.data() + at + 4, "pHYs", 4) == 0) {
            bytes.erase(bytes.begin() + std::ptrdiff_t(at),
                        bytes.begin() + std::ptrdiff_t(at + kPngChunkOverhead + length));
            continue;
        }
        at += kPngChunkOverhead + size_t(length);
    }
    uint8_t chunk[kPngChunkOverhead + 9];
    PutBe32(chunk, 9);
    std::memcpy(chunk + 4, "pHYs", 4);
    PutBe32(chunk + 8, uint32_t(r.x));
    PutBe32(chunk + 12, uint32_t(r.y));
    chunk[16] = 1; // the unit is the metre
    PutBe32(chunk + 17, uint32_t(crc32(crc32(0, nullptr, 0), chunk + 4, 4 + 9)));
    const size_t afterHeader = 8 + kPngChunkOverhead + 13;
    bytes.insert(bytes.begin() + std::ptrdiff_t(afterHeader), chunk, chunk + sizeof chunk);
}

FileResolution OfPng(const uint8_t* bytes, size_t size)
{
    if (!IsPng(bytes, size))
        return {};
    size_t at = 8;
    while (at + kPngChunkOverhead <= size) {
        const uint64_t length = Be32(bytes + at);
        const uint8_t* type = bytes + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0 || length > size - at - kPngChunkOverhead)
            break;
        if (std::memcmp(type, "pHYs", 4) == 0) {
            if (length != 9 || bytes[at + 16] != 1)
                return {}; // an aspect ratio only, or no chunk of its kind
            const uint32_t x = Be32(bytes + at + 8), y = Be32(bytes + at + 12);
            if (x == 0 || y == 0 || x > 2147483647u || y > 2147483647u)
                return {};
            return {int32_t(x), int32_t(y)};
        }
        at += kPngChunkOverhead + size_t(length);
    }
    return {};
}

// ---- BMP: the info header's pixels per metre.

constexpr size_t kBmpXPels = 14 + 24;
constexpr size_t kBmpYPels = 14 + 28;

bool IsBmpWithInfoHeader(const uint8_t* bytes, size_t size)
{
    return size >= kBmpYPels + 4 && bytes[0] == 'B' && bytes[1] == 'M' && Le32(bytes + 14) >= 40;
}

void AddToBmp(std::vector<uint8_t>& bytes, const FileResolution& r)
{
    if (!IsBmpWithInfoHeader(bytes.data(), bytes.size()))
        return;
    PutLe32(bytes.data() + kBmpXPels, r.x);
    PutLe32(bytes.data() + kBmpYPels, r.y);
}

FileResolution OfBmp(const uint8_t* bytes, size_t size)
{
    if (!IsBmpWithInfoHeader(bytes, size))
        return {};
    const int32_t x = Le32(bytes + kBmpXPels), y = Le32(bytes + kBmpYPels);
    return x > 0 && y > 0 ? FileResolution{x, y} : FileResolution{};
}

// ---- JPEG: the JFIF segment's density (dots per inch, or per centimetre).

// Offset of the JFIF segment's marker among the leading segments, or 0 when there is none.
size_t JfifSegment(const uint8_t* bytes, size_t size)
{
    if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return 0;
    size_t at = 2;
    while (at + 4 <= size && bytes[at] == 0xFF) {
        const uint8_t marker = bytes[at + 1];
        // Only application and comment segments come before the frame.
        if (!(marker >= 0xE0 && marker <= 0xEF) && marker != 0xFE)
            return 0;
        const size_t length = Be16(bytes + at + 2);
        if (length < 2 || length > size - at - 2)
            return 0;
        if (marker == 0xE0 && length >= 16 && std::memcmp(bytes + at + 4, "JFIF\0", 5) == 0)
            return at;
        at += 2 + length;
    }
    return 0;
}

void AddToJpeg(std::vector<uint8_t>& bytes, const FileResolution& r)
{
    // Dots per inch when the value is one of whole dots per inch, else per centimetre.
    const bool inch = IsWholeDpi(r.x) && IsWholeDpi(r.y);
    const auto density = [inch](int32_t ppm) {
        const long value = inch ? DpiOfPixelsPerMetre(ppm) : std::lround(ppm / 100.0);
        return uint16_t(std::clamp<long>(value, 1, 65535));
    };
    size_t at = JfifSegment(bytes.data(), bytes.size());
    if (at == 0) {
        if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
            return;
        static const uint8_t segment[18] = {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0,
                                            1,    1,    0, 0,  1,   0,   1,   0,   0};
        bytes.insert(bytes.begin() + 2, segment, segment + sizeof segment);
        at = 2;
    }
    uint8_t* fields = bytes.data() + at + 11; // units, then the two densities
    fields[0] = inch ? 1 : 2;
    PutBe16(fields + 1, density(r.x));
    PutBe16(fields + 3, density(r.y));
}

FileResolution OfJpeg(const uint8_t* bytes, size_t size)
{
    const size_t at = JfifSegment(bytes, size);
    if (at == 0)
        return {};
    const uint8_t* fields = bytes + at + 11;
    const double metresPerUnit = fields[0] == 1 ? MetresPerInch : fields[0] == 2 ? 0.01 : 0.0;
    if (metresPerUnit == 0.0)
        return {}; // an aspect ratio only
    const uint16_t x = Be16(fields + 1), y = Be16(fields + 3);
    if (x == 0 || y == 0)
        return {};
    return {PpmOfDensity(x, metresPerUnit), PpmOfDensity(y, metresPerUnit)};
}

// ---- TIFF: XResolution and YResolution (rationals) with their unit, in the first directory.

struct TiffOrder {
    bool little = true;
    uint32_t u32(const uint8_t* p) const { return little ? uint32_t(Le32(p)) : Be32(p); }
    uint16_t u16(const uint8_t* p) const { return little ? uint16_t(p[0] | p[1] << 8) : Be16(p); }
    void put32(uint8_t* p, uint32_t v) const { little ? PutLe32(p, int32_t(v)) : PutBe32(p, v); }
    void put16(uint8_t* p, uint16_t v) const
    {
        if (little) {
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
        } else {
            PutBe16(p, v);
        }
    }
};

constexpr uint16_t kTagXResolution = 282, kTagYResolution = 283, kTagResolutionUnit = 296;
constexpr uint16_t kTypeShort = 3, kTypeRational = 5;

void AddToTiff(std::vector<uint8_t>& bytes, const FileResolution& r)
{
    const size_t size = bytes.size();
    if (size < 8)
        return;
    TiffOrder order;
    if (bytes[0] == 'I' && bytes[1] == 'I')
        order.little = true;
    else if (bytes[0] == 'M' && bytes[1] == 'M')
        order.little = false;
    else
        return;
    if (order.u16(bytes.data() + 2) != 42)
        return; // BigTIFF keeps the whole-DPI tags its encoder wrote
    const uint64_t ifd = order.u32(bytes.data() + 4);
    if (ifd > size - 2)
        return;
    const uint64_t count = order.u16(bytes.data() + ifd);
    if (count * 12 > size - ifd - 2)
        return;
    // Whole dots per inch stay so; any other value is kept exactly as pixels per centimetre.
    const bool inch = IsWholeDpi(r.x) && IsWholeDpi(r.y);
    for (uint64_t i = 0; i < count; ++i) {
        uint8_t* entry = bytes.data() + ifd + 2 + i * 12;
        const uint16_t tag = order.u16(entry), type = order.u16(entry + 2);
        if (tag == kTagResolutionUnit && type == kTypeShort && order.u32(entry + 4) == 1) {
            order.put16(entry + 8, inch ? 2 : 3);
        } else if ((tag == kTagXResolution || tag == kTagYResolution) && type == kTypeRational &&
                   order.u32(entry + 4) == 1) {
            const uint64_t at = order.u32(entry + 8);
            if (at > size - 8)
                continue;
            const int32_t ppm = tag == kTagXResolution ? r.x : r.y;
            order.put32(bytes.data() + at,
                        inch ? uint32_t(DpiOfPixelsPerMetre(ppm)) : uint32_t(ppm));
            order.put32(bytes.data() + at + 4, inch ? 1u : 100u);
        }
    }
}

// ---- JPEG 2000: a resolution box ('res ') in the JP2 header box ('jp2h'), holding the
// default display resolution ('resd'; the capture resolution 'resc' is read when there is no
// other). Each gives, vertical first, a numerator, a denominator and a power of ten of grid
// points per metre.

constexpr uint8_t kJp2Signature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
constexpr size_t kBoxHead = 8; // length, type
constexpr size_t kResolutionFields = 10;

struct Jp2Box {
    size_t at = 0;
    size_t length = 0;
    const uint8_t* type = nullptr;
};

// The box at `at` within [.., end): false on a length that does not fit, or one of the forms an
// encoder of ours never writes (a 64-bit length, "to the end of the file") in a place where
// the boxes after it must be found.
bool NextJp2Box(const uint8_t* bytes, size_t end, size_t at, Jp2Box& box)
{
    if (at > end || end - at < kBoxHead)
        return false;
    const uint32_t length = Be32(bytes + at);
    if (length < kBoxHead || length > end - at)
        return false;
    box = {at, length, bytes + at + 4};
    return true;
}

bool IsType(const Jp2Box& box, const char (&type)[5])
{
    return std::memcmp(box.type, type, 4) == 0;
}

// The first box of the type in [at, end), if the boxes before it hold.
std::optional<Jp2Box> FindJp2Box(const uint8_t* bytes, size_t at, size_t end,
                                 const char (&type)[5])
{
    Jp2Box box;
    while (NextJp2Box(bytes, end, at, box)) {
        if (IsType(box, type))
            return box;
        at += box.length;
    }
    return std::nullopt;
}

bool IsJp2(const uint8_t* bytes, size_t size)
{
    return size >= sizeof kJp2Signature && std::memcmp(bytes, kJp2Signature, 12) == 0;
}

// Pixels per metre as a numerator (at most 65535) times a power of ten; exact up to 65535 and
// for the whole dots-per-centimetre and dots-per-inch values above it that end in zeros.
void PutJp2Resolution(uint8_t* numerator, uint8_t* denominator, int8_t& exponent, int32_t ppm)
{
    int64_t value = ppm;
    exponent = 0;
    while (value > 65535) {
        value = (value + 5) / 10;
        ++exponent;
    }
    PutBe16(numerator, uint16_t(value));
    PutBe16(denominator, 1);
}

void AddToJp2(std::vector<uint8_t>& bytes, const FileResolution& r)
{
    if (!IsJp2(bytes.data(), bytes.size()))
        return;
    const std::optional<Jp2Box> header =
        FindJp2Box(bytes.data(), sizeof kJp2Signature, bytes.size(), "jp2h");
    if (!header)
        return;
    // Any resolution box the encoder wrote goes; the new one ends the header box.
    size_t headerLength = header->length;
    size_t at = header->at + kBoxHead;
    Jp2Box box;
    while (at < header->at + headerLength) {
        if (!NextJp2Box(bytes.data(), header->at + headerLength, at, box))
            return;
        if (IsType(box, "res ")) {
            bytes.erase(bytes.begin() + std::ptrdiff_t(at),
                        bytes.begin() + std::ptrdiff_t(at + box.length));
            headerLength -= box.length;
            PutBe32(bytes.data() + header->at, uint32_t(headerLength));
            continue;
        }
        at += box.length;
    }
    uint8_t res[2 * kBoxHead + kResolutionFields] = {};
    PutBe32(res, uint32_t(sizeof res));
    std::memcpy(res + 4, "res ", 4);
    PutBe32(res + kBoxHead, uint32_t(kBoxHead + kResolutionFields));
    std::memcpy(res + kBoxHead + 4, "resd", 4);
    uint8_t* fields = res + 2 * kBoxHead;
    int8_t vertical = 0, horizontal = 0;
    PutJp2Resolution(fields, fields + 2, vertical, r.y);
    PutJp2Resolution(fields + 4, fields + 6, horizontal, r.x);
    fields[8] = uint8_t(vertical);
    fields[9] = uint8_t(horizontal);
    bytes.insert(bytes.begin() + std::ptrdiff_t(at), res, res + sizeof res);
    PutBe32(bytes.data() + header->at, uint32_t(headerLength + sizeof res));
}

int32_t PpmOfJp2Fields(const uint8_t* numerator, const uint8_t* denominator, int8_t exponent)
{
    const uint16_t n = Be16(numerator), d = Be16(denominator);
    if (n == 0 || d == 0)
        return 0;
    return PpmOfDensity(double(n) / d * std::pow(10.0, exponent), 1.0);
}

FileResolution OfJp2(const uint8_t* bytes, size_t size)
{
    if (!IsJp2(bytes, size))
        return {};
    const std::optional<Jp2Box> header = FindJp2Box(bytes, sizeof kJp2Signature, size, "jp2h");
    if (!header)
        return {};
    const size_t headerEnd = header->at + header->length;
    const std::optional<Jp2Box> res = FindJp2Box(bytes, header->at + kBoxHead, headerEnd, "res ");
    if (!res)
        return {};
    const size_t resEnd = res->at + res->length;
    std::optional<Jp2Box> field = FindJp2Box(bytes, res->at + kBoxHead, resEnd, "resd");
    if (!field)
        field = FindJp2Box(bytes, res->at + kBoxHead, resEnd, "resc");
    if (!field || field->length != kBoxHead + kResolutionFields)
        return {};
    const uint8_t* f = bytes + field->at + kBoxHead;
    const FileResolution r{PpmOfJp2Fields(f + 4, f + 6, int8_t(f[9])),
                           PpmOfJp2Fields(f, f + 2, int8_t(f[8]))};
    return Has(r) ? r : FileResolution{};
}

} // namespace

std::vector<int> TiffResolutionParams(const FileResolution& resolution)
{
    if (!Has(resolution))
        return {};
    return {cv::IMWRITE_TIFF_RESUNIT, 2,
            cv::IMWRITE_TIFF_XDPI,    std::max(1, DpiOfPixelsPerMetre(resolution.x)),
            cv::IMWRITE_TIFF_YDPI,    std::max(1, DpiOfPixelsPerMetre(resolution.y))};
}

void AddResolutionToEncoded(int32_t format, std::vector<uint8_t>& bytes,
                            const FileResolution& resolution)
{
    if (!Has(resolution))
        return;
    switch (format) {
    case ImgoraPng:
        AddToPng(bytes, resolution);
        break;
    case ImgoraBmp:
        AddToBmp(bytes, resolution);
        break;
    case ImgoraJpeg:
        AddToJpeg(bytes, resolution);
        break;
    case ImgoraTiff:
        AddToTiff(bytes, resolution);
        break;
    case ImgoraJpeg2000:
        AddToJp2(bytes, resolution);
        break;
    default:
        break;
    }
}

FileResolution ResolutionOfEncoded(int32_t format, const uint8_t* bytes, size_t size)
{
    if (!bytes)
        return {};
    switch (format) {
    case ImgoraPng:
        return OfPng(bytes, size);
    case ImgoraBmp:
        return OfBmp(bytes, size);
    case ImgoraJpeg:
        return OfJpeg(bytes, size);
    case ImgoraJpeg2000:
        return OfJp2(bytes, size);
    default:
        return {};
    }
}

FileResolution ResolutionOfTiffFile(const std::string& file)
{
    const TiffPtr tiff = OpenTiffQuietly(file);
    if (!tiff)
        return {};
    float x = 0, y = 0;
    if (TIFFGetField(tiff.get(), TIFFTAG_XRESOLUTION, &x) != 1 ||
        TIFFGetField(tiff.get(), TIFFTAG_YRESOLUTION, &y) != 1 || !(x > 0) || !(y > 0))
        return {};
    const uint16_t unit = TiffField<uint16_t>(tiff.get(), TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    const double metresPerUnit = unit == RESUNIT_INCH         ? MetresPerInch
                                 : unit == RESUNIT_CENTIMETER ? 0.01
                                                              : 0.0;
    if (metresPerUnit == 0.0)
        return {};
    return {PpmOfDensity(x, metresPerUnit), PpmOfDensity(y, metresPerUnit)};
}

void ApplyFileResolution(PackedDib* image, const FileResolution& resolution)
{
    if (!image || !Has(resolution))
        return;
    image->header.biXPelsPerMeter = resolution.x;
    image->header.biYPelsPerMeter = resolution.y;
}
