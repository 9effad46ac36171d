// Tests of defect-pixel correction from stored lists and from the dark frames' hot pixels.
#include "sdk/pipeline/DefectCorrection.h"

#include "sdk/pipeline/PlServices.h"

#include "PipelineCamera.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace pel;
using pipeline_test::Camera;

namespace {

// A frame whose sample at (x, y) is 1000 y + x, so a taken value tells where it came from.
std::vector<uint16_t> Coordinates(int32_t w, int32_t h)
{
    std::vector<uint16_t> f(static_cast<std::size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            f[y * w + x] = static_cast<uint16_t>(1000 * y + x);
        }
    }
    return f;
}

TEST(DefectCorrection, SwitchAndOptionGateTheStoredLists)
{
    Camera cam(8, 8);
    auto pl = cam.New<uint8_t>();
    std::vector<uint8_t> f(64, 50);
    f[3 * 8 + 3] = 255;
    const DefectEntry e{3, 3, 1};
    pl->params.options &= ~kOptDefect;
    PL_CorrectDefects(pl.get(), 1, &e, 8, 8, f.data(), nullptr);
    EXPECT_EQ(f[27], 255);
    pl->params.options |= kOptDefect;
    GetPipelineSwitches().defectCorrection = false;
    PL_CorrectDefects(pl.get(), 1, &e, 8, 8, f.data(), nullptr);
    GetPipelineSwitches().defectCorrection = true;
    EXPECT_EQ(f[27], 255);
    PL_CorrectDefects(pl.get(), 1, &e, 8, 8, f.data(), nullptr);
    EXPECT_EQ(f[27], 50);
    // Raw formats 5, 7 and 8 have no stored-table correction.
    f[27] = 255;
    for (const uint8_t code : {5, 7, 8}) {
        pl->pixelFormatIndex = code;
        PL_CorrectDefects(pl.get(), 1, &e, 8, 8, f.data(), nullptr);
        EXPECT_EQ(f[27], 255) << int(code);
    }
}

TEST(DefectCorrection, WholeFrameRules)
{
    const int32_t w = 10, h = 8;
    struct Case {
        bool bayer;
        DefectEntry e;
        uint16_t expected;
    };
    const Case cases[] = {
        {true, {0, 4, 0}, 4002},  // left edge: two columns right
        {false, {5, 7, 0}, 6005}, // mono last row: one row up
        {true, {9, 3, 0}, 3007},  // right edge: two columns left
        {true, {4, 1, 0}, 3004},  // top: two rows down
        {false, {4, 4, 0}, (3004 + 5004 + 4003 + 4005) / 4},
        {true, {-1, 4, 0}, 4000}, // outside the frame: skipped, (0, 4) unchanged
    };
    for (const Case& c : cases) {
        auto f = Coordinates(w, h);
        if (c.bayer) {
            CorrectDefectsBayer(1, &c.e, w, h, f.data(), nullptr);
        } else {
            CorrectDefectsMono(1, &c.e, w, h, f.data(), nullptr);
        }
        const int32_t x = std::max<int32_t>(c.e.x, 0);
        EXPECT_EQ(f[c.e.y * w + x], c.expected) << c.e.x << "," << c.e.y;
    }
    // An interior entry averages its four neighbours of the same colour, rounding down.
    std::vector<uint16_t> g(static_cast<std::size_t>(w) * h, 0);
    g[2 * w + 4] = 10;
    g[6 * w + 4] = 20;
    g[4 * w + 2] = 30;
    g[4 * w + 6] = 41;
    const DefectEntry interior{4, 4, 1};
    CorrectDefectsBayer(1, &interior, w, h, g.data(), nullptr);
    EXPECT_EQ(g[4 * w + 4], 25);
}

TEST(DefectCorrection, RegionMode)
{
    // A region 100 wide at x 300: an entry at its last column takes the value two to its left.
    const PlRect region{300, 200, 400, 260};
    std::vector<uint16_t> f = Coordinates(100, 60);
    const DefectEntry e{399, 230, 1};
    const DefectEntry outside{299, 230, 1};
    const DefectEntry list[2] = {e, outside};
    CorrectDefectsMono(2, list, 100, 60, f.data(), &region);
    EXPECT_EQ(f[30 * 100 + 99], 30 * 1000 + 97);
    EXPECT_EQ(f[30 * 100 + 0], 30 * 1000 + 0);
}

TEST(DefectCorrection, PackedYuvInteriorOnly)
{
    const int32_t w = 4, h = 3;
    std::vector<uint8_t> f(2 * w * h, 0);
    auto at = [&](int32_t x, int32_t y) -> uint8_t& { return f[2 * (y * w + x)]; };
    at(1, 0) = 10;
    at(1, 2) = 30;
    at(0, 1) = 100;
    at(2, 1) = 100;
    at(1, 1) = 255;
    const DefectEntry odd{1, 1, 1};
    CorrectDefectsYuv(1, &odd, w, h, f.data());
    EXPECT_EQ(at(1, 1), 20) << "odd x averages only the rows above and below";
    at(2, 0) = 8;
    at(2, 2) = 8;
    at(1, 1) = 0;
    at(3, 1) = 0;
    at(2, 1) = 255;
    const DefectEntry even{2, 1, 1};
    const DefectEntry edge{0, 1, 0};
    const DefectEntry list[2] = {even, edge};
    CorrectDefectsYuv(2, list, w, h, f.data());
    EXPECT_EQ(at(2, 1), 4);
    EXPECT_EQ(at(0, 1), 100) << "entries without the interior flag are skipped";
}

TEST(DefectCorrection, HotPixelsOnlyForTheirFrameSize)
{
    Camera cam(16, 16);
    auto pl = cam.New<uint8_t>();
    std::vector<uint8_t> f(16 * 16, 40);
    f[8 * 16 + 8] = 250;
    CorrectHotPixels(16, 16, f.data(), pl.get());
    EXPECT_EQ(f[136], 250) << "empty list";
    pl->defectList = {8, 8};
    pl->defectWidth = 16;
    pl->defectHeight = 16;
    CorrectHotPixels(8, 8, f.data(), pl.get()); // another frame size: never applied
    EXPECT_EQ(f[136], 250);
    CorrectHotPixels(16, 16, f.data(), pl.get());
    EXPECT_EQ(f[136], 40);

    std::vector<uint8_t> rgb(Stride8(16, 3) * 16, 40);
    uint8_t* p = rgb.data() + 8 * Stride8(16, 3) + 8 * 3;
    p[0] = p[1] = p[2] = 250;
    CorrectHotPixelsRgb(16, 16, rgb.data(), pl.get());
    EXPECT_EQ(p[0], 40);
    EXPECT_EQ(p[2], 40);
}

} // namespace
