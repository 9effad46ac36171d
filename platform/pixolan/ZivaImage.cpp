// OpenCV views of PackedDib rows and the filters' error handling.
#include "platform/pixolan/ZivaImage.h"

#include "platform/pixolan/ZivaFilters.h"

#include <new>

// Maps a DIB's depth to a layout, and from that layout builds an OpenCV matrix directly over the
// DIB's own pixels. The display copy and the store both go through this view and flip it, since
// rows are stored bottom-up. ZivaGuard stands apart and turns what a filter body throws into
// status codes.
ZivaLayout ZivaLayoutOf(const PackedDib* dib)
{
    if (!dib || dib->header.biWidth <= 0 || dib->header.biHeight <= 0)
        return ZivaLayout::None;
    const int bits = dib->header.biBitCount;
    if (bits == 8)
        return ZivaLayout::Grey8;
    if (bits == 24)
        return ZivaLayout::Bgr24;
    if (IsDeepColorBitCount(bits))
        return ZivaLayout::Deep;
    return ZivaLayout::None;
}

cv::Mat ZivaRows(PackedDib* dib)
{
    const ZivaLayout layout = ZivaLayoutOf(dib);
    if (layout == ZivaLayout::None)
        return {};
    const auto& h = dib->header;
    const int type = layout == ZivaLayout::Grey8   ? CV_8UC1
                     : layout == ZivaLayout::Bgr24 ? CV_8UC3
                                                   : CV_16UC3;
    // OpenCV addresses rows and columns with int: refuse what would not fit.
    if (int64_t(h.biWidth) * 3 > INT32_MAX / 2)
        return {};
    return cv::Mat(h.biHeight, h.biWidth, type, DibBits(dib), size_t(DibStride(dib)));
}

cv::Mat ZivaDisplayCopy(const PackedDib* dib)
{
    // The cast only lets the shared helper be used; the flip reads this view and nothing writes
    // through it.
    const cv::Mat rows = ZivaRows(const_cast<PackedDib*>(dib));
    if (rows.empty())
        return {};
    cv::Mat display;
    cv::flip(rows, display, 0);
    return display;
}

void ZivaStoreDisplay(PackedDib* dib, const cv::Mat& display)
{
    cv::Mat rows = ZivaRows(dib);
    // The flip lands in the DIB only while display has the view's size and type; otherwise OpenCV
    // gives rows a new buffer and the DIB keeps its old pixels.
    cv::flip(display, rows, 0);
}

double ZivaSampleMax(const PackedDib* dib)
{
    if (ZivaLayoutOf(dib) != ZivaLayout::Deep)
        return 255.0;
    // 48 bits make 16 per sample, so 65536 - 1 = 65535.
    return double((1u << (dib->header.biBitCount / 3)) - 1u);
}

int ZivaGuard(const std::function<int()>& body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return ZivaNoMemory;
    } catch (const cv::Exception& e) {
        return e.code == cv::Error::StsNoMem ? ZivaNoMemory : ZivaFailed;
    }
}
