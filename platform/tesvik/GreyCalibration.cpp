// The grey-calibration measurement: mean luma inside a rectangle of a picture.
#include "platform/tesvik/TesvikGreyCalibration.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The weights add up to 1, so a grey pixel's luma equals its sample value: 255 in all three
// channels gives 255.
constexpr double WeightRed = 0.299;
constexpr double WeightGreen = 0.587;
constexpr double WeightBlue = 0.114;

struct PixelSpan {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0; // x1, y1 exclusive
    // Widened before multiplying, so that a large picture's pixel count cannot overflow 32 bits.
    int64_t count() const { return int64_t(x1 - x0) * int64_t(y1 - y0); }
};

// The rectangle rounded to whole pixels and cut to the picture; empty when nothing is left.
bool SpanOf(const float rect[4], int32_t width, int32_t height, PixelSpan& span)
{
    if (!rect || width <= 0 || height <= 0)
        return false;
    // A NaN would pass through the clamp below, and its conversion to an integer is undefined.
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(rect[i]))
            return false;
    // Clamping happens in double, before the conversion, so a coordinate far outside the picture
    // cannot overflow int32_t. Halves round away from zero: 2.5 becomes 3.
    const auto cut = [](float v, int32_t limit) {
        return int32_t(std::clamp<double>(std::round(double(v)), 0.0, double(limit)));
    };
    // The corners may come in either order. With rect[0] = 10.4, rect[2] = 2.5 and a width of 8,
    // x0 is 3 and x1 is 8, which leaves five columns.
    span.x0 = cut(std::min(rect[0], rect[2]), width);
    span.x1 = cut(std::max(rect[0], rect[2]), width);
    span.y0 = cut(std::min(rect[1], rect[3]), height);
    span.y1 = cut(std::max(rect[1], rect[3]), height);
    return span.count() > 0;
}

// The count must be above zero, which SpanOf has ensured for the callers. A sum of 1001 over 4
// pixels is 250.25, returned as 2503.
int32_t Tenths(double sum, int64_t count)
{
    return int32_t(std::lround(10.0 * sum / double(count)));
}

double Luma(double red, double green, double blue)
{
    return WeightRed * red + WeightGreen * green + WeightBlue * blue;
}

// Rows of an image in top-to-bottom order: bottom-up storage.
const uint8_t* RowFromTop(const uint8_t* bits, int64_t stride, int32_t height, int32_t y)
{
    // Row 0 from the top is the last one stored: with a height of 4, y = 0 reads stored row 3.
    return bits + int64_t(height - 1 - y) * stride;
}

} // namespace

// The signed row step lets one loop serve both storage orders: positive for top-down rows,
// negative for bottom-up ones. Returns -1 when there is nothing to measure, which no real mean can
// be.
int32_t GreyMeanTenthsBgr24(const uint8_t* top, int64_t rowStep, int32_t width, int32_t height,
                            const float rect[4])
{
    PixelSpan s;
    if (!top || !SpanOf(rect, width, height, s))
        return -1;
    // Channel sums first: the luma of the means equals the mean of the lumas.
    double blue = 0, green = 0, red = 0;
    for (int32_t y = s.y0; y < s.y1; ++y) {
        const uint8_t* p = top + int64_t(y) * rowStep + int64_t(s.x0) * 3;
        // Each row is summed exactly in integers; only the row totals go into the doubles.
        uint64_t b = 0, g = 0, r = 0;
        for (int32_t x = s.x0; x < s.x1; ++x, p += 3) {
            b += p[0];
            g += p[1];
            r += p[2];
        }
        blue += double(b);
        green += double(g);
        red += double(r);
    }
    return Tenths(Luma(red, green, blue), s.count());
}

int32_t tesvik_greycalibration(const void* pixels, int32_t bitCount, int32_t width, int32_t height,
                               const float rect[4], const void* palette)
{
    PixelSpan s;
    if (!pixels || !SpanOf(rect, width, height, s))
        return -1;
    const auto* bits = static_cast<const uint8_t*>(pixels);
    const bool deep = bitCount == 30 || bitCount == 36 || bitCount == 42 || bitCount == 48;
    // The deep formats share one layout of three 16-bit samples a pixel, so 30, 36 and 42 bits
    // also take 6 bytes.
    const int storedBits = deep ? 48 : bitCount;
    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 15 bytes, stored in 16.
    const int64_t stride = ((int64_t(width) * storedBits + 31) / 32) * 4;
    switch (bitCount) {
    case 8: {
        // Palette entries are blue, green, red, reserved; without a palette the index is grey.
        double lumaOf[256];
        const auto* table = static_cast<const uint8_t*>(palette);
        // A palette must hold all 256 entries (1024 bytes), even if the picture uses fewer.
        for (int i = 0; i < 256; ++i)
            lumaOf[i] = table ? Luma(table[4 * i + 2], table[4 * i + 1], table[4 * i]) : i;
        // Counting indices first means each luma is weighted once per palette entry instead of
        // once per pixel.
        uint64_t histogram[256] = {};
        for (int32_t y = s.y0; y < s.y1; ++y) {
            const uint8_t* row = RowFromTop(bits, stride, height, y);
            for (int32_t x = s.x0; x < s.x1; ++x)
                ++histogram[row[x]];
        }
        double sum = 0;
        for (int i = 0; i < 256; ++i)
            sum += lumaOf[i] * double(histogram[i]);
        return Tenths(sum, s.count());
    }
    case 24:
        // Starts at the last stored row and steps backwards, so the bottom-up picture is read from
        // its top.
        return GreyMeanTenthsBgr24(RowFromTop(bits, stride, height, 0), -stride, width, height,
                                   rect);
    case 32: {
        double blue = 0, green = 0, red = 0;
        for (int32_t y = s.y0; y < s.y1; ++y) {
            // The fourth byte of each pixel is skipped and has no part in the mean.
            const uint8_t* p = RowFromTop(bits, stride, height, y) + int64_t(s.x0) * 4;
            for (int32_t x = s.x0; x < s.x1; ++x, p += 4) {
                blue += p[0];
                green += p[1];
                red += p[2];
            }
        }
        return Tenths(Luma(red, green, blue), s.count());
    }
    default:
        break;
    }
    if (!deep)
        return -1;
    // Deep samples are not scaled down, so the result is in tenths of a 16-bit level and can reach
    // 655350.
    double blue = 0, green = 0, red = 0;
    for (int32_t y = s.y0; y < s.y1; ++y) {
        const uint8_t* p = RowFromTop(bits, stride, height, y) + int64_t(s.x0) * 6;
        for (int32_t x = s.x0; x < s.x1; ++x, p += 6) {
            uint16_t v[3];
            // Copied out because the caller's buffer need not be aligned for 16-bit reads; the
            // samples are taken in the machine's byte order.
            std::memcpy(v, p, sizeof v);
            blue += v[0];
            green += v[1];
            red += v[2];
        }
    }
    return Tenths(Luma(red, green, blue), s.count());
}
