// Brightness, contrast, gamma, HMS, invert, grey scale and channel operations.
#include "DibTestImages.h"
#include "imageops/ToneOps.h"

#include <gtest/gtest.h>

namespace {

// Level v of a one-pixel grey 24-bit image after op.
template <class Op> int MapLevel(int v, Op op)
{
    // All three channels start equal, so reading one of them back is enough for operations that
    // treat the channels alike. The operation gets the raw pointer and must work in place.
    PackedDibPtr d = Make24(1, 1, {uint8_t(v), uint8_t(v), uint8_t(v)});
    op(d.get());
    return Px24(d.get(), 0, 0).r;
}

} // namespace

TEST(ToneOps, LevelTables)
{
    struct Case {
        const char* what;
        int amount;
        int in;
        int out;
    };
    // Brightness is not a plain addition: +150 takes 100 to 242, not 250, and leaves 0 at 0. At
    // +255 black still stays black while level 1 already jumps to 255, and an amount beyond that
    // range, 300, is accepted too.
    const Case brightness[] = {{"b+150", 150, 100, 242}, {"b+150", 150, 200, 255},
                               {"b-150", -150, 100, 42}, {"b+150", 150, 0, 0},
                               {"b+255", 255, 0, 0},     {"b+255", 255, 1, 255},
                               {"b+300", 300, 7, 255}};
    for (const auto& c : brightness)
        EXPECT_EQ(MapLevel(c.in, [&](PackedDib* d) { AdjustDibBrightness(d, c.amount); }), c.out)
            << c.what << " level " << c.in;
    // Contrast pivots on the middle: with +150, level 128 stays put while 200 moves out to 242. A
    // negative amount pulls the ends inward, lifting 0 to 75.
    const Case contrast[] = {{"c+150", 150, 0, 0},
                             {"c+150", 150, 128, 128},
                             {"c+150", 150, 200, 242},
                             {"c-150", -150, 0, 75}};
    for (const auto& c : contrast)
        EXPECT_EQ(MapLevel(c.in, [&](PackedDib* d) { AdjustDibContrast(d, c.amount); }), c.out)
            << c.what << " level " << c.in;
    struct GammaCase {
        double gamma;
        int in;
        int out;
    };
    // Levels follow 255 * (v / 255) ^ gamma, rounded: 128 at gamma 2 gives 64.25, so 64, and 64 at
    // gamma 0.5 gives 127.75, so 128. Gamma 0 turns even level 0 white, since zero to the power
    // zero counts as one.
    const GammaCase gamma[] = {{2.0, 128, 64}, {2.0, 255, 255}, {0.5, 64, 128}, {0.0, 0, 255}};
    for (const auto& c : gamma)
        EXPECT_EQ(MapLevel(c.in, [&](PackedDib* d) { AdjustDibGamma(d, c.gamma); }), c.out)
            << "gamma " << c.gamma << " level " << c.in;
}

TEST(ToneOps, GammaOneReportsNothingDone)
{
    PackedDibPtr d = Make24(2, 2, {9, 9, 9});
    // Gamma 1 maps each level to itself, so the call reports 0 and the pixel is as before.
    EXPECT_EQ(AdjustDibGamma(d.get(), 1.0), 0);
    EXPECT_EQ(Px24(d.get(), 1, 1), (Bgr{9, 9, 9}));
}

TEST(ToneOps, HighlightMidtoneShadow)
{
    struct Case {
        int h, m, s;
        Bgr in;
        Bgr out;
    };
    // Pixels as (b, g, r).
    const Case cases[] = {
        {50, 0, 0, {170, 180, 200}, {220, 230, 250}},
        {50, 0, 0, {170, 170, 170}, {170, 170, 170}}, // sum exactly 510: no highlight
        {0, 20, 30, {10, 10, 10}, {60, 60, 60}},      // midtone, then shadow on the new value
        {0, 20, 30, {85, 85, 84}, {105, 105, 104}},   // sum 254, then 314: one pass only
    };
    for (const auto& c : cases) {
        PackedDibPtr d = Make24(1, 1, c.in);
        EXPECT_EQ(AdjustDibHms(d.get(), c.h, c.m, c.s), 1);
        EXPECT_EQ(Px24(d.get(), 0, 0), c.out) << c.h << "/" << c.m << "/" << c.s << " on " << c.in;
    }
    PackedDibPtr d = Make24(1, 1, {1, 2, 3});
    // Three zero amounts change nothing, which is reported as 0 like gamma 1.
    EXPECT_EQ(AdjustDibHms(d.get(), 0, 0, 0), 0);
}

TEST(ToneOps, ThirtyTwoBitImagesWalkFourBytePixels)
{
    PackedDibPtr d = MakeDib(3, 2, 32);
    for (int64_t r = 0; r < 2; ++r)
        for (int64_t x = 0; x < 3; ++x) {
            uint8_t* p = DibRow(d.get(), r) + 4 * x;
            p[0] = p[1] = p[2] = 128;
            // The fourth byte differs from the colour bytes, so a walk that stepped by three bytes
            // or treated it as a channel would show up below.
            p[3] = 7;
        }
    // The two operations build on each other: gamma 2 takes 128 to 64, then the shadow amount adds
    // 10, giving the 74 checked below.
    EXPECT_EQ(AdjustDibGamma(d.get(), 2.0), 1);
    EXPECT_EQ(AdjustDibHms(d.get(), 0, 0, 10), 1); // 64 * 3 = 192 <= 254: shadow applies
    for (int64_t r = 0; r < 2; ++r)
        for (int64_t x = 0; x < 3; ++x) {
            const uint8_t* p = DibRow(d.get(), r) + 4 * x;
            EXPECT_EQ(p[0], 74);
            EXPECT_EQ(p[2], 74);
            EXPECT_EQ(p[3], 7) << "the fourth byte is not a colour";
        }
    // A 16-bit image has no walk; it stays as it was.
    PackedDibPtr sixteen = MakeDib(3, 2, 16);
    FillPattern(sixteen.get(), 3);
    // A full copy is compared because a return of 0 alone would not prove that the pixels were
    // left alone.
    PackedDibPtr before = CloneDibBlock(sixteen.get());
    EXPECT_EQ(AdjustDibGamma(sixteen.get(), 2.0), 0);
    EXPECT_TRUE(SameBlock(sixteen.get(), before.get()));
}

TEST(ToneOps, PaletteImagesChangeOnlyTheirTable)
{
    PackedDibPtr d = MakeGrey8(3, 1);
    Px8(d.get(), 0, 0) = 100;
    // On a palette image the operation rewrites the colours and not the indexes. Entry 100 held
    // grey 100 and becomes 42, the same result as level 100 in the 24-bit table test, while the
    // pixel goes on pointing at entry 100.
    AdjustDibBrightness(d.get(), -150);
    EXPECT_EQ(Px8(d.get(), 0, 0), 100);
    EXPECT_EQ(DibColors(d.get())[100].rgbRed, 42);
}

TEST(ToneOps, InvertAndRemoveChannelOnDeepColour)
{
    // A 36-bit pixel takes three 16-bit words with values up to 4095, so inversion is 4095 - v and
    // not 65535 - v: 100 becomes 3995. The words are copied with memcpy, which avoids any
    // assumption about the alignment of the pixel bytes.
    PackedDibPtr d = MakeDib(1, 1, 36);
    uint16_t px[3] = {100, 0, 4095};
    std::memcpy(GetDibBits(d.get()), px, 6);
    EXPECT_EQ(InvertDib(d.get()), 1);
    std::memcpy(px, GetDibBits(d.get()), 6);
    EXPECT_EQ(px[0], 3995);
    EXPECT_EQ(px[1], 4095);
    EXPECT_EQ(px[2], 0);

    PackedDibPtr deep = MakeDib(2, 1, 48);
    uint16_t two[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(GetDibBits(deep.get()), two, 12);
    // Words are stored as blue, green, red, so removing red clears the third word of both pixels,
    // indexes 2 and 5, and keeps the blue word 1.
    EXPECT_EQ(FilterDibColor(deep.get(), ChannelRed), 1);
    std::memcpy(two, GetDibBits(deep.get()), 12);
    EXPECT_EQ(two[2], 0);
    EXPECT_EQ(two[5], 0);
    EXPECT_EQ(two[0], 1);
    // 4 names no channel, so the call is refused with 0.
    EXPECT_EQ(FilterDibColor(deep.get(), 4), 0);
}

TEST(ToneOps, GreyAndExtractBuildEightBitImages)
{
    // Pure red has a luminance of about 0.299 * 255 = 76.2, stored as 76. One pixel gets another
    // colour so that the image is not uniform. GrayScaleDib receives the owning pointer because an
    // 8-bit result needs a new block.
    PackedDibPtr d = Make24(3, 1, {0, 0, 255});
    SetPx24(d.get(), 2, 0, {10, 200, 30});
    EXPECT_EQ(GrayScaleDib(d), 1);
    EXPECT_EQ(d->header.biBitCount, 8);
    EXPECT_EQ(Px8(d.get(), 0, 0), 76);
    EXPECT_FALSE(IsColorDib(d.get()));

    PackedDibPtr c = Make24(3, 1, {0, 200, 0});
    // Extraction keeps the channel value as the pixel's index and puts the tint in the table:
    // entry 200 is green 200 with no red or blue, so the picture still shows in the channel's own
    // colour.
    EXPECT_EQ(ExtractDibColor(c, ChannelGreen), 1);
    EXPECT_EQ(c->header.biBitCount, 8);
    EXPECT_EQ(Px8(c.get(), 1, 0), 200);
    const RgbQuad e = DibColors(c.get())[200];
    EXPECT_EQ(e.rgbGreen, 200);
    EXPECT_EQ(e.rgbRed, 0);
    EXPECT_EQ(e.rgbBlue, 0);

    PackedDibPtr same = Make24(3, 1, {1, 2, 3});
    PackedDib* before = same.get();
    // 0 is not a valid channel here either, and a refused call must leave the caller's block in
    // place.
    EXPECT_EQ(ExtractDibColor(same, 0), 0);
    EXPECT_EQ(same.get(), before);

    PackedDibPtr grey = MakeGrey8(2, 1);
    // An image that is already 8-bit keeps its depth and has its table turned grey instead: the
    // red entry becomes 76 in green too.
    DibColors(grey.get())[5] = RgbQuad{0, 0, 255, 0};
    EXPECT_EQ(GrayScaleDib(grey), 1);
    EXPECT_EQ(grey->header.biBitCount, 8);
    EXPECT_EQ(DibColors(grey.get())[5].rgbGreen, 76);
}

TEST(ToneOps, GammaAndInvertCoverWholeRowsOfColourBytes)
{
    // Rows long enough for the vector runs, with a width that leaves a tail and row padding.
    // Gamma 2: level v becomes v * v / 255 rounded; invert: 255 - v. The fourth byte of a
    // 32-bit pixel and the padding of 24-bit rows stay.
    for (int bits : {24, 32}) {
        // 101 pixels of 24 bits fill 303 bytes of a 304-byte row, leaving one padding byte, while
        // 32-bit rows of 404 bytes have none.
        const int64_t w = 101, h = 5;
        const int step = bits / 8;
        PackedDibPtr d = MakeDib(w, h, bits);
        const int64_t stride = DibRowStride(d.get());
        // Since 7 is odd, 256 consecutive bytes run through all 256 levels, and the row term
        // shifts the pattern from row to row. The padding gets 0xAB so that any write to it is
        // noticed.
        for (int64_t r = 0; r < h; ++r)
            for (int64_t i = 0; i < stride; ++i)
                DibRow(d.get(), r)[i] = i < w * step ? uint8_t((7 * i + 31 * r) % 256) : 0xAB;
        PackedDibPtr before = CloneDibBlock(d.get());
        ASSERT_EQ(AdjustDibGamma(d.get(), 2.0), 1);
        // The inversion starts from the untouched copy, because d already holds the gamma result.
        PackedDibPtr inverted = CloneDibBlock(before.get());
        ASSERT_EQ(InvertDib(inverted.get()), 1);
        for (int64_t r = 0; r < h; ++r)
            for (int64_t i = 0; i < stride; ++i) {
                const int v = DibRow(before.get(), r)[i];
                // Only colour bytes may change: those inside the pixel run and, for 32 bits, not
                // the last byte of a group of four. The others must equal their old value after
                // both operations.
                const bool colour = i < w * step && (bits == 24 || i % 4 != 3);
                ASSERT_EQ(DibRow(d.get(), r)[i], colour ? int(v * v / 255.0 + 0.5) : v)
                    << bits << "-bit gamma, row " << r << " byte " << i;
                ASSERT_EQ(DibRow(inverted.get(), r)[i], colour ? 255 - v : v)
                    << bits << "-bit invert, row " << r << " byte " << i;
            }
    }
}
