// Tests of the tone table, tone curves, level tables and their stages.
#include "sdk/pipeline/FixedToneCurve.h"
#include "sdk/pipeline/PlServices.h"
#include "sdk/pipeline/ToneCurves.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pel;

namespace {

std::vector<uint8_t> Tone8(int32_t contrast, int32_t brightness, int32_t gamma)
{
    std::vector<uint8_t> t(256);
    CalcToneCurveLut(t.data(), 8, contrast, brightness, gamma, nullptr);
    return t;
}

std::vector<std::string> g_lines;
void Collect(const char* line)
{
    g_lines.emplace_back(line);
}

// Restores the flag word after a test changes it.
struct FlagsGuard {
    uint32_t saved = PrivateFlags();
    ~FlagsGuard()
    {
        SetPrivateFlags(saved, 0xFFFFFFFFu);
        SetLogSink(nullptr);
    }
};

} // namespace

TEST(ToneCurves, WorkedEntries)
{
    struct Case {
        int32_t contrast, brightness, gamma;
        int index;
        uint8_t expected;
    };
    const Case cases[] = {
        {0, 0, 100, 0, 0},       {0, 0, 100, 77, 77},     {0, 0, 100, 255, 255},
        {100, 0, 100, 0, 0},     {100, 0, 100, 50, 0},    {100, 0, 100, 51, 1},
        {100, 0, 100, 255, 205}, {0, 64, 100, 126, 252},  {0, 64, 100, 127, 255},
        {0, 64, 100, 200, 255},  {0, -64, 100, 255, 127}, {0, -64, 100, 1, 1},
        {0, 0, 50, 64, 127},     {0, 0, 50, 255, 255},    {0, 0, 180, 255, 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tone8(c.contrast, c.brightness, c.gamma)[c.index], c.expected)
            << "con " << c.contrast << " bri " << c.brightness << " gmm " << c.gamma << " ["
            << c.index << "]";
    }
}

TEST(ToneCurves, CurveIsAppliedLast)
{
    std::vector<uint8_t> curve(256);
    for (int i = 0; i < 256; ++i) {
        curve[i] = static_cast<uint8_t>(255 - i);
    }
    std::vector<uint8_t> t(256);
    CalcToneCurveLut(t.data(), 8, 0, 0, 50, curve.data());
    EXPECT_EQ(t[64], 255 - 127);
    std::vector<uint16_t> deep(4096);
    CalcToneCurveLut(deep.data(), 12, 0, 0, 100, nullptr);
    EXPECT_EQ(deep[4095], 4095);
    EXPECT_EQ(deep[1234], 1234);
}

namespace {
struct ToneLutSink {
    int calls = 0;
    const void* table = nullptr;
};
void OnToneLut(const void* table, void* context)
{
    auto* s = static_cast<ToneLutSink*>(context);
    ++s->calls;
    s->table = table;
}
} // namespace

TEST(ToneCurves, UpdateLutForCamerasWithTheirOwnProcessor)
{
    PL8 pl;
    ToneLutSink sink;
    pl.callbacks.onToneLut = OnToneLut;
    pl.callbacks.context = &sink;
    pl.params.gamma = 100;
    pl.params.contrast = 50;
    pl.toneLut[10] = 99;
    // Without a processor: own table, no report.
    PL_UpdateLut(&pl);
    EXPECT_EQ(sink.calls, 0);
    EXPECT_NE(pl.toneLut[10], 99);
    // Processor at 12 bits on the 8-bit instance: a deep table goes out, toneLut stays.
    pl.hasIsp = 1;
    pl.maxBitDepth = 12;
    pl.toneLut[10] = 99;
    PL_UpdateLut(&pl);
    ASSERT_EQ(sink.calls, 1);
    EXPECT_NE(sink.table, pl.toneLut.data());
    EXPECT_EQ(pl.toneLut[10], 99);
    // Processor at 8 bits: toneLut itself goes out.
    pl.maxBitDepth = 8;
    PL_UpdateLut(&pl);
    ASSERT_EQ(sink.calls, 2);
    EXPECT_EQ(sink.table, pl.toneLut.data());
}

TEST(ToneCurves, DeepTableSaturatesAboveTheBitDepth)
{
    PL16 pl;
    pl.bitDepth = 12;
    pl.params.gamma = 100;
    pl.params.contrast = 20;
    PL_UpdateLut(&pl);
    EXPECT_EQ(pl.toneLut[5000], pl.toneLut[4095]);
    EXPECT_EQ(pl.toneLut[65535], pl.toneLut[4095]);
}

TEST(ToneCurves, ToneTableChoice)
{
    PL16 pl;
    pl.maxBitDepth = 12;
    pl.acesTable16.assign(4096, 1);
    std::vector<uint8_t> c8(256, 3);
    std::vector<uint16_t> c16(4096, 4);
    // No tone-mapping bit: nothing, even with a caller's curve.
    PL_SetCurves(&pl, c8.data(), c8.size(), c16.data(), c16.size());
    EXPECT_FALSE(ToneTableFor(&pl, 8));
    EXPECT_FALSE(ToneTableFor(&pl, 12));
    // Caller's curves first.
    pl.params.options = kOptToneAces;
    EXPECT_EQ(ToneTableFor(&pl, 8).t8, pl.curve8.data());
    EXPECT_EQ(ToneTableFor(&pl, 12).t16, pl.curve16.data());
    // A deep curve shorter than the depth needs is not used.
    EXPECT_EQ(ToneTableFor(&pl, 14).t16, pl.acesTable16.data());
    PL_SetCurves(&pl, nullptr, 0, nullptr, 0);
    EXPECT_EQ(ToneTableFor(&pl, 8).t8, pl.acesTable8.data());
    EXPECT_EQ(ToneTableFor(&pl, 12).t16, pl.acesTable16.data());
    // The fixed curve takes precedence over the generated one.
    pl.params.options = kOptToneAces | kOptToneFixed;
    EXPECT_EQ(ToneTableFor(&pl, 8).t8, FixedToneCurve8());
    EXPECT_EQ(ToneTableFor(&pl, 12).t16, FixedToneCurveDeep(12));
    EXPECT_EQ(ToneTableFor(&pl, 11).t16, FixedToneCurveDeep(16));
    EXPECT_EQ(ToneTableFor(&pl, 11).count, 65536u);
}

TEST(ToneCurves, FixedDeepTablesFollowTheEightBitCurve)
{
    const uint8_t* t8 = FixedToneCurve8();
    for (uint32_t bits : {10u, 12u, 14u, 16u}) {
        const uint16_t* t = FixedToneCurveDeep(bits);
        const uint32_t n = FixedToneCurveDeepCount(bits);
        ASSERT_EQ(n, 1u << bits);
        EXPECT_EQ(t[0], 0);
        EXPECT_EQ(t[n - 1], n - 1);
        for (uint32_t e = 1; e < n; ++e) {
            ASSERT_LE(t[e - 1], t[e]) << bits << " bits, entry " << e;
        }
        const double scale = 255.0 / (n - 1);
        for (uint32_t i = 0; i < 256; ++i) {
            const double v = t[(n / 256) * i] * scale;
            EXPECT_NEAR(v, t8[i], 1.0) << bits << " bits, point " << i;
        }
    }
}

TEST(ToneCurves, FixedTwelveBitReferenceRows)
{
    // Every 256th entry of the 12-bit table, as the curve's reference lists them.
    const uint16_t rows[16] = {0,    432,  960,  1424, 1842, 2211, 2547, 2852,
                               3108, 3332, 3533, 3694, 3825, 3934, 4015, 4063};
    const uint16_t* t = FixedToneCurveDeep(12);
    for (uint32_t k = 0; k < 16; ++k) {
        EXPECT_EQ(t[256 * k], rows[k]) << "row " << k;
    }
    EXPECT_EQ(t[4095], 4095);
    for (uint32_t e = 0; e <= 17; ++e) {
        EXPECT_EQ(t[e], 0) << e;
    }
    EXPECT_GT(t[18], 0);
}

TEST(ToneCurves, AcesCurveEndsAndShape)
{
    std::vector<uint8_t> a8(256);
    GenerateACESCurve(0.5, 1.0, 1.0, a8.data());
    // The floor of the curve is one 8-bit step (the constant F is chosen that way).
    EXPECT_EQ(a8[0], 1);
    EXPECT_EQ(a8[255], 255);
    for (int i = 1; i < 256; ++i) {
        ASSERT_LE(a8[i - 1], a8[i]) << i;
    }
    std::vector<uint16_t> a12(4096);
    GenerateACESCurve(0.5, 1.0, 1.0, 12, a12.data());
    EXPECT_EQ(a12[0], 16);
    EXPECT_EQ(a12[4095], 4095);
    EXPECT_NEAR(a12[2048] / 16.0, a8[128], 1.5);
}

TEST(ToneCurves, LevelTables)
{
    PL8 pl;
    pl.params.levelLow[0] = 64;
    pl.params.levelHigh[0] = 192;
    pl.params.levelLow[2] = 200; // high not above low: the full range
    pl.params.levelHigh[2] = 100;
    pl.params.levelLow[3] = 0;
    pl.params.levelHigh[3] = 255;
    pl.params.levelHigh[1] = 255;
    PL_SetByteOrder(&pl, false);
    PL_BuildLevelLut(&pl);
    const auto& ch0 = pl.levelLut[1]; // R, G, B order: table 1 is channel 0
    EXPECT_EQ(ch0[0], 0);
    EXPECT_EQ(ch0[64], 0);
    EXPECT_EQ(ch0[128], 127);
    EXPECT_EQ(ch0[192], 255);
    EXPECT_EQ(ch0[250], 255);
    EXPECT_EQ(pl.levelLut[3][77], 77);
    EXPECT_EQ(pl.levelLut[0][201], 201);
    PL_SetByteOrder(&pl, true);
    PL_BuildLevelLut(&pl);
    EXPECT_EQ(pl.levelLut[3][128], 127); // B, G, R order: table 3 is channel 0

    PL16 deep;
    deep.bitDepth = 12;
    PL_BuildLevelLut(&deep);
    for (uint32_t i : {0u, 1u, 2048u, 4095u}) {
        EXPECT_EQ(deep.levelLut[2][i], i);
    }
    EXPECT_EQ(deep.levelLut[2][60000], 4095);
}

TEST(ToneCurves, StagesMapSamplesByPosition)
{
    // Level stage: colour byte k of a pixel is mapped by the range of channel k in both orders.
    std::vector<uint8_t> l0(256, 0), l1(256, 1), l2(256, 2), l3(256, 3);
    const uint8_t* luts[4] = {l0.data(), l1.data(), l2.data(), l3.data()};
    uint8_t rgb[4] = {9, 9, 9, 77};
    ApplyLevelLuts<uint8_t>(false, false, luts, 1, 1, rgb, 4);
    EXPECT_EQ(rgb[0], 1);
    EXPECT_EQ(rgb[1], 2);
    EXPECT_EQ(rgb[2], 3);
    EXPECT_EQ(rgb[3], 77);
    uint8_t bgr[4] = {9, 9, 9, 77};
    ApplyLevelLuts<uint8_t>(false, true, luts, 1, 1, bgr, 3);
    EXPECT_EQ(bgr[0], 3);
    EXPECT_EQ(bgr[2], 1);
    uint8_t mono[3] = {9, 5, 5};
    ApplyLevelLuts<uint8_t>(true, true, luts, 1, 1, mono, 3);
    EXPECT_EQ(mono[1], 0);

    // Tone stage with a 4096-entry table: larger samples take the last entry.
    std::vector<uint16_t> table(4096);
    for (uint32_t i = 0; i < 4096; ++i) {
        table[i] = static_cast<uint16_t>(i / 2);
    }
    uint16_t px[4] = {100, 4095, 65535, 1234};
    ApplyToneTable(table.data(), 4096, 1, 1, px, 4);
    EXPECT_EQ(px[0], 50);
    EXPECT_EQ(px[1], 2047);
    EXPECT_EQ(px[2], 2047);
    EXPECT_EQ(px[3], 1234);
}

TEST(ToneCurves, TableDumpNeedsTheVerboseBit)
{
    FlagsGuard guard;
    g_lines.clear();
    SetLogSink(Collect);
    SetPrivateFlags(kFlagLutLog | kFlagDebugLog, kFlagLutLog | kFlagDebugLog | kFlagVerboseLog);
    std::vector<uint8_t> t(256, 1);
    DumpLut("Lut", t.data(), 255);
    EXPECT_TRUE(g_lines.empty());
    std::vector<uint8_t> a(256);
    GenerateACESCurve(0.5, 1.0, 1.0, a.data());
    ASSERT_EQ(g_lines.size(), 1u + 32u);
    EXPECT_EQ(g_lines[0], "GenerateACESCurve: 0.500000, 1.000000, 1.000000, bits = 8");
    g_lines.clear();
    SetPrivateFlags(kFlagVerboseLog, kFlagVerboseLog);
    DumpLut("Lut", t.data(), 15);
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[1],
              "Lut: [8] = 1, [9] = 1, [10] = 1, [11] = 1, [12] = 1, [13] = 1, [14] = 1, "
              "[15] = 1");
}

TEST(ToneCurves, EightBitToneTableOnEveryProcessorForm)
{
    // Rows of 1 .. 45 pixels (3 .. 135 samples) end at every place in and after a 64-byte
    // vector; the bytes behind each row (the stride padding) stay as they were.
    std::vector<uint8_t> table(256);
    for (int i = 0; i < 256; ++i) {
        table[i] = static_cast<uint8_t>((i * 151 + 17) ^ (i >> 3));
    }
    // Each feature set a processor may have: all of this one's, AVX2 without the 512-bit
    // permutes, SSSE3 only (the plain read), none.
    const CpuFeatures saved = GetCpuFeatures();
    CpuFeatures avx2 = saved;
    avx2.avx512vbmi = false;
    CpuFeatures ssse3 = avx2;
    ssse3.avx2 = false;
    for (const CpuFeatures& set : {saved, avx2, ssse3, CpuFeatures{}}) {
        OverrideCpuFeatures(set);
        for (int32_t w = 1; w <= 45; ++w) {
            const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) / 4 * 4;
            std::vector<uint8_t> image(stride * 3 + 64);
            for (std::size_t i = 0; i < image.size(); ++i) {
                image[i] = static_cast<uint8_t>(i * 37 + w);
            }
            std::vector<uint8_t> expected = image;
            for (int32_t y = 0; y < 3; ++y) {
                for (int32_t i = 0; i < w * 3; ++i) {
                    uint8_t& v = expected[y * stride + i];
                    v = table[v];
                }
            }
            ApplyToneTable(table.data(), 256, w, 3, image.data(), 3);
            ASSERT_EQ(image, expected) << "width " << w << ", vbmi " << set.avx512vbmi << ", avx2 "
                                       << set.avx2 << ", ssse3 " << set.ssse3;
        }
    }
    OverrideCpuFeatures(saved);
}
