// Pixel statistics under a region: the luminance rule per format, the regions, and the two passes.
#include "image/PackedDib.h"
#include "measure/shapes/PixelStats.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Row y counted from the top of a bottom-up image.
uint8_t* TopRow(PackedDib* d, int32_t y)
{
    // The flip makes y = 0 the last stored row: in an image 40 rows high, row 0 from the top is
    // stored row 39.
    return DibStoredRow(d, d->header.biHeight - 1 - y);
}

// Takes the colour as R, G, B but writes the bytes as blue, green, red, the order of 24 and 32-bit
// pixels. The byte step comes from the bit count, 3 or 4, so this fits only formats with 8-bit
// samples. In a 32-bit pixel the fourth byte is left as it was.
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
    // The cast keeps only the low 8 bits, so f has to stay within 0 to 255 for the pixel to hold
    // its value. The largest sum used below, x + y over 40 x 40, is 78.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            TopRow(d.get(), y)[x] = uint8_t(f(x, y));
    return d;
}

// The colours of the format tests as (R, G, B): white and grey keep their value, the
// primaries, mixed colours and values where rounding decides.
const uint16_t kColours[][3] = {
    {255, 255, 255}, {220, 220, 220}, {1, 1, 1},     {0, 0, 0},     {255, 0, 0},
    {0, 255, 0},     {0, 0, 255},     {12, 200, 77}, {250, 3, 129}, {17, 18, 19},
};

// OpenCV's grey conversion of the same 8-bit colours (the counting measures with it).
std::vector<int> OpenCvGrey()
{
    cv::Mat bgr(1, int(std::size(kColours)), CV_8UC3);
    // The table is in R, G, B order and OpenCV expects B, G, R, hence the mirrored channel 2 - c:
    // red, c = 0, goes to channel 2.
    for (int i = 0; i < bgr.cols; ++i)
        for (int c = 0; c < 3; ++c)
            bgr.at<cv::Vec3b>(0, i)[2 - c] = uint8_t(kColours[i][c]);
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    std::vector<int> out;
    for (int i = 0; i < grey.cols; ++i)
        out.push_back(int(grey.at<uint8_t>(0, i)));
    return out;
}

TEST(PixelValueAt, TwentyFourAndThirtyTwoBitPixelsReadAsTheGreyConversion)
{
    const std::vector<int> expected = OpenCvGrey();
    // The reference itself is pinned to known values first, so a wrong channel order or conversion
    // code cannot pass unnoticed as long as it disturbs white or grey.
    ASSERT_EQ(expected[0], 255) << "white stays white";
    ASSERT_EQ(expected[1], 220);
    // One row holds one colour per pixel, so a failure names the depth and the colour index. The
    // same expected list serves both depths because the fourth byte must not count.
    for (int bits : {24, 32}) {
        PackedDibPtr d = AllocateDib(int32_t(std::size(kColours)), 1, bits);
        for (size_t i = 0; i < std::size(kColours); ++i)
            SetBgr(d.get(), int32_t(i), 0, uint8_t(kColours[i][0]), uint8_t(kColours[i][1]),
                   uint8_t(kColours[i][2]));
        for (size_t i = 0; i < std::size(kColours); ++i)
            EXPECT_EQ(PixelValueAt(d.get(), int32_t(i), 0), expected[i])
                << bits << " bits, colour " << i;
    }
}

// The expected values show that the sum is rounded and not cut off: (12, 200, 77) weighs 3.588 +
// 117.4 + 8.778 = 129.766, times 257 is 33349.86, and the result must be 33350.
TEST(PixelValueAt, DeepColourRoundsTheWeightedSum)
{
    // Samples of 16 significant bits (x 257 maps 255 to 65535); round(0.299 R + 0.587 G +
    // 0.114 B) of each colour, worked out by hand with numpy.
    const int expected[] = {65535, 56540, 257, 0, 19595, 38469, 7471, 33350, 23443, 4578};
    static_assert(std::size(expected) == std::size(kColours));
    // Two rows, of which only the lower one is filled, so that reading with the rows upside down
    // gives wrong values in both.
    PackedDibPtr d = AllocateDib(int32_t(std::size(kColours)), 2, 48);
    for (size_t i = 0; i < std::size(kColours); ++i) {
        const uint16_t bgr[3] = {uint16_t(kColours[i][2] * 257), uint16_t(kColours[i][1] * 257),
                                 uint16_t(kColours[i][0] * 257)};
        // A 48-bit pixel takes 6 bytes, three 16-bit samples in blue, green, red order. Copying
        // bytes avoids writing through a cast 16-bit pointer.
        std::memcpy(TopRow(d.get(), 1) + 6 * i, bgr, 6);
    }
    for (size_t i = 0; i < std::size(kColours); ++i) {
        EXPECT_EQ(PixelValueAt(d.get(), int32_t(i), 1), expected[i]) << "colour " << i;
        EXPECT_EQ(PixelValueAt(d.get(), int32_t(i), 0), 0) << "the other row is black";
    }
}

// The highest bit of a byte is its leftmost pixel. The first byte sets x = 0 and x = 2, and the
// second byte's next-to-highest bit is x = 8 + 1 = 9, so the lookup must cross a byte border
// correctly.
TEST(PixelValueAt, OneBitPixelsUseTheirOwnBit)
{
    PackedDibPtr d = AllocateDib(10, 1, 1); // black and white palette
    TopRow(d.get(), 0)[0] = 0b10100000;
    TopRow(d.get(), 0)[1] = 0b01000000; // x = 9
    const int expected[10] = {255, 0, 255, 0, 0, 0, 0, 0, 0, 255};
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(PixelValueAt(d.get(), x, 0), expected[x]) << "x " << x;
}

// The high half of a byte is the left pixel: 0x59 gives index 5 at x = 0 and index 9 at x = 1, and
// 0x50 gives index 5 at x = 2. The odd width leaves the last low half unused. Palette colours go
// through the same grey conversion as direct ones, so red and blue are compared with entries 4 and
// 6 of the colour list.
TEST(PixelValueAt, FourBitPaletteEntries)
{
    PackedDibPtr d = AllocateDib(3, 1, 4);
    RgbQuad* table = DibColorTable(d.get());
    table[5] = RgbQuad{0, 0, 255, 0}; // red
    table[9] = RgbQuad{255, 0, 0, 0}; // blue
    TopRow(d.get(), 0)[0] = 0x59;
    TopRow(d.get(), 0)[1] = 0x50;
    const std::vector<int> grey = OpenCvGrey();
    EXPECT_EQ(PixelValueAt(d.get(), 0, 0), grey[4]) << "red";
    EXPECT_EQ(PixelValueAt(d.get(), 1, 0), grey[6]) << "blue";
    EXPECT_EQ(PixelValueAt(d.get(), 2, 0), grey[4]) << "red";
}

TEST(PixelStats, RectangleCoversItsBoxWithoutRightAndBottomEdges)
{
    PackedDibPtr img = GreyImage(40, 40, [](int x, int y) { return x + y; });
    PixelStats st;
    // The box covers 10 to 19 both ways, so the extremes are 10 + 10 = 20 and 19 + 19 = 38. Were
    // the right and bottom edges included, the maximum would be 40.
    ASSERT_TRUE(StatsFromSpans(img.get(), RectRegionSpans(img.get(), RECT{10, 10, 20, 20}), st));
    EXPECT_EQ(st.count, 100);
    EXPECT_EQ(st.minimum, 20) << "grey pixels read as their own value";
    EXPECT_EQ(st.maximum, 38);
    // A box of no width has no pixels and gives no statistics. The next one holds a single pixel
    // and is refused as well: the sample deviation divides by the count less one.
    EXPECT_FALSE(StatsFromSpans(img.get(), RectRegionSpans(img.get(), RECT{10, 10, 10, 20}), st));
    EXPECT_FALSE(StatsFromSpans(img.get(), RectRegionSpans(img.get(), RECT{10, 10, 11, 11}), st));
    ASSERT_TRUE(StatsFromSpans(img.get(), RectRegionSpans(img.get(), RECT{10, 10, 11, 20}), st));
    EXPECT_EQ(st.count, 10);
    // Clipping leaves x 30 to 39 and y 0 to 4.
    ASSERT_TRUE(StatsFromSpans(img.get(), RectRegionSpans(img.get(), RECT{30, -5, 50, 5}), st));
    EXPECT_EQ(st.count, 10 * 5) << "only the part inside the image";
    // The box starts beyond the last column, 39, so nothing is left after clipping.
    EXPECT_FALSE(StatsFromSpans(img.get(), RectRegionSpans(img.get(), RECT{41, 0, 60, 5}), st));
}

// A rectangle over a colour picture gives OpenCV's grey picture's count, extremes, mean and
// spread over the same pixels.
TEST(PixelStats, RectangleOverAColourPictureMatchesOpenCv)
{
    cv::Mat bgr(37, 53, CV_8UC3);
    // The fixed seed gives the same picture on every run. At 53 pixels of 3 bytes a row has 159
    // bytes, which a DIB pads to 160, so the row stride matters here too.
    cv::RNG rng(81);
    rng.fill(bgr, cv::RNG::UNIFORM, 0, 256);
    PackedDibPtr d = AllocateDib(bgr.cols, bgr.rows, 24);
    for (int y = 0; y < bgr.rows; ++y)
        for (int x = 0; x < bgr.cols; ++x) {
            const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
            SetBgr(d.get(), x, y, p[2], p[1], p[0]);
        }
    const RECT box{7, 5, 41, 30};
    cv::Mat grey;
    // RECT holds exclusive right and bottom edges while cv::Rect holds a size: 41 - 7 = 34 and 30
    // - 5 = 25.
    cv::cvtColor(bgr(cv::Rect(7, 5, 34, 25)), grey, cv::COLOR_BGR2GRAY);
    double lo = 0, hi = 0;
    cv::minMaxLoc(grey, &lo, &hi);
    cv::Scalar mean, dev;
    // OpenCV divides by the count, so its deviation is compared with the population one and not
    // with the sample one.
    cv::meanStdDev(grey, mean, dev);
    PixelStats st;
    ASSERT_TRUE(StatsFromSpans(d.get(), RectRegionSpans(d.get(), box), st));
    EXPECT_EQ(st.count, 34 * 25);
    EXPECT_EQ(st.minimum, int(lo));
    EXPECT_EQ(st.maximum, int(hi));
    EXPECT_NEAR(st.mean, mean[0], 1e-9);
    EXPECT_NEAR(st.stdDevPopulation, dev[0], 1e-9);
}

TEST(PixelStats, TwoPixelsGivePopulationAndSampleDeviation)
{
    // Luma values 10 and 20 from grey palette indexes chosen by hand.
    PackedDibPtr img = AllocateDib(2, 1, 8);
    RgbQuad* table = DibColorTable(img.get());
    // Both entries are cleared first so that blue alone makes the luminance.
    table[1] = RgbQuad{0, 0, 0, 0};
    table[2] = RgbQuad{0, 0, 0, 0};
    // Blue only: b x 0.114 rounds to 10 for b = 88 (10.03) and to 20 for b = 176 (20.06).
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
    // Both values lie 5 from the mean, so the squares add up to 50: divided by 2 the root is 5,
    // divided by 2 - 1 it is the root of 50.
    EXPECT_DOUBLE_EQ(st.stdDevPopulation, 5);
    EXPECT_DOUBLE_EQ(st.stdDevSample, std::sqrt(50.0));
}

TEST(PixelStats, EllipseTestsIntegerPositionsAgainstItsInscribedEllipse)
{
    PackedDibPtr img = GreyImage(30, 30, [](int, int) { return 100; });
    const RECT box{0, 0, 10, 6}; // centre (5, 3), a = 5, b = 3
    int expected = 0;
    // Positions on the outline count: (0, 3) gives 25 / 25 = 1 and is in. Its mirror image (10, 3)
    // would satisfy the formula too, but lies on the excluded right edge of the box.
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
    // Starts from the first point, so the polygon must not be empty. The rightmost column and
    // lowest row of its bounding box are left out below, as the spans leave them out, and the box
    // is cut to the image.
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

// The end x1 is exclusive. Overlapping spans would count their shared pixels twice, so comparing
// this sum with the winding count also shows overlaps.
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
    // The image is 64 x 48, so corners fall outside it on all four sides and the clipping is
    // tested along with the fill.
    std::uniform_int_distribution<int> coord(-10, 75);
    for (int round = 0; round < 200; ++round) {
        // Gives polygons of 3 to 11 corners, many of them crossing themselves.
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
    // The bounds in the condition are the polygon's own bounding box, x 3 to 44 and y 4 to 47,
    // with the right and bottom edges left out as in the spans.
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
    // sum2 - sum * sum / n is the sum of squared distances from the mean. It subtracts two large
    // numbers, which costs digits, hence a wider tolerance than for the mean.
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
    // A plain RECT with the same corners would hold 10 x 6 = 60 pixels, since it keeps its left
    // and top edges.
    EXPECT_EQ(st.count, 9 * 5);
}

TEST(PixelStats, FittedEllipseUsesTheSumOfFocusDistances)
{
    PackedDibPtr img = GreyImage(40, 40, [](int, int) { return 10; });
    // A circle of radius 5 at (20, 20): both foci at the centre.
    const PointD c{20, 20};
    PixelStats st;
    // With both foci at the centre the sum of the distances is twice the distance from it, so the
    // test reduces to a distance below 5. The comparison is strict: (25, 20) and (23, 24), exactly
    // 5 away, stay out, unlike positions on the outline of the inscribed ellipse.
    ASSERT_TRUE(StatsFromSpans(img.get(), FociEllipseRegionSpans(img.get(), c, 5, c, c), st));
    int expected = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            expected += std::hypot(x - 20.0, y - 20.0) < 5;
    EXPECT_EQ(st.count, expected);
}

// The box lies wholly inside the image and is large enough, so the refusal can come only from the
// 16-bit format.
TEST(PixelStats, OtherBitCountsAreRefused)
{
    PackedDibPtr img = AllocateDib(4, 4, 16);
    PixelStats st;
    EXPECT_FALSE(StatsFromSpans(img.get(), RectRegionSpans(img.get(), RECT{0, 0, 4, 4}), st));
}

} // namespace
