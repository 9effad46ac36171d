// Clarity (focus) measure: variance of the luminance over a window of a bitmap.
#include "sdk/pipeline/ClarityFactor.h"

#include "sdk/pipeline/ColorTables.h"

#include <cstddef>
#include <cstring>

namespace pel {
namespace {

// Scores sharpness as the variance of brightness inside a window, so stronger contrast gives a
// larger value. CalcClarityFactorCentred picks a window, and CalcClarityFactor handles 8, 24 and
// 32 bits and passes the deeper formats to CalcClarityFactor16. Both check the window before
// Variance walks it, with a lambda turning each pixel into one luminance value. A bad window or
// unsupported depth returns -1.0, which no variance can equal.
bool WindowValid(const void* image, uint32_t width, uint32_t height, uint32_t left, uint32_t top,
                 uint32_t w, uint32_t h)
{
    // The 64-bit sums keep a large offset from wrapping: left = 4294967295 with w = 2 would give 1
    // in 32 bits and pass. The minimum of 2 also keeps the divisors in Variance above zero.
    return image != nullptr && w >= 2 && h >= 2 && static_cast<uint64_t>(left) + w <= width &&
           static_cast<uint64_t>(top) + h <= height;
}

// Mean then variance, each summed row by row in double and divided by w, then by h.
template <typename ValueAt>
double Variance(const unsigned char* base, std::size_t stride, uint32_t left, uint32_t top,
                uint32_t w, uint32_t h, std::size_t pixelBytes, ValueAt value)
{
    double sum = 0;
    for (uint32_t r = top; r < top + h; ++r) {
        const unsigned char* p = base + r * stride + left * pixelBytes;
        for (uint32_t x = 0; x < w; ++x, p += pixelBytes) {
            sum += value(p);
        }
    }
    // Dividing by w and h in turn avoids a 32-bit product w * h that could overflow. A 2 x 2
    // window of 10, 20, 10, 20 has u = 15 and variance 25.
    const double u = sum / w / h;
    double var = 0;
    for (uint32_t r = top; r < top + h; ++r) {
        const unsigned char* p = base + r * stride + left * pixelBytes;
        for (uint32_t x = 0; x < w; ++x, p += pixelBytes) {
            const double d = value(p) - u;
            var += d * d;
        }
    }
    return var / w / h;
}

inline uint16_t Load16(const unsigned char* p)
{
    // Copied bytewise because p need not be aligned for uint16_t.
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

std::size_t StrideFor(uint32_t width, uint32_t bitsPerPixel)
{
    // Rows are padded to 4 bytes: 5 pixels of 24 bits fill 15 bytes and get a stride of 16.
    return (static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32 * 4;
}

} // namespace

double CalcClarityFactor16(const void* image, int32_t bits, uint32_t width, uint32_t height,
                           uint32_t left, uint32_t top, uint32_t w, uint32_t h)
{
    if (!WindowValid(image, width, height, left, top, w, h)) {
        return -1.0;
    }
    const auto* base = static_cast<const unsigned char*>(image);
    if (bits == 16) {
        return Variance(base, StrideFor(width, 16), left, top, w, h, 2,
                        [](const unsigned char* p) { return static_cast<double>(Load16(p)); });
    }
    uint32_t bpp;
    // These depths share one layout of three 16-bit samples; at 64 bits the step is 8 bytes and
    // the fourth sample is skipped.
    if (bits == 30 || bits == 36 || bits == 42 || bits == 48) {
        bpp = 48;
    } else if (bits == 64) {
        bpp = 64;
    } else {
        return -1.0;
    }
    return Variance(base, StrideFor(width, bpp), left, top, w, h, bpp / 8,
                    [](const unsigned char* p) {
                        const double b = Load16(p);
                        const double g = Load16(p + 2);
                        const double r = Load16(p + 4);
                        const double y = (0.587 * g + 0.299 * r) + 0.114 * b;
                        // The luminance is cut to a whole number: b = 100, g = 200, r = 50 give
                        // 143.75, used as 143.
                        return static_cast<double>(static_cast<uint16_t>(static_cast<int64_t>(y)));
                    });
}

double CalcClarityFactor(const void* image, int32_t bits, uint32_t width, uint32_t height,
                         uint32_t left, uint32_t top, uint32_t w, uint32_t h)
{
    if (!WindowValid(image, width, height, left, top, w, h)) {
        return -1.0;
    }
    const auto* base = static_cast<const unsigned char*>(image);
    const ColorTables& t = GetColorTables();
    switch (bits) {
    case 8:
        return Variance(base, StrideFor(width, 8), left, top, w, h, 1,
                        [](const unsigned char* p) { return static_cast<double>(*p); });
    case 24:
    case 32: {
        const std::size_t pixelBytes = bits / 8;
        return Variance(base, StrideFor(width, bits), left, top, w, h, pixelBytes,
                        [&t](const unsigned char* p) {
                            return static_cast<double>(t.lumaG8[p[1]] + t.lumaR8[p[2]] +
                                                       t.lumaB8[p[0]]);
                        });
    }
    case 16:
    case 30:
    case 36:
    case 42:
    case 48:
    case 64:
        return CalcClarityFactor16(image, bits, width, height, left, top, w, h);
    default:
        return -1.0;
    }
}

double CalcClarityFactorCentred(const void* image, int32_t bits, uint32_t width, uint32_t height)
{
    // 1920 x 1080 gives a 384 x 216 window at (768, 432). An image side below 10 leaves fewer than
    // 2 samples, so the result is -1.0.
    const uint32_t w = width / 5;
    const uint32_t h = height / 5;
    return CalcClarityFactor(image, bits, width, height, (width - w) / 2, (height - h) / 2, w, h);
}

} // namespace pel
