// Flips, quarter-turn rotations and the orientation of the 16-bit instance's outputs.
#pragma once

#include "sdk/pipeline/Pl.h"

#include <cstddef>
#include <cstdint>

namespace pel {

// Whether the rotation options turn the image by a quarter (90 or 270 degrees), so that its
// width and height swap.
constexpr bool QuarterTurn(uint32_t options)
{
    return (options & kOptRotate90) != 0 ||
           (options & (kOptRotate180 | kOptRotate270)) == kOptRotate270;
}

// In-place flip: bit 0 of mirror mirrors each row, bit 1 reverses the row order. Without an
// IPP library useIpp is taken as clear.
void FlipImage8(uint8_t mirror, int32_t width, int32_t height, uint8_t* image,
                uint8_t bytesPerPixel, uint8_t useIpp);
void FlipImage16(uint8_t mirror, int32_t width, int32_t height, uint16_t* image,
                 uint8_t bytesPerPixel, uint8_t useIpp);
void SwapRows8(int32_t width, int32_t height, uint8_t* image, uint8_t bytesPerPixel);
void SwapRows16(int32_t width, int32_t height, uint16_t* image, uint8_t bytesPerPixel);

// Bytes an image of width x height pixels occupies in bitmap layout.
template <typename Sample>
constexpr std::size_t ImageBytes(int32_t width, int32_t height, uint32_t bytesPerPixel)
{
    return width <= 0 || height <= 0
               ? 0
               : StrideBytes<Sample>(static_cast<uint32_t>(width), bytesPerPixel) *
                     static_cast<std::size_t>(height);
}

// Quarter turns through a scratch image; the image becomes height wide and width high. The
// rotated rows have the stride of the new width, which can need more bytes than the source:
// the call does nothing and returns false unless imageBytes holds the larger of the two
// layouts and scratchBytes holds the source.
template <typename Sample>
bool RotateImage90(Sample* image, std::size_t imageBytes, Sample* scratch, std::size_t scratchBytes,
                   int32_t width, int32_t height, uint8_t bytesPerPixel);
template <typename Sample>
bool RotateImage270(Sample* image, std::size_t imageBytes, Sample* scratch,
                    std::size_t scratchBytes, int32_t width, int32_t height, uint8_t bytesPerPixel);
// In-place half turn.
template <typename Sample>
void RotateImage180(Sample* image, int32_t width, int32_t height, uint8_t bytesPerPixel);

// Allocates rotateBuffer for the largest frame in either orientation; false without memory.
template <typename Sample> bool PL_EnsureRotateBuffer(PL<Sample>* pl);

// Flip, negative and rotation of the 16-bit instance's outputs; each image is optional and
// comes with the bytes its buffer holds.
void PL_OrientOutput16(PL16* pl, uint8_t* image, std::size_t imageBytes, uint16_t* image16,
                       std::size_t image16Bytes, int32_t width, int32_t height);

} // namespace pel
