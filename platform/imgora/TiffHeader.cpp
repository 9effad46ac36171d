// TIFF directories read quietly through libtiff, and what their first picture claims.
#include "platform/imgora/TiffHeader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

// libtiff reports to stderr by default; the open roads report what matters to the user.
int Quiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

using OptionsPtr = std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)>;

OptionsPtr QuietOptions()
{
    OptionsPtr options(TIFFOpenOptionsAlloc(), &TIFFOpenOptionsFree);
    if (options) {
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Quiet, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Quiet, nullptr);
    }
    return options;
}

uint64_t ExpansionOf(uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64; // two bytes repeat one byte 128 times
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return kDeflateExpansion;
    case COMPRESSION_LZW:
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
        return kBoundedExpansion;
    default:
        return kBlankPackingExpansion;
    }
}

// TIFF bytes in memory as libtiff's client procedures read them.
struct MemoryTiff {
    const uint8_t* bytes;
    toff_t size;
    toff_t at = 0;
};

tmsize_t MemoryRead(thandle_t h, void* buffer, tmsize_t want)
{
    auto* m = static_cast<MemoryTiff*>(h);
    if (want <= 0 || m->at >= m->size)
        return 0;
    const toff_t n = std::min<toff_t>(toff_t(want), m->size - m->at);
    std::memcpy(buffer, m->bytes + m->at, size_t(n));
    m->at += n;
    return tmsize_t(n);
}

tmsize_t MemoryWrite(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t MemorySeek(thandle_t h, toff_t offset, int whence)
{
    auto* m = static_cast<MemoryTiff*>(h);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = m->at;
    else if (whence == SEEK_END)
        base = m->size;
    else if (whence != SEEK_SET)
        return toff_t(-1);
    // Offsets come from the file: a sum past the end of the offset range is refused.
    if (offset > toff_t(INT64_MAX) - base)
        return toff_t(-1);
    m->at = base + offset;
    return m->at;
}

int MemoryClose(thandle_t)
{
    return 0;
}

toff_t MemorySize(thandle_t h)
{
    return static_cast<MemoryTiff*>(h)->size;
}

int NoMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void NoUnmap(thandle_t, void*, toff_t) {}

} // namespace

TiffPtr OpenTiffQuietly(const std::string& file)
{
    const OptionsPtr options = QuietOptions();
    if (!options)
        return nullptr;
    return TiffPtr(TIFFOpenExt(file.c_str(), "r", options.get()));
}

std::optional<PictureClaim> ClaimOfTiff(TIFF* t)
{
    uint32_t width = 0;
    uint32_t height = 0;
    if (!t || TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height) != 1)
        return std::nullopt;
    const uint64_t bits = std::max<uint16_t>(TiffField<uint16_t>(t, TIFFTAG_BITSPERSAMPLE, 1), 1);
    const uint64_t samples = std::max<uint16_t>(TiffField<uint16_t>(t, TIFFTAG_SAMPLESPERPIXEL, 1), 1);
    const bool planes =
        TiffField<uint16_t>(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == PLANARCONFIG_SEPARATE;
    const bool palette = TiffField<uint16_t>(t, TIFFTAG_PHOTOMETRIC, 0) == PHOTOMETRIC_PALETTE;
    PictureClaim claim;
    // Rows as the strips or tiles hold them: one plane at a time when the samples are apart.
    const uint64_t rowBits = SaturatingProduct(SaturatingProduct(width, planes ? 1 : samples), bits);
    const uint64_t rowBytes = rowBits / 8 + (rowBits % 8 != 0);
    claim.codedBytes = SaturatingProduct(SaturatingProduct(rowBytes, height), planes ? samples : 1);
    // Samples below a byte are decoded a byte each; a palette becomes colour.
    const uint64_t channels = palette ? std::max<uint64_t>(samples, 3) : samples;
    claim.pictureBytes = SaturatingProduct(SaturatingProduct(width, height),
                                           SaturatingProduct(channels, (bits + 7) / 8));
    claim.expansion = ExpansionOf(TiffField<uint16_t>(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE));
    return claim;
}

bool TiffClaimFits(TIFF* t, uint64_t fileBytes)
{
    const std::optional<PictureClaim> claim = ClaimOfTiff(t);
    if (!claim || ClaimAlwaysFits(*claim))
        return true;
    // Only the strips or tiles carry samples, each no further than the file goes; the sum
    // stops once it is enough.
    const uint64_t expansion = std::max<uint64_t>(claim->expansion, 1);
    const uint64_t needed = claim->codedBytes / expansion + (claim->codedBytes % expansion != 0);
    const uint32_t pieces = TIFFNumberOfStrips(t);
    uint64_t data = 0;
    for (uint32_t s = 0; s < pieces && data < needed; ++s) {
        int error = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(t, s, &error);
        if (error)
            return true; // the decoders refuse what libtiff cannot read
        const uint64_t bytes = TIFFGetStrileByteCountWithErr(t, s, &error);
        if (error)
            return true;
        if (offset < fileBytes)
            data += std::min(bytes, fileBytes - offset);
    }
    return data >= needed;
}

bool TiffFileClaimFits(const std::string& file)
{
    const TiffPtr tiff = OpenTiffQuietly(file);
    if (!tiff)
        return true;
    std::error_code error;
    const uintmax_t fileBytes = std::filesystem::file_size(file, error);
    return !error && TiffClaimFits(tiff.get(), fileBytes);
}

bool TiffMemoryClaimFits(const uint8_t* bytes, size_t size)
{
    const OptionsPtr options = QuietOptions();
    if (!bytes || !options)
        return true;
    MemoryTiff memory{bytes, toff_t(size)};
    const TiffPtr tiff(TIFFClientOpenExt("memory", "rm", &memory, MemoryRead, MemoryWrite,
                                         MemorySeek, MemoryClose, MemorySize, NoMap, NoUnmap,
                                         options.get()));
    return !tiff || TiffClaimFits(tiff.get(), size);
}
