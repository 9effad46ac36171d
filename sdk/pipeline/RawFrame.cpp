// Raw frame conversion: bilinear demosaic of a caller's Bayer frame, deep input shifted to 8 bits.
#include "sdk/pipeline/RawFrame.h"

#include "sdk/pipeline/DemosaicBilinear.h"
#include "sdk/pipeline/DemosaicFrame.h"
#include "sdk/pipeline/DepthConversion.h"
#include "sdk/pipeline/PlServices.h"

#include <new>
#include <vector>

namespace pel {

namespace {

// Output sample of each site's own colour, blue-green-red order (entry 4p + 2(x%2) + (y%2)).
constexpr uint8_t kBgrTable[16] = {1, 0, 2, 1, 2, 1, 1, 0, 0, 1, 1, 2, 1, 2, 0, 1};

// Packs the first character into the lowest byte, so "RGGB" (0x52, 0x47, 0x47, 0x42) gives
// 0x42474752. The reference to a five-element array makes the compiler refuse a literal that is
// not four characters plus terminator.
constexpr uint32_t Fourcc(const char (&s)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

} // namespace

uint8_t DeBayerPattern(uint32_t fourcc)
{
    if (fourcc == Fourcc("RGGB")) {
        return 1;
    }
    if (fourcc == Fourcc("BGGR")) {
        return 2;
    }
    if (fourcc == Fourcc("GRBG")) {
        return 3;
    }
    // An unknown code is not an error: DeBayerRaw goes on to convert with pattern 0, which selects
    // the first four entries of kBgrTable.
    return 0;
}

void DeBayerBorder(uint8_t pattern, const uint8_t* table, const uint8_t* input, uint8_t* output,
                   int32_t width, int32_t height, uint8_t depth, uint8_t pixelStep)
{
    DemosaicBorder(pattern, table, input, output, width, height, depth, pixelStep, 1);
}

void DeBayerBorder(uint8_t pattern, const uint8_t* table, const uint16_t* input, uint16_t* output,
                   int32_t width, int32_t height, uint8_t depth, uint8_t pixelStep)
{
    DemosaicBorder(pattern, table, input, output, width, height, depth, pixelStep, 1);
}

void DeBayerBilinear(uint8_t pattern, const uint8_t* table, int32_t width, int32_t height,
                     const uint8_t* input, uint8_t* output, uint8_t depth, uint8_t pixelStep)
{
    DemosaicBilinear(pattern, table, width, height, input, output, depth, pixelStep, 1);
}

void DeBayerBilinear(uint8_t pattern, const uint8_t* table, int32_t width, int32_t height,
                     const uint16_t* input, uint16_t* output, uint8_t depth, uint8_t pixelStep)
{
    DemosaicBilinear(pattern, table, width, height, input, output, depth, pixelStep, 1);
}

// Takes one of three routes: 8-bit input straight to bytes, deep input straight to words, or deep
// input through a word scratch buffer that is then narrowed to bytes. No buffer sizes are passed,
// so the caller must size both buffers for the dimensions and pixel format.
pelmora::HRESULT DeBayerRaw(uint32_t fourcc, int32_t width, int32_t height, const void* input,
                            void* output, uint32_t bitDepth, uint32_t bitCount)
{
    // Masking comes before the range checks, so a bitDepth of 0x10C is accepted as 12.
    const uint32_t depth = bitDepth & 0xFF;
    const uint32_t count = bitCount & 0xFF;
    if (input == nullptr || output == nullptr || width <= 0 || height <= 0) {
        return pelmora::HrInvalidArg;
    }
    const uint8_t pattern = DeBayerPattern(fourcc);
    if (depth == 8) {
        // Byte input is never widened, so 48 and 64 are refused here although deep input accepts
        // them.
        if (count != 24 && count != 32) {
            return pelmora::HrInvalidArg;
        }
        DeBayerBilinear(pattern, kBgrTable, width, height, static_cast<const uint8_t*>(input),
                        static_cast<uint8_t*>(output), 8, static_cast<uint8_t>(count / 8));
        return pelmora::HrOk;
    }
    // Depth 8 has already returned, so this refuses 0 to 7 and 17 to 255.
    if (depth < 9 || depth > 16) {
        return pelmora::HrInvalidArg;
    }
    // The step counts samples, not bytes: 24 and 48 both give 3, whatever the sample width. 0
    // marks an unsupported count.
    const uint8_t step = (count == 24 || count == 48) ? 3 : (count == 32 || count == 64) ? 4 : 0;
    if (step == 0) {
        return pelmora::HrInvalidArg;
    }
    const auto* in16 = static_cast<const uint16_t*>(input);
    // Word output needs no narrowing, so the result goes directly to the caller's buffer and keeps
    // the input's scale, for example 0 to 4095 at depth 12.
    if (count == 48 || count == 64) {
        DeBayerBilinear(pattern, kBgrTable, width, height, in16, static_cast<uint16_t*>(output),
                        static_cast<uint8_t>(depth), step);
        return pelmora::HrOk;
    }
    // Zeroed scratch: the fourth sample, which no kernel writes, comes out as 0.
    std::vector<uint16_t> scratch;
    try {
        // Height is known to be positive here, so the cast cannot turn a negative value into a
        // huge size. The caller's output is still untouched if the allocation fails.
        scratch.assign(DemosaicStride<uint16_t>(width, step) * static_cast<std::size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        return pelmora::HrOutOfMemory;
    }
    DeBayerBilinear(pattern, kBgrTable, width, height, in16, scratch.data(),
                    static_cast<uint8_t>(depth), step);
    // Samples above the bit depth would shift past 255 and wrap; clamp them to the depth's
    // maximum first so they come out as 255.
    ClampToBitDepth16(scratch.data(), width, height, step, static_cast<uint8_t>(depth));
    const uint8_t useSimd = (PrivateFlags() & kFlagSimd) != 0 ? 1 : 0;
    ConvertDepth16To8(scratch.data(), static_cast<uint8_t*>(output), width, height, step,
                      static_cast<uint8_t>(depth), useSimd);
    return pelmora::HrOk;
}

} // namespace pel
