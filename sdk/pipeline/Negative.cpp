// Negative of 8-bit and 16-bit images, scalar and vector forms.
// First, so that every function of this file, library templates included, is compiled
// with the same vectoriser settings (mixed settings block inlining).
#include "sdk/pipeline/SimdClones.h"

#include "sdk/pipeline/Negative.h"

#include "sdk/pipeline/Pl.h"

namespace pel {
namespace {

// Turns an image into its negative by replacing each sample with the maximum minus the sample, in
// place. The public functions pick a plain loop or the vector form by useSimd; both give the same
// result. The vector forms pass runs of samples to this shared template through one wrapper per
// sample size.
template <typename S> inline void InvertRun(S* p, std::size_t count, S max)
{
    for (std::size_t i = 0; i < count; ++i) {
        // A sample above max would wrap: with max 4095, 5000 becomes 64631.
        p[i] = static_cast<S>(max - p[i]);
    }
}

PEL_VECTOR_CLONES void InvertRun8(uint8_t* p, std::size_t count)
{
    InvertRun<uint8_t>(p, count, 255);
}
PEL_VECTOR_CLONES void InvertRun16(uint16_t* p, std::size_t count, uint16_t max)
{
    InvertRun<uint16_t>(p, count, max);
}

} // namespace

void InvertImage8(uint8_t* image, int32_t width, int32_t height, uint8_t bytesPerPixel,
                  uint8_t useSimd)
{
    if (useSimd) {
        InvertImage8Simd(image, width, height, bytesPerPixel);
        return;
    }
    if (image == nullptr || width <= 0 || height <= 0) {
        return;
    }
    const std::size_t stride = Stride8(width, bytesPerPixel);
    const std::size_t count = static_cast<std::size_t>(width) * bytesPerPixel;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image + y * stride;
        for (std::size_t i = 0; i < count; ++i) {
            row[i] = static_cast<uint8_t>(255 - row[i]);
        }
    }
}

// Checks its arguments itself because InvertImage8 forwards here before making its own checks.
void InvertImage8Simd(uint8_t* image, int32_t width, int32_t height, uint8_t bytesPerPixel)
{
    if (image == nullptr || width <= 0 || height <= 0) {
        return;
    }
    const std::size_t stride = Stride8(width, bytesPerPixel);
    const std::size_t count = static_cast<std::size_t>(width) * bytesPerPixel;
    // Without row padding the whole image is one run. Otherwise each row is handled alone, leaving
    // the padding bytes unchanged.
    if (count == stride) {
        InvertRun8(image, stride * height);
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        InvertRun8(image + y * stride, count);
    }
}

void InvertImage16(uint16_t* image, int32_t width, int32_t height, uint8_t bytesPerPixel,
                   uint8_t bitDepth, uint8_t useSimd)
{
    if (useSimd) {
        InvertImage16Simd(image, width, height, bytesPerPixel, bitDepth);
        return;
    }
    if (image == nullptr || width <= 0 || height <= 0) {
        return;
    }
    // For 12 bits the shift by 4 gives 4095. bitDepth must not exceed 16, since a negative shift
    // is undefined.
    const uint16_t max = static_cast<uint16_t>(0xFFFF >> (16 - bitDepth));
    // Stride16 is in bytes, while image advances in 16-bit samples, hence the halving.
    const std::size_t stride = Stride16(width, bytesPerPixel) / 2;
    const std::size_t count = static_cast<std::size_t>(width) * bytesPerPixel;
    for (int32_t y = 0; y < height; ++y) {
        uint16_t* row = image + y * stride;
        for (std::size_t i = 0; i < count; ++i) {
            row[i] = static_cast<uint16_t>(max - row[i]);
        }
    }
}

void InvertImage16Simd(uint16_t* image, int32_t width, int32_t height, uint8_t bytesPerPixel,
                       uint8_t bitDepth)
{
    if (image == nullptr || width <= 0 || height <= 0) {
        return;
    }
    const uint16_t max = static_cast<uint16_t>(0xFFFF >> (16 - bitDepth));
    const std::size_t stride = Stride16(width, bytesPerPixel) / 2;
    // bytesPerPixel serves as samples per pixel here, so count is in 16-bit samples, the same unit
    // as stride, and the two can be compared.
    const std::size_t count = static_cast<std::size_t>(width) * bytesPerPixel;
    if (count == stride) {
        InvertRun16(image, stride * height, max);
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        InvertRun16(image + y * stride, count, max);
    }
}

} // namespace pel
