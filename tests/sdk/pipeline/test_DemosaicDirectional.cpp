// Tests of demosaic method 2, the edge-directed interpolation.
#include "sdk/pipeline/DemosaicDirectional.h"

#include "test_DemosaicSupport.h"

#include <gtest/gtest.h>

using namespace pel;
using namespace demosaic_test;

namespace {

TEST(DemosaicDirectional, HueTransitWorkedCases)
{
    const struct {
        int32_t gA, gC, gB, vA, vB, expect;
        const char* what;
    } cases[] = {
        {10, 15, 20, 100, 200, 150, "proportional"},
        {20, 15, 10, 100, 200, 150, "proportional, falling greens"},
        {10, 11, 13, 10, 0, 7, "negative quotient truncates toward zero"},
        {10, 10, 20, 5, 8, 4, "centre equals a neighbour: offset mean, no division"},
        {10, 25, 20, 5, 8, 11, "centre outside: (50 - 30) / 4 + 6"},
        {0, 65534, 65535, 0, 65535, 65534, "16-bit product beyond 32 bits"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HueTransit(c.gA, c.gC, c.gB, c.vA, c.vB), c.expect) << c.what;
    }
}

TEST(DemosaicDirectional, UniformFrameGivesTheValueEverywhere)
{
    for (const uint8_t pattern : {0, 1, 2, 3}) {
        const Frame<uint16_t> f = Uniform<uint16_t>(10, 9, 65535);
        Image<uint16_t> out(10, 9, 3);
        DemosaicDirectional(pattern, kMapBgr, 10, 9, f.raw.data(), out.ptr(), 16, 3, 1);
        ExpectAll(out, 65535);
        const Frame<uint8_t> f8 = Uniform<uint8_t>(7, 8, 200);
        Image<uint8_t> out8(7, 8, 4);
        DemosaicDirectional(pattern, kMapRgb, 7, 8, f8.raw.data(), out8.ptr(), 8, 4, 0);
        ExpectAll(out8, 200);
    }
}

// Red centre of a 5 x 5 frame of 100 (pattern 1). The same-colour samples two away set the
// gradients (twice their distance from the centre) and the one-sided estimates: a sample of 110
// gives green (100 + 290) / 4 = 97, one of 90 gives 102. Equal gradients keep north, then east,
// then west, then south.
TEST(DemosaicDirectional, GreenTiesPreferNorthEastWestSouth)
{
    const struct {
        uint8_t cn, ce, cw, cs;
        uint8_t green;
        const char* what;
    } cases[] = {
        {110, 90, 90, 90, 97, "all equal: north"},
        {120, 110, 90, 90, 97, "east before west and south"},
        {120, 120, 110, 90, 97, "west before south"},
        {120, 120, 120, 110, 97, "south alone"},
        {90, 110, 110, 110, 102, "north alone, other sign"},
    };
    for (const auto& c : cases) {
        Frame<uint8_t> f = Uniform<uint8_t>(5, 5, 100);
        f.at(2, 0) = c.cn;
        f.at(4, 2) = c.ce;
        f.at(0, 2) = c.cw;
        f.at(2, 4) = c.cs;
        Image<uint8_t> out(5, 5, 3);
        DemosaicDirectional(1, kMapBgr, 5, 5, f.raw.data(), out.ptr(), 8, 3, 1);
        EXPECT_EQ(out.at(2, 2, 1), c.green) << c.what;
        EXPECT_EQ(out.at(2, 2, 2), 100) << c.what;
    }
}

// A horizontal ramp X(x, y) = step x + k, the same for every colour: green comes from north (no
// vertical gradient) and every hue transit is proportional or an exact mean.
TEST(DemosaicDirectional, HorizontalRampIsReproducedInside)
{
    const int32_t w = 24, h = 9;
    for (const uint8_t pattern : {0, 1, 2, 3}) {
        const Frame<uint16_t> f = HorizontalRamp(w, h);
        Image<uint16_t> out(w, h, 3);
        DemosaicDirectional(pattern, kMapBgr, w, h, f.raw.data(), out.ptr(), 12, 3, 1);
        ExpectRampInside(out, w, h, pattern);
    }
}

TEST(DemosaicDirectional, SmallFramesGetTheRingOnly)
{
    for (const auto& [w, h] : {std::pair{4, 9}, std::pair{9, 4}, std::pair{3, 9}}) {
        const Frame<uint8_t> f = Random<uint8_t>(w, h, 255, 23);
        Image<uint8_t> got(w, h, 3, 0), ring(w, h, 3, 0);
        DemosaicDirectional(3, kMapBgr, w, h, f.raw.data(), got.ptr(), 8, 3, 1);
        DemosaicBorder(3, kMapBgr, f.raw.data(), ring.ptr(), w, h, 8, 3, 1);
        EXPECT_EQ(got.data, ring.data) << w << "x" << h;
    }
}

TEST(DemosaicDirectional, EstimatesStayInRangeAtEveryDepth)
{
    for (const uint8_t depth : {10, 12, 16}) {
        const uint32_t m = 65535u >> (16 - depth);
        const Frame<uint16_t> f = Random<uint16_t>(21, 17, m, depth);
        Image<uint16_t> out(21, 17, 3);
        DemosaicDirectional(0, kMapBgr, 21, 17, f.raw.data(), out.ptr(), depth, 3, 1);
        for (int32_t y = 0; y < 17; ++y) {
            for (int32_t x = 0; x < 21; ++x) {
                for (uint32_t k = 0; k < 3; ++k) {
                    ASSERT_LE(out.at(x, y, k), m) << x << "," << y << " depth " << int(depth);
                }
            }
        }
    }
}

TEST(DemosaicDirectional, RowOrderByteOrderAndFourthSample)
{
    const Frame<uint16_t> f = Random<uint16_t>(12, 11, 16383, 29);
    Image<uint16_t> top(12, 11, 4, 7), bottom(12, 11, 4, 7), rgb(12, 11, 4, 7);
    DemosaicDirectional(3, kMapBgr, 12, 11, f.raw.data(), top.ptr(), 14, 4, 1);
    DemosaicDirectional(3, kMapBgr, 12, 11, f.raw.data(), bottom.ptr(), 14, 4, 0);
    DemosaicDirectional(3, kMapRgb, 12, 11, f.raw.data(), rgb.ptr(), 14, 4, 1);
    ExpectRowsReversed(top, bottom);
    ExpectSwapped(top, rgb);
    ExpectUntouchedBeyondSamples(top, uint16_t{7});
}

// Every vector form writes exactly what the pass-by-pass definition writes: odd sizes,
// unaligned starts, every pattern and row order, samples above the bit depth included. The
// widths end rows on every kind of ragged vector and pixel block, and on none.
template <typename T>
void ExpectDirectionalFormsEqualScalar(uint32_t maxValue, uint8_t depth, uint32_t spikes = 0)
{
    std::vector<KernelForm> forms{KernelForm::Vector128};
    if (BestKernelForm() == KernelForm::Vector256) {
        forms.push_back(KernelForm::Vector256);
    }
    for (const auto& [w, h] : {std::pair{107, 16}, std::pair{5, 5}, std::pair{6, 9},
                               std::pair{35, 7}, std::pair{36, 6}, std::pair{40, 6}}) {
        for (const uint8_t pattern : {0, 1, 2, 3}) {
            for (const uint8_t n : {3, 4}) {
                const uint8_t upsideDown = (pattern >> 1) & 1;
                Frame<T> f = Random<T>(w, h + 1, maxValue, 3 * w + 7 * pattern + n);
                // A few samples far above the rest, in rows of their own.
                for (uint32_t k = 0; k < spikes; ++k) {
                    f.at(static_cast<int32_t>(11 * k) % w, static_cast<int32_t>(5 * k + 3) % h) =
                        static_cast<T>(k % 2 == 0 ? 65535 : 4096);
                }
                const T* raw = f.raw.data() + 1;
                Image<T> expect(w, h, n, 0x44);
                DemosaicDirectionalWith(KernelForm::Scalar, pattern, kMapBgr, w, h, raw,
                                        expect.ptr() + 1, depth, n, upsideDown);
                for (const KernelForm form : forms) {
                    Image<T> got(w, h, n, 0x44);
                    DemosaicDirectionalWith(form, pattern, kMapBgr, w, h, raw, got.ptr() + 1, depth,
                                            n, upsideDown);
                    ASSERT_EQ(got.data, expect.data) << w << "x" << h << " pattern " << int(pattern)
                                                     << " n " << int(n) << " form " << int(form);
                }
            }
        }
    }
}

TEST(DemosaicDirectional, VectorFormsEqualScalar8)
{
    ExpectDirectionalFormsEqualScalar<uint8_t>(255, 8);
}
TEST(DemosaicDirectional, VectorFormsEqualScalar16)
{
    ExpectDirectionalFormsEqualScalar<uint16_t>(65535, 16);
    ExpectDirectionalFormsEqualScalar<uint16_t>(1300, 10);
}

// 12-bit data runs in narrower lanes row by row: full-range 12-bit samples, then the same with
// rows holding samples above 4095 (the 32-bit lanes there), and a clamp above 4095.
TEST(DemosaicDirectional, VectorFormsEqualScalar12)
{
    ExpectDirectionalFormsEqualScalar<uint16_t>(4095, 12);
    ExpectDirectionalFormsEqualScalar<uint16_t>(4095, 12, 3);
    ExpectDirectionalFormsEqualScalar<uint16_t>(4095, 13);
}

// Outputs beyond 16 MiB are written past the caches; the frame still equals the scalar one.
// An odd width ends rows on a ragged block and a lone pixel, and rows then start on addresses
// of every alignment the padding allows.
template <typename T>
void ExpectLargeFrameEqualsScalar(int32_t w, int32_t h, uint32_t maxValue, uint8_t depth)
{
    const Frame<T> f = Random<T>(w, h, maxValue, 11);
    Image<T> expect(w, h, 3, 0x44);
    DemosaicDirectionalWith(KernelForm::Scalar, 2, kMapBgr, w, h, f.raw.data(), expect.ptr(), depth,
                            3, 1);
    ASSERT_GT(expect.data.size() * sizeof(T), std::size_t{16} << 20);
    Image<T> got(w, h, 3, 0x44);
    DemosaicDirectional(2, kMapBgr, w, h, f.raw.data(), got.ptr(), depth, 3, 1);
    EXPECT_TRUE(got.data == expect.data);
}

TEST(DemosaicDirectional, LargeFramesEqualScalar)
{
    ExpectLargeFrameEqualsScalar<uint8_t>(2435, 2400, 255, 8);
    ExpectLargeFrameEqualsScalar<uint16_t>(1723, 1700, 4095, 12);
}

} // namespace
