// The camera SDK's raw-frame conversion, bound at start-up, and the grey road without it.
#pragma once

#include <cstdint>

// (fourcc, width, height, input samples, output rows, bit depth, output bit
// count): converts one raw plane into bitmap rows, row i from input row i,
// each row padded to 4 bytes; the result is not used.
using DeBayerV2Fn = int (*)(uint32_t fourcc, int32_t width, int32_t height, const void* input,
                            void* output, uint8_t bitDepth, uint8_t bitCount);

// Installed by the start-up code once it has bound the SDK by name; null
// (the default) when the SDK lacks the function.
void SetSdkDeBayer(DeBayerV2Fn fn);
DeBayerV2Fn GetSdkDeBayer();

// Converts a raw plane (bytes for bitDepth <= 8, else 16-bit samples) into 24-
// or 48-bit rows. Mono data is replicated into the three channels here; Bayer
// data goes to the SDK, and without it is shown as its grey mosaic.
void ConvertRawPlane(uint32_t fourcc, int32_t width, int32_t height, const void* input,
                     void* output, int bitDepth, int outputBitCount);
