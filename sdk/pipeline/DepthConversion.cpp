// 16-bit to 8-bit sample conversion and the vector form of the mono black-level step.
// First, so that every function of this file, library templates included, is compiled
// with the same vectoriser settings (mixed settings block inlining).
#include "sdk/pipeline/SimdClones.h"

#include "sdk/pipeline/DepthConversion.h"

#include "sdk/pipeline/Pl.h"
#include "sdk/pipeline/PlServices.h"

#include <cstring>

namespace pel {
namespace {

// Converts a run through a local chunk so that the destination may overlap the source:
// byte i is written only after samples 0..i have been read, and later reads lie beyond it.
PEL_VECTOR_CLONES void ShiftRun(const uint16_t* src, uint8_t* dst, std::size_t count,
                                unsigned shift)
{
    // Samples are shifted into this local buffer before they reach dst, so the inner loop never
    // writes to memory it reads. A count of 2500 runs as chunks of 1024, 1024 and 452.
    constexpr std::size_t kChunk = 1024;
    uint8_t chunk[kChunk];
    for (std::size_t i0 = 0; i0 < count; i0 += kChunk) {
        const std::size_t n = count - i0 < kChunk ? count - i0 : kChunk;
        const uint16_t* s = src + i0;
        for (std::size_t i = 0; i < n; ++i) {
            // The cast keeps the low 8 bits and does not saturate: with a shift of 4, 0x0ABC gives
            // 0xAB, and so does 0x1ABC.
            chunk[i] = static_cast<uint8_t>(s[i] >> shift);
        }
        // In place, the second chunk writes bytes 1024..2047, which are samples 512..1023 and were
        // read with the first chunk.
        std::memmove(dst + i0, chunk, n);
    }
}

PEL_VECTOR_CLONES void SubtractRun8(uint8_t* p, std::size_t count, uint8_t level)
{
    for (std::size_t i = 0; i < count; ++i) {
        // Comparing first stops the difference wrapping: at level 16, 20 becomes 4 and 10 becomes
        // 0.
        p[i] = p[i] > level ? static_cast<uint8_t>(p[i] - level) : 0;
    }
}
PEL_VECTOR_CLONES void SubtractRun16(uint16_t* p, std::size_t count, uint16_t level)
{
    for (std::size_t i = 0; i < count; ++i) {
        p[i] = p[i] > level ? static_cast<uint16_t>(p[i] - level) : 0;
    }
}

unsigned DepthShift(uint8_t bitDepth)
{
    // Depths of 8 and below shift by nothing; without the test the unsigned difference would wrap
    // to a huge shift.
    return bitDepth > 8 ? bitDepth - 8u : 0u;
}

} // namespace

void ConvertDepth16To8(const uint16_t* src, uint8_t* dst, int32_t width, int32_t height,
                       uint8_t bytesPerPixel, uint8_t bitDepth, uint8_t useSimd)
{
    if (src == nullptr || dst == nullptr || width <= 0 || height <= 0) {
        return;
    }
    // A false return means the vector form did nothing, so the loop below does the work instead.
    if (useSimd && ConvertDepth16To8Simd(src, dst, width, height, bytesPerPixel, bitDepth)) {
        return;
    }
    const unsigned shift = DepthShift(bitDepth);
    // Halved because Stride16 is in bytes while src advances in 16-bit samples.
    const std::size_t srcStride = Stride16(width, bytesPerPixel) / 2;
    const std::size_t dstStride = Stride8(width, bytesPerPixel);
    const std::size_t count = static_cast<std::size_t>(width) * bytesPerPixel;
    for (int32_t y = 0; y < height; ++y) {
        const uint16_t* s = src + y * srcStride;
        uint8_t* d = dst + y * dstStride;
        for (std::size_t i = 0; i < count; ++i) {
            d[i] = static_cast<uint8_t>(s[i] >> shift);
        }
    }
}

bool ConvertDepth16To8Simd(const uint16_t* src, uint8_t* dst, int32_t width, int32_t height,
                           uint8_t bytesPerPixel, uint8_t bitDepth)
{
    const CpuFeatures& cpu = GetCpuFeatures();
    // Tested before the arguments, so false tells the caller about the processor alone.
    if (!cpu.avx2 && !cpu.ssse3) {
        return false;
    }
    if (src == nullptr || dst == nullptr || width <= 0 || height <= 0) {
        // An empty job counts as handled, which keeps the caller from falling back to the scalar
        // loop.
        return true;
    }
    const unsigned shift = DepthShift(bitDepth);
    const std::size_t srcStride = Stride16(width, bytesPerPixel) / 2;
    const std::size_t dstStride = Stride8(width, bytesPerPixel);
    const std::size_t count = static_cast<std::size_t>(width) * bytesPerPixel;
    // With no padding on either side the rows are contiguous, and one run over the frame replaces
    // a call for each row.
    if (count == srcStride && count == dstStride) {
        ShiftRun(src, dst, count * height, shift);
        return true;
    }
    for (int32_t y = 0; y < height; ++y) {
        ShiftRun(src + y * srcStride, dst + y * dstStride, count, shift);
    }
    return true;
}

void SubtractBlackLevelMonoSimd(int32_t width, int32_t height, uint8_t* frame, uint16_t level)
{
    if (frame == nullptr || width <= 0 || height <= 0) {
        return;
    }
    // The cast drops the high byte: a level of 300 subtracts 44.
    SubtractRun8(frame, static_cast<std::size_t>(width) * height, static_cast<uint8_t>(level));
}

void SubtractBlackLevelMonoSimd(int32_t width, int32_t height, uint16_t* frame, uint16_t level)
{
    if (frame == nullptr || width <= 0 || height <= 0) {
        return;
    }
    SubtractRun16(frame, static_cast<std::size_t>(width) * height, level);
}

} // namespace pel
