// Tests of demosaic method 1, the variable-number-of-gradients interpolation.
#include "sdk/pipeline/DemosaicVng.h"

#include "sdk/pipeline/PlServices.h"

#include "test_DemosaicSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pel;
using namespace demosaic_test;

namespace {

TEST(DemosaicVng, UniformFrameGivesTheValueEverywhere)
{
    for (const uint8_t pattern : {0, 1, 2, 3}) {
        const Frame<uint8_t> f8 = Uniform<uint8_t>(9, 7, 77);
        Image<uint8_t> out8(9, 7, 3);
        DemosaicVng(pattern, kMapBgr, 9, 7, f8.raw.data(), out8.ptr(), 8, 3, 1);
        ExpectAll(out8, 77);
        const Frame<uint16_t> f16 = Uniform<uint16_t>(8, 9, 4000);
        Image<uint16_t> out16(8, 9, 4);
        DemosaicVng(pattern, kMapRgb, 8, 9, f16.raw.data(), out16.ptr(), 12, 4, 0);
        ExpectAll(out16, 4000);
    }
}

// 5 x 5 frame of 100, red centre (pattern 1), one green neighbour P(1, 0) changed to v. The
// gradients are N 8, E 17, S 8, W 17, NE 16, SE 16, NW 8, SW 8: the threshold 8 + 17 / 2 = 16
// keeps six directions and drops east and west. The green sum over the six differs from the
// own sum by +8 (v 117) or -10 (v 83); divided by 6 that is +1, and -1 when truncated toward
// zero (rounding down would give -2).
TEST(DemosaicVng, ThresholdSelectsDirectionsAndTheMeanDifferenceTruncatesTowardZero)
{
    const struct {
        uint8_t neighbour;
        uint8_t green;
    } cases[] = {{117, 101}, {83, 99}, {100, 100}};
    for (const auto& c : cases) {
        Frame<uint8_t> f = Uniform<uint8_t>(5, 5, 100);
        f.at(3, 2) = c.neighbour;
        Image<uint8_t> out(5, 5, 3);
        DemosaicVng(1, kMapBgr, 5, 5, f.raw.data(), out.ptr(), 8, 3, 1);
        EXPECT_EQ(out.at(2, 2, 1), c.green) << "neighbour " << int(c.neighbour);
        EXPECT_EQ(out.at(2, 2, 2), 100) << "own red stays raw";
        EXPECT_EQ(out.at(2, 2, 0), 100) << "blue from the diagonals";
    }
}

// A 5 x 5 frame has one interior pixel; everything else is the ring.
// A horizontal ramp X(x, y) = step x + k, the same for every colour: north and south (gradient 0)
// and the diagonals stay within the threshold, and their differences cancel.
TEST(DemosaicVng, HorizontalRampIsReproducedInside)
{
    const int32_t w = 24, h = 9;
    for (const uint8_t pattern : {0, 1, 2, 3}) {
        const Frame<uint16_t> f = HorizontalRamp(w, h);
        Image<uint16_t> out(w, h, 3);
        DemosaicVng(pattern, kMapBgr, w, h, f.raw.data(), out.ptr(), 12, 3, 1);
        ExpectRampInside(out, w, h, pattern);
    }
}

TEST(DemosaicVng, FiveByFiveFrameHasOneInteriorPixel)
{
    const Frame<uint8_t> f = Random<uint8_t>(5, 5, 255, 9);
    Image<uint8_t> ring(5, 5, 3, 0), vng(5, 5, 3, 0);
    DemosaicBorder(0, kMapBgr, f.raw.data(), ring.ptr(), 5, 5, 8, 3, 1);
    DemosaicVng(0, kMapBgr, 5, 5, f.raw.data(), vng.ptr(), 8, 3, 1);
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            for (uint32_t k = 0; k < 3; ++k) {
                if (x != 2 || y != 2) {
                    ASSERT_EQ(vng.at(x, y, k), ring.at(x, y, k)) << x << "," << y;
                }
            }
        }
    }
    Image<uint8_t> small(4, 6, 3, 0), smallRing(4, 6, 3, 0);
    DemosaicVng(0, kMapBgr, 4, 6, f.raw.data(), small.ptr(), 8, 3, 1);
    DemosaicBorder(0, kMapBgr, f.raw.data(), smallRing.ptr(), 4, 6, 8, 3, 1);
    EXPECT_EQ(small.data, smallRing.data);
}

// Estimates are clamped to [0, M]; the own sample stays raw even above M.
TEST(DemosaicVng, EstimatesClampToTheBitDepthOwnSampleStaysRaw)
{
    Frame<uint16_t> f = Random<uint16_t>(16, 12, 4095, 13);
    for (int32_t x = 0; x < 16; x += 3) {
        f.at(x, 5) = 0; // sharp edges drive estimates outside the range
        f.at(x, 6) = 4095;
    }
    f.at(6, 6) = 5000; // above the 12-bit maximum
    Image<uint16_t> out(16, 12, 3);
    DemosaicVng(1, kMapBgr, 16, 12, f.raw.data(), out.ptr(), 12, 3, 1);
    const uint8_t own = kMapBgr[4 + 0 + 0];
    for (int32_t y = 0; y < 12; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            for (uint32_t k = 0; k < 3; ++k) {
                if (x == 6 && y == 6 && k == own) {
                    EXPECT_EQ(out.at(x, y, k), 5000);
                } else {
                    ASSERT_LE(out.at(x, y, k), 4095) << x << "," << y << " k" << k;
                }
            }
        }
    }
}

TEST(DemosaicVng, RowOrderByteOrderAndFourthSample)
{
    const Frame<uint8_t> f = Random<uint8_t>(13, 10, 255, 17);
    Image<uint8_t> top(13, 10, 4, 0xEE), bottom(13, 10, 4, 0xEE), rgb(13, 10, 4, 0xEE);
    DemosaicVng(2, kMapBgr, 13, 10, f.raw.data(), top.ptr(), 8, 4, 1);
    DemosaicVng(2, kMapBgr, 13, 10, f.raw.data(), bottom.ptr(), 8, 4, 0);
    DemosaicVng(2, kMapRgb, 13, 10, f.raw.data(), rgb.ptr(), 8, 4, 1);
    ExpectRowsReversed(top, bottom);
    ExpectSwapped(top, rgb);
    ExpectUntouchedBeyondSamples(top, uint8_t{0xEE});
}

// Every vector form writes exactly what the per-pixel definition writes: odd sizes, unaligned
// starts, every pattern and row order, samples above the bit depth included.
template <typename T> void ExpectVngFormsEqualScalar(uint32_t maxValue, uint8_t depth)
{
    std::vector<KernelForm> forms{KernelForm::Vector128};
    if (BestKernelForm() == KernelForm::Vector256) {
        forms.push_back(KernelForm::Vector256);
    }
    // Width 6 has one site of each column parity, width 38 seventeen: one past whole vectors.
    for (const auto& [w, h] : {std::pair{107, 16}, std::pair{5, 5}, std::pair{600, 7},
                               std::pair{6, 9}, std::pair{38, 6}}) {
        for (const uint8_t pattern : {0, 1, 2, 3}) {
            for (const uint8_t n : {3, 4}) {
                const uint8_t upsideDown = pattern & 1;
                const Frame<T> f = Random<T>(w, h + 1, maxValue, w + 13 * pattern + n);
                const T* raw = f.raw.data() + 1;
                Image<T> expect(w, h, n, 0x66);
                DemosaicVngWith(KernelForm::Scalar, pattern, kMapRgb, w, h, raw, expect.ptr() + 1,
                                depth, n, upsideDown);
                for (const KernelForm form : forms) {
                    Image<T> got(w, h, n, 0x66);
                    DemosaicVngWith(form, pattern, kMapRgb, w, h, raw, got.ptr() + 1, depth, n,
                                    upsideDown);
                    ASSERT_EQ(got.data, expect.data) << w << "x" << h << " pattern " << int(pattern)
                                                     << " n " << int(n) << " form " << int(form);
                }
            }
        }
    }
}

TEST(DemosaicVng, VectorFormsEqualScalar8)
{
    ExpectVngFormsEqualScalar<uint8_t>(255, 8);
    // Samples above a 6-bit depth: estimates clamp to 63.
    ExpectVngFormsEqualScalar<uint8_t>(255, 6);
}
TEST(DemosaicVng, VectorFormsEqualScalar16)
{
    ExpectVngFormsEqualScalar<uint16_t>(65535, 16);
    ExpectVngFormsEqualScalar<uint16_t>(5000, 12);
    // 12-bit data, whose rows run in 16-bit lanes, under three clamps.
    ExpectVngFormsEqualScalar<uint16_t>(4095, 12);
    ExpectVngFormsEqualScalar<uint16_t>(4095, 16);
    ExpectVngFormsEqualScalar<uint16_t>(4095, 10);
}

// 12-bit data with one sample above 4095: the rows that read it take the other kernels, the
// rest stay in 16-bit lanes, and the frame matches the per-pixel definition throughout.
TEST(DemosaicVng, VectorFormsEqualScalarWhenOneRowLeavesTwelveBits)
{
    const int32_t w = 41, h = 14;
    for (const uint16_t high : {4096, 65535}) {
        Frame<uint16_t> f = Random<uint16_t>(w, h, 4095, 23);
        f.at(20, 6) = high;
        Image<uint16_t> expect(w, h, 3);
        DemosaicVngWith(KernelForm::Scalar, 0, kMapRgb, w, h, f.raw.data(), expect.ptr(), 16, 3, 1);
        for (const KernelForm form : {KernelForm::Vector128, BestKernelForm()}) {
            Image<uint16_t> got(w, h, 3);
            DemosaicVngWith(form, 0, kMapRgb, w, h, f.raw.data(), got.ptr(), 16, 3, 1);
            ASSERT_EQ(got.data, expect.data) << high << " form " << int(form);
        }
    }
}

} // namespace
