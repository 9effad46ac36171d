// FITS reading: 8- and 16-bit images of one plane (mono or Bayer) or three planes into a PackedDib.
#include "browser/files/FitsFile.h"

#include "browser/files/FitsCards.h"
#include "browser/files/FitsHeader.h"
#include "browser/files/FitsTiles.h"
#include "video/BayerPattern.h"
#include "video/SdkDeBayer.h"

#include <fitsio.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <strings.h>
#include <vector>

namespace {

// The bit count of 16-bit data from a BITDEPTH value: three samples of
// 9..15 significant bits (27..45; samples are left unscaled and the display
// scales by that depth), else the full 48.
int DeepBitCount(long bitDepth)
{
    return bitDepth >= 9 && bitDepth <= 15 ? int(3 * bitDepth) : 48;
}

// Samples (one plane, or red, green and blue planes, top row first) into
// the record's bottom-up rows of blue, green, red; mono is replicated.
template <class Sample>
void CopyRows(const Sample* samples, PackedDib* dib, int64_t width, int64_t height, int planes)
{
    const size_t plane = size_t(width) * size_t(height);
    for (int64_t y = 0; y < height; ++y) {
        // FITS row y is image row y from the top; the record is bottom-up.
        auto* out = reinterpret_cast<Sample*>(DibStoredRow(dib, height - 1 - y));
        const Sample* red = samples + size_t(y) * size_t(width);
        const Sample* green = planes == 1 ? red : red + plane;
        const Sample* blue = planes == 1 ? red : red + 2 * plane;
        for (int64_t x = 0; x < width; ++x) {
            out[3 * x] = blue[x];
            out[3 * x + 1] = green[x];
            out[3 * x + 2] = red[x];
        }
    }
}

} // namespace

void FlipRowsInPlace(void* samples, int64_t width, int64_t height, int bytesPerSample)
{
    const size_t rowBytes = size_t(width) * size_t(bytesPerSample);
    std::vector<uint8_t> tmp(rowBytes);
    auto* base = static_cast<uint8_t*>(samples);
    for (int64_t i = 0; i < height / 2; ++i) {
        uint8_t* a = base + size_t(i) * rowBytes;
        uint8_t* b = base + size_t(height - 1 - i) * rowBytes;
        std::memcpy(tmp.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, tmp.data(), rowBytes);
    }
}

PackedDibPtr ReadFitsImage(const std::u16string& path, FitsUnsupported* unsupported)
{
    if (unsupported)
        *unsupported = FitsUnsupported{};
    std::string narrow;
    FitsPtr f = OpenFitsForReading(path, &narrow);
    if (!f)
        return nullptr;
    int status = 0;
    // Tile-compressed images (our own compressed saves among them) sit in the
    // first extension behind an empty primary array.
    int primaryAxes = 0;
    if (fits_get_img_dim(f.get(), &primaryAxes, &status) == 0 && primaryAxes == 0) {
        // The library parses the extension's header as it moves to it: it
        // allocates from the table's sizes and divides by some compression
        // values without checking them, so the cards are checked first. An
        // extension that is no compressed image holds nothing to show.
        LONGLONG headerStart = 0, dataStart = 0, dataEnd = 0;
        if (fits_get_hduaddrll(f.get(), &headerStart, &dataStart, &dataEnd, &status)) {
            fits_clear_errmsg();
            return nullptr;
        }
        const auto cards = ReadFitsHeaderCards(narrow, dataEnd);
        std::error_code error;
        const auto fileBytes = std::filesystem::file_size(narrow, error);
        if (!cards || error)
            return nullptr;
        const int64_t headerBytes = int64_t((cards->size() + 35) / 36) * 2880;
        if (!CompressedImageExtensionIsSound(*cards, int64_t(fileBytes) - dataEnd - headerBytes))
            return nullptr;
        int type = 0;
        if (fits_movabs_hdu(f.get(), 2, &type, &status) ||
            !fits_is_compressed_image(f.get(), &status)) {
            fits_clear_errmsg();
            return nullptr;
        }
    }
    int hduType = 0;
    int naxis = 0;
    long naxes[3] = {0, 0, 0};
    int bitpix = 0;
    if (fits_get_hdu_type(f.get(), &hduType, &status) || hduType != IMAGE_HDU ||
        fits_get_img_dim(f.get(), &naxis, &status) || (naxis != 2 && naxis != 3) ||
        fits_get_img_size(f.get(), 3, naxes, &status) || (naxis == 3 && naxes[2] < 1) ||
        fits_get_img_type(f.get(), &bitpix, &status)) {
        fits_clear_errmsg();
        return nullptr;
    }
    // A sound cube of another number of planes, or of a sample type this program does not
    // hold, is not damaged: the caller can say what it is.
    if (naxis == 3 && naxes[2] != 1 && naxes[2] != 3) {
        if (unsupported)
            unsupported->planes = naxes[2];
        return nullptr;
    }
    if (bitpix != 8 && bitpix != 16) {
        if (unsupported && (bitpix == 32 || bitpix == 64 || bitpix == -32 || bitpix == -64))
            unsupported->bitpix = bitpix;
        return nullptr;
    }
    const int64_t width = naxes[0];
    const int64_t height = naxes[1];
    const int planes = naxis == 3 ? int(naxes[2]) : 1;
    const int sampleBytes = bitpix == 8 ? 1 : 2;
    const int outBits = bitpix == 8 ? 24 : 48;
    // The image must be one the application can hold before anything is read.
    if (width <= 0 || height <= 0 || DibBlockSize(width, height, outBits) < 0) {
        return nullptr;
    }
    if (fits_is_compressed_image(f.get(), &status) &&
        !CompressedTilesAreSound(f.get(), narrow, width * height * planes * sampleBytes)) {
        fits_clear_errmsg();
        return nullptr;
    }
    status = 0;

    // Rows are read one at a time into a buffer that grows with the data that
    // really decodes, so a header promising a huge image allocates nothing
    // before its pixels exist.
    const size_t rowBytes = size_t(width) * size_t(sampleBytes);
    std::vector<uint8_t> samples;
    // 16-bit data is read as unsigned, which is what BZERO 32768 declares and what positive
    // signed samples already are. Samples below 0 have no place in the picture's 0..65535: the
    // file is refused and the caller told why, rather than shown shifted.
    const int dataType = bitpix == 8 ? TBYTE : TUSHORT;
    for (int p = 0; p < planes; ++p) {
        for (int64_t y = 0; y < height; ++y) {
            const size_t at = samples.size();
            try {
                samples.resize(at + rowBytes);
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
            long first[3] = {1, long(y + 1), long(p + 1)};
            if (fits_read_pix(f.get(), dataType, first, long(width), nullptr,
                              samples.data() + at, nullptr, &status)) {
                if (status == NUM_OVERFLOW && dataType == TUSHORT && unsupported)
                    unsupported->belowZero = true;
                fits_clear_errmsg();
                return nullptr;
            }
        }
    }
    char colorType[FLEN_VALUE] = {};
    if (fits_read_key_str(f.get(), "COLORTYP", colorType, nullptr, &status)) {
        colorType[0] = 0;
        status = 0;
    }
    long bitDepth = 0;
    if (bitpix == 16 && fits_read_key_lng(f.get(), "BITDEPTH", &bitDepth, nullptr, &status)) {
        bitDepth = 0;
        status = 0;
    }
    // ROWORDER, where a file has it, says which row comes first.
    char rowOrder[FLEN_VALUE] = {};
    if (fits_read_key_str(f.get(), "ROWORDER", rowOrder, nullptr, &status)) {
        rowOrder[0] = 0;
        status = 0;
    }
    fits_clear_errmsg();
    f.reset();

    PackedDibPtr dib = AllocateDib(int32_t(width), int32_t(height), outBits);
    if (!dib)
        return nullptr;
    const bool topDownKey = strcasecmp(rowOrder, "TOP-DOWN") == 0;
    const bool bottomUpKey = strcasecmp(rowOrder, "BOTTOM-UP") == 0;
    // A bottom-up file's pattern names its first stored row, which is the bottom one: the
    // SDK's own order, so the pattern is taken as it stands and no row moves.
    const uint32_t bayer =
        planes == 1 ? SdkFourccForFilePattern(colorType, bottomUpKey ? 1 : height) : 0;
    // Without the keyword a mosaic and three planes come top row first; a grey plane comes
    // bottom row first, as astronomy programs show it (the first FITS row is the bottom row).
    const bool bottomUp = bayer == 0 && planes == 1 ? !topDownKey : bottomUpKey;
    if (bayer != 0) {
        // The file's top row comes first; the SDK gets the bottom row first.
        if (!bottomUp)
            FlipRowsInPlace(samples.data(), width, height, sampleBytes);
        const int depth = bitpix == 8 ? 8 : (bitDepth > 8 && bitDepth <= 16 ? int(bitDepth) : 16);
        ConvertRawPlane(bayer, int32_t(width), int32_t(height), samples.data(), DibBits(dib.get()),
                        depth, outBits);
        if (bitpix == 16)
            dib->header.biBitCount = uint16_t(DeepBitCount(depth));
        return dib;
    }
    if (bottomUp) {
        const size_t plane = size_t(width) * size_t(height) * size_t(sampleBytes);
        for (int p = 0; p < planes; ++p)
            FlipRowsInPlace(samples.data() + size_t(p) * plane, width, height, sampleBytes);
    }
    if (sampleBytes == 1)
        CopyRows(samples.data(), dib.get(), width, height, planes);
    else
        CopyRows(reinterpret_cast<const uint16_t*>(samples.data()), dib.get(), width, height,
                 planes);
    if (bitpix == 16) {
        // Our own three-plane files carry the record's bit count (27..48); a
        // per-sample depth (9..15), as raw and one-plane grey saves write it,
        // gives three samples of that depth.
        if (planes == 3 && IsDeepColorBitCount(int(std::clamp(bitDepth, 0L, 64L))))
            dib->header.biBitCount = uint16_t(bitDepth);
        else
            dib->header.biBitCount = uint16_t(DeepBitCount(bitDepth));
    }
    return dib;
}
