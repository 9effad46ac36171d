// Constant BT.601 conversion tables and truncated luminance tables, indexed by a byte value.
#pragma once

#include <cstdint>

namespace pel {

struct ColorTables {
    int32_t bt601Y[256];  // (i - 16) x 1.164
    int32_t bt601Ug[256]; // (i - 128) x 0.391
    int32_t bt601Vg[256]; // (i - 128) x 0.813
    int32_t bt601Vr[256]; // (i - 128) x 1.596
    int32_t bt601Ub[256]; // (i - 128) x 2.018
    uint8_t lumaR8[256];  // i x 0.299
    uint8_t lumaG8[256];  // i x 0.587
    uint8_t lumaB8[256];  // i x 0.114
};

// Built once, before first use.
const ColorTables& GetColorTables();

} // namespace pel
