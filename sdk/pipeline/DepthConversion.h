// 16-bit to 8-bit sample conversion and the vector form of the mono black-level step.
#pragma once

#include <cstdint>

namespace pel {

// Each sample becomes the low 8 bits of s >> (bitDepth - 8); dst may be src.
void ConvertDepth16To8(const uint16_t* src, uint8_t* dst, int32_t width, int32_t height,
                       uint8_t bytesPerPixel, uint8_t bitDepth, uint8_t useSimd);
// Vector form; false when the processor has neither AVX2 nor SSSE3 (nothing done then).
bool ConvertDepth16To8Simd(const uint16_t* src, uint8_t* dst, int32_t width, int32_t height,
                           uint8_t bytesPerPixel, uint8_t bitDepth);

// Over width x height unpadded samples: v becomes v - level when v > level, else 0. The 8-bit
// form uses the low byte of level.
void SubtractBlackLevelMonoSimd(int32_t width, int32_t height, uint8_t* frame, uint16_t level);
void SubtractBlackLevelMonoSimd(int32_t width, int32_t height, uint16_t* frame, uint16_t level);

} // namespace pel
