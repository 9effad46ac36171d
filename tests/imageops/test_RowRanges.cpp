// Row ranges on the row pool, and point operations on images large enough to be split.
#include "DibTestImages.h"
#include "imageops/ColorAdjust.h"
#include "imageops/LevelOps.h"
#include "imageops/RowPool.h"
#include "imageops/RowRanges.h"
#include "imageops/ToneOps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

TEST(RowRanges, RangesCoverEveryRowOnceInOrder)
{
    struct Case {
        int parts;
        int64_t rows;
    };
    const Case cases[] = {{1, 1}, {3, 2}, {4, 7}, {8, 1000}, {5, 5}, {0, 3}};
    for (const Case& c : cases) {
        std::vector<std::atomic<int>> hits(size_t(c.rows));
        std::vector<int64_t> begins(size_t(std::max(c.parts, 1)), -1);
        std::vector<int64_t> ends(begins.size(), -1);
        RunRowRanges(c.parts, c.rows, [&](int part, int64_t begin, int64_t end) {
            begins[size_t(part)] = begin;
            ends[size_t(part)] = end;
            for (int64_t r = begin; r < end; ++r)
                ++hits[size_t(r)];
        });
        for (int64_t r = 0; r < c.rows; ++r)
            ASSERT_EQ(hits[size_t(r)].load(), 1) << c.parts << " parts, row " << r;
        // Ranges follow each other: part i + 1 starts where part i ended.
        int64_t at = 0;
        for (size_t i = 0; i < begins.size() && begins[i] >= 0; ++i) {
            EXPECT_EQ(begins[i], at) << c.parts << " parts";
            at = ends[i];
        }
        EXPECT_EQ(at, c.rows) << c.parts << " parts";
    }
}

TEST(RowRanges, SmallImagesStayInOneRange)
{
    EXPECT_EQ(RowRangeCount(1, 1 << 30), 1);
    EXPECT_EQ(RowRangeCount(16, 3 * 16), 1);
    EXPECT_LE(RowRangeCount(4000, 12000), RowPoolThreads());
    EXPECT_LE(RowRangeCount(3, 1 << 30), 3);
}

namespace {

// 24-bit image whose pixel (x, r) is (x + r, 3 x + r, 7 x + 2 r) modulo 256.
PackedDibPtr Ramp24(int64_t w, int64_t h)
{
    PackedDibPtr d = Make24(w, h);
    for (int64_t r = 0; r < h; ++r)
        for (int64_t x = 0; x < w; ++x) {
            uint8_t* p = DibRow(d.get(), r) + 3 * x;
            p[0] = uint8_t(x + r);
            p[1] = uint8_t(3 * x + r);
            p[2] = uint8_t(7 * x + 2 * r);
        }
    return d;
}

} // namespace

// Images of several megabytes are split over the pool; every row must come out as a
// one-pixel image of the same colour does.
TEST(RowRanges, SplitPointOperationsEqualPerPixelResults)
{
    const int64_t w = 1501, h = 733;
    PackedDibPtr inverted = Ramp24(w, h);
    ASSERT_EQ(InvertDib(inverted.get()), 1);
    PackedDibPtr gamma = Ramp24(w, h);
    ASSERT_EQ(AdjustDibGamma(gamma.get(), 0.6), 1);
    PackedDibPtr shifted = Ramp24(w, h);
    ASSERT_EQ(AdjustDibColor(shifted.get(), ColorModelHsi, 40, 0.1, -0.05), 1);
    for (int64_t r = 0; r < h; r += 37) {
        for (int64_t x = 0; x < w; x += 13) {
            const Bgr c{uint8_t(x + r), uint8_t(3 * x + r), uint8_t(7 * x + 2 * r)};
            EXPECT_EQ(Px24(inverted.get(), x, r),
                      (Bgr{uint8_t(255 - c.b), uint8_t(255 - c.g), uint8_t(255 - c.r)}))
                << x << "," << r;
            PackedDibPtr one = Make24(1, 1, c);
            AdjustDibGamma(one.get(), 0.6);
            EXPECT_EQ(Px24(gamma.get(), x, r), Px24(one.get(), 0, 0)) << x << "," << r;
            PackedDibPtr oneShift = Make24(1, 1, c);
            AdjustDibColor(oneShift.get(), ColorModelHsi, 40, 0.1, -0.05);
            EXPECT_EQ(Px24(shifted.get(), x, r), Px24(oneShift.get(), 0, 0)) << x << "," << r;
        }
    }
}

// Histograms counted in ranges and summed: a ramp whose counts are known in closed form.
TEST(RowRanges, SplitHistogramsCountEveryPixel)
{
    // Blue of (x, r) is (x + r) mod 256; with a width of 256 x 5 every level appears 5 times
    // in every row.
    const int64_t w = 256 * 5, h = 911;
    PackedDibPtr d = Ramp24(w, h);
    int32_t hist[256];
    ASSERT_EQ(ComputeDibHistogram(d.get(), hist, ChannelBlue), 1);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(hist[i], 5 * h) << "level " << i;
    PackedDibPtr grey = MakeGrey8(w, h);
    for (int64_t r = 0; r < h; ++r)
        for (int64_t x = 0; x < w; ++x)
            DibRow(grey.get(), r)[x] = uint8_t(x + r);
    ASSERT_EQ(ComputeDibHistogram(grey.get(), hist, HistogramLuminance), 1);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(hist[i], 5 * h) << "level " << i;
    // The luminance median of the uniform grey ramp sits in the middle of the levels (the
    // float luminance of a grey level may fall just below it).
    const int median = ComputeDibAutoThreshold(grey.get());
    EXPECT_GE(median, 126);
    EXPECT_LE(median, 128);
}
