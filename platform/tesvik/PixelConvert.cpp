// Pixel formats of kernel video devices to BGR: fixed-point BT.601 with video-range luma.
#include "platform/tesvik/PixelConvert.h"

namespace {

// Turns YUYV, NV12 and grey frames into rows of blue, green and red bytes. The two colour
// converters pick each pixel's luma and shared chroma samples and pass them to one fixed-point
// routine that clamps its results to bytes, while grey is copied unscaled into the three channels.
// Nothing is kept between calls.
inline uint8_t Clamp(int v)
{
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// 1.164 (Y - 16), luma below black taken as black, then the chroma terms, in 1/1024 steps
// (rounded to the nearest).
inline void Put(uint8_t* out, int y, int u, int v)
{
    // With u and v at 128 the chroma terms vanish: y = 235 gives 219 * 1192 = 261048, which rounds
    // and shifts to 255 in each channel.
    const int c = (y > 16 ? y - 16 : 0) * 1192;
    const int d = u - 128, e = v - 128;
    out[0] = Clamp((c + 2066 * d + 512) >> 10);
    out[1] = Clamp((c - 401 * d - 833 * e + 512) >> 10);
    out[2] = Clamp((c + 1634 * e + 512) >> 10);
}

} // namespace

void YuyvToBgr(const uint8_t* src, int32_t srcStride, int32_t width, int32_t height, uint8_t* dst,
               int64_t dstStride)
{
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* s = src + int64_t(row) * srcStride;
        uint8_t* d = dst + int64_t(row) * dstStride;
        for (int32_t x = 0; x < width; x += 2) {
            const int y0 = s[0], u = s[1], y1 = s[2], v = s[3];
            Put(d, y0, u, v);
            // At width 5 the last group still reads four source bytes but writes one pixel; a
            // second would run past the row's width.
            if (x + 1 < width)
                Put(d + 3, y1, u, v);
            s += 4;
            d += 6;
        }
    }
}

void Nv12ToBgr(const uint8_t* luma, int32_t lumaStride, const uint8_t* chroma, int32_t chromaStride,
               int32_t width, int32_t height, uint8_t* dst, int64_t dstStride)
{
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* y = luma + int64_t(row) * lumaStride;
        const uint8_t* uv = chroma + int64_t(row / 2) * chromaStride;
        uint8_t* d = dst + int64_t(row) * dstStride;
        // Columns 2 and 3 both read uv[2] and uv[3]; at width 5, column 4 still needs uv[5].
        for (int32_t x = 0; x < width; ++x)
            Put(d + 3 * x, y[x], uv[(x & ~1)], uv[(x & ~1) + 1]);
    }
}

void GreyToBgr(const uint8_t* src, int32_t srcStride, int32_t width, int32_t height, uint8_t* dst,
               int64_t dstStride)
{
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* s = src + int64_t(row) * srcStride;
        uint8_t* d = dst + int64_t(row) * dstStride;
        for (int32_t x = 0; x < width; ++x)
            d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = s[x];
    }
}
