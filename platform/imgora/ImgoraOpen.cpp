// Opening image files and files in memory: OpenCV decodes, exiv2 reads EXIF, ".tft" goes to its own
// reader.
#include "platform/imgora/Imgora.h"

#include "image/ImageSaveInfo.h"
#include "platform/imgora/ImgoraClaims.h"
#include "platform/imgora/ImgoraExif.h"
#include "platform/imgora/ImgoraFiles.h"
#include "platform/imgora/ImgoraFormats.h"
#include "platform/imgora/ImgoraMat.h"
#include "platform/imgora/ImgoraRecord.h"
#include "platform/imgora/ImgoraResolution.h"
#include "platform/imgora/ImgoraSniff.h"
#include "platform/imgora/JpegReduced.h"
#include "platform/imgora/TftFile.h"
#include "platform/imgora/TiffDeep.h"
#include "platform/imgora/TiffHeader.h"
#include "platform/win/FileNameText.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdlib>
#include <cstring>

namespace {

// The largest file read into memory as a whole; larger files are not images of ours.
constexpr uint64_t MaxEncodedBytes = uint64_t(4) << 30;
// The first bytes of a file read to tell its format and check its header.
constexpr size_t kHeadBytes = size_t(64) << 10;

const char* const NotAnImage =
    "The file is damaged, truncated or not an image in a format this program reads.";
const char* const Truncated = "The image data ends early: the file is truncated.";
const char* const Damaged = "The image data is damaged: it ends early or does not decode.";
const char* const NoMemory = "There is not enough memory for this image.";
const char* const UnsupportedSamples = "The image has a sample format this program cannot show.";

// Runs only once an image has been obtained, so a failed open leaves the format fields as the
// caller had them.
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
    // Copies bytes[3] to bytes[6]; bytes[2] is not carried into the record.
    std::memcpy(info->formatOptions11, options.bytes + 3, 4);
}

PackedDib* FromPicture(const cv::Mat& picture, ImageSaveInfo* info)
{
    PackedDibPtr dib = DibFromMat(picture);
    if (!dib) {
        // DibFromMat returns null for several causes, so the picture itself tells which message
        // fits: an 8-bit or 16-bit one without two channels has a layout it accepts and must have
        // failed on size or memory, while a float picture gets UnsupportedSamples.
        const bool known =
            (picture.depth() == CV_8U || picture.depth() == CV_16U) && picture.channels() != 2;
        SetImgoraError(info, known ? NoMemory : UnsupportedSamples);
        return nullptr;
    }
    return dib.release();
}

// A whole JPEG through libjpeg, whose warnings of damaged scan data fail it; pictures that road
// does not take (CMYK, deeper samples) through OpenCV.
PackedDibPtr DecodeJpegBytes(const uint8_t* bytes, size_t size, ImageSaveInfo* info)
{
    JpegReduced whole = DecodeJpegWhole(bytes, size);
    switch (whole.read) {
    case JpegReducedRead::Decoded:
        // The image is a member, not a local variable, so it would not be moved without being told
        // to.
        return std::move(whole.image);
    // Failed and NoMemory are final. Only NotHandled goes on to OpenCV, so data libjpeg found
    // damaged gets no second try with a more lenient decoder.
    case JpegReducedRead::Failed:
        SetImgoraError(info, Damaged);
        return nullptr;
    case JpegReducedRead::NoMemory:
        SetImgoraError(info, NoMemory);
        return nullptr;
    case JpegReducedRead::NotHandled:
        break;
    }
    bool decoded = false;
    PackedDibPtr dib = DecodeToDib(bytes, size, &decoded);
    // Once the bytes have decoded, a null block can only come from building it, hence the memory
    // message.
    if (!dib)
        SetImgoraError(info, decoded ? NoMemory : NotAnImage);
    return dib;
}

PackedDib* OpenTft(const char16_t* path, ImageSaveInfo* info, bool wantsBlob)
{
    TftViewRead read = ReadTftForView(path);
    if (!read.image) {
        // The reader's own message is preferred; an empty one falls back to the general text, so
        // the caller never sees a failure without words.
        const std::u16string text = read.hasError ? read.errorText : std::u16string(u"");
        SetImgoraError(info, text.empty() ? std::string(NotAnImage)
                                          : EncodeFileName(text));
        return nullptr;
    }
    // Our blocks always carry the full colour table.
    PackedDibPtr image = CopyDib(read.image.get());
    if (!image) {
        SetImgoraError(info, NoMemory);
        return nullptr;
    }
    PrepareRecord(info, ImgoraTft);
    // The blob is an extra. If it is empty, too large or cannot be allocated, the image still
    // opens and the record keeps the null pointer and zero size set by Imgora_Open.
    if (info && wantsBlob && !read.measureBytes.empty() &&
        read.measureBytes.size() <= MaxTftMeasureBlobBytes) {
        void* blob = std::malloc(read.measureBytes.size());
        if (blob) {
            std::memcpy(blob, read.measureBytes.data(), read.measureBytes.size());
            // The record now holds this malloc memory, which nothing here frees.
            info->measureBlob = blob;
            info->measureBlobSize = uint32_t(read.measureBytes.size());
        }
    }
    return image.release();
}

} // namespace

// Only ".tft" is chosen by extension. Every other file is recognised by its first bytes, so a PNG
// named ".jpg" opens as PNG. Each format then passes a check of its header before a decoder
// allocates pixels, and the returned block belongs to the caller.
PackedDib* Imgora_Open(const char16_t* path, ImageSaveInfo* info)
{
    ClearImgoraError(info);
    // The size field is a request on entry and a result on return, so it has to be read before it
    // is cleared below. A pointer already in the record is overwritten, not freed.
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
    // Room for the headers that the size check reads (a PNM's may carry comments).
    std::vector<uint8_t> head(kHeadBytes);
    const size_t headBytes = ReadFileHead(file, head.data(), head.size(), error);
    // The value size_t(-1) marks a failed read. Otherwise it is the number of bytes read, and the
    // checks below use it because the rest of the buffer is only zeros.
    if (headBytes == size_t(-1)) {
        SetImgoraError(info, error);
        return nullptr;
    }
    const int32_t format = SniffFormat(head.data(), headBytes);
    // Only the formats this library reads go to a decoder: the header of any other is not
    // checked, and a decoder would allocate whatever it promised.
    if (format == ImgoraNoFormat) {
        SetImgoraError(info, NotAnImage);
        return nullptr;
    }
    cv::Mat picture;
    if (format == ImgoraJpeg) {
        // A JPEG is checked for completeness, which needs its bytes; they are small beside
        // the pixels.
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(file, MaxEncodedBytes, bytes, error)) {
            SetImgoraError(info, error);
            return nullptr;
        }
        // Tested before the header's claim, so a JPEG cut short is reported as truncated even when
        // its claim would fail too.
        if (!JpegIsComplete(bytes.data(), bytes.size())) {
            SetImgoraError(info, Truncated);
            return nullptr;
        }
        if (!EncodedClaimFits(format, bytes.data(), bytes.size())) {
            SetImgoraError(info, NotAnImage);
            return nullptr;
        }
        PackedDibPtr dib = DecodeJpegBytes(bytes.data(), bytes.size(), info);
        if (!dib)
            return nullptr;
        // A non-zero openFlag skips only the EXIF data; the pixels, resolution and format fields
        // are filled in the same way.
        if (info && info->openFlag == 0)
            ReadExifFromMemory(bytes.data(), bytes.size(), info);
        // Changes the block only when the file gives a positive value for both directions;
        // otherwise its header stays as the decoder left it.
        ApplyFileResolution(dib.get(), ResolutionOfEncoded(format, bytes.data(), bytes.size()));
        PrepareRecord(info, format);
        return dib.release();
    } else {
        if (format == ImgoraTiff) {
            // The common deep TIFF goes straight into the block; other layouts, and files
            // libtiff cannot read, take the general road below with its messages. A file the
            // deep road found damaged goes no further: the general road would read it through
            // the same library, after allocating the whole picture.
            PackedDibPtr deep;
            switch (ReadDeepTiff(file, deep)) {
            case TiffDeepRead::Read:
                if (info && info->openFlag == 0)
                    ReadExifFromFile(file, info);
                // Read through libtiff from the file, because a TIFF directory may lie anywhere in
                // it, even after the pixels.
                ApplyFileResolution(deep.get(), ResolutionOfTiffFile(file));
                PrepareRecord(info, format);
                return deep.release();
            case TiffDeepRead::Damaged:
                SetImgoraError(info, NotAnImage);
                return nullptr;
            case TiffDeepRead::NoMemory:
                SetImgoraError(info, NoMemory);
                return nullptr;
            case TiffDeepRead::NotHandled:
                break;
            }
            // Layouts the deep reader declined still need their claim checked here, before imread
            // allocates the picture.
            if (!TiffFileClaimFits(file)) {
                SetImgoraError(info, NotAnImage);
                return nullptr;
            }
        } else if (!FileClaimFits(format, file, head.data(), headBytes)) {
            SetImgoraError(info, NotAnImage);
            return nullptr;
        }
        // Other formats decode straight from the file, so an uncompressed picture is never
        // held twice.
        try {
            picture = cv::imread(file, cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR);
        } catch (const cv::Exception&) {
            // Makes a thrown error look like an ordinary failed read, so both end in the empty
            // test below.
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
    if (dib) {
        // For other formats only the bytes in head are searched. A PNG resolution chunk that lies
        // beyond the first 64 KiB is not found, and the block keeps the resolution it has.
        ApplyFileResolution(dib, format == ImgoraTiff
                                     ? ResolutionOfTiffFile(file)
                                     : ResolutionOfEncoded(format, head.data(), headBytes));
        PrepareRecord(info, format != ImgoraNoFormat ? format : byExtension);
    }
    return dib;
}

// Gives a JPEG decoded to suit the box, with the size of the full picture beside it. Anything the
// reduced decoder does not handle is opened whole by Imgora_Open, so callers must accept an image
// larger than the box.
PackedDib* Imgora_OpenReduced(const char16_t* path, int32_t boxWidth, int32_t boxHeight,
                              uint32_t* fullWidth, uint32_t* fullHeight)
{
    uint32_t width = 0, height = 0;
    PackedDib* image = nullptr;
    const std::string file = NarrowPath(path);
    std::string error;
    // Enough for telling a JPEG by its signature; the whole file is read only if it is one.
    uint8_t head[16] = {};
    bool jpeg = false;
    if (!file.empty() && Imgora_GetExtFmt(path) != ImgoraTft) {
        const size_t headBytes = ReadFileHead(file, head, sizeof head, error);
        jpeg = headBytes != size_t(-1) && SniffFormat(head, headBytes) == ImgoraJpeg;
    }
    JpegReducedRead read = JpegReducedRead::NotHandled;
    if (jpeg) {
        std::vector<uint8_t> bytes;
        // The order matters: the bytes must be read before they are checked, and both checks come
        // before decoding. A failure here is final, since Imgora_Open would repeat the same tests.
        if (!ReadWholeFile(file, MaxEncodedBytes, bytes, error) ||
            !JpegIsComplete(bytes.data(), bytes.size()) ||
            !EncodedClaimFits(ImgoraJpeg, bytes.data(), bytes.size())) {
            read = JpegReducedRead::Failed;
        } else {
            JpegReduced reduced = DecodeJpegReduced(bytes.data(), bytes.size(), boxWidth, boxHeight);
            read = reduced.read;
            if (read == JpegReducedRead::Decoded) {
                width = reduced.fullWidth;
                height = reduced.fullHeight;
                image = reduced.image.release();
            }
        }
    }
    // Reached by other formats, ".tft" names, files whose head could not be read and JPEGs the
    // reduced decoder declined. With no record passed, no EXIF is read and no error text is kept.
    if (read == JpegReducedRead::NotHandled) {
        image = Imgora_Open(path, nullptr);
        if (image) {
            width = uint32_t(image->header.biWidth);
            height = uint32_t(image->header.biHeight);
        }
    }
    // Both sizes are written on failure too, as 0, so the caller never reads stale values.
    if (fullWidth)
        *fullWidth = width;
    if (fullHeight)
        *fullHeight = height;
    return image;
}

// Follows the steps of Imgora_Open for bytes already in memory. They stay the caller's and are not
// needed once this returns, as the block holds its own pixels.
PackedDib* Imgora_OpenMemory(const void* data, size_t size, ImageSaveInfo* info)
{
    ClearImgoraError(info);
    if (info) {
        info->measureBlob = nullptr;
        // No measure blob is produced from memory, so a request left in this field is answered
        // with 0.
        info->measureBlobSize = 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    // OpenCV takes the length as an int column count, so larger buffers are refused here, before
    // any format check.
    if (!bytes || size == 0 || size > INT32_MAX) {
        SetImgoraError(info, NotAnImage);
        return nullptr;
    }
    const int32_t format = SniffFormat(bytes, size);
    // The format is sniffed first because the claim check needs to know which header to read.
    if (format == ImgoraNoFormat || !EncodedClaimFits(format, bytes, size)) {
        SetImgoraError(info, NotAnImage);
        return nullptr;
    }
    if (format == ImgoraJpeg && !JpegIsComplete(bytes, size)) {
        SetImgoraError(info, Truncated);
        return nullptr;
    }
    PackedDibPtr dib;
    if (format == ImgoraJpeg) {
        dib = DecodeJpegBytes(bytes, size, info);
        if (!dib)
            return nullptr;
    } else {
        bool decoded = false;
        dib = DecodeToDib(bytes, size, &decoded);
        if (!dib) {
            SetImgoraError(info, decoded ? NoMemory : NotAnImage);
            return nullptr;
        }
    }
    if (info && info->openFlag == 0)
        ReadExifFromMemory(bytes, size, info);
    // All bytes are searched here, not just the first 64 KiB. ResolutionOfEncoded has no case for
    // TIFF, so a TIFF from memory keeps the resolution its block already has.
    ApplyFileResolution(dib.get(), ResolutionOfEncoded(format, bytes, size));
    PrepareRecord(info, format);
    return dib.release();
}
