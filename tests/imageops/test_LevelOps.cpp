// Histograms, binarisation, automatic threshold, Auto Contrast and Auto Level.
#include "DibTestImages.h"
#include "imageops/LevelOps.h"

#include <gtest/gtest.h>

namespace {

// A 24-bit image of n pixels in one row whose grey levels follow the runs (level, count).
PackedDibPtr GreyRuns(std::initializer_list<std::pair<int, int>> runs)
{
    // The total comes first because the width must be known before the row is allocated; x then
    // keeps counting across the runs, so they lie side by side in list order.
    int n = 0;
    for (const auto& r : runs)
        n += r.second;
    PackedDibPtr d = Make24(n, 1);
    int x = 0;
    for (const auto& r : runs)
        for (int i = 0; i < r.second; ++i, ++x)
            SetPx24(d.get(), x, 0, {uint8_t(r.first), uint8_t(r.first), uint8_t(r.first)});
    return d;
}

} // namespace

TEST(LevelOps, PaletteHistogramCountsEntryLevels)
{
    PackedDibPtr d = MakeGrey8(4, 3);
    // RgbQuad lists blue, green, red, so this entry has luminance 0.30 * 200 + 0.59 * 100 + 0.11 *
    // 0 = 119. All 12 pixels hold index 0 and must be counted under the level their entry shows,
    // not under the index.
    DibColors(d.get())[0] = RgbQuad{0, 100, 200, 0};
    int32_t hist[256];
    ASSERT_EQ(ComputeDibHistogram(d.get(), hist, HistogramLuminance), 1);
    EXPECT_EQ(hist[119], 12);
    ASSERT_EQ(ComputeDibHistogram(d.get(), hist, 1), 1);
    EXPECT_EQ(hist[200], 12);
    EXPECT_EQ(DibColors(d.get())[0].rgbRed, 200);
    EXPECT_EQ(ComputeDibHistogram(MakeDib(2, 2, 32).get(), hist, 1), 0);
    EXPECT_EQ(ComputeDibHistogram(MakeDib(2, 2, 1).get(), hist, 9), 0);
    EXPECT_EQ(ComputeDibHistogram(d.get(), hist, 9), 1);
}

TEST(LevelOps, WideImagesCountEveryPixel)
{
    // One row of 70000 equal pixels already passes 65535, so a 16-bit counter would wrap; the two
    // rows must add up to 140000.
    PackedDibPtr d = MakeGrey8(70000, 2, 9);
    int32_t hist[256];
    ASSERT_EQ(ComputeDibHistogram(d.get(), hist, 2), 1);
    EXPECT_EQ(hist[9], 140000);
}

TEST(LevelOps, HistogramsCountEveryWidthAndChannel)
{
    // Random bytes in widths around the eight-byte and four-pixel steps of the counting loops,
    // counted one pixel at a time here.
    uint32_t seed = 99;
    for (int64_t w : {1, 3, 4, 7, 8, 9, 12, 15, 17, 33}) {
        const int64_t h = 5;
        PackedDibPtr grey = MakeGrey8(w, h);
        PackedDibPtr colour = Make24(w, h);
        for (int64_t r = 0; r < h; ++r) {
            for (int64_t x = 0; x < w; ++x) {
                // Few levels, so runs of one level hit the same counters.
                Px8(grey.get(), x, r) = uint8_t((seed = seed * 1103515245u + 12345u) >> 29);
                for (int c = 0; c < 3; ++c)
                    DibRow(colour.get(), r)[3 * x + c] =
                        uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
            }
        }
        int32_t hist[256];
        int32_t expected[256] = {};
        // The expected counts take the pixel index as the level, which holds because entry i of
        // the grey palette has level i.
        ASSERT_EQ(ComputeDibHistogram(grey.get(), hist, 2), 1);
        for (int64_t r = 0; r < h; ++r)
            for (int64_t x = 0; x < w; ++x)
                ++expected[Px8(grey.get(), x, r)];
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(hist[i], expected[i]) << "grey, width " << w << ", level " << i;
        for (int channel : {1, 2, 3}) {
            ASSERT_EQ(ComputeDibHistogram(colour.get(), hist, channel), 1);
            // The array still holds the grey counts or those of the previous channel, so it is
            // cleared each time. Pixels are stored blue, green, red, so 3 - channel turns channel
            // 1 into byte 2 (red) and channel 3 into byte 0 (blue).
            std::fill(std::begin(expected), std::end(expected), 0);
            for (int64_t r = 0; r < h; ++r)
                for (int64_t x = 0; x < w; ++x)
                    ++expected[DibRow(colour.get(), r)[3 * x + (3 - channel)]];
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(hist[i], expected[i])
                    << "channel " << channel << ", width " << w << ", level " << i;
        }
    }
}

TEST(LevelOps, ThresholdTies)
{
    // (r, g, b) chosen so that 0.30 r + 0.59 g + 0.11 b is exactly the level.
    struct Case {
        int threshold;
        Bgr pixel;
        int bit;
    };
    // The weights add up to 1, so a grey pixel's luminance is its own level. A level equal to the
    // threshold gives bit 0 at 127 and 128 but bit 1 at 129: neither a plain "greater than" nor a
    // plain "at least" on whole numbers passes all the cases.
    const Case cases[] = {{128, {128, 128, 128}, 0},
                          {129, {129, 129, 129}, 1},
                          {127, {127, 127, 127}, 0},
                          {100, {101, 101, 101}, 1},
                          {100, {99, 99, 99}, 0}};
    for (const auto& c : cases) {
        PackedDibPtr d = Make24(3, 1, c.pixel);
        // The call takes the owning pointer and d holds a 1-bit image afterwards, so header and
        // rows are fetched from d again.
        ASSERT_EQ(ThresholdDib(d, c.threshold), 1);
        EXPECT_EQ(d->header.biBitCount, 1);
        EXPECT_EQ(d->header.biClrUsed, 2u);
        EXPECT_EQ(GetRowIndex(DibRow(d.get(), 0), 1, 1), c.bit)
            << "t " << c.threshold << " " << c.pixel;
    }
}

TEST(LevelOps, ThresholdOfOneBitImageRewritesEntries)
{
    PackedDibPtr d = MakeDib(10, 1, 1);
    DibColors(d.get())[0] = RgbQuad{0, 0, 0, 0};
    DibColors(d.get())[1] = RgbQuad{200, 200, 200, 0};
    DibRow(d.get(), 0)[0] = 0xA5;
    // Only the two entries are compared with the threshold: 200 lies above 100 and becomes white,
    // 0 stays black, and the pixel bits 0xA5 keep their meaning without being rewritten.
    ASSERT_EQ(ThresholdDib(d, 100), 1);
    EXPECT_EQ(DibRow(d.get(), 0)[0], 0xA5);
    EXPECT_EQ(DibColors(d.get())[1].rgbRed, 255);
    EXPECT_EQ(DibColors(d.get())[0].rgbRed, 0);
}

TEST(LevelOps, AutoThresholdIsTheMedianLuminance)
{
    // Half of the 100 pixels are counted at level 10 and the running count stays at 50 up to 199,
    // so the upper end of that gap is the answer. In the next case the count goes from 30 to 70 at
    // level 40, which is where it crosses the half.
    EXPECT_EQ(ComputeDibAutoThreshold(GreyRuns({{10, 50}, {200, 50}}).get()), 199);
    EXPECT_EQ(ComputeDibAutoThreshold(GreyRuns({{10, 30}, {40, 40}, {200, 30}}).get()), 40);
    EXPECT_EQ(ComputeDibAutoThreshold(MakeDib(2, 2, 32).get()), 0);
}

TEST(LevelOps, AutoContrastWorkedExample)
{
    PackedDibPtr d = GreyRuns({{0, 100}, {100, 9800}, {200, 100}});
    // Of 10000 pixels the cuts lie at 50 and 9950. The running count is 100 at level 0 and 9900 at
    // level 100, so the range is 0 to 200, and 100 becomes 100 * 255 / 200 = 127.5, rounded to
    // 128.
    ASSERT_EQ(AutoContrastDib(d.get(), 0.005, 0.995), 1);
    EXPECT_EQ(Px24(d.get(), 0, 0).r, 0);
    EXPECT_EQ(Px24(d.get(), 5000, 0).g, 128);
    EXPECT_EQ(Px24(d.get(), 9999, 0).b, 255);
}

TEST(LevelOps, AutoLevelStretchesEachChannel)
{
    PackedDibPtr d = Make24(100, 1);
    for (int x = 0; x < 100; ++x)
        SetPx24(d.get(), x, 0, x < 50 ? Bgr{0, 255, 50} : Bgr{255, 0, 100});
    // Blue and green already span 0 to 255 and stay, while red is stretched from 50..100 to the
    // full range. One range shared by the channels would leave red at 50 and 100.
    ASSERT_EQ(AutoLevelDib(d.get(), 0.005, 0.995), 1);
    EXPECT_EQ(Px24(d.get(), 0, 0), (Bgr{0, 255, 0}));
    EXPECT_EQ(Px24(d.get(), 99, 0), (Bgr{255, 0, 255}));
}

TEST(LevelOps, AutoLevelMapsEveryPixelOfARowTheSameWayInEachChannel)
{
    // Widths around the four-pixel steps of the row loop: pixels in the last, partial step
    // must come out as pixels of equal levels in whole steps do, channel by channel.
    for (const int64_t w : {4, 5, 6, 7, 9, 11}) {
        SCOPED_TRACE(w);
        PackedDibPtr d = Make24(w, 2);
        for (int64_t y = 0; y < 2; ++y)
            for (int64_t x = 0; x < w; ++x)
                SetPx24(d.get(), x, y,
                        {uint8_t(40 + 20 * (x % 4)), uint8_t(200 - 30 * (x % 4)),
                         uint8_t(100 + 10 * (x % 4))});
        ASSERT_EQ(AutoLevelDib(d.get(), 0.005, 0.995), 1);
        // The lowest level of every channel stretches to 0; each channel by its own table
        // (blue rises along the step, green falls).
        EXPECT_EQ(Px24(d.get(), 0, 0).b, 0);
        EXPECT_EQ(Px24(d.get(), 3, 0).g, 0);
        EXPECT_EQ(Px24(d.get(), 0, 0).r, 0);
        EXPECT_GT(Px24(d.get(), 3, 0).b, Px24(d.get(), 0, 0).b);
        EXPECT_GT(Px24(d.get(), 0, 0).g, Px24(d.get(), 3, 0).g);
        for (int64_t y = 0; y < 2; ++y)
            for (int64_t x = 4; x < w; ++x)
                EXPECT_EQ(Px24(d.get(), x, y), Px24(d.get(), x % 4, 0)) << x << "," << y;
    }
}

TEST(LevelOps, UniformImagesAreNotStretchedToWhite)
{
    for (int v : {1, 90, 254}) {
        PackedDibPtr d = Make24(8, 8, {uint8_t(v), uint8_t(v), uint8_t(v)});
        PackedDibPtr before = CloneDibBlock(d.get());
        // With a single level both cuts fall on it and the range to stretch has no width; the
        // result is 0 and the block stays as it was. Black is the exception below: it reports 1
        // but stays black.
        EXPECT_EQ(AutoContrastDib(d.get(), 0.005, 0.995), 0) << v;
        EXPECT_TRUE(SameBlock(d.get(), before.get())) << v;
        AutoLevelDib(d.get(), 0.005, 0.995);
        EXPECT_TRUE(SameBlock(d.get(), before.get())) << v;
    }
    PackedDibPtr black = Make24(8, 8);
    EXPECT_EQ(AutoContrastDib(black.get(), 0.005, 0.995), 1);
    EXPECT_EQ(Px24(black.get(), 3, 3), (Bgr{0, 0, 0}));
}

TEST(LevelOps, AutoContrastMapsPaletteImagesToNearestEntries)
{
    PackedDibPtr d = MakeGrey8(100, 1);
    for (int x = 0; x < 100; ++x)
        Px8(d.get(), x, 0) = uint8_t(x < 50 ? 60 : 120);
    // Cuts of 0 and 1 leave no pixels out, so 60 goes to 0 and 120 to 255. The pixels get new
    // indices, and in a grey palette the nearest entry to a level is the one with that index.
    ASSERT_EQ(AutoContrastDib(d.get(), 0.0, 1.0), 1);
    EXPECT_EQ(Px8(d.get(), 0, 0), 0);
    EXPECT_EQ(Px8(d.get(), 99, 0), 255);
    EXPECT_EQ(DibColors(d.get())[60].rgbRed, 60); // the table stays
}
