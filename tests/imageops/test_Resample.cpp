// Rotation by any angle and resizing.
#include "DibTestImages.h"
#include "imageops/Resample.h"

#include <gtest/gtest.h>

TEST(Resample, AngleReduction)
{
    // Whole turns in either direction, and a remainder as small as 0.005 degrees, count as no
    // rotation: the call returns 0 and leaves the same block in the pointer, so callers can tell
    // that nothing was replaced.
    for (float angle : {360.0f, 720.0f, 0.005f, -360.0f}) {
        PackedDibPtr d = Make24(4, 3);
        PackedDib* before = d.get();
        EXPECT_EQ(RotateDib(d, angle, 0), 0) << angle;
        EXPECT_EQ(d.get(), before);
    }
    // 450 degrees reduces to 90, a quarter turn that swaps the sides: 3 by 2 becomes 2 by 3. The
    // first input column, read from its last row to its first, becomes the first output row, {4,
    // 1}.
    PackedDibPtr d = Grey8FromRows({{1, 2, 3}, {4, 5, 6}});
    ASSERT_EQ(RotateDib(d, 450.0f, 0), 1);
    EXPECT_EQ(Rows8(d.get()), (std::vector<std::vector<int>>{{4, 1}, {5, 2}, {6, 3}}));
}

TEST(Resample, RotationEnlargesAndFillsWhite)
{
    // The new canvas is the bounding box of the turned image: (100 + 50) * 0.7071 is about 106.07
    // on both axes, cut to 106. Its corners lie outside the source and take the white fill, while
    // the centre still samples black.
    PackedDibPtr d = Make24(100, 50, {0, 0, 0});
    ASSERT_EQ(RotateDib(d, 45.0f, 0), 1);
    EXPECT_EQ(d->header.biWidth, 106);
    EXPECT_EQ(d->header.biHeight, 106);
    EXPECT_EQ(Px24(d.get(), 0, 0), (Bgr{255, 255, 255}));
    EXPECT_EQ(Px24(d.get(), 105, 105), (Bgr{255, 255, 255}));
    EXPECT_EQ(Px24(d.get(), 53, 53), (Bgr{0, 0, 0}));

    // Turning back does not restore the size, because the second rotation encloses the whole
    // canvas of the first, white corners included: 40 by 30 grows to roughly 50 by 46, and then
    // grows again.
    PackedDibPtr twice = Make24(40, 30, {0, 0, 0});
    ASSERT_EQ(RotateDib(twice, 30.0f, 1), 1);
    ASSERT_EQ(RotateDib(twice, -30.0f, 1), 1);
    EXPECT_GT(twice->header.biWidth, 40);
    EXPECT_GT(twice->header.biHeight, 30);
    EXPECT_EQ(Px24(twice.get(), 0, 0), (Bgr{255, 255, 255}));
}

TEST(Resample, PaletteRotationFillsWithAnIndexOfTheTable)
{
    // A short table: index 255 does not exist, the nearest colour to white does.
    PackedDibPtr d = MakeDib(8, 8, 8, 3);
    RgbQuad* t = DibColors(d.get());
    // Entries are in blue, green, red order, so entry 2 is pure red. Entry 1 differs from white by
    // 5 per channel, which makes it the fill index expected in the corner.
    t[0] = RgbQuad{0, 0, 0, 0};
    t[1] = RgbQuad{250, 250, 250, 0};
    t[2] = RgbQuad{0, 0, 255, 0};
    ASSERT_EQ(RotateDib(d, 30.0f, 0), 1);
    EXPECT_EQ(Px8(d.get(), 0, 0), 1);
    for (int64_t r = 0; r < d->header.biHeight; ++r)
        for (int64_t x = 0; x < d->header.biWidth; ++x)
            EXPECT_LT(Px8(d.get(), x, r), 3);
}

TEST(Resample, ResizeKeepsPhysicalSizeAndRefusesSameSize)
{
    PackedDibPtr d = Make24(1000, 4, {10, 20, 30});
    // The resolution scales with the pixel count so that the printed size stays the same: 10000 *
    // 500 / 1000 = 5000 horizontally. The height stays at 4 rows, so the vertical value must not
    // move.
    d->header.biXPelsPerMeter = 10000;
    d->header.biYPelsPerMeter = 3000;
    ASSERT_EQ(ResizeDib(d, 500, 4, ResizeBilinear), 1);
    EXPECT_EQ(d->header.biXPelsPerMeter, 5000);
    EXPECT_EQ(d->header.biYPelsPerMeter, 3000);
    EXPECT_EQ(Px24(d.get(), 250, 2), (Bgr{10, 20, 30}));
    EXPECT_EQ(ResizeDib(d, 500, 4, ResizeBilinear), 0);
}

TEST(Resample, PaletteResizeMapsToNearestEntry)
{
    PackedDibPtr d = MakeGrey8(4, 4);
    // Fifty neighbouring indexes share one colour here, so the checks below compare the colour an
    // index leads to and not the index itself.
    RgbQuad* t = DibColors(d.get());
    for (int i = 0; i < 256; ++i) // a coarse grey table: multiples of 50 only
        t[i] = RgbQuad{uint8_t(std::min(255, (i / 50) * 50)), uint8_t(std::min(255, (i / 50) * 50)),
                       uint8_t(std::min(255, (i / 50) * 50)), 0};
    for (int x = 0; x < 4; ++x)
        for (int r = 0; r < 4; ++r)
            Px8(d.get(), x, r) = uint8_t(x < 2 ? 0 : 150);
    ASSERT_EQ(ResizeDib(d, 8, 8, ResizeBilinear), 1);
    EXPECT_EQ(d->header.biBitCount, 8);
    for (int64_t x = 0; x < 8; ++x) {
        const RgbQuad e = DibColors(d.get())[Px8(d.get(), x, 3)];
        EXPECT_EQ(e.rgbRed % 50, 0) << x;
    }
    // Output column 3 samples source position 3 * 4 / 8 = 1.5, halfway between colour 0 in column
    // 1 and colour 150 in column 2. The blend of 75 is not in the table and is equally far from 50
    // and 100.
    EXPECT_EQ(DibColors(d.get())[Px8(d.get(), 3, 3)].rgbRed,
              50); // 75 lies nearest 50 (first on tie)
}

TEST(Resample, SamplersStayInsideTheImage)
{
    // Last column of an upscale samples past the last pixel centre: it takes the
    // last pixel itself rather than blending with its neighbour.
    PackedDibPtr d = MakeGrey8(10, 1);
    for (int x = 0; x < 10; ++x)
        Px8(d.get(), x, 0) = uint8_t(10 * x);
    ASSERT_EQ(ResizeDib(d, 20, 1, ResizeBilinear), 1);
    EXPECT_EQ(Px8(d.get(), 19, 0), 90);
    // Column 1 samples position 0.5, halfway between 0 and 10. Column 19 samples 9.5, where the
    // missing right neighbour is replaced by the last pixel, 90.
    EXPECT_EQ(Px8(d.get(), 1, 0), 5);

    // One-pixel-wide and -high sources through every sampler.
    for (int method : {ResizeBilinear, ResizeBicubic}) {
        // With a single column no horizontal neighbour exists, so a flat 77 survives only if the
        // samplers hold their reads at the edge and their weights sum to one.
        PackedDibPtr line = MakeGrey8(1, 5, 77);
        ASSERT_EQ(ResizeDib(line, 3, 9, method), 1);
        EXPECT_EQ(Px8(line.get(), 2, 8), 77);
        PackedDibPtr dot = MakeGrey8(1, 1, 33);
        // RotateDib numbers its samplers one lower than the resize constants do, hence the
        // subtraction.
        ASSERT_EQ(RotateDib(dot, 17.0f, method - 1), 1);
    }
    // Eight of the nine pixels lie on the border, so nearly all samples need neighbours from
    // beyond the image.
    PackedDibPtr edge = Make24(3, 3, {200, 100, 50});
    ASSERT_EQ(RotateDib(edge, 10.0f, 1), 1);
}

TEST(Resample, CubicWeightAndMulDiv)
{
    EXPECT_FLOAT_EQ(CubicWeight(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(CubicWeight(1.0f), 0.0f);
    // The weight depends on the distance alone, so negative offsets are valid. For a sample midway
    // between pixels, the four weights -0.125, 0.625, 0.625 and -0.125 sum to 1, which keeps flat
    // areas flat.
    EXPECT_FLOAT_EQ(CubicWeight(-0.5f), 0.625f);
    EXPECT_FLOAT_EQ(CubicWeight(1.5f), -0.125f);
    EXPECT_FLOAT_EQ(CubicWeight(2.0f), 0.0f);
    EXPECT_EQ(MulDiv32(10000, 500, 1000), 5000);
    // Halves round away from zero on both sides: 1.5 gives 2 and -1.5 gives -2. A zero divisor
    // yields -1 instead of a division fault.
    EXPECT_EQ(MulDiv32(3, 1, 2), 2);
    EXPECT_EQ(MulDiv32(-3, 1, 2), -2);
    EXPECT_EQ(MulDiv32(1, 1, 0), -1);
}

TEST(Resample, GreyBilinearFollowsThePixelRule)
{
    // Stored position (j, i) of the output samples the source at (j w / newW, i h / newH); the
    // right and upper neighbours are held at the last column and row.
    struct Case {
        int64_t w, h, newW, newH;
    };
    // The sizes cover shrinking, enlarging, a single column, a single row, a strong reduction and
    // a change of height alone.
    const Case cases[] = {{37, 23, 25, 16}, {40, 30, 97, 71}, {1, 9, 5, 4},
                          {9, 1, 4, 6},     {64, 64, 3, 3},   {33, 17, 33, 40}};
    uint32_t seed = 12345;
    for (const Case& c : cases) {
        PackedDibPtr d = MakeGrey8(c.w, c.h);
        // The fixed seed makes failures repeatable. The top byte is taken because the low bits of
        // such a generator repeat after very short periods.
        for (int64_t r = 0; r < c.h; ++r)
            for (int64_t x = 0; x < c.w; ++x)
                Px8(d.get(), x, r) = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
        // ResizeDib replaces the block in d, so the expected values need their own copy of the
        // source.
        PackedDibPtr src = CloneDibBlock(d.get());
        ASSERT_EQ(ResizeDib(d, int32_t(c.newW), int32_t(c.newH), ResizeBilinear), 1);
        // The expected positions are computed in float, because the comparison is exact and double
        // precision could move a value across an integer boundary.
        const float scaleX = float(c.w) / float(c.newW), scaleY = float(c.h) / float(c.newH);
        for (int64_t i = 0; i < c.newH; ++i) {
            const float sy = scaleY * float(i);
            const int64_t y0 = std::min(int64_t(sy), c.h - 1), y1 = std::min(y0 + 1, c.h - 1);
            const float fy = sy - float(y0);
            for (int64_t j = 0; j < c.newW; ++j) {
                const float sx = scaleX * float(j);
                const int64_t x0 = std::min(int64_t(sx), c.w - 1), x1 = std::min(x0 + 1, c.w - 1);
                const float fx = sx - float(x0);
                // The blend is truncated, not rounded. Where x1 equals x0 at the last column, the
                // two horizontal weights fall on the same pixel and return it unchanged.
                const float v = (1 - fx) * (1 - fy) * Px8(src.get(), x0, y0) +
                                fx * (1 - fy) * Px8(src.get(), x1, y0) +
                                (1 - fx) * fy * Px8(src.get(), x0, y1) +
                                fx * fy * Px8(src.get(), x1, y1);
                ASSERT_EQ(Px8(d.get(), j, i), int(std::clamp(v, 0.0f, 255.0f)))
                    << c.w << "x" << c.h << " -> " << c.newW << "x" << c.newH << " at " << j << ","
                    << i;
            }
            // Rows are padded to a multiple of four bytes: a width of 25 gives a stride of 28, so
            // three bytes must be zero.
            for (int64_t x = c.newW; x < DibRowStride(d.get()); ++x)
                ASSERT_EQ(DibRow(d.get(), i)[x], 0) << "padding of row " << i;
        }
    }
}

TEST(Resample, ResizedRowsHaveClearedPadding)
{
    // The output block is not cleared before the pixels are written, so its row padding must be
    // cleared on its own. A freed block of the output's size full of 0xFF is what the allocator
    // most likely hands out next.
    struct Case {
        int bits, newW, newH;
    };
    // These sizes leave 1, 3 and 3 padding bytes: 15 of 16, 21 of 24 and 5 of 8 bytes are used.
    for (const Case c : {Case{24, 5, 3}, Case{24, 7, 2}, Case{8, 5, 3}}) {
        // The source is allocated before the dirty block is freed, otherwise it could take that
        // memory itself and leave none for the output.
        PackedDibPtr d = c.bits == 24 ? Make24(9, 6, {10, 20, 30}) : MakeGrey8(9, 6, 40);
        // The colour table of an 8-bit image is added separately, 256 entries of four bytes, so
        // that the freed block matches the output's full size.
        const int64_t outBytes = DibBlockSize(c.newW, c.newH, c.bits) + (c.bits == 8 ? 256 * 4 : 0);
        {
            PackedDibPtr dirty(static_cast<PackedDib*>(std::malloc(size_t(outBytes))));
            ASSERT_TRUE(dirty);
            std::memset(dirty.get(), 0xFF, size_t(outBytes));
        }
        ASSERT_EQ(ResizeDib(d, c.newW, c.newH, ResizeBilinear), 1);
        const int64_t used = int64_t(c.newW) * (c.bits / 8);
        for (int64_t r = 0; r < c.newH; ++r) {
            for (int64_t x = used; x < DibRowStride(d.get()); ++x)
                ASSERT_EQ(DibRow(d.get(), r)[x], 0) << c.bits << "-bit row " << r << " byte " << x;
            // A flat source makes the result independent of the blending: 24-bit bytes repeat 10,
            // 20, 30 and 8-bit ones are all 40. This also shows that clearing the padding did not
            // touch pixels.
            for (int64_t x = 0; x < used; ++x)
                ASSERT_EQ(DibRow(d.get(), r)[x], c.bits == 24 ? 10 + 10 * (x % 3) : 40);
        }
    }
}
