// Pixel statistics under a region: the luminance rule per format, the regions, and the two passes.
#include "image/PackedDib.h"
#include "measure/shapes/PixelStats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Row y counted from the top of a bottom-up image.
uint8_t* TopRow(PackedDib* d, int32_t y)
{
    return DibStoredRow(d, d->header.biHeight - 1 - y);
}

void SetBgr(PackedDib* d, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b)
{
    uint8_t* p = TopRow(d, y) + x * (d->header.biBitCount / 8);
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

// An 8-bit grey image whose value at (x, y) is f(x, y) (palette index i is grey i).
template <class F> PackedDibPtr GreyImage(int32_t w, int32_t h, F f)
{
    PackedDibPtr d = AllocateDib(w, h, 8);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            TopRow(d.get(), y)[x] = uint8_t(f(x, y));
    return d;
}

// The luminance of grey value v: the three truncated BT.601 products.
int32_t GreyLuma(int v)
{
    return int32_t(v * 0.299) + int32_t(v * 0.587) + int32_t(v * 0.114);
}

TEST(PixelValueAt, TwentyFourBitPrimariesAndWhite)
{
    PackedDibPtr d = AllocateDib(4, 1, 24);
    SetBgr(d.get(), 0, 0, 255, 0, 0);
    SetBgr(d.get(), 1, 0, 0, 255, 0);
    SetBgr(d.get(), 2, 0, 0, 0, 255);
    SetBgr(d.get(), 3, 0, 255, 255, 255);
    EXPECT_EQ(PixelValueAt(d.get(), 0, 0), 76);
    EXPECT_EQ(PixelValueAt(d.get(), 1, 0), 149);
    EXPECT_EQ(PixelValueAt(d.get(), 2, 0), 29);
    EXPECT_EQ(PixelValueAt(d.get(), 3, 0), 254);
}

TEST(PixelValueAt, DeepColourWhiteLosesEachFraction)
{
    PackedDibPtr d = AllocateDib(2, 2, 48);
    uint16_t white[3] = {65535, 65535, 65535};
    std::memcpy(TopRow(d.get(), 1) + 6, white, 6);
    EXPECT_EQ(PixelValueAt(d.get(), 1, 1), 65533);
    EXPECT_EQ(PixelValueAt(d.get(), 0, 1), 0);
}

TEST(PixelValueAt, OneBitPixelsUseTheirOwnBit)
{
    PackedDibPtr d = AllocateDib(10, 1, 1); // black and white palette
    TopRow(d.get(), 0)[0] = 0b10100000;
    TopRow(d.get(), 0)[1] = 0b01000000; // x = 9
    const int expected[10] = {254, 0, 254, 0, 0, 0, 0, 0, 0, 254};
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(PixelValueAt(d.get(), x, 0), expected[x]) << "x " << x;
}

TEST(PixelValueAt, FourBitPaletteEntries)
{
    PackedDibPtr d = AllocateDib(3, 1, 4);
    RgbQuad* table = DibColorTable(d.get());
    table[5] = RgbQuad{0, 0, 255, 0}; // red
    table[9] = RgbQuad{255, 0, 0, 0}; // blue
    TopRow(d.get(), 0)[0] = 0x59;
    TopRow(d.get(), 0)[1] = 0x50;
    EXPECT_EQ(PixelValueAt(d.get(), 0, 0), 76);
    EXPECT_EQ(PixelValueAt(d.get(), 1, 0), 29);
    EXPECT_EQ(PixelValueAt(d.get(), 2, 0), 76);
}

TEST(PixelStats, RectangleCoversItsBoxWithoutRightAndBottomEdges)
{
    PackedDibPtr img = GreyImage(40, 40, [](int x, int y) { return x + y; });
    PixelStats st;
    ASSERT_TRUE(StatsFromSpans(img.get(), RectRegionSpans(img.get(), RECT{10, 10, 20, 20}), st));
    EXPECT_EQ(st.count, 100);
    EXPECT_EQ(st.minimum, GreyLuma(20));
    EXPECT_EQ(st.maximum, GreyLuma(38));
    EXPECT_FALSE(StatsFromSpans(img.get(), RectRegionSpans(img.get(), RECT{10, 10, 10, 20}), st));
    EXPECT_FALSE(StatsFromSpans(img.get(), RectRegionSpans(img.get(), RECT{10, 10, 11, 11}), st));
    ASSERT_TRUE(StatsFromSpans(img.get(), RectRegionSpans(img.get(), RECT{10, 10, 11, 20}), st));
    EXPECT_EQ(st.count, 10);
    ASSERT_TRUE(StatsFromSpans(img.get(), RectRegionSpans(img.get(), RECT{30, -5, 50, 5}), st));
    EXPECT_EQ(st.count, 10 * 5) << "only the part inside the image";
    EXPECT_FALSE(StatsFromSpans(img.get(), RectRegionSpans(img.get(), RECT{41, 0, 60, 5}), st));
}

TEST(PixelStats, TwoPixelsGivePopulationAndSampleDeviation)
{
    // Luma values 10 and 20 from grey palette indexes chosen by hand.
    PackedDibPtr img = AllocateDib(2, 1, 8);
    RgbQuad* table = DibColorTable(img.get());
    table[1] = RgbQuad{0, 0, 0, 0};
    table[2] = RgbQuad{0, 0, 0, 0};
    // Blue only: trunc(b x 0.114) = 10 for b = 88, 20 for b = 176.
    table[1].rgbBlue = 88;
    table[2].rgbBlue = 176;
    TopRow(img.get(), 0)[0] = 1;
    TopRow(img.get(), 0)[1] = 2;
    PixelStats st;
    ASSERT_TRUE(StatsFromSpans(img.get(), RectRegionSpans(img.get(), RECT{0, 0, 2, 1}), st));
    EXPECT_EQ(st.count, 2);
    EXPECT_EQ(st.minimum, 10);
    EXPECT_EQ(st.maximum, 20);
    EXPECT_DOUBLE_EQ(st.mean, 15);
    EXPECT_DOUBLE_EQ(st.stdDevPopulation, 5);
    EXPECT_DOUBLE_EQ(st.stdDevSample, std::sqrt(50.0));
}

TEST(PixelStats, EllipseTestsIntegerPositionsAgainstItsInscribedEllipse)
{
    PackedDibPtr img = GreyImage(30, 30, [](int, int) { return 100; });
    const RECT box{0, 0, 10, 6}; // centre (5, 3), a = 5, b = 3
    int expected = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            expected += (x - 5.0) * (x - 5.0) / 25 + (y - 3.0) * (y - 3.0) / 9 <= 1;
    PixelStats st;
    ASSERT_TRUE(StatsFromSpans(img.get(), EllipseRegionSpans(img.get(), box), st));
    EXPECT_EQ(st.count, expected);
}

// The winding test of every position, as a peer of the scanline spans.
int CountByWinding(const PackedDib* img, const std::vector<POINT>& pts)
{
    int minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (const POINT& p : pts) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    int n = 0;
    for (int y = std::max(minY, 0); y < std::min(maxY, img->header.biHeight); ++y)
        for (int x = std::max(minX, 0); x < std::min(maxX, img->header.biWidth); ++x)
            n += PolygonContainsPoint(pts, x, y);
    return n;
}

int CountSpans(const std::vector<PixelSpan>& spans)
{
    int n = 0;
    for (const PixelSpan& s : spans)
        n += s.x1 - s.x0;
    return n;
}

TEST(PixelStats, PolygonSpansHoldExactlyThePositionsTheWindingTestAccepts)
{
    PackedDibPtr img = GreyImage(64, 48, [](int x, int y) { return (x * 7 + y * 3) % 256; });
    // A figure eight counts both loops; a five-pointed star counts its centre.
    const std::vector<POINT> eight = {{5, 5}, {30, 30}, {30, 5}, {5, 30}};
    const std::vector<POINT> star = {{32, 2}, {40, 40}, {10, 16}, {54, 16}, {24, 40}};
    const std::vector<POINT> square = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    for (const auto* pts : {&eight, &star, &square})
        EXPECT_EQ(CountSpans(PolygonRegionSpans(img.get(), *pts)), CountByWinding(img.get(), *pts));
    EXPECT_TRUE(PolygonContainsPoint(star, 32, 25)) << "the star's centre";
    EXPECT_EQ(CountSpans(PolygonRegionSpans(img.get(), square)), 100)
        << "the right and bottom edges are outside the box";

    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> coord(-10, 75);
    for (int round = 0; round < 200; ++round) {
        std::vector<POINT> pts(3 + round % 9);
        for (POINT& p : pts)
            p = POINT{coord(rng), coord(rng)};
        ASSERT_EQ(CountSpans(PolygonRegionSpans(img.get(), pts)), CountByWinding(img.get(), pts))
            << "round " << round;
    }
}

TEST(PixelStats, PolygonStatsMatchAPlainPassOverTheAcceptedPositions)
{
    PackedDibPtr img = GreyImage(50, 50, [](int x, int y) { return (x * 13 + y * 5) % 251; });
    const std::vector<POINT> pts = {{3, 4}, {44, 9}, {30, 47}, {12, 33}, {20, 20}};
    double sum = 0, sum2 = 0;
    int n = 0, lo = 1 << 30, hi = -1;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            if (x < 44 && y < 47 && x >= 3 && y >= 4 && PolygonContainsPoint(pts, x, y)) {
                const int v = PixelValueAt(img.get(), x, y);
                sum += v, sum2 += double(v) * v, ++n;
                lo = std::min(lo, v), hi = std::max(hi, v);
            }
    PixelStats st;
    ASSERT_TRUE(StatsFromSpans(img.get(), PolygonRegionSpans(img.get(), pts), st));
    EXPECT_EQ(st.count, n);
    EXPECT_EQ(st.minimum, lo);
    EXPECT_EQ(st.maximum, hi);
    EXPECT_NEAR(st.mean, sum / n, 1e-9);
    EXPECT_NEAR(st.stdDevSample, std::sqrt((sum2 - sum * sum / n) / (n - 1)), 1e-6);
}

TEST(PixelStats, RotatedRectangleCountsNoPixelOnItsOutline)
{
    PackedDibPtr img = GreyImage(30, 30, [](int, int) { return 50; });
    // Axis-parallel corners (2, 2), (12, 2), (12, 8): inside strictly, x 3..11, y 3..7.
    PixelStats st;
    ASSERT_TRUE(StatsFromSpans(
        img.get(), RotatedRectRegionSpans(img.get(), POINT{2, 2}, POINT{12, 2}, POINT{12, 8}, 0.0),
        st));
    EXPECT_EQ(st.count, 9 * 5);
}

TEST(PixelStats, FittedEllipseUsesTheSumOfFocusDistances)
{
    PackedDibPtr img = GreyImage(40, 40, [](int, int) { return 10; });
    // A circle of radius 5 at (20, 20): both foci at the centre.
    const PointD c{20, 20};
    PixelStats st;
    ASSERT_TRUE(StatsFromSpans(img.get(), FociEllipseRegionSpans(img.get(), c, 5, c, c), st));
    int expected = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            expected += std::hypot(x - 20.0, y - 20.0) < 5;
    EXPECT_EQ(st.count, expected);
}

TEST(PixelStats, OtherBitCountsAreRefused)
{
    PackedDibPtr img = AllocateDib(4, 4, 16);
    PixelStats st;
    EXPECT_FALSE(StatsFromSpans(img.get(), RectRegionSpans(img.get(), RECT{0, 0, 4, 4}), st));
}

} // namespace
