// The camera SDK's raw-frame conversion, bound at start-up, and the grey road without it.
#include "video/SdkDeBayer.h"

#include "video/BayerPattern.h"

#include <atomic>
#include <cstring>

namespace {

// Turns one raw sensor plane into padded bitmap rows, either through a conversion function held in
// a shared atomic pointer or by copying each sample into three equal channels. SetSdkDeBayer
// replaces the pointer and ConvertRawPlane loads it on each call, so Bayer data takes the grey
// path until a function is stored.
std::atomic<DeBayerV2Fn> g_deBayer{nullptr};

void ReplicateGrey(int32_t width, int32_t height, const void* input, void* output, int bitDepth,
                   int outputBitCount)
{
    const bool deepIn = bitDepth > 8;
    const bool deepOut = outputBitCount == 48;
    const int64_t stride = ((int64_t(width) * outputBitCount + 31) / 32) * 4;
    // Only deep input going to 24 bits drops low bits: a 12-bit 4095 shifts by 4 to 255. 48-bit
    // output keeps the samples unscaled.
    const int shift = deepIn && !deepOut ? bitDepth - 8 : 0;
    for (int64_t y = 0; y < height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(output) + y * stride;
        for (int64_t x = 0; x < width; ++x) {
            const int64_t i = y * width + x;
            uint16_t v;
            if (deepIn)
                std::memcpy(&v, static_cast<const uint8_t*>(input) + 2 * i, 2);
            else
                v = static_cast<const uint8_t*>(input)[i];
            if (deepOut) {
                const uint16_t px[3] = {v, v, v};
                std::memcpy(row + 6 * x, px, 6);
            } else {
                const uint8_t b = uint8_t(v >> shift);
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = b;
            }
        }
    }
}

} // namespace

void SetSdkDeBayer(DeBayerV2Fn fn)
{
    g_deBayer.store(fn);
}

DeBayerV2Fn GetSdkDeBayer()
{
    return g_deBayer.load();
}

void ConvertRawPlane(uint32_t fourcc, int32_t width, int32_t height, const void* input,
                     void* output, int bitDepth, int outputBitCount)
{
    // One load serves both the null test and the call, so a concurrent SetSdkDeBayer cannot change
    // the pointer between them.
    const DeBayerV2Fn fn = g_deBayer.load();
    if (fn && IsBayerFourcc(fourcc)) {
        fn(fourcc, width, height, input, output, uint8_t(bitDepth), uint8_t(outputBitCount));
        return;
    }
    ReplicateGrey(width, height, input, output, bitDepth, outputBitCount);
}
