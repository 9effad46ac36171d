// Demosaic method 2: edge-directed interpolation with the proportional hue-transit rule.
#pragma once

#include "sdk/pipeline/DemosaicFrame.h"

#include <cstdint>

namespace pel {

// Border ring first, then green from the flattest one-sided direction, then red and blue at
// green sites and the last colour along the flatter diagonal.
// Colour at a centre whose green is gC, between neighbours A and B with greens gA, gB and
// colours vA, vB: proportional when gC lies strictly between gA and gB, else an offset mean.
int32_t HueTransit(int32_t gA, int32_t gC, int32_t gB, int32_t vA, int32_t vB);

void DemosaicDirectional(uint8_t pattern, const uint8_t* channelMap, int32_t width, int32_t height,
                         const uint8_t* raw, uint8_t* output, uint8_t bitDepth,
                         uint8_t samplesPerPixel, uint8_t upsideDown);
void DemosaicDirectional(uint8_t pattern, const uint8_t* channelMap, int32_t width, int32_t height,
                         const uint16_t* raw, uint16_t* output, uint8_t bitDepth,
                         uint8_t samplesPerPixel, uint8_t upsideDown);

// The same with a chosen form: Scalar runs the three passes pixel by pixel, the vector forms
// run row kernels that the compiler vectorises. Every form writes the same samples.
void DemosaicDirectionalWith(KernelForm form, uint8_t pattern, const uint8_t* channelMap,
                             int32_t width, int32_t height, const uint8_t* raw, uint8_t* output,
                             uint8_t bitDepth, uint8_t samplesPerPixel, uint8_t upsideDown);
void DemosaicDirectionalWith(KernelForm form, uint8_t pattern, const uint8_t* channelMap,
                             int32_t width, int32_t height, const uint16_t* raw, uint16_t* output,
                             uint8_t bitDepth, uint8_t samplesPerPixel, uint8_t upsideDown);

} // namespace pel
