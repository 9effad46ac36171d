/*
 * Converts a TIFF one strip at a time, turning each row into blue-first 16-bit triples in its
 * final place in the block. The tags and strip geometry are checked before anything is allocated,
 * and a refusal there is NotHandled, which leaves the file to the general reader. From the file
 * size check on, failures are Damaged or NoMemory instead. The caller's pointer is emptied at the
 * start and set only after the last strip, so it never holds a partial picture.
 */
#include "platform/imgora/TiffDeep.h"

#include "platform/imgora/TiffHeader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

TiffDeepRead ReadDeepTiff(const std::string& file, PackedDibPtr& out)
{
    out.reset();
    const TiffPtr tiff = OpenTiffQuietly(file);
    if (!tiff)
        return TiffDeepRead::NotHandled;
    TIFF* t = tiff.get();

    uint32_t width = 0;
    uint32_t height = 0;
    if (TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height) != 1)
        return TiffDeepRead::NotHandled;
    const auto bits = TiffField<uint16_t>(t, TIFFTAG_BITSPERSAMPLE, 1);
    const auto samples = TiffField<uint16_t>(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    const auto format = TiffField<uint16_t>(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    const auto planar = TiffField<uint16_t>(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const auto orientation = TiffField<uint16_t>(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // The default matches neither accepted value, so a file without this tag is refused rather
    // than guessed at.
    const auto photometric = TiffField<uint16_t>(t, TIFFTAG_PHOTOMETRIC, uint16_t(0xFFFF));
    const bool grey = samples == 1 && photometric == PHOTOMETRIC_MINISBLACK;
    const bool rgb = samples == 3 && photometric == PHOTOMETRIC_RGB;
    if (bits != 16 || format != SAMPLEFORMAT_UINT || planar != PLANARCONFIG_CONTIG ||
        orientation != ORIENTATION_TOPLEFT || (!grey && !rgb) || TIFFIsTiled(t) || width == 0 ||
        height == 0 || width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX))
        return TiffDeepRead::NotHandled;

    // A missing tag, or a value above the height, means one strip holding the whole picture.
    const uint32_t rowsPerStrip = std::min(TiffField<uint32_t>(t, TIFFTAG_ROWSPERSTRIP, height), height);
    const tmsize_t rowBytes = TIFFScanlineSize(t);
    const tmsize_t stripBytes = TIFFStripSize(t);
    // The copy loops step through the strip by width * samples, so libtiff's row size must be
    // exactly that: 600 bytes for 100 RGB pixels. The strip size must cover rowsPerStrip full
    // rows, or the reads below could overrun the buffer.
    if (rowsPerStrip == 0 || rowBytes != tmsize_t(width) * samples * 2 || stripBytes <= 0 ||
        stripBytes < rowBytes * tmsize_t(rowsPerStrip))
        return TiffDeepRead::NotHandled;

    // A header may promise any size: nothing is allocated and cleared for a picture the file
    // cannot hold.
    std::error_code error;
    const auto fileBytes = std::filesystem::file_size(file, error);
    if (error || !TiffClaimFits(t, fileBytes))
        return TiffDeepRead::Damaged;

    PackedDibPtr dib = AllocateDib(int32_t(width), int32_t(height), 48);
    if (!dib)
        return TiffDeepRead::NoMemory;
    // One strip's buffer serves for all of them. The extra element covers an odd byte count, which
    // the division rounds down.
    std::vector<uint16_t> strip(size_t(stripBytes) / 2 + 1);
    const uint32_t strips = TIFFNumberOfStrips(t);
    for (uint32_t s = 0; s < strips; ++s) {
        const uint32_t first = s * rowsPerStrip;
        if (first >= height)
            break;
        // The last strip may be shorter: with 100 rows in strips of 32, strip 3 starts at row 96
        // and holds 4.
        const uint32_t rows = std::min(rowsPerStrip, height - first);
        const tmsize_t want = rowBytes * tmsize_t(rows);
        // A short strip fails the whole picture, and the block is freed on return. libtiff
        // delivers the samples in the machine's byte order, so they need no swapping here.
        if (TIFFReadEncodedStrip(t, s, strip.data(), want) != want)
            return TiffDeepRead::Damaged;
        for (uint32_t r = 0; r < rows; ++r) {
            const uint16_t* src = strip.data() + size_t(r) * width * samples;
            // Row 0 of the file goes to the highest stored row: 99 for a height of 100.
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
