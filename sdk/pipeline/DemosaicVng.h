// Demosaic method 1: threshold-based variable-number-of-gradients interpolation.
#pragma once

#include "sdk/pipeline/DemosaicFrame.h"

#include <cstdint>

namespace pel {

// Border ring first, then every interior pixel from the directions whose gradient lies at
// or below gmin + gmax / 2. Integer arithmetic only; the own sample is the raw value.
void DemosaicVng(uint8_t pattern, const uint8_t* channelMap, int32_t width, int32_t height,
                 const uint8_t* raw, uint8_t* output, uint8_t bitDepth, uint8_t samplesPerPixel,
                 uint8_t upsideDown);
void DemosaicVng(uint8_t pattern, const uint8_t* channelMap, int32_t width, int32_t height,
                 const uint16_t* raw, uint16_t* output, uint8_t bitDepth, uint8_t samplesPerPixel,
                 uint8_t upsideDown);

// The same with a chosen form: Scalar is the per-pixel definition, the vector forms run row
// kernels: for 8-bit samples hand-written ones (SSE4.1 for Vector128 where the processor has it,
// AVX2 for Vector256), otherwise ones the compiler vectorises. Every form writes the same
// samples.
void DemosaicVngWith(KernelForm form, uint8_t pattern, const uint8_t* channelMap, int32_t width,
                     int32_t height, const uint8_t* raw, uint8_t* output, uint8_t bitDepth,
                     uint8_t samplesPerPixel, uint8_t upsideDown);
void DemosaicVngWith(KernelForm form, uint8_t pattern, const uint8_t* channelMap, int32_t width,
                     int32_t height, const uint16_t* raw, uint16_t* output, uint8_t bitDepth,
                     uint8_t samplesPerPixel, uint8_t upsideDown);

} // namespace pel
