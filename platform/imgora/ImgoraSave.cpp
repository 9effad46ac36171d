// Saving images: OpenCV encodes, exiv2 adds the EXIF fields, ".tft" goes to its own writer.
#include "platform/imgora/Imgora.h"

#include "image/ImageSaveInfo.h"
#include "platform/imgora/ImgoraExif.h"
#include "platform/imgora/ImgoraFiles.h"
#include "platform/imgora/ImgoraFormats.h"
#include "platform/imgora/ImgoraMat.h"
#include "platform/imgora/ImgoraRecord.h"
#include "platform/imgora/ImgoraResolution.h"
#include "platform/imgora/ImgoraTft.h"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <vector>

namespace {

bool IsStorableDib(const PackedDib* image)
{
    if (!image || image->header.biCompression != BI_RGB || image->header.biHeight <= 0)
        return false;
    const int bits = image->header.biBitCount;
    const bool known = IsPaletteBitCount(bits) || bits == 24 || bits == 32 || IsDeepColorDib(image);
    return known && DibBlockSize(image->header.biWidth, image->header.biHeight, bits) >= 0;
}

bool FormatStores(int32_t fmt, const PackedDib* image)
{
    if (!IsStorableDib(image) || !Imgora_GetFmtInfo(fmt))
        return false;
    if (fmt == ImgoraTft)
        return TftStoresBitCount(image->header.biBitCount);
    // Every other format takes every image: deeper samples than the format keeps are
    // reduced by the image's real depth, palettes are expanded.
    return true;
}

MatForEncoder EncoderTarget(int32_t fmt, const ImageSaveInfo* info)
{
    MatForEncoder t;
    // A monochrome camera's picture is saved as the grey image it is, whatever width its
    // pixels had on the way (deep grey pictures go as one channel in any case).
    t.greyAsOne = info && info->mono != 0;
    t.allow16 = fmt == ImgoraPng || fmt == ImgoraTiff || fmt == ImgoraJpeg2000 || fmt == ImgoraPnm;
    t.allowAlpha = fmt == ImgoraPng || fmt == ImgoraTiff || fmt == ImgoraWebp;
    return t;
}

std::vector<int> EncoderParams(int32_t fmt, uint32_t word)
{
    switch (fmt) {
    case ImgoraJpeg:
        return {cv::IMWRITE_JPEG_QUALITY, word >= 1 && word <= 100 ? int(word) : 90};
    case ImgoraWebp:
        return {cv::IMWRITE_WEBP_QUALITY, word >= 1 && word <= 101 ? int(word) : 90};
    case ImgoraPng:
        return {cv::IMWRITE_PNG_COMPRESSION, int(std::min<uint32_t>(word, 9))};
    case ImgoraTiff: {
        // TIFF compression codes: 1 none, 5 LZW, 32946 deflate.
        const int code = word == 0 ? 1 : word == 2 ? 32946 : 5;
        return {cv::IMWRITE_TIFF_COMPRESSION, code};
    }
    case ImgoraJpeg2000:
        return {cv::IMWRITE_JPEG2000_COMPRESSION_X1000,
                word >= 1 && word <= 1000 ? int(word) : 1000};
    case ImgoraPnm:
        return {cv::IMWRITE_PXM_BINARY, 1};
    default:
        return {};
    }
}

const char* EncoderExtension(int32_t fmt, int channels)
{
    switch (fmt) {
    case ImgoraJpeg:
        return ".jpg";
    case ImgoraBmp:
        return ".bmp";
    case ImgoraPng:
        return ".png";
    case ImgoraTiff:
        return ".tif";
    case ImgoraWebp:
        return ".webp";
    case ImgoraJpeg2000:
        return ".jp2";
    case ImgoraPnm:
        return channels == 1 ? ".pgm" : ".ppm";
    default:
        return nullptr;
    }
}

bool TakesExif(int32_t fmt)
{
    return Imgora_SupportExif(fmt);
}

int32_t SaveFormat(const char16_t* path, const ImageSaveInfo* info)
{
    const int32_t byExtension = Imgora_GetExtFmt(path);
    if (byExtension != ImgoraNoFormat)
        return byExtension;
    if (info && Imgora_GetFmtInfo(int32_t(info->formatId)))
        return int32_t(info->formatId);
    return ImgoraNoFormat;
}

} // namespace

int Imgora_CanSave(const PackedDib* image, const ImageSaveInfo* options)
{
    if (!options)
        return 0;
    return FormatStores(int32_t(options->formatId), image) ? 1 : 0;
}

int Imgora_Save(const char16_t* path, const PackedDib* image, ImageSaveInfo* info)
{
    ClearImgoraError(info);
    const std::string file = NarrowPath(path);
    if (file.empty()) {
        SetImgoraError(info, "The file name is empty or cannot be used.");
        return 0;
    }
    const int32_t fmt = SaveFormat(path, info);
    if (fmt == ImgoraNoFormat) {
        SetImgoraError(info, "The file name has no extension of a format this program writes.");
        return 0;
    }
    if (!FormatStores(fmt, image)) {
        SetImgoraError(info, "This format cannot store an image of this kind.");
        return 0;
    }
    std::string error;
    if (fmt == ImgoraTft) {
        const uint32_t variant = info ? info->saveOption1 : 1;
        const int quality = info ? int(std::min<uint32_t>(info->saveOption2, 100)) : 90;
        const void* blob = info ? info->measureBlob : nullptr;
        const uint32_t blobSize = info && info->measureBlob ? info->measureBlobSize : 0;
        if (!WriteTftFile(file, image, variant, quality, blob, blobSize, error)) {
            SetImgoraError(info, error);
            return 0;
        }
        return 1;
    }

    // The option word belongs to the record's format: a PNG's compression level is no JPEG
    // quality, and a record of no format carries no options (its word of 0 would be "stored" for
    // PNG and "none" for TIFF). Written in another format, or from a record without one, the file
    // takes that format's defaults (the user's stored choice, else the library's).
    uint32_t word = 0;
    if (info && int32_t(info->formatId) == fmt) {
        word = info->formatOptions;
    } else {
        ImgoraOptions defaults;
        iopt_get_default(&defaults, fmt);
        word = defaults.word;
    }
    const cv::Mat picture = MatFromDib(image, EncoderTarget(fmt, info));
    if (picture.empty()) {
        SetImgoraError(info, "There is not enough memory to convert the image.");
        return 0;
    }
    // The image's resolution goes into every format with a field for it.
    const FileResolution resolution{image->header.biXPelsPerMeter, image->header.biYPelsPerMeter};
    std::vector<int> params = EncoderParams(fmt, word);
    if (fmt == ImgoraTiff) {
        const std::vector<int> tags = TiffResolutionParams(resolution);
        params.insert(params.end(), tags.begin(), tags.end());
    }
    std::vector<uint8_t> bytes;
    try {
        if (!cv::imencode(EncoderExtension(fmt, picture.channels()), picture, bytes, params))
            bytes.clear();
    } catch (const cv::Exception& e) {
        bytes.clear();
        error = e.msg;
    }
    if (bytes.empty()) {
        SetImgoraError(info, error.empty() ? std::string("The image could not be encoded.")
                                           : "The image could not be encoded: " + error);
        return 0;
    }
    if (info && TakesExif(fmt) && HasExifFields(*info))
        AddExifToEncoded(bytes, *info); // a file without its metadata is still the image
    // After the metadata: its writer lays a JP2 header box out anew, without the resolution.
    AddResolutionToEncoded(fmt, bytes, resolution);
    if (!WriteBytesReplacing(file, bytes, error)) {
        SetImgoraError(info, error);
        return 0;
    }
    return 1;
}
