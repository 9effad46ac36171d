// The histogram a still image feeds to the histogram pane.
#include "view/ImageHistogram.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Counts pixel values into bins, choosing the layout by bit count: one block for 8-bit grey
// images, three for 24-bit and deep colour. Both colour paths clear the grey flag at the first
// pixel whose channels differ. An unsupported image returns the default result with no bins.
bool IsHistogramDeepCount(int bits)
{
    return bits == 30 || bits == 36 || bits == 42 || bits == 48;
}

} // namespace

ImageHistogram ComputeImageHistogram(const PackedDib* dib)
{
    ImageHistogram h;
    if (!dib || dib->header.biWidth <= 0 || dib->header.biHeight == 0)
        return h;
    const int bits = dib->header.biBitCount;
    const int64_t width = dib->header.biWidth;
    // A DIB height may be negative for top-down rows; widening before abs keeps the lowest 32-bit
    // value from overflowing.
    const int64_t height = std::abs(int64_t(dib->header.biHeight));

    if (bits == 8 && IsGreyDib(dib)) {
        h.bitDepth = 8;
        h.counts.assign(256, 0);
        // Only the pixels of each row: the padding to 4 bytes is no image data.
        for (int64_t y = 0; y < height; ++y) {
            const uint8_t* row = DibStoredRow(dib, y);
            for (int64_t x = 0; x < width; ++x)
                ++h.counts[row[x]];
        }
        return h;
    }
    if (bits == 24) {
        h.bitDepth = 8;
        h.counts.assign(3 * 256, 0);
        // The blocks run red, green, blue, while each pixel stores blue first, hence the reversed
        // indexes below.
        uint32_t* red = h.counts.data();
        uint32_t* green = red + 256;
        uint32_t* blue = green + 256;
        bool grey = true;
        for (int64_t y = 0; y < height; ++y) {
            const uint8_t* p = DibStoredRow(dib, y);
            for (int64_t x = 0; x < width; ++x, p += 3) {
                ++blue[p[0]];
                ++green[p[1]];
                ++red[p[2]];
                grey = grey && p[0] == p[1] && p[1] == p[2];
            }
        }
        h.grey = grey;
        return h;
    }
    if (IsHistogramDeepCount(bits)) {
        // For example, 36 bits give depth 12, so 4096 bins per channel and a top level of 4095.
        h.bitDepth = bits / 3;
        const size_t bins = size_t(1) << h.bitDepth;
        const uint16_t top = uint16_t(bins - 1);
        h.counts.assign(3 * bins, 0);
        uint32_t* red = h.counts.data();
        uint32_t* green = red + bins;
        uint32_t* blue = green + bins;
        bool grey = true;
        for (int64_t y = 0; y < height; ++y) {
            const auto* s = reinterpret_cast<const uint16_t*>(DibStoredRow(dib, y));
            for (int64_t x = 0; x < width; ++x, s += 3) {
                // The clamp keeps a sample above the top level from writing past its block. The
                // grey test compares the unclamped samples.
                ++blue[std::min(s[0], top)];
                ++green[std::min(s[1], top)];
                ++red[std::min(s[2], top)];
                grey = grey && s[0] == s[1] && s[1] == s[2];
            }
        }
        h.grey = grey;
        return h;
    }
    return h;
}
