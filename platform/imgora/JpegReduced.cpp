// Decoding a JPEG through libjpeg, whole straight into a block or at a reduced scale for a
// preview with the decoder's own DCT scaling.
#include "platform/imgora/JpegReduced.h"

#include "platform/imgora/ExifOrientation.h"
#include "platform/imgora/ImgoraMat.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>

#include <csetjmp>
#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include <algorithm>

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr common)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(common->err)->jump, 1);
}

// Scan data that ends early or does not decode is a damaged file, not a picture whose rest the
// decoder makes up in grey: those warnings end the decoding as errors do. Others (an unknown
// JFIF revision, stray bytes between segments) are let pass.
bool IsDamagedDataWarning(int code)
{
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        return true;
    default:
        return false;
    }
}

void OnMessage(j_common_ptr common, int level)
{
    if (level < 0 && IsDamagedDataWarning(common->err->msg_code))
        OnError(common);
}
void OnOutput(j_common_ptr) {}

// The decoder's state, destroyed with this object. The functions below that call into the
// library set the jump target and change only this object and their references, never their
// own locals that are read after a jump.
struct Decompressor {
    jpeg_decompress_struct info{};
    ErrorManager error{};
    bool created = false;

    Decompressor()
    {
        info.err = jpeg_std_error(&error.pub);
        error.pub.error_exit = OnError;
        error.pub.emit_message = OnMessage;
        error.pub.output_message = OnOutput;
    }
    ~Decompressor()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

bool ReadHeader(Decompressor& d, const uint8_t* bytes, size_t size)
{
    if (setjmp(d.error.jump))
        return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    jpeg_mem_src(&d.info, bytes, static_cast<unsigned long>(size));
    jpeg_save_markers(&d.info, JPEG_APP0 + 1, 0xFFFF);
    return jpeg_read_header(&d.info, TRUE) == JPEG_HEADER_OK;
}

// Output size at 1/denominator without decoding.
bool ScaledSize(Decompressor& d, int denominator, uint32_t& width, uint32_t& height)
{
    if (setjmp(d.error.jump))
        return false;
    d.info.scale_num = 1;
    d.info.scale_denom = unsigned(denominator);
    jpeg_calc_output_dimensions(&d.info);
    width = d.info.output_width;
    height = d.info.output_height;
    return true;
}

bool DecodeRows(Decompressor& d, cv::Mat& picture)
{
    if (setjmp(d.error.jump))
        return false;
    jpeg_start_decompress(&d.info);
    picture.create(int(d.info.output_height), int(d.info.output_width),
                   d.info.output_components == 1 ? CV_8UC1 : CV_8UC3);
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = picture.ptr<uint8_t>(int(d.info.output_scanline));
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

int OrientationOf(const jpeg_decompress_struct& info)
{
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 &&
            std::equal(m->data, m->data + 6, "Exif\0\0"))
            return ExifOrientationOf(m->data, m->data_length);
    return 1;
}

} // namespace

namespace {

// Reads the header and chooses the output: grey and colour pictures of 8-bit samples, as 8-bit
// grey or BGR. False for anything else (CMYK and deeper samples keep OpenCV's road).
bool PrepareOutput(Decompressor& d, const uint8_t* bytes, size_t size, bool& headerRead)
{
    headerRead = false;
    if (!bytes || size == 0 || size > 0xFFFFFFFFu || !ReadHeader(d, bytes, size))
        return false;
    headerRead = true;
    const J_COLOR_SPACE space = d.info.jpeg_color_space;
    const bool grey = space == JCS_GRAYSCALE && d.info.num_components == 1;
    const bool colour = (space == JCS_YCbCr || space == JCS_RGB) && d.info.num_components == 3;
    if ((!grey && !colour) || d.info.data_precision != 8 || d.info.image_width == 0 ||
        d.info.image_height == 0)
        return false;
    d.info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    return true;
}

// Rows straight into the block, the top row stored last.
bool DecodeIntoDib(Decompressor& d, PackedDib* dib)
{
    if (setjmp(d.error.jump))
        return false;
    jpeg_start_decompress(&d.info);
    const JDIMENSION height = d.info.output_height;
    while (d.info.output_scanline < height) {
        JSAMPROW row = DibStoredRow(dib, int64_t(height) - 1 - int64_t(d.info.output_scanline));
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

} // namespace

JpegReduced DecodeJpegReduced(const uint8_t* bytes, size_t size, int32_t boxWidth,
                              int32_t boxHeight)
{
    JpegReduced out;
    Decompressor d;
    bool headerRead = false;
    if (!PrepareOutput(d, bytes, size, headerRead))
        return out;

    const int orientation = OrientationOf(d.info);
    const bool swap = ExifOrientationSwapsSides(orientation);
    out.fullWidth = swap ? d.info.image_height : d.info.image_width;
    out.fullHeight = swap ? d.info.image_width : d.info.image_height;
    // The stored picture's sides that the box needs, before the picture is turned.
    const uint32_t needUpright[2] = {std::min(out.fullWidth, uint32_t(std::max(boxWidth, 1))),
                                     std::min(out.fullHeight, uint32_t(std::max(boxHeight, 1)))};
    const uint32_t needWidth = swap ? needUpright[1] : needUpright[0];
    const uint32_t needHeight = swap ? needUpright[0] : needUpright[1];
    int denominator = 1;
    for (int candidate : {8, 4, 2}) {
        uint32_t w = 0, h = 0;
        if (!ScaledSize(d, candidate, w, h))
            return out;
        if (w >= needWidth && h >= needHeight) {
            denominator = candidate;
            break;
        }
    }
    uint32_t w = 0, h = 0;
    if (!ScaledSize(d, denominator, w, h))
        return out;
    cv::Mat picture;
    try {
        if (!DecodeRows(d, picture)) {
            out.read = JpegReducedRead::Failed;
            return out;
        }
        out.image = DibFromMat(ApplyExifOrientation(picture, orientation));
    } catch (const cv::Exception&) {
        out.image.reset();
    }
    // A picture that decoded but found no memory for its block fails like the full open.
    out.read = out.image ? JpegReducedRead::Decoded : JpegReducedRead::NoMemory;
    out.scaleDenominator = denominator;
    return out;
}

JpegReduced DecodeJpegWhole(const uint8_t* bytes, size_t size)
{
    JpegReduced out;
    Decompressor d;
    bool headerRead = false;
    if (!PrepareOutput(d, bytes, size, headerRead)) {
        if (!headerRead)
            out.read = JpegReducedRead::Failed;
        return out;
    }
    const int orientation = OrientationOf(d.info);
    const bool swap = ExifOrientationSwapsSides(orientation);
    out.fullWidth = swap ? d.info.image_height : d.info.image_width;
    out.fullHeight = swap ? d.info.image_width : d.info.image_height;
    uint32_t w = 0, h = 0;
    if (!ScaledSize(d, 1, w, h) || w > uint32_t(INT32_MAX) || h > uint32_t(INT32_MAX)) {
        out.read = JpegReducedRead::Failed;
        return out;
    }
    if (orientation != 1) {
        // A picture to be turned is decoded first and turned into its block.
        return DecodeJpegReduced(bytes, size, INT32_MAX, INT32_MAX);
    }
    PackedDibPtr dib = AllocateDib(int32_t(w), int32_t(h), d.info.out_color_space == JCS_GRAYSCALE ? 8 : 24);
    if (!dib) {
        out.read = JpegReducedRead::NoMemory;
        return out;
    }
    if (!DecodeIntoDib(d, dib.get())) {
        out.read = JpegReducedRead::Failed;
        return out;
    }
    out.image = std::move(dib);
    out.read = JpegReducedRead::Decoded;
    return out;
}
