// Split-line trace into an image.
#include "platform/pixolan/ZivaLine.h"

#include "platform/pixolan/ZivaFilters.h"
#include "platform/pixolan/ZivaImage.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

// Walks the pixels between two points and sets each to black or full white, whichever contrasts
// with its present mean level. The matrix lies directly over the image's pixels, so the change is
// made in place. Because the outcome depends on what a pixel holds, visiting it twice turns it
// back.
int ziva_line(PackedDib* image, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (!image || image->header.biWidth <= 0 || image->header.biHeight <= 0)
        return ZivaUnsupported;
    const int bits = image->header.biBitCount;
    cv::Mat rows;
    if (bits == 32)
        rows = cv::Mat(image->header.biHeight, image->header.biWidth, CV_8UC4, DibBits(image),
                       size_t(DibStride(image)));
    else
        rows = ZivaRows(image);
    if (rows.empty())
        return ZivaUnsupported;
    return ZivaGuard([&] {
        const int h = rows.rows;
        // Stored rows run bottom-up.
        const cv::Point a(x0, h - 1 - y0), b(x1, h - 1 - y1);
        const double top = ZivaSampleMax(image);
        cv::LineIterator it(rows, a, b, 8);
        for (int i = 0; i < it.count; ++i, ++it) {
            // When the start lies outside the image, the first pixel visited is not a and is
            // turned like the rest. A segment of a single point changes nothing.
            if (i == 0 && it.pos() == a)
                continue;
            uint8_t* p = *it;
            if (rows.depth() == CV_16U) {
                auto* s = reinterpret_cast<uint16_t*>(p);
                const double v = (s[0] + s[1] + s[2]) / 3.0;
                const auto out = uint16_t(v > top / 2 ? 0 : top);
                s[0] = s[1] = s[2] = out;
            } else {
                // The fourth byte of a 32-bit pixel is neither averaged nor written.
                const int channels = std::min(rows.channels(), 3);
                int sum = 0;
                for (int c = 0; c < channels; ++c)
                    sum += p[c];
                // Compares sums to avoid a division: with three channels the limit is 381, so 382
                // turns black and 381 white.
                const uint8_t out = sum > 127 * channels ? 0 : 255;
                for (int c = 0; c < channels; ++c)
                    p[c] = out;
            }
        }
        return 0;
    });
}
