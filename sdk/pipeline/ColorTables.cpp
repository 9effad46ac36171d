// Constant BT.601 conversion tables and truncated luminance tables, indexed by a byte value.
#include "sdk/pipeline/ColorTables.h"

namespace pel {
namespace {

// The BT.601 tables are formed in single precision, the luminance tables in double.
int32_t F32(int i, int offset, float factor)
{
    return static_cast<int32_t>(static_cast<float>(i - offset) * factor);
}

ColorTables Build()
{
    ColorTables t{};
    for (int i = 0; i < 256; ++i) {
        t.bt601Y[i] = F32(i, 16, 1.164f);
        t.bt601Ug[i] = F32(i, 128, 0.391f);
        t.bt601Vg[i] = F32(i, 128, 0.813f);
        t.bt601Vr[i] = F32(i, 128, 1.596f);
        t.bt601Ub[i] = F32(i, 128, 2.018f);
        t.lumaR8[i] = static_cast<uint8_t>(i * 0.299);
        t.lumaG8[i] = static_cast<uint8_t>(i * 0.587);
        t.lumaB8[i] = static_cast<uint8_t>(i * 0.114);
    }
    return t;
}

} // namespace

const ColorTables& GetColorTables()
{
    static const ColorTables tables = Build();
    return tables;
}

} // namespace pel
