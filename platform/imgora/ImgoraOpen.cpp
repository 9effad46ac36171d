// Opening image files and files in memory: OpenCV decodes, exiv2 reads EXIF, ".tft" goes to its own
// reader.
#include "platform/imgora/Imgora.h"

#include "image/ImageSaveInfo.h"
#include "platform/imgora/ImgoraExif.h"
#include "platform/imgora/ImgoraFiles.h"
#include "platform/imgora/ImgoraFormats.h"
#include "platform/imgora/ImgoraMat.h"
#include "platform/imgora/ImgoraRecord.h"
#include "platform/imgora/TftFile.h"
#include "platform/imgora/TiffDeep.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// The largest file read into memory as a whole; larger files are not images of ours.
constexpr uint64_t MaxEncodedBytes = uint64_t(4) << 30;

const char* const NotAnImage =
    "The file is damaged, truncated or not an image in a format this program reads.";
const char* const Truncated = "The image data ends early: the file is truncated.";
const char* const NoMemory = "There is not enough memory for this image.";
const char* const UnsupportedSamples = "The image has a sample format this program cannot show.";

bool StartsWith(const uint8_t* bytes, size_t size, const char* magic, size_t n)
{
    return size >= n && std::memcmp(bytes, magic, n) == 0;
}

// The format of encoded bytes by their signature.
int32_t SniffFormat(const uint8_t* b, size_t n)
{
    if (StartsWith(b, n, "\xFF\xD8\xFF", 3))
        return ImgoraJpeg;
    if (StartsWith(b, n, "\x89PNG\r\n\x1A\n", 8))
        return ImgoraPng;
    if (StartsWith(b, n, "BM", 2))
        return ImgoraBmp;
    if (StartsWith(b, n, "II*\0", 4) || StartsWith(b, n, "MM\0*", 4))
        return ImgoraTiff;
    if (n >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WEBP", 4) == 0)
        return ImgoraWebp;
    if (StartsWith(b, n, "\0\0\0\x0CjP  \r\n\x87\n", 12) || StartsWith(b, n, "\xFF\x4F\xFF\x51", 4))
        return ImgoraJpeg2000;
    if (n >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6')
        return ImgoraPnm;
    return ImgoraNoFormat;
}

// A JPEG is whole when its last start-of-scan marker is followed by the end-of-image marker.
// Entropy-coded data never holds 0xFF followed by either marker byte, so the scan is exact;
// a thumbnail embedded in an APP segment ends before the first scan and cannot hide a cut.
bool JpegIsComplete(const uint8_t* b, size_t n)
{
    // The last end-of-image marker, searched from the end (it is normally the last two
    // bytes), must not be followed by another start of scan.
    size_t end = n;
    while (end >= 2) {
        const auto* hit = static_cast<const uint8_t*>(memrchr(b, 0xFF, end - 1));
        if (!hit)
            return false;
        const size_t i = size_t(hit - b);
        if (b[i + 1] == 0xD9) {
            for (size_t j = i + 2; j + 1 < n; ++j)
                if (b[j] == 0xFF && b[j + 1] == 0xDA)
                    return false;
            return true;
        }
        end = i + 1;
    }
    return false;
}

void PrepareRecord(ImageSaveInfo* info, int32_t format)
{
    if (!info)
        return;
    info->formatId = uint32_t(format);
    ImgoraOptions options;
    iopt_get_default(&options, format);
    info->formatOptions = options.word;
    info->formatOption8 = options.bytes[0];
    info->formatOption9 = options.bytes[1];
    std::memcpy(info->formatOptions11, options.bytes + 3, 4);
}

PackedDib* FromPicture(const cv::Mat& picture, ImageSaveInfo* info)
{
    PackedDibPtr dib = DibFromMat(picture);
    if (!dib) {
        const bool known =
            (picture.depth() == CV_8U || picture.depth() == CV_16U) && picture.channels() != 2;
        SetImgoraError(info, known ? NoMemory : UnsupportedSamples);
        return nullptr;
    }
    return dib.release();
}

PackedDib* OpenTft(const char16_t* path, ImageSaveInfo* info, bool wantsBlob)
{
    TftViewRead read = ReadTftForView(path);
    if (!read.image) {
        const std::u16string text = read.hasError ? read.errorText : std::u16string(u"");
        SetImgoraError(info, text.empty() ? std::string(NotAnImage)
                                          : std::filesystem::path(text).string());
        return nullptr;
    }
    // Our blocks always carry the full colour table.
    PackedDibPtr image = CopyDib(read.image.get());
    if (!image) {
        SetImgoraError(info, NoMemory);
        return nullptr;
    }
    PrepareRecord(info, ImgoraTft);
    if (info && wantsBlob && !read.measureBytes.empty() &&
        read.measureBytes.size() <= MaxTftMeasureBlobBytes) {
        void* blob = std::malloc(read.measureBytes.size());
        if (blob) {
            std::memcpy(blob, read.measureBytes.data(), read.measureBytes.size());
            info->measureBlob = blob;
            info->measureBlobSize = uint32_t(read.measureBytes.size());
        }
    }
    return image.release();
}

} // namespace

PackedDib* Imgora_Open(const char16_t* path, ImageSaveInfo* info)
{
    ClearImgoraError(info);
    const bool wantsBlob = info && info->measureBlobSize != 0;
    if (info) {
        info->measureBlob = nullptr;
        info->measureBlobSize = 0;
    }
    const std::string file = NarrowPath(path);
    if (file.empty()) {
        SetImgoraError(info, "The file name is empty or cannot be used.");
        return nullptr;
    }
    const int32_t byExtension = Imgora_GetExtFmt(path);
    if (byExtension == ImgoraTft)
        return OpenTft(path, info, wantsBlob);

    std::string error;
    uint8_t head[16] = {};
    const size_t headBytes = ReadFileHead(file, head, sizeof head, error);
    if (headBytes == size_t(-1)) {
        SetImgoraError(info, error);
        return nullptr;
    }
    const int32_t format = SniffFormat(head, headBytes);
    cv::Mat picture;
    if (format == ImgoraJpeg) {
        // A JPEG is checked for completeness, which needs its bytes; they are small beside
        // the pixels.
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(file, MaxEncodedBytes, bytes, error)) {
            SetImgoraError(info, error);
            return nullptr;
        }
        if (!JpegIsComplete(bytes.data(), bytes.size())) {
            SetImgoraError(info, Truncated);
            return nullptr;
        }
        bool decoded = false;
        PackedDibPtr dib = DecodeToDib(bytes.data(), bytes.size(), &decoded);
        if (!decoded) {
            SetImgoraError(info, NotAnImage);
            return nullptr;
        }
        if (!dib) {
            SetImgoraError(info, NoMemory);
            return nullptr;
        }
        if (info && info->openFlag == 0)
            ReadExifFromMemory(bytes.data(), bytes.size(), info);
        PrepareRecord(info, format);
        return dib.release();
    } else {
        if (format == ImgoraTiff) {
            // The common deep TIFF goes straight into the block; other layouts, and files
            // libtiff cannot read, take the general road below with its messages.
            PackedDibPtr deep;
            if (ReadDeepTiff(file, deep) == TiffDeepRead::Read) {
                if (info && info->openFlag == 0)
                    ReadExifFromFile(file, info);
                PrepareRecord(info, format);
                return deep.release();
            }
        }
        // Other formats decode straight from the file, so an uncompressed picture is never
        // held twice.
        try {
            picture = cv::imread(file, cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR);
        } catch (const cv::Exception&) {
            picture.release();
        }
        if (!picture.empty() && info && info->openFlag == 0)
            ReadExifFromFile(file, info);
    }
    if (picture.empty()) {
        SetImgoraError(info, NotAnImage);
        return nullptr;
    }
    PackedDib* dib = FromPicture(picture, info);
    if (dib)
        PrepareRecord(info, format != ImgoraNoFormat ? format : byExtension);
    return dib;
}

PackedDib* Imgora_OpenMemory(const void* data, size_t size, ImageSaveInfo* info)
{
    ClearImgoraError(info);
    if (info) {
        info->measureBlob = nullptr;
        info->measureBlobSize = 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!bytes || size == 0 || size > INT32_MAX) {
        SetImgoraError(info, NotAnImage);
        return nullptr;
    }
    const int32_t format = SniffFormat(bytes, size);
    if (format == ImgoraJpeg && !JpegIsComplete(bytes, size)) {
        SetImgoraError(info, Truncated);
        return nullptr;
    }
    bool decoded = false;
    PackedDibPtr dib = DecodeToDib(bytes, size, &decoded);
    if (!dib) {
        SetImgoraError(info, decoded ? NoMemory : NotAnImage);
        return nullptr;
    }
    if (info && info->openFlag == 0)
        ReadExifFromMemory(bytes, size, info);
    PrepareRecord(info, format);
    return dib.release();
}
