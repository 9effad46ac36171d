// Default demosaic method: bilinear interpolation over 2 x 2 cells inside the border ring.
#pragma once

#include "sdk/pipeline/DemosaicFrame.h"

#include <cstdint>

namespace pel {

// Fills samples 0..2 of every pixel; the ring comes from DemosaicBorder, the interior from
// 2 x 2 cells starting at (2, 2). channelMap places the colours, so one routine serves both
// byte orders. Runs the fastest form of the processor.
void DemosaicBilinear(uint8_t pattern, const uint8_t* channelMap, int32_t width, int32_t height,
                      const uint8_t* raw, uint8_t* output, uint8_t bitDepth,
                      uint8_t samplesPerPixel, uint8_t upsideDown);
void DemosaicBilinear(uint8_t pattern, const uint8_t* channelMap, int32_t width, int32_t height,
                      const uint16_t* raw, uint16_t* output, uint8_t bitDepth,
                      uint8_t samplesPerPixel, uint8_t upsideDown);

// Only the interior rows [rowBegin, rowEnd) of the source, after DemosaicBorder wrote the ring.
// Every output row depends on three source rows and nothing else, so bands of one frame can be
// demosaiced on different threads.
void DemosaicBilinearRows(uint8_t pattern, const uint8_t* channelMap, int32_t width, int32_t height,
                          const uint8_t* raw, uint8_t* output, uint8_t samplesPerPixel,
                          uint8_t upsideDown, int32_t rowBegin, int32_t rowEnd);
void DemosaicBilinearRows(uint8_t pattern, const uint8_t* channelMap, int32_t width, int32_t height,
                          const uint16_t* raw, uint16_t* output, uint8_t samplesPerPixel,
                          uint8_t upsideDown, int32_t rowBegin, int32_t rowEnd);

// The same with a chosen form; every form writes the same samples.
void DemosaicBilinearWith(KernelForm form, uint8_t pattern, const uint8_t* channelMap,
                          int32_t width, int32_t height, const uint8_t* raw, uint8_t* output,
                          uint8_t bitDepth, uint8_t samplesPerPixel, uint8_t upsideDown);
void DemosaicBilinearWith(KernelForm form, uint8_t pattern, const uint8_t* channelMap,
                          int32_t width, int32_t height, const uint16_t* raw, uint16_t* output,
                          uint8_t bitDepth, uint8_t samplesPerPixel, uint8_t upsideDown);

} // namespace pel
