// Resizing of 24-bit PackedDib images over OpenCV.
#include "platform/pixolan/Pixolan.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

bool Usable24(const PackedDib* dib)
{
    if (!dib)
        return false;
    const auto& h = dib->header;
    return h.biBitCount == 24 && h.biWidth > 0 && h.biHeight > 0 && h.biWidth <= INT32_MAX / 3;
}

// A view over the rows of dib; the block (owned by the caller) keeps the pixels.
cv::Mat RowsView(const PackedDib* dib)
{
    const auto& h = dib->header;
    auto* rows = const_cast<uint8_t*>(DibBits(dib));
    return cv::Mat(h.biHeight, h.biWidth, CV_8UC3, rows, size_t(DibStride(h.biWidth, 24)));
}

} // namespace

int pixolan_resize(const PackedDib* source, PackedDib* destination, int flags)
{
    if (flags != 0 || !Usable24(source) || !Usable24(destination))
        return -1;
    try {
        // Zero-copy views: source and destination blocks are owned by the caller.
        const cv::Mat src = RowsView(source);
        cv::Mat dst = RowsView(destination);
        cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_LINEAR);
        // resize must have written into the caller's rows, not into a new buffer.
        if (dst.data != DibBits(destination))
            return -2;
    } catch (const cv::Exception&) {
        return -3;
    }
    return 0;
}
