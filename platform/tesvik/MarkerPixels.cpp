// Grey, negative and flips of 24-bit bottom-up rows.
#include "platform/tesvik/MarkerPixels.h"
#include "platform/tesvik/TesvikFrame.h"

#include <algorithm>

// Changes 24-bit pictures in place: grey, negative or mirrored. The three calls are independent,
// ignore null or empty pictures, and step from row to row by the aligned stride but touch colour
// bytes alone; at width 5 that is 15 of 16 bytes.
void marker_grey(void* rows, int32_t width, int32_t height)
{
    if (!rows || width <= 0 || height <= 0)
        return;
    const int64_t stride = TesvikStride24(width);
    auto* base = static_cast<uint8_t*>(rows);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = base + y * stride;
        for (int32_t x = 0; x < width; ++x, p += 3) {
            // Weights in 1/2^14 (0.114, 0.587, 0.299), rounded.
            const uint32_t luma = (p[0] * 1868u + p[1] * 9617u + p[2] * 4899u + 8192u) >> 14;
            p[0] = p[1] = p[2] = uint8_t(luma);
        }
    }
}

// Applying it twice restores the picture.
void marker_negative(void* rows, int32_t width, int32_t height)
{
    if (!rows || width <= 0 || height <= 0)
        return;
    const int64_t stride = TesvikStride24(width);
    auto* base = static_cast<uint8_t*>(rows);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = base + y * stride;
        for (int32_t x = 0; x < width * 3; ++x)
            p[x] = uint8_t(255 - p[x]);
    }
}

// Any other direction leaves the picture unchanged.
void marker_flip(void* rows, int32_t width, int32_t height, int32_t direction)
{
    if (!rows || width <= 0 || height <= 0)
        return;
    const int64_t stride = TesvikStride24(width);
    auto* base = static_cast<uint8_t*>(rows);
    if (direction == 2) {
        // Half the rows suffice, as each swap settles two; an odd middle row stays.
        for (int32_t y = 0; y < height / 2; ++y)
            std::swap_ranges(base + y * stride, base + y * stride + int64_t(width) * 3,
                             base + int64_t(height - 1 - y) * stride);
    } else if (direction == 1) {
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = base + y * stride;
            // Whole pixels are swapped, keeping the channel order.
            for (int32_t x = 0; x < width / 2; ++x)
                std::swap_ranges(row + x * 3, row + x * 3 + 3, row + int64_t(width - 1 - x) * 3);
        }
    }
}
