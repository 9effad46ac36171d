// Tests of vignetting: distance map, gain table size and values, and the per-pixel correction.
#include "sdk/pipeline/Vignetting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace pel;

namespace {

// Checks the two lookup tables behind vignetting and the stage that applies them. A distance map
// gives each pixel its whole-number distance from the centre, and that distance selects an entry
// of a gain table. Most tests set pl.params, build both tables with BuildVignetTables and compare
// entries, or run PL_ApplyVignet over small images with 8-bit and 12-bit samples. The last test
// goes through PL_SetVignetting instead, which limits its arguments and fills the tables held by
// the PL8 object. Parameters must be set before a build, because the gains are computed from them.
constexpr double kAmount100 = 100 * 3.141592653589793 / 180 * 0.6;

// map is row-major with one distance per pixel; gain has one entry for each distance from 0 to the
// radius.
struct VignetTables {
    std::vector<int32_t> map;
    std::vector<double> gain;
};

VignetTables BuildVignetTables(const PL8& pl, int32_t w, int32_t h)
{
    VignetTables t;
    // The builder writes through raw pointers, so both vectors need their full size before the
    // call.
    t.map.resize(static_cast<size_t>(w) * h);
    t.gain.resize(VignetGainCount(w, h));
    PL_BuildVignetTable(&pl, w, h, t.map.data(), t.gain.data());
    return t;
}

} // namespace

TEST(Vignetting, CornerDistanceHasAGainEntry)
{
    struct Case {
        int32_t w, h, n, corner;
    };
    // 640 x 480 and 1920 x 1080: the top-left corner lies at distance n.
    const Case cases[] = {{640, 480, 400, 400}, {1920, 1080, 1101, 1101}, {5, 3, 3, 2}};
    for (const Case& c : cases) {
        PL8 pl;
        // The radius is half the diagonal, rounded: 1920 x 1080 gives sqrt(960² + 540²) = 1101.45,
        // so 1101, and 5 x 3 gives 2.92, so 3.
        EXPECT_EQ(VignetRadius(c.w, c.h), c.n);
        const VignetTables t = BuildVignetTables(pl, c.w, c.h);
        ASSERT_EQ(t.gain.size(), static_cast<size_t>(c.n) + 1);
        // For 5 x 3 the centre pixel is (2, 1), so the corner is sqrt(4 + 1) = 2.24 away and is
        // stored as 2, one short of the radius.
        EXPECT_EQ(t.map[0], c.corner);
        for (int32_t d : t.map) {
            ASSERT_LT(static_cast<size_t>(d), t.gain.size());
        }
    }
    // Even sizes: column 0 is one farther from the centre than the last column.
    PL8 pl;
    const VignetTables t = BuildVignetTables(pl, 8, 6);
    // Row 3 is h / 2, so only columns count: with the centre at column 4, column 0 is 4 away and
    // column 7 is 3 away.
    EXPECT_EQ(t.map[3 * 8 + 0], 4);
    EXPECT_EQ(t.map[3 * 8 + 7], 3);
}

TEST(Vignetting, GainValues)
{
    struct Case {
        double amount, mid;
        int32_t w, h;
        int index;
        double expected, tolerance;
    };
    // 1280 x 960 has radius 800, so with a midpoint of 0.25 the gain is still 1 at index 200. At
    // the last index the expected 16 equals 1 / cos^4(60 degrees), and the negative amount gives
    // its reciprocal.
    const Case cases[] = {
        {0.0, 0.125, 64, 48, 40, 1.0, 0.0},
        {kAmount100, 0.25, 1280, 960, 200, 1.0, 0.0},
        {kAmount100, 0.25, 1280, 960, 0, 1.0, 0.0},
        {kAmount100, 0.0, 1280, 960, 800, 16.0, 1e-9},
        {-kAmount100, 0.0, 1280, 960, 800, 0.0625, 1e-9},
    };
    for (const Case& c : cases) {
        PL8 pl;
        pl.params.vignetAmount = c.amount;
        pl.params.vignetMidPoint = c.mid;
        const VignetTables t = BuildVignetTables(pl, c.w, c.h);
        EXPECT_NEAR(t.gain[c.index], c.expected, c.tolerance) << c.amount << " @" << c.index;
    }
    // This is pi / 3, the 60 degrees behind the expected 16 and 0.0625.
    EXPECT_DOUBLE_EQ(kAmount100, 1.0471975511965976);
}

TEST(Vignetting, CorrectionKeepsGreyAndClamps)
{
    PL8 pl;
    pl.bytesPerPixel = 4;
    const int32_t w = 9, h = 7;
    pl.params.vignetAmount = 0;
    VignetTables unit = BuildVignetTables(pl, w, h);
    // Nine pixels of four bytes make 36 bytes, already a multiple of four, so there is no row
    // padding and i % 4 == 3 finds each fourth byte.
    std::vector<uint8_t> img(w * 4 * h);
    for (size_t i = 0; i < img.size(); ++i) {
        img[i] = static_cast<uint8_t>(i * 37);
    }
    auto out = img;
    PL_ApplyVignet(&pl, true, out.data(), w, h, unit.map.data(), unit.gain.data(),
                   unit.gain.size());
    for (size_t i = 0; i < img.size(); ++i) {
        if (i % 4 == 3) {
            ASSERT_EQ(out[i], img[i]) << i; // fourth byte untouched
        } else {
            ASSERT_LE(std::abs(out[i] - img[i]), 1) << i;
        }
    }
    // Strong brightening: grey stays grey, saturated pixels stop at the maximum.
    pl.params.vignetAmount = kAmount100;
    pl.params.vignetMidPoint = 0;
    VignetTables strong = BuildVignetTables(pl, w, h);
    std::vector<uint8_t> grey(w * 4 * h, 100);
    PL_ApplyVignet(&pl, false, grey.data(), w, h, strong.map.data(), strong.gain.data(),
                   strong.gain.size());
    for (int32_t p = 0; p < w * h; ++p) {
        EXPECT_LE(std::abs(grey[4 * p] - grey[4 * p + 1]), 1);
        EXPECT_LE(std::abs(grey[4 * p + 2] - grey[4 * p + 1]), 1);
    }
    // A gain above 2.55 is enough to take 100 to the maximum.
    EXPECT_EQ(grey[0], 255);                             // corner
    EXPECT_LE(std::abs(grey[4 * (3 * w + 4)] - 100), 1); // centre, gain 1
}

TEST(Vignetting, MonoAndDeepFrames)
{
    // One-sample pixels: only that sample changes; nothing past the row is written.
    PL8 pl;
    pl.bytesPerPixel = 1;
    pl.params.vignetAmount = -kAmount100;
    pl.params.vignetMidPoint = 0;
    VignetTables t = BuildVignetTables(pl, 3, 3);
    // Each row is three samples and one padding byte; 0xEE marks the padding so that a write past
    // the third sample shows.
    std::vector<uint8_t> mono = {200, 200, 200, 0xEE, 200, 200, 200, 0xEE, 200, 200, 200, 0xEE};
    PL_ApplyVignet(&pl, false, mono.data(), 3, 3, t.map.data(), t.gain.data(), t.gain.size());
    EXPECT_LT(mono[0], 200);
    // With four bytes per row, index 5 is row 1, column 1: the centre, where the gain is 1.
    EXPECT_LE(std::abs(mono[5] - 200), 1);
    EXPECT_EQ(mono[3], 0xEE);
    EXPECT_EQ(mono[11], 0xEE);

    PL16 deep;
    deep.bitDepth = 12;
    deep.bytesPerPixel = 3;
    deep.params.vignetAmount = kAmount100;
    deep.params.vignetMidPoint = 0;
    std::vector<int32_t> map(4);
    std::vector<double> gain(VignetGainCount(2, 2));
    PL_BuildVignetTable(&deep, 2, 2, map.data(), gain.data());
    std::vector<uint16_t> img(2 * 3 * 2, 4000);
    PL_ApplyVignet(&deep, false, img.data(), 2, 2, map.data(), gain.data(), gain.size());
    // The limit follows bitDepth, 2^12 - 1, and not the range of uint16_t.
    EXPECT_EQ(img[0], 4095);
    // Without tables the stage does nothing.
    std::vector<uint16_t> copy = img;
    PL_ApplyVignet(&deep, false, img.data(), 2, 2, nullptr, gain.data(), gain.size());
    EXPECT_EQ(img, copy);
}

TEST(Vignetting, SetterRebuildsInPlaceOfThePreviousMap)
{
    PL8 pl;
    pl.rawWidth = 40;
    pl.rawHeight = 20;
    PL_SetVignetting(&pl, true, 500, 0.1);
    EXPECT_EQ(pl.params.vignetAmount, 100.0);
    ASSERT_EQ(pl.vignetMap.size(), 800u);
    // Kept before the loop, because the next enable overwrites the table.
    const double strong = pl.vignetGain.back();
    for (int i = 0; i < 3; ++i) {
        PL_SetVignetting(&pl, true, 0.5, 0.1); // every enable replaces the tables
    }
    // Rebuilding must not append: the map stays at 40 * 20 entries after four builds.
    EXPECT_EQ(pl.vignetMap.size(), 800u);
    EXPECT_EQ(pl.vignetGain.size(), VignetGainCount(40, 20));
    EXPECT_LT(pl.vignetGain.back(), strong);
    PL_SetVignetting(&pl, false, 0.5, 0.9);
    EXPECT_EQ(pl.params.vignetEnable, 0);
    // The midpoint is limited and stored even when switching off: 0.9 becomes 0.25.
    EXPECT_EQ(pl.params.vignetMidPoint, 0.25);
    EXPECT_EQ(pl.vignetMap.size(), 800u) << "switching off keeps the tables";
}
