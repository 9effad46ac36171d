// The fixed filmic tone curve, one table per bit depth (8, 10, 12, 14, 16).
#include "sdk/pipeline/FixedToneCurve.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace pel {
namespace {

constexpr uint8_t kCurve8[256] = {
    0,   0,   1,   1,   3,   4,   6,   8,   10,  12,  14,  16,  19,  21,  23,  25,  27,  29,  31,
    33,  35,  38,  40,  42,  44,  46,  48,  50,  52,  54,  56,  58,  60,  62,  63,  65,  67,  69,
    71,  73,  75,  76,  78,  80,  82,  84,  85,  87,  89,  91,  92,  94,  96,  97,  99,  101, 102,
    104, 106, 107, 109, 110, 112, 114, 115, 117, 118, 120, 121, 123, 124, 126, 127, 129, 130, 131,
    133, 134, 136, 137, 138, 140, 141, 143, 144, 145, 147, 148, 149, 150, 152, 153, 154, 156, 157,
    158, 159, 161, 162, 163, 164, 165, 166, 168, 169, 170, 171, 172, 173, 174, 176, 177, 178, 179,
    180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196, 197, 198,
    199, 200, 200, 201, 202, 203, 204, 205, 206, 206, 207, 208, 209, 210, 211, 211, 212, 213, 214,
    214, 215, 216, 217, 217, 218, 219, 220, 220, 221, 222, 222, 223, 224, 224, 225, 226, 226, 227,
    227, 228, 229, 229, 230, 230, 231, 232, 232, 233, 233, 234, 234, 235, 235, 236, 236, 237, 237,
    238, 238, 239, 239, 240, 240, 241, 241, 241, 242, 242, 243, 243, 243, 244, 244, 245, 245, 245,
    246, 246, 246, 247, 247, 247, 248, 248, 248, 249, 249, 249, 249, 250, 250, 250, 250, 251, 251,
    251, 251, 252, 252, 252, 252, 252, 253, 253, 253, 253, 253, 253, 254, 254, 254, 254, 254, 254,
    254, 254, 255, 255, 255, 255, 255, 255, 255};
static_assert(sizeof(kCurve8) == 256);

// Reference rows of the 12-bit table, every 256th entry from 0.
constexpr uint16_t kRows12[16] = {0,    432,  960,  1424, 1842, 2211, 2547, 2852,
                                  3108, 3332, 3533, 3694, 3825, 3934, 4015, 4063};

// The curve between the 8-bit points, linear, at entry e of a table whose largest entry is max.
double EightBitCurve(double e, double max)
{
    const double t = e * 255.0 / max;
    const auto i = static_cast<uint32_t>(t);
    if (i >= 255) {
        return kCurve8[255] * max / 255.0;
    }
    return (kCurve8[i] + (kCurve8[i + 1] - kCurve8[i]) * (t - i)) * max / 255.0;
}

// The deep tables follow the 8-bit curve, nudged so that the sixteen reference rows come out
// exactly at 12 bits: the nudge at each row is its distance from the plain curve, carried
// linearly between rows and scaled to the depth. Floors keep entries at or below the curve
// and a running maximum keeps the table non-decreasing.
std::vector<uint16_t> BuildDeep(uint32_t bits)
{
    const uint32_t count = 1u << bits;
    const double max = static_cast<double>(count - 1);
    const uint32_t step = count / 16;
    double nudge[17];
    for (uint32_t k = 0; k < 16; ++k) {
        nudge[k] = (kRows12[k] - EightBitCurve(256.0 * k, 4095.0)) * max / 4095.0;
    }
    nudge[16] = 0;
    std::vector<uint16_t> table(count);
    uint32_t previous = 0;
    for (uint32_t e = 0; e < count; ++e) {
        const uint32_t k = std::min(e / step, 15u);
        const double x0 = static_cast<double>(k) * step;
        const double x1 = k == 15 ? max : static_cast<double>(k + 1) * step;
        const double n = nudge[k] + (nudge[k + 1] - nudge[k]) * (e - x0) / (x1 - x0);
        // The small bias keeps a reference row that lands a rounding error below its integer.
        const double v = std::floor(EightBitCurve(e, max) + n + 1e-6);
        const uint32_t entry = v <= 0 ? 0u : (v >= max ? count - 1 : static_cast<uint32_t>(v));
        previous = std::max(previous, entry);
        table[e] = static_cast<uint16_t>(previous);
    }
    table[count - 1] = static_cast<uint16_t>(count - 1);
    return table;
}

struct DeepTables {
    std::vector<uint16_t> t10 = BuildDeep(10);
    std::vector<uint16_t> t12 = BuildDeep(12);
    std::vector<uint16_t> t14 = BuildDeep(14);
    std::vector<uint16_t> t16 = BuildDeep(16);
};

const DeepTables& Deep()
{
    static const DeepTables tables;
    return tables;
}

} // namespace

const uint8_t* FixedToneCurve8()
{
    return kCurve8;
}

const uint16_t* FixedToneCurveDeep(uint32_t bitDepth)
{
    switch (bitDepth) {
    case 10:
        return Deep().t10.data();
    case 12:
        return Deep().t12.data();
    case 14:
        return Deep().t14.data();
    default:
        return Deep().t16.data();
    }
}

uint32_t FixedToneCurveDeepCount(uint32_t bitDepth)
{
    return bitDepth == 10 || bitDepth == 12 || bitDepth == 14 ? 1u << bitDepth : 65536u;
}

} // namespace pel
