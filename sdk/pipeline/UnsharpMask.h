// Unsharp-mask sharpening: separable Gaussian blur and the thresholded combine.
#pragma once

#include "sdk/pipeline/Pl.h"

#include <cstdint>

namespace pel {

// n normalised weights (n = 2r + 1): fixed rows for 1, 3, 5, 7 taps, else from sigma.
void GaussianKernel(double* weights, int32_t n);

// Separable blur without IPP: source -> temp (horizontal) -> blur (vertical); taps outside the
// image are dropped and the remaining weights renormalised. Rows at the bitmap stride.
template <typename Sample>
void GaussianBlurMono(const Sample* source, Sample* blur, Sample* temp, int32_t w, int32_t h,
                      int32_t taps);
template <typename Sample>
void GaussianBlurColor(const Sample* source, Sample* blur, Sample* temp, uint8_t samplesPerPixel,
                       int32_t w, int32_t h, int32_t taps);

// d = o - b; |d| <= threshold (threshold > 0) keeps o, else o + ((amount d) >> 7); clamped to
// [0, maxValue]. Colour samples only: a fourth sample and row padding keep their values.
template <typename Sample>
void UsmCombine(const Sample* source, const Sample* blur, Sample* image, int32_t w, int32_t h,
                uint8_t samplesPerPixel, int32_t amount, int32_t threshold, uint32_t maxValue);
// Vector form of the same combine; false (nothing done) without AVX2.
template <typename Sample>
bool UsmCombineSimd(const Sample* source, const Sample* blur, Sample* image, int32_t w, int32_t h,
                    uint8_t samplesPerPixel, int32_t amount, int32_t threshold, uint32_t maxValue);

// The stage: strength from options bits 20..28, usmRadius, usmThreshold. Frames larger than
// the buffers sized for bufferWidth x bufferHeight are left unsharpened.
template <typename Sample> void PL_UnsharpMask(PL<Sample>* pl, Sample* image, int32_t w, int32_t h);

} // namespace pel
