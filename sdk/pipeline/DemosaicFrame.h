// Conventions shared by every demosaic path: sample maxima, output rows, border ring and clamp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pel {

// Patterns above 3 name the green-red/blue-green layout, as the callback FourCC does.
constexpr uint8_t DemosaicPattern(uint8_t pattern)
{
    return pattern > 3 ? 3 : pattern;
}

// FourCC of a pattern, first letter in the lowest byte.
uint32_t DemosaicFourcc(uint8_t pattern);

// Largest sample value at a bit depth; depths outside 1..sample bits act as the full width,
// so no shift count can go negative.
template <typename T> constexpr uint32_t DemosaicMax(uint32_t bitDepth)
{
    constexpr uint32_t bits = sizeof(T) * 8;
    const uint32_t d = (bitDepth == 0 || bitDepth > bits) ? bits : bitDepth;
    return (bits == 8 ? 255u : 65535u) >> (bits - d);
}

// Output row stride in samples: width x n samples padded to a multiple of 4 bytes.
template <typename T> constexpr std::size_t DemosaicStride(uint32_t width, uint32_t n)
{
    const std::size_t bytes = (static_cast<std::size_t>(width) * n * sizeof(T) * 8 + 31) / 32 * 4;
    return bytes / sizeof(T);
}

// The output frame seen by source position: raw row y lands in output row y when upsideDown
// is set and in row height - 1 - y when it is clear.
template <typename T> struct DemosaicOutput {
    T* base;
    std::size_t stride;
    int32_t height;
    uint32_t n;
    bool upsideDown;

    T* Row(int32_t y) const
    {
        const int32_t r = upsideDown ? y : height - 1 - y;
        return base + static_cast<std::size_t>(r) * stride;
    }
    T* Pixel(int32_t x, int32_t y) const { return Row(y) + static_cast<std::size_t>(x) * n; }
};

// Fills the two-pixel ring from the 3 x 3 neighbourhood means; nothing when a side is below 4.
void DemosaicBorder(uint8_t pattern, const uint8_t* channelMap, const uint8_t* input,
                    uint8_t* output, int32_t width, int32_t height, uint8_t bitDepth,
                    uint8_t samplesPerPixel, uint8_t upsideDown);
void DemosaicBorder(uint8_t pattern, const uint8_t* channelMap, const uint16_t* input,
                    uint16_t* output, int32_t width, int32_t height, uint8_t bitDepth,
                    uint8_t samplesPerPixel, uint8_t upsideDown);

// The part of the same ring that lies in source rows [rowBegin, rowEnd): whole rows 0, 1,
// h - 2 and h - 1, the sides of the rows between. Bands that split a frame each write their own
// rows' part; together they write what DemosaicBorder writes.
void DemosaicBorderRows(uint8_t pattern, const uint8_t* channelMap, const uint8_t* input,
                        uint8_t* output, int32_t width, int32_t height, uint8_t bitDepth,
                        uint8_t samplesPerPixel, uint8_t upsideDown, int32_t rowBegin,
                        int32_t rowEnd);
void DemosaicBorderRows(uint8_t pattern, const uint8_t* channelMap, const uint16_t* input,
                        uint16_t* output, int32_t width, int32_t height, uint8_t bitDepth,
                        uint8_t samplesPerPixel, uint8_t upsideDown, int32_t rowBegin,
                        int32_t rowEnd);

// The same ring in two steps, for row loops that fill the sides while the rows are cached:
// the top and bottom two rows, then the sides (columns 0, 1, w - 2 and w - 1) of each row
// 2 .. h - 3 by Fill. Together they write what DemosaicBorder writes; nothing below 4 x 4.
void DemosaicBorderEdges(uint8_t pattern, const uint8_t* channelMap, const uint8_t* input,
                         uint8_t* output, int32_t width, int32_t height, uint8_t bitDepth,
                         uint8_t samplesPerPixel, uint8_t upsideDown);
void DemosaicBorderEdges(uint8_t pattern, const uint8_t* channelMap, const uint16_t* input,
                         uint16_t* output, int32_t width, int32_t height, uint8_t bitDepth,
                         uint8_t samplesPerPixel, uint8_t upsideDown);
template <typename T> class DemosaicBorderSides {
public:
    DemosaicBorderSides(uint8_t pattern, const uint8_t* channelMap, const T* input,
                        const DemosaicOutput<T>& out, int32_t width, uint8_t bitDepth);
    void Fill(int32_t y) const;

private:
    // A column's neighbours by row parity: their classes (-1 where skipped) and the
    // reciprocals of each class's count.
    struct Kind {
        uint8_t own;
        int8_t cls[3][3];
        uint64_t reciprocal[3];
    };
    struct Column {
        int32_t x, x0, cols;
        Kind kinds[2];
    };
    const T* in_;
    DemosaicOutput<T> out_;
    int32_t w_;
    uint32_t max_;
    Column columns_[4];
};

// Clamps every sample of a finished 16-bit frame to the bit depth's maximum, in place. Rows are
// width x n samples at a stride rounded up to even; the padding sample is left alone.
void ClampToBitDepth16(uint16_t* frame, int32_t width, int32_t height, uint8_t samplesPerPixel,
                       uint8_t bitDepth);

// Forms of a kernel that has vector variants; each is callable on its own so tests can hold
// the vector forms equal to the scalar one. Vector256 needs AVX2.
enum class KernelForm { Scalar, Vector128, Vector256 };
// The fastest form this processor runs.
KernelForm BestKernelForm();
void ClampToBitDepth16With(KernelForm form, uint16_t* frame, int32_t width, int32_t height,
                           uint8_t samplesPerPixel, uint8_t bitDepth);

} // namespace pel
