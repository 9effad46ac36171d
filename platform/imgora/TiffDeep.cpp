#include "platform/imgora/TiffDeep.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr int64_t kAlwaysReadBytes = int64_t(64) << 20;
constexpr int64_t kMaxRatio = 4096;

struct TiffClose {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffClose>;

// libtiff reports to stderr by default; the general road reports what matters to the user.
int Quiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

template <typename T>
T Field(TIFF* t, ttag_t tag, T fallback)
{
    T value = fallback;
    if (TIFFGetField(t, tag, &value) != 1)
        return fallback;
    return value;
}

} // namespace

TiffDeepRead ReadDeepTiff(const std::string& file, PackedDibPtr& out)
{
    out.reset();
    std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(
        TIFFOpenOptionsAlloc(), &TIFFOpenOptionsFree);
    if (!options)
        return TiffDeepRead::NotHandled;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Quiet, nullptr);
    const TiffPtr tiff(TIFFOpenExt(file.c_str(), "r", options.get()));
    if (!tiff)
        return TiffDeepRead::NotHandled;
    TIFF* t = tiff.get();

    uint32_t width = 0;
    uint32_t height = 0;
    if (TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height) != 1)
        return TiffDeepRead::NotHandled;
    const auto bits = Field<uint16_t>(t, TIFFTAG_BITSPERSAMPLE, 1);
    const auto samples = Field<uint16_t>(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    const auto format = Field<uint16_t>(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    const auto planar = Field<uint16_t>(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const auto orientation = Field<uint16_t>(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    const auto photometric = Field<uint16_t>(t, TIFFTAG_PHOTOMETRIC, uint16_t(0xFFFF));
    const bool grey = samples == 1 && photometric == PHOTOMETRIC_MINISBLACK;
    const bool rgb = samples == 3 && photometric == PHOTOMETRIC_RGB;
    if (bits != 16 || format != SAMPLEFORMAT_UINT || planar != PLANARCONFIG_CONTIG ||
        orientation != ORIENTATION_TOPLEFT || (!grey && !rgb) || TIFFIsTiled(t) || width == 0 ||
        height == 0 || width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX))
        return TiffDeepRead::NotHandled;

    const uint32_t rowsPerStrip = std::min(Field<uint32_t>(t, TIFFTAG_ROWSPERSTRIP, height), height);
    const tmsize_t rowBytes = TIFFScanlineSize(t);
    const tmsize_t stripBytes = TIFFStripSize(t);
    if (rowsPerStrip == 0 || rowBytes != tmsize_t(width) * samples * 2 || stripBytes <= 0 ||
        stripBytes < rowBytes * tmsize_t(rowsPerStrip))
        return TiffDeepRead::NotHandled;

    // A header may promise any size. Lossless coding of even a blank frame stays well below
    // 4096:1, so a picture larger than that many times the file (and larger than 64 MB, which
    // any file may hold) is damaged: nothing is allocated and cleared for it.
    std::error_code error;
    const auto fileBytes = std::filesystem::file_size(file, error);
    const int64_t pictureBytes = int64_t(rowBytes) * int64_t(height);
    if (error || pictureBytes >
                     std::max<int64_t>(
                         kAlwaysReadBytes,
                         std::min<int64_t>(int64_t(fileBytes), INT64_MAX / kMaxRatio) * kMaxRatio))
        return TiffDeepRead::Failed;

    PackedDibPtr dib = AllocateDib(int32_t(width), int32_t(height), 48);
    if (!dib)
        return TiffDeepRead::Failed;
    std::vector<uint16_t> strip(size_t(stripBytes) / 2 + 1);
    const uint32_t strips = TIFFNumberOfStrips(t);
    for (uint32_t s = 0; s < strips; ++s) {
        const uint32_t first = s * rowsPerStrip;
        if (first >= height)
            break;
        const uint32_t rows = std::min(rowsPerStrip, height - first);
        const tmsize_t want = rowBytes * tmsize_t(rows);
        if (TIFFReadEncodedStrip(t, s, strip.data(), want) != want)
            return TiffDeepRead::Failed;
        for (uint32_t r = 0; r < rows; ++r) {
            const uint16_t* src = strip.data() + size_t(r) * width * samples;
            auto* dst = reinterpret_cast<uint16_t*>(
                DibStoredRow(dib.get(), int64_t(height) - 1 - (first + r)));
            // Blocks keep blue first.
            if (rgb) {
                for (uint32_t x = 0; x < width; ++x) {
                    dst[3 * x] = src[3 * x + 2];
                    dst[3 * x + 1] = src[3 * x + 1];
                    dst[3 * x + 2] = src[3 * x];
                }
            } else {
                for (uint32_t x = 0; x < width; ++x)
                    dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = src[x];
            }
        }
    }
    out = std::move(dib);
    return TiffDeepRead::Read;
}
