// Tests of the colour stage: matrix build, decision order, grey paths and constant tables.
#include "sdk/pipeline/ColorAdjust.h"
#include "sdk/pipeline/ColorTables.h"
#include "sdk/pipeline/PlServices.h"
#include "sdk/pipeline/ToneCurves.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace pel;

namespace {

// A 2 x 1 frame of three-byte pixels with two padding bytes.
std::vector<uint8_t> BgrPixels(std::initializer_list<uint8_t> px)
{
    std::vector<uint8_t> f(px);
    // Two pixels take 6 bytes and a row is padded to a multiple of 4, hence 8. The filler value
    // lets a test see whether the padding was written.
    f.resize(8, 0xEE);
    return f;
}

// Stores the settings first, since both builders work from pl.params. A test that wants its own
// colour matrix must set it before calling this, so that it enters the combined matrix.
template <typename S> void Prepare(PL<S>& pl, int32_t hue, int32_t sat, int32_t gamma)
{
    pl.params.hue = hue;
    pl.params.saturation = sat;
    pl.params.gamma = gamma;
    PL_BuildHsbMatrix(&pl);
    PL_UpdateLut(&pl);
}

// The count is global and outlives a test, so a test that reads it has to zero it first.
int g_matrixReports = 0;
void CountMatrix(const double*, void*)
{
    ++g_matrixReports;
}

} // namespace

TEST(ColorAdjust, DecisionOrder)
{
    struct Case {
        const char* name;
        int32_t hue, sat, gamma;
        bool matrixNegative;
        std::vector<uint8_t> in, expected;
    };
    // Gamma 50 is a square root curve, rounded down: 255 x sqrt(64 / 255) = 127.7 gives 127. In
    // the last case the first row subtracts green from red: 10 - 200 clamps to 0, while 200 - 10
    // gives 190.
    const Case cases[] = {
        {"defaults leave the frame",
         0,
         128,
         100,
         false,
         {10, 200, 30, 40, 50, 60},
         {10, 200, 30, 40, 50, 60}},
        {"gamma only applies the tone table",
         0,
         128,
         50,
         false,
         {64, 0, 255, 1, 2, 3},
         {127, 0, 255, 15, 22, 27}},
        {"saturation 0 gives grey",
         0,
         0,
         100,
         false,
         {255, 0, 0, 0, 255, 0},
         {76, 76, 76, 149, 149, 149}},
        {"negative sums clamp to 0",
         0,
         128,
         100,
         true,
         {10, 200, 30, 200, 10, 30},
         {0, 200, 30, 190, 10, 30}},
    };
    for (const Case& c : cases) {
        PL8 pl;
        if (c.matrixNegative) {
            // Row 0 is red minus green and the other rows pass their channel through. Hue 0 and
            // saturation 128 are neutral, so the combined matrix is this one alone.
            const double m[9] = {1, -1, 0, 0, 1, 0, 0, 0, 1};
            std::copy(m, m + 9, pl.colorMatrix);
            pl.matrixActive = 1;
        }
        Prepare(pl, c.hue, c.sat, c.gamma);
        // An empty list gives eight filler bytes; the copy then replaces the first six, leaving
        // the two padding bytes to be checked.
        auto f = BgrPixels({});
        std::copy(c.in.begin(), c.in.end(), f.begin());
        PL_ApplyColor(&pl, false, 2, 1, f.data());
        EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 6), c.expected) << c.name;
        EXPECT_EQ(f[6], 0xEE) << c.name;
    }
}

TEST(ColorAdjust, ByteOrderMirrorsTheResult)
{
    PL8 pl;
    pl.params.hue = 40;
    pl.params.saturation = 200;
    PL_BuildHsbMatrix(&pl);
    uint8_t rgb[4] = {200, 100, 20, 0};
    uint8_t bgr[4] = {20, 100, 200, 0};
    PL_ApplyColor(&pl, false, 1, 1, rgb);
    PL_ApplyColor(&pl, true, 1, 1, bgr);
    EXPECT_EQ(rgb[0], bgr[2]);
    EXPECT_EQ(rgb[1], bgr[1]);
    EXPECT_EQ(rgb[2], bgr[0]);
    // Without this check the mirror test would also pass if the stage left both pixels unchanged.
    EXPECT_NE(rgb[0], 200);
}

TEST(ColorAdjust, SixteenBitProductsDoNotOverflow)
{
    PL16 pl;
    pl.bitDepth = 16;
    pl.bytesPerPixel = 3;
    pl.params.hue = 60;
    pl.params.saturation = 255;
    PL_BuildHsbMatrix(&pl);
    int32_t largest = 0;
    for (int32_t k : pl.combinedMatrix) {
        largest = std::max(largest, k);
    }
    // Guards the test itself: 32768 x 65535 still fits a signed 32-bit value, 32769 x 65535 does
    // not. With smaller coefficients the test would prove nothing about overflow.
    ASSERT_GT(largest, 32768); // v x K passes 2^31 at v = 65535
    std::mt19937 rng(3);
    std::vector<uint16_t> img(3 * 64);
    for (auto& v : img) {
        v = static_cast<uint16_t>(rng());
    }
    // The stage works in place and each output needs all three inputs of its pixel, so the
    // expected values are computed from a copy.
    const auto in = img;
    PL_ApplyColor(&pl, false, 64, 1, img.data());
    for (int p = 0; p < 64; ++p) {
        for (int r = 0; r < 3; ++r) {
            int64_t s = 0;
            for (int c = 0; c < 3; ++c) {
                s += static_cast<int64_t>(in[3 * p + c]) * pl.combinedMatrix[3 * r + c];
            }
            // Coefficients carry 14 fraction bits, so 16384 stands for 1.0. The three products are
            // summed at full width before the shift and clamped last; shifting each product alone
            // could give a lower result.
            const int64_t expected = std::clamp<int64_t>(s >> 14, 0, 65535);
            ASSERT_EQ(img[3 * p + r], expected) << "pixel " << p << " row " << r;
        }
    }
}

TEST(ColorAdjust, SetHsbClampsAndComparesUnclamped)
{
    PL8 pl;
    pl.hasIsp = 1;
    pl.callbacks.onColorMatrix = CountMatrix;
    g_matrixReports = 0;
    HsbValues v{200, 128, 0};
    EXPECT_TRUE(PL_SetHSB(&pl, &v));
    EXPECT_EQ(pl.params.hue, 180);
    EXPECT_EQ(g_matrixReports, 1);
    EXPECT_TRUE(PL_SetHSB(&pl, &v)); // 200 differs from the stored 180: rebuilt again
    EXPECT_EQ(g_matrixReports, 2);
    // These values equal the stored ones, so nothing is rebuilt and the report count stays at 2.
    HsbValues same{180, 128, 0};
    EXPECT_TRUE(PL_SetHSB(&pl, &same));
    EXPECT_EQ(g_matrixReports, 2);
    HsbValues bright{180, 300, 99};
    EXPECT_TRUE(PL_SetHSB(&pl, &bright));
    EXPECT_EQ(pl.params.saturation, 255);
    EXPECT_EQ(pl.params.brightness, 64);
    // The sample type is spelled out because it cannot be deduced from a null pointer.
    EXPECT_EQ(PL_SetHSB<uint8_t>(nullptr, &v), false);
    PL8 mono;
    mono.colorSensor = 0;
    // A sensor without colour accepts the call and returns true, but its hue stays at 0.
    EXPECT_TRUE(PL_SetHSB(&mono, &v));
    EXPECT_EQ(mono.params.hue, 0);
}

TEST(ColorAdjust, GreyAndProcessorPaths)
{
    struct Case {
        const char* name;
        uint8_t hasIsp, ispNoLut, monochrome;
        bool switchOff;
        std::vector<uint8_t> expected; // for input (255, 0, 0) and gamma 50
    };
    // Y of (255, 0, 0) is 76; the gamma-50 table maps 76 to 139 and 255 to 255.
    const Case cases[] = {
        {"processor, no table, colour: untouched", 1, 0, 0, false, {255, 0, 0}},
        {"processor, no table, grey: Y", 1, 0, 1, false, {76, 76, 76}},
        {"processor takes no table, colour: tone", 1, 1, 0, false, {255, 0, 0}},
        {"processor takes no table, grey: tone of Y", 1, 1, 1, false, {139, 139, 139}},
        {"monochrome output: tone of Y", 0, 0, 1, false, {139, 139, 139}},
        {"switched off", 0, 0, 1, true, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        PL8 pl;
        pl.hasIsp = c.hasIsp;
        pl.ispNoLut = c.ispNoLut;
        pl.params.monochrome = c.monochrome;
        Prepare(pl, 0, 128, 50);
        if (c.hasIsp) {
            // The processor path leaves toneLut to the caller's build; make it the gamma table.
            CalcToneCurveLut(pl.toneLut.data(), 8, 0, 0, 50, nullptr);
        }
        // The switch is shared by the whole process. It is changed just around the call and turned
        // back on before the checks, so later cases and tests run with the stage enabled.
        GetPipelineSwitches().pipelineMatrix = !c.switchOff;
        uint8_t px[4] = {255, 0, 0, 0x55};
        PL_ApplyColor(&pl, false, 1, 1, px);
        GetPipelineSwitches().pipelineMatrix = true;
        EXPECT_EQ(std::vector<uint8_t>(px, px + 3), c.expected) << c.name;
        EXPECT_EQ(px[3], 0x55) << c.name;
    }
}

TEST(ColorAdjust, ConstantTables)
{
    const ColorTables& t = GetColorTables();
    const int32_t first[5] = {t.bt601Y[0], t.bt601Ug[0], t.bt601Vg[0], t.bt601Vr[0], t.bt601Ub[0]};
    const int32_t last[5] = {t.bt601Y[255], t.bt601Ug[255], t.bt601Vg[255], t.bt601Vr[255],
                             t.bt601Ub[255]};
    // Entries are cut toward zero, not rounded down: BT.601 luma at 0 is 1.164 x (0 - 16) = -18.6,
    // stored as -18.
    EXPECT_EQ(std::vector<int32_t>(first, first + 5),
              (std::vector<int32_t>{-18, -50, -104, -204, -258}));
    EXPECT_EQ(std::vector<int32_t>(last, last + 5), (std::vector<int32_t>{278, 49, 103, 202, 256}));
    // Each weight is truncated on its own, so the three entries for white add up to 254 and not
    // 255.
    EXPECT_EQ(t.lumaR8[255], 76);
    EXPECT_EQ(t.lumaG8[255], 149);
    EXPECT_EQ(t.lumaB8[255], 29);
}
