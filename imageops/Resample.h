// Rotation by any angle and resizing by inverse mapping with bilinear or bicubic sampling.
#pragma once

#include "image/PackedDib.h"

#include <cstdint>

// RotateDib quality: 0 bilinear, any other value bicubic.
constexpr int RotateQualityBilinear = 0;
// ResizeDib methods.
constexpr int ResizeBilinear = 1;
constexpr int ResizeBicubic = 2;

// Replacing: turns the image clockwise by angle degrees into an enlarged image
// with a white background. Right angles use the exact rotations. 1 when turned.
int RotateDib(PackedDibPtr& dib, float angle, int quality);
// Replacing: scales to newWidth x newHeight; 24-bit images go through the
// processing library first. 0 for an unchanged size.
int ResizeDib(PackedDibPtr& dib, int32_t newWidth, int32_t newHeight, int method);

// Cubic convolution kernel with a = -1.
float CubicWeight(float x);
// a * b / c rounded to the nearest integer, as Windows MulDiv does; -1 when c is 0.
int32_t MulDiv32(int32_t a, int32_t b, int32_t c);
