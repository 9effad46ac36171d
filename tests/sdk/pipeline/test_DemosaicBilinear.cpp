// Tests of the default (bilinear) demosaic method and of its vector forms.
#include "sdk/pipeline/DemosaicBilinear.h"

#include "sdk/pipeline/PlServices.h"

#include "test_DemosaicSupport.h"

#include <gtest/gtest.h>

using namespace pel;
using namespace demosaic_test;

namespace {

TEST(DemosaicBilinear, UniformFrameGivesTheValueEverywhere)
{
    for (const uint8_t pattern : {0, 1, 2, 3}) {
        const Frame<uint16_t> f = Uniform<uint16_t>(9, 8, 3001);
        Image<uint16_t> out(9, 8, 3);
        DemosaicBilinear(pattern, kMapBgr, 9, 8, f.raw.data(), out.ptr(), 12, 3, 1);
        ExpectAll(out, 3001);
    }
}

// X(x, y) = x + k: green sites take the floor of the diagonal mean (x + k - 1 after rounding
// down a half), red and blue sites the exact green x + k; the other colours are exact.
TEST(DemosaicBilinear, HorizontalRampGivesTheWorkedGreens)
{
    const int32_t w = 12, h = 9, k = 20;
    Frame<uint8_t> f = Uniform<uint8_t>(w, h, 0);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            f.at(x, y) = static_cast<uint8_t>(x + k);
        }
    }
    for (const uint8_t pattern : {0, 1, 2, 3}) {
        Image<uint8_t> out(w, h, 3);
        DemosaicBilinear(pattern, kMapRgb, w, h, f.raw.data(), out.ptr(), 8, 3, 1);
        for (int32_t y = 2; y < h - 2; ++y) {
            for (int32_t x = 2; x < w - 2; ++x) {
                const bool green = kMapRgb[4 * pattern + 2 * (x & 1) + (y & 1)] == 1;
                ASSERT_EQ(out.at(x, y, 1), green ? x + k - 1 : x + k) << x << "," << y;
                ASSERT_EQ(out.at(x, y, 0), x + k) << x << "," << y;
                ASSERT_EQ(out.at(x, y, 2), x + k) << x << "," << y;
            }
        }
    }
}

// Cells of one pixel of each kind, pattern 1 (RGGB) in blue-green-red order.
TEST(DemosaicBilinear, CellPixelsAverageTheirNeighbours)
{
    const Frame<uint8_t> f = Random<uint8_t>(8, 8, 255, 21);
    const auto X = [&](int32_t x, int32_t y) { return uint32_t{f.raw[y * 8 + x]}; };
    Image<uint8_t> out(8, 8, 3);
    DemosaicBilinear(1, kMapBgr, 8, 8, f.raw.data(), out.ptr(), 8, 3, 1);
    // red site (2, 2): blue from the diagonals, green from the edges
    EXPECT_EQ(out.at(2, 2, 2), X(2, 2));
    EXPECT_EQ(out.at(2, 2, 1), (X(1, 2) + X(3, 2) + X(2, 1) + X(2, 3)) / 4);
    EXPECT_EQ(out.at(2, 2, 0), (X(1, 1) + X(3, 1) + X(1, 3) + X(3, 3)) / 4);
    // green site (3, 2) in a red row: red left-right, blue up-down, green with the upper-left
    EXPECT_EQ(out.at(3, 2, 1), (X(3, 2) + X(2, 1)) / 2);
    EXPECT_EQ(out.at(3, 2, 2), (X(2, 2) + X(4, 2)) / 2);
    EXPECT_EQ(out.at(3, 2, 0), (X(3, 1) + X(3, 3)) / 2);
    // green site (2, 3) in a blue row: blue left-right, red up-down
    EXPECT_EQ(out.at(2, 3, 0), (X(1, 3) + X(3, 3)) / 2);
    EXPECT_EQ(out.at(2, 3, 2), (X(2, 2) + X(2, 4)) / 2);
    // blue site (3, 3)
    EXPECT_EQ(out.at(3, 3, 0), X(3, 3));
    EXPECT_EQ(out.at(3, 3, 2), (X(2, 2) + X(4, 2) + X(2, 4) + X(4, 4)) / 4);
}

// Small frames get the ring only; with an odd side the cells overwrite column/row side - 2.
TEST(DemosaicBilinear, FrameSizesDecideWhatTheCellsCover)
{
    const struct {
        int32_t w, h;
        bool cells;
    } cases[] = {{8, 4, false}, {4, 8, false}, {5, 5, true}, {7, 6, true}, {6, 7, true}};
    for (const auto& c : cases) {
        const Frame<uint8_t> f = Random<uint8_t>(c.w, c.h, 255, 31);
        Image<uint8_t> ring(c.w, c.h, 3, 0), full(c.w, c.h, 3, 0);
        DemosaicBorder(2, kMapBgr, f.raw.data(), ring.ptr(), c.w, c.h, 8, 3, 1);
        DemosaicBilinear(2, kMapBgr, c.w, c.h, f.raw.data(), full.ptr(), 8, 3, 1);
        if (!c.cells) {
            EXPECT_EQ(full.data, ring.data) << c.w << "x" << c.h;
            continue;
        }
        // Column w - 2 and row h - 2 are cell pixels exactly when that side is odd.
        const auto X = [&](int32_t x, int32_t y) { return uint32_t{f.raw[y * c.w + x]}; };
        const int32_t x = c.w - 2, y = 2;
        const bool cellColumn = (c.w & 1) != 0;
        const uint8_t cls = kMapBgr[8 + 2 * (x & 1) + (y & 1)];
        const uint32_t green = cls == 1
                                   ? (X(x, y) + X(x - 1, y - 1)) / 2
                                   : (X(x - 1, y) + X(x + 1, y) + X(x, y - 1) + X(x, y + 1)) / 4;
        if (cellColumn) {
            EXPECT_EQ(full.at(x, y, 1), green) << c.w << "x" << c.h;
        } else {
            EXPECT_EQ(full.at(x, y, 1), ring.at(x, y, 1)) << c.w << "x" << c.h;
        }
    }
}

TEST(DemosaicBilinear, RowOrderByteOrderAndFourthSample)
{
    const Frame<uint16_t> f = Random<uint16_t>(11, 9, 1023, 41);
    Image<uint16_t> top(11, 9, 4, 0x1234), bottom(11, 9, 4, 0x1234), rgb(11, 9, 4, 0x1234);
    DemosaicBilinear(0, kMapBgr, 11, 9, f.raw.data(), top.ptr(), 10, 4, 1);
    DemosaicBilinear(0, kMapBgr, 11, 9, f.raw.data(), bottom.ptr(), 10, 4, 0);
    DemosaicBilinear(0, kMapRgb, 11, 9, f.raw.data(), rgb.ptr(), 10, 4, 1);
    ExpectRowsReversed(top, bottom);
    ExpectSwapped(top, rgb);
    ExpectUntouchedBeyondSamples(top, uint16_t{0x1234});
    ExpectUntouchedBeyondSamples(bottom, uint16_t{0x1234});
}

std::vector<KernelForm> VectorForms()
{
    std::vector<KernelForm> forms{KernelForm::Vector128};
    if (BestKernelForm() == KernelForm::Vector256) {
        forms.push_back(KernelForm::Vector256);
    }
    return forms;
}

// Every vector form writes exactly what the scalar definition writes, on odd sizes, unaligned
// input and output starts, all patterns, both row orders and both pixel sizes.
template <typename T> void ExpectVectorFormsEqualScalar(uint32_t maxValue, uint8_t depth)
{
    for (const auto& [w, h] : {std::pair{107, 16}, std::pair{64, 9}, std::pair{6, 7}}) {
        for (const uint8_t pattern : {0, 1, 2, 3}) {
            for (const uint8_t n : {3, 4}) {
                const uint8_t upsideDown = pattern & 1;
                const Frame<T> f = Random<T>(w, h + 1, maxValue, w * 7 + pattern + n);
                const T* raw = f.raw.data() + 1; // unaligned start
                Image<T> expect(w, h, n, 0x55);
                DemosaicBilinearWith(KernelForm::Scalar, pattern, kMapBgr, w, h, raw,
                                     expect.ptr() + 1, depth, n, upsideDown);
                for (const KernelForm form : VectorForms()) {
                    Image<T> got(w, h, n, 0x55);
                    DemosaicBilinearWith(form, pattern, kMapBgr, w, h, raw, got.ptr() + 1, depth, n,
                                         upsideDown);
                    ASSERT_EQ(got.data, expect.data) << w << "x" << h << " pattern " << int(pattern)
                                                     << " n " << int(n) << " form " << int(form);
                }
                // Without SSSE3 the 128-bit form runs the compiled loops over whole rows.
                const CpuFeatures saved = GetCpuFeatures();
                OverrideCpuFeatures(CpuFeatures{});
                Image<T> plain(w, h, n, 0x55);
                DemosaicBilinearWith(KernelForm::Vector128, pattern, kMapBgr, w, h, raw,
                                     plain.ptr() + 1, depth, n, upsideDown);
                OverrideCpuFeatures(saved);
                ASSERT_EQ(plain.data, expect.data)
                    << w << "x" << h << " pattern " << int(pattern) << " n " << int(n);
            }
        }
    }
}

TEST(DemosaicBilinear, VectorFormsEqualScalar8)
{
    ExpectVectorFormsEqualScalar<uint8_t>(255, 8);
}
TEST(DemosaicBilinear, VectorFormsEqualScalar16)
{
    ExpectVectorFormsEqualScalar<uint16_t>(65535, 16);
}

} // namespace
