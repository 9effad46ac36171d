// Working geometry of the EDF pyramid family: padded sizes, border, pyramid levels, band threads.
#include "multiimage/edf/EdfContext.h"
#include "multiimage/edf/EdfFrames.h"
#include "multiimage/edf/EdfGeometry.h"

#include <gtest/gtest.h>

namespace {

bool FftFriendly(int64_t n)
{
    for (const int p : {2, 3, 5, 7})
        while (n % p == 0)
            n /= p;
    return n == 1;
}

TEST(EdfGeometry, PaddedSizesOfTheWorkedExamples)
{
    const struct {
        int32_t size, padded;
    } cases[] = {{100, 108},   {1000, 1024}, {1024, 1152}, {1080, 1152}, {1920, 2048},
                 {3000, 3072}, {640, 672},   {480, 512},   {128, 144}};
    for (const auto& c : cases)
        EXPECT_EQ(EdfPaddedSize(c.size), c.padded) << "size " << c.size;
}

TEST(EdfGeometry, PaddedSizeStaysValidForLargeFrames)
{
    // From about 16,381 pixels no qualifying size lies within 2,003 of the
    // frame; the size must still be a multiple of 4 with small factors only.
    for (const int32_t size : {16380, 16381, 16384, 17000, 18000, 20000, 30001, 65536}) {
        const int32_t p = EdfPaddedSize(size);
        EXPECT_GE(p, size + 4) << size;
        EXPECT_EQ(p % 4, 0) << size;
        EXPECT_TRUE(FftFriendly(p)) << size << " -> " << p;
        EXPECT_LE(p, 2 * (size + 4)) << size;
    }
    // No size from 16,385 to 18,384 qualifies; the next one is 9 x 2048.
    EXPECT_EQ(EdfPaddedSize(16381), 18432);
}

TEST(EdfGeometry, BorderIsTheSmallerHalfOfThePadding)
{
    EXPECT_EQ(EdfBorder(100, 100, 108, 108), 4);
    EXPECT_EQ(EdfBorder(1920, 1080, 2048, 1152), 36);
    EXPECT_EQ(EdfBorder(1, 1, 8, 8), 3);
}

TEST(EdfGeometry, BandThreadCounts)
{
    const struct {
        int64_t frames;
        int32_t w, h;
        int processors;
        int bands;
    } cases[] = {
        {3, 4000, 3000, 8, 0}, // fewer than 4 frames
        {4, 1024, 1024, 8, 0}, // 4 x 1152 x 1152 / 4194304 = 1
        {4, 1920, 1080, 8, 2}, // quotient 2
        {8, 2048, 2048, 3, 2}, // min(3, 4, 10) = 3, odd
        {20, 1920, 1080, 8, 4}, {20, 1920, 1080, 1, 0}, {20, 127, 4000, 8, 0}, // narrower than 128
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EdfBandThreadCount(c.frames, c.w, c.h, EdfPaddedSize(c.w), EdfPaddedSize(c.h),
                                     c.processors),
                  c.bands)
            << c.frames << " frames of " << c.w << "x" << c.h << " on " << c.processors;
    }
}

TEST(EdfGeometry, PyramidLevelsOfA1920x1080Frame)
{
    const EdfPyramidGeometry g = EdfMakePyramidGeometry(2048, 1152);
    const int32_t widths[] = {2052, 1028, 516, 260, 132, 68, 36, 20, 12, 8, 6, 6};
    const int32_t heights[] = {1156, 580, 292, 148, 76, 40, 22, 14, 10, 8, 6, 6};
    ASSERT_EQ(g.levelCount, 10);
    for (int k = 0; k <= g.levelCount + 1; ++k) {
        EXPECT_EQ(g.width[k], widths[k]) << "level " << k;
        EXPECT_EQ(g.height[k], heights[k]) << "level " << k;
    }
    EXPECT_EQ(g.offset[1], 0);
    EXPECT_EQ(g.offset[2], 1028 * 580);
    EXPECT_TRUE(g.oddRows(7));     // 22 -> 13, rounded up to 14
    EXPECT_FALSE(g.oddColumns(7)); // 36 -> 20
}

TEST(EdfGeometry, ThreePyramidAreasFitInAPlaneForExtremeShapes)
{
    for (const auto& [w, h] : {std::pair{1, 1}, {1, 5000}, {5000, 1}, {3, 16381}, {640, 480}}) {
        const int32_t wp = EdfPaddedSize(w), hp = EdfPaddedSize(h);
        const EdfPyramidGeometry g = EdfMakePyramidGeometry(wp, hp);
        EXPECT_LE(3 * g.areaSize, EdfPlaneBytes(wp, hp) / 4) << w << "x" << h;
        EXPECT_LE(g.levelCount, EdfMaxPyramidLevels);
    }
}

TEST(EdfGeometry, MirrorReflectsWithoutRepeatingTheEdge)
{
    // B = 2: border column 0 takes column 4, column 1 takes column 3.
    EXPECT_EQ(EdfReflect(0, 2, 10), 4);
    EXPECT_EQ(EdfReflect(1, 2, 10), 3);
    EXPECT_EQ(EdfReflect(12, 2, 10), 10); // 2 (B + W - 1) - j = 22 - 12
    EXPECT_EQ(EdfReflect(13, 2, 10), 9);
    // Borders wider than the image fold back and forth inside it.
    EXPECT_EQ(EdfReflect(0, 3, 2), 4);
    EXPECT_EQ(EdfReflect(6, 3, 2), 4);
    EXPECT_EQ(EdfReflect(7, 3, 1), 3);
}

TEST(EdfGeometry, StoredFrameHasImageFlagsInsideAndMirroredBorder)
{
    EdfContext ctx;
    EdfContextInit(ctx, false, nullptr, nullptr, 0);
    ctx.frameCount = 1;
    ctx.width = 5;
    ctx.height = 3;
    ASSERT_TRUE(EdfContextSetup(ctx));
    ASSERT_EQ(ctx.paddedWidth, 12);
    ASSERT_EQ(ctx.paddedHeight, 8);
    ASSERT_EQ(ctx.border, 2);
    // Bottom-up rows of 16 bytes: pixel (x, row) has blue x, green row, red 200.
    uint8_t rows[3 * 16] = {};
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 5; ++x) {
            rows[r * 16 + 3 * x] = uint8_t(x);
            rows[r * 16 + 3 * x + 1] = uint8_t(r);
            rows[r * 16 + 3 * x + 2] = 200;
        }
    ASSERT_EQ(EdfStoreFrame(ctx, 0, rows), 0);
    const auto* p = static_cast<const uint32_t*>(EdfLockBuffer(ctx, 0));
    auto at = [&](int row, int col) { return p[row * 12 + col]; };
    EXPECT_EQ(at(2, 2), EdfPixel(0, 0, 200, EdfFlagImage));
    EXPECT_EQ(at(4, 6), EdfPixel(4, 2, 200, EdfFlagImage));
    EXPECT_EQ(at(2, 0), EdfPixel(2, 0, 200, EdfFlagOutside)); // column 0 <- column 4
    EXPECT_EQ(at(2, 1), EdfPixel(1, 0, 200, EdfFlagOutside)); // column 1 <- column 3
    EXPECT_EQ(at(2, 7), EdfPixel(3, 0, 200, EdfFlagOutside)); // column 7 <- column 5
    EXPECT_EQ(at(0, 2), EdfPixel(0, 2, 200, EdfFlagOutside)); // row 0 <- row 4
    EXPECT_EQ(at(5, 2), EdfPixel(0, 1, 200, EdfFlagOutside)); // row 5 <- row 3
    EdfReleaseBuffer(ctx, 0);
}

} // namespace
