// Conversion of a processed 8-bit frame from the raw size to the delivered size.
// First, so that every function of this file, library templates included, is compiled
// with the same vectoriser settings (mixed settings block inlining).
#include "sdk/pipeline/SimdClones.h"

#include "sdk/pipeline/ResizeToOutput.h"

#include "sdk/pipeline/Pl.h"

#include <algorithm>
#include <cstring>

namespace pel {

// Fits a frame to the delivered size with whole-number factors only: columns are merged in groups,
// rows are repeated or blended. ResizeToOutput decides which steps run, and width goes first so
// that the height step works on rows already at the output width. Both kernels read src and write
// dst, so when both are needed the narrowed rows are copied back over src in between; stretching
// within dst would overwrite rows still to be read. Equal sizes return with dst untouched.
void ReduceWidthAverage(int32_t dstW, int32_t srcW, int32_t rows, uint8_t* dst, const uint8_t* src,
                        uint8_t bytesPerPixel)
{
    if (dstW <= 0 || srcW < dstW || rows <= 0 || bytesPerPixel == 0) {
        return;
    }
    const int n = bytesPerPixel;
    const int32_t k = srcW / dstW;
    // Columns that do not fill a whole group are dropped evenly from both sides. With srcW = 11
    // and dstW = 3, k is 3 and start is 1, so columns 0 and 10 are unused.
    const int32_t start = (srcW - k * dstW) / 2;
    const std::size_t srcStride = Stride8(srcW, n);
    const std::size_t dstStride = Stride8(dstW, n);
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* s = src + y * srcStride + start * n;
        uint8_t* d = dst + y * dstStride;
        for (int32_t x = 0; x < dstW; ++x) {
            for (int c = 0; c < n; ++c) {
                uint32_t sum = 0;
                for (int32_t t = 0; t < k; ++t) {
                    sum += s[(x * k + t) * n + c];
                }
                d[x * n + c] = static_cast<uint8_t>(sum / k);
            }
        }
    }
}

void ExpandHeightInterpolate(int32_t width, int32_t dstH, int32_t srcH, uint8_t* dst,
                             const uint8_t* src, uint8_t bytesPerPixel)
{
    if (width <= 0 || srcH <= 0 || dstH < srcH || bytesPerPixel == 0) {
        return;
    }
    const int32_t m = dstH / srcH;
    const std::size_t stride = Stride8(width, bytesPerPixel);
    const std::size_t count = static_cast<std::size_t>(width) * bytesPerPixel;
    for (int32_t i = 0; i < dstH; ++i) {
        // Clamping matters when dstH is not a multiple of srcH. With 4 source rows and 10 output
        // rows, m is 2 and rows 8 and 9 would ask for source row 4; both take row 3 instead.
        const int32_t a = std::min(i / m, srcH - 1);
        const int32_t b = std::min(i / m + 1, srcH - 1);
        uint8_t* d = dst + i * stride;
        const uint8_t* ra = src + a * stride;
        if (i % m == 0) {
            std::memcpy(d, ra, count);
            continue;
        }
        const uint8_t* rb = src + b * stride;
        for (std::size_t j = 0; j < count; ++j) {
            // The weight does not depend on i % m: with m = 4 the three rows between two source
            // rows are identical midpoints.
            d[j] = static_cast<uint8_t>((ra[j] + rb[j]) / 2);
        }
    }
}

void ResizeToOutput(int32_t dstW, int32_t dstH, int32_t srcW, int32_t srcH, uint8_t* dst,
                    uint8_t* src, uint8_t bytesPerPixel)
{
    if (dst == nullptr || src == nullptr || dstW <= 0 || dstH <= 0 || srcW <= 0 || srcH <= 0) {
        return;
    }
    if (srcW == dstW && srcH == dstH) {
        return;
    }
    if (srcW < dstW || srcH > dstH) {
        return;
    }
    if (srcW > dstW) {
        ReduceWidthAverage(dstW, srcW, srcH, dst, src, bytesPerPixel);
        if (srcH == dstH) {
            return;
        }
        std::memcpy(src, dst, Stride8(dstW, bytesPerPixel) * srcH);
    }
    ExpandHeightInterpolate(dstW, dstH, srcH, dst, src, bytesPerPixel);
}

} // namespace pel
