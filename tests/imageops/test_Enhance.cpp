// Equalisation, the rank filter and the Enhance dispatcher.
#include "DibTestImages.h"
#include "imageops/Enhance.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Rank element by sorting the window, the definition the sliding filter must meet.
void ReferenceRank(const PackedDib* in, PackedDib* out, int side, int rank)
{
    // One byte per sample is assumed, so this reference fits 8-bit and 24-bit blocks only.
    const int ch = in->header.biBitCount == 24 ? 3 : 1;
    // Pixels closer than o to an edge have no full window and are not written, so out must already
    // hold the input there.
    const int o = (side - 1) / 2;
    // Integer division picks the element: side 3 at rank 50 gives 50 * 8 / 100 = 4, the fifth of
    // nine, and side 7 at rank 33 gives 33 * 48 / 100 = 15. Ranks 0 and 100 give the first and
    // last element.
    const int k = rank * (side * side - 1) / 100;
    for (int64_t r = o; r < in->header.biHeight - o; ++r)
        for (int64_t x = o; x < in->header.biWidth - o; ++x)
            for (int c = 0; c < ch; ++c) {
                // Each channel is sorted on its own, so an output pixel may mix channel values
                // from different neighbours. The samples come from in and never from out, which
                // therefore has to be a separate block.
                std::vector<uint8_t> v;
                for (int64_t rr = r - o; rr <= r + o; ++rr)
                    for (int64_t xx = x - o; xx <= x + o; ++xx)
                        v.push_back(DibRow(in, rr)[xx * ch + c]);
                std::sort(v.begin(), v.end());
                DibRow(out, r)[x * ch + c] = v[size_t(k)];
            }
}

} // namespace

TEST(RankFilter, MatchesTheSortedWindow)
{
    struct Case {
        int bits, side, rank;
    };
    const Case cases[] = {{8, 3, 50},   {8, 5, 50}, {8, 7, 50}, {24, 3, 0},
                          {24, 5, 100}, {8, 7, 33}, {24, 3, 50}};
    for (const auto& c : cases) {
        PackedDibPtr d = MakeDib(37, 15, c.bits);
        FillPattern(d.get(), uint32_t(c.side * 100 + c.rank));
        // The copy supplies the border that ReferenceRank leaves alone, so the comparison also
        // proves that the filter keeps the border.
        PackedDibPtr expected = CloneDibBlock(d.get());
        ReferenceRank(d.get(), expected.get(), c.side, c.rank);
        ASSERT_EQ(RankFilterDib(d.get(), c.side, 1, c.rank), 1);
        EXPECT_TRUE(SameBlock(d.get(), expected.get()))
            << c.bits << " bits, side " << c.side << ", rank " << c.rank;
    }
}

TEST(RankFilter, MediansOverLongAndOddRows)
{
    // Rows longer than the filters' inner blocks, odd widths and unaligned row ends.
    struct Case {
        int bits, side, width, height;
    };
    // The last two cases are the small limits. A 3 x 3 image has a single pixel with a full
    // window, and a 4 pixel wide image has none for side 5, so the filter must report 1 and change
    // nothing.
    const Case cases[] = {{8, 3, 1100, 4}, {24, 3, 371, 3}, {8, 5, 613, 6},
                          {24, 5, 333, 5}, {8, 3, 3, 3},    {8, 5, 4, 9}};
    for (const auto& c : cases) {
        PackedDibPtr d = MakeDib(c.width, c.height, c.bits);
        FillPattern(d.get(), uint32_t(c.width + c.side));
        PackedDibPtr expected = CloneDibBlock(d.get());
        ReferenceRank(d.get(), expected.get(), c.side, 50);
        ASSERT_EQ(RankFilterDib(d.get(), c.side, 1, 50), 1);
        EXPECT_TRUE(SameBlock(d.get(), expected.get()))
            << c.bits << " bits, side " << c.side << ", width " << c.width;
    }
}

TEST(RankFilter, TallImagesRunInBandsAndMatchTheSortedWindow)
{
    // Tall enough to be split over the row pool: every band edge must read the originals of
    // its neighbours' rows, pass after pass.
    struct Case {
        int bits, side, rank, passes, width, height;
    };
    const Case cases[] = {{8, 3, 50, 2, 97, 2000},
                          {24, 5, 50, 2, 61, 1300},
                          {8, 9, 20, 1, 45, 1700},
                          {8, 7, 50, 3, 33, 2500}};
    for (const auto& c : cases) {
        PackedDibPtr d = MakeDib(c.width, c.height, c.bits);
        FillPattern(d.get(), uint32_t(c.height + c.side));
        PackedDibPtr expected = CloneDibBlock(d.get());
        for (int pass = 0; pass < c.passes; ++pass) {
            // Each pass needs a frozen copy of the previous result. Reading from expected while
            // writing to it would feed already filtered rows into later windows.
            PackedDibPtr input = CloneDibBlock(expected.get());
            ReferenceRank(input.get(), expected.get(), c.side, c.rank);
        }
        ASSERT_EQ(RankFilterDib(d.get(), c.side, c.passes, c.rank), 1);
        EXPECT_TRUE(SameBlock(d.get(), expected.get()))
            << c.bits << " bits, side " << c.side << ", " << c.passes << " passes";
    }
}

TEST(RankFilter, HandCheckedMedianMinimumMaximum)
{
    // The window holds 1 to 9 once each, so the sorted element at index k is k + 1 and the median
    // is 5.
    auto window = [] { return Grey8FromRows({{9, 1, 8}, {2, 7, 3}, {6, 4, 5}}); };
    struct Case {
        int rank, centre;
    };
    // Ranks outside 0..100 act like the nearest end. Taken as it stands, 150 would ask for index
    // 150 * 8 / 100 = 12 of nine elements.
    for (const auto& c : {Case{50, 5}, Case{0, 1}, Case{100, 9}, Case{150, 9}, Case{-5, 1}}) {
        PackedDibPtr d = window();
        ASSERT_EQ(RankFilterDib(d.get(), 3, 1, c.rank), 1);
        EXPECT_EQ(Px8(d.get(), 1, 1), c.centre) << "rank " << c.rank;
        // Row 0 is the bottom row of the picture, so this corner is the 6 and not the 9.
        EXPECT_EQ(Px8(d.get(), 0, 0), 6) << "the border keeps the pass input";
    }
}

TEST(RankFilter, PackedRowsAreFilteredPerPixel)
{
    // A 1-bit image of width 20 with one stray set pixel in a clear area: the
    // median removes it and nothing past the row's 20 pixels is touched.
    PackedDibPtr d = MakeDib(20, 5, 1);
    // One set pixel among nine leaves the middle element at 0 in every window that contains it.
    SetRowIndex(DibRow(d.get(), 2), 10, 1, 1);
    for (int64_t r = 0; r < 5; ++r)
        DibRow(d.get(), r)[3] = 0xAB; // padding byte
    // Twenty pixels fill two and a half bytes, so byte 3 of the four-byte row holds no picture and
    // must come through unchanged.
    ASSERT_EQ(RankFilterDib(d.get(), 3, 1, 50), 1);
    EXPECT_EQ(GetRowIndex(DibRow(d.get(), 2), 10, 1), 0);
    EXPECT_EQ(DibRow(d.get(), 2)[3], 0xAB);

    PackedDibPtr four = MakeDib(5, 3, 4);
    for (int64_t r = 0; r < 3; ++r)
        for (int64_t x = 0; x < 5; ++x)
            SetRowIndex(DibRow(four.get(), r), x, 4, x == 2 && r == 1 ? 15 : 3);
    // Rank 100 takes the maximum, so the single 15 spreads to its neighbours in row 1. Row 0 is
    // border in an image three rows high and keeps its 3.
    ASSERT_EQ(RankFilterDib(four.get(), 3, 1, 100), 1);
    EXPECT_EQ(GetRowIndex(DibRow(four.get(), 1), 1, 4), 15);
    EXPECT_EQ(GetRowIndex(DibRow(four.get(), 1), 3, 4), 15);
    EXPECT_EQ(GetRowIndex(DibRow(four.get(), 0), 2, 4), 3);
}

TEST(Equalize, TransferCurves)
{
    // The log curve ends slightly above 255 and the exponential one starts below 0, so a caller
    // has to limit the result before storing it in a byte.
    EXPECT_NEAR(EqualizeTransfer(EqualizeLog, 1.0), 255.09, 0.01);
    EXPECT_LT(EqualizeTransfer(EqualizeExp, 0.0), 0.0);
    // The expected values agree with (e + 255)^p - e, which is 1 - e at p = 0, about 13.3 at 0.5
    // and exactly 255 at 1.
    EXPECT_NEAR(EqualizeTransfer(EqualizeExp, 1.0), 255.0, 1e-9);
    EXPECT_DOUBLE_EQ(EqualizeTransfer(EqualizeUniform, 0.5), 127.5);
}

TEST(Equalize, WholeImage)
{
    struct Case {
        int (*op)(PackedDib*);
        int level, out;
    };
    // A single level has a cdf of 1 whatever its value, so each curve sends it to its top end,
    // limited to 255.
    const Case cases[] = {
        {EqualizeDibUniform, 40, 255}, {EqualizeDibLog, 40, 255}, {EqualizeDibExp, 40, 255}};
    for (const auto& c : cases) {
        PackedDibPtr d = MakeGrey8(6, 4, uint8_t(c.level));
        ASSERT_EQ(c.op(d.get()), 1);
        EXPECT_EQ(Px8(d.get(), 5, 3), c.out);
    }
    // Half at 0, half at 100: cdf 0.5 then 1.
    PackedDibPtr two = MakeGrey8(10, 1);
    for (int x = 5; x < 10; ++x)
        Px8(two.get(), x, 0) = 100;
    // The operations work in place, so the copies for the other two curves must be taken before
    // the first one runs.
    PackedDibPtr log = CloneDibBlock(two.get());
    PackedDibPtr exp = CloneDibBlock(two.get());
    ASSERT_EQ(EqualizeDibUniform(two.get()), 1);
    // 0.5 * 255 = 127.5 is cut down to 127, not rounded up.
    EXPECT_EQ(Px8(two.get(), 0, 0), 127);
    EXPECT_EQ(Px8(two.get(), 9, 0), 255);
    ASSERT_EQ(EqualizeDibLog(log.get()), 1);
    EXPECT_EQ(Px8(log.get(), 0, 0), 220); // 50 ln(1 + 81.66)
    ASSERT_EQ(EqualizeDibExp(exp.get()), 1);
    EXPECT_EQ(Px8(exp.get(), 0, 0), 13); // sqrt(e + 255) - e

    // Colour: one table from the luminance, so a grey stays grey.
    PackedDibPtr colour = Make24(4, 1, {50, 50, 50});
    // One pure red pixel makes this a real colour image. With a separate table per channel its 0
    // and 200 would shift the curves differently and tint the greys.
    SetPx24(colour.get(), 0, 0, {0, 0, 200});
    ASSERT_EQ(EqualizeDibUniform(colour.get()), 1);
    const Bgr grey = Px24(colour.get(), 2, 0);
    EXPECT_TRUE(grey.b == grey.g && grey.g == grey.r) << grey;
    EXPECT_EQ(EqualizeDibUniform(MakeDib(4, 4, 32).get()), 0);
}

TEST(Equalize, StretchFindsTheLevelsAndKeepsAnImageWithoutSpread)
{
    PackedDibPtr d = MakeGrey8(100, 1);
    // Level 50 + x occurs once, so the cdf at x is (x + 1) / 100: 0.04 at x = 3 and 0.96 at x =
    // 95. These two become the ends of the stretch.
    for (int x = 0; x < 100; ++x)
        Px8(d.get(), x, 0) = uint8_t(50 + x);
    ASSERT_EQ(EqualizeDibStretch(d.get()), 1);
    // cdf > 0.03 first at level 53, cdf < 0.97 last at level 145.
    EXPECT_EQ(Px8(d.get(), 3, 0), 0);
    EXPECT_EQ(Px8(d.get(), 95, 0), 255);
    EXPECT_EQ(Px8(d.get(), 49, 0), (99 - 53) * 255 / (145 - 53));

    // With one level the first one above 0.03 is 77 and the last one below 0.97 is 76, which
    // leaves no range to stretch. The call still reports 1.
    PackedDibPtr flat = MakeGrey8(10, 10, 77);
    ASSERT_EQ(EqualizeDibStretch(flat.get()), 1);
    EXPECT_EQ(Px8(flat.get(), 4, 4), 77);
}

TEST(Equalize, Tiles)
{
    // Larger than the image: unchanged.
    PackedDibPtr d = MakeGrey8(10, 10, 40);
    // Sides that are too large, zero or negative count as nothing to do and report 1, while a null
    // block reports 0.
    EXPECT_EQ(EqualizeDibTilesUniform(d.get(), 11), 1);
    EXPECT_EQ(Px8(d.get(), 0, 0), 40);
    EXPECT_EQ(EqualizeDibTilesUniform(d.get(), 0), 1);
    EXPECT_EQ(EqualizeDibTilesUniform(d.get(), -3), 1);
    EXPECT_EQ(Px8(d.get(), 0, 0), 40);
    EXPECT_EQ(EqualizeDibTilesUniform(nullptr, 4), 0);

    // 100 x 70 with side 56: one tile of every pixel, same as the whole image.
    PackedDibPtr a = MakeGrey8(100, 70);
    FillPattern(a.get(), 8);
    PackedDibPtr b = CloneDibBlock(a.get());
    ASSERT_EQ(EqualizeDibTilesUniform(a.get(), 56), 1);
    ASSERT_EQ(EqualizeDibUniform(b.get()), 1);
    EXPECT_TRUE(SameBlock(a.get(), b.get()));

    // Two tiles side by side, each equalised on its own: top-left tile of an
    // 4 x 2 image with side 2 holds levels 10 and 20, the right tile 200 and 220.
    PackedDibPtr t = Grey8FromRows({{10, 20, 200, 220}, {10, 20, 200, 220}});
    ASSERT_EQ(EqualizeDibTilesUniform(t.get(), 2), 1);
    // Each tile has two levels at cdf 0.5 and 1, hence 127 and 255 twice. One curve for the whole
    // image would have given 63, 127, 191 and 255.
    EXPECT_EQ(Rows8(t.get()), (std::vector<std::vector<int>>(2, {127, 255, 127, 255})));

    // A tile whose stretch levels lie at most 4 apart stays.
    PackedDibPtr narrow = Grey8FromRows({{10, 11, 12, 13}, {10, 11, 12, 13}});
    PackedDibPtr before = CloneDibBlock(narrow.get());
    ASSERT_EQ(EqualizeDibTilesStretch(narrow.get(), 2), 1);
    EXPECT_TRUE(SameBlock(narrow.get(), before.get()));

    // 24-bit tiles scale the channels by the luminance curve; black stays black.
    // Luminance 43.7 at cdf 0.25 gives the factor 63.75 / 43.7.
    PackedDibPtr colour = Make24(2, 2, {255, 255, 255});
    SetPx24(colour.get(), 0, 0, {20, 40, 60});
    ASSERT_EQ(EqualizeDibTilesUniform(colour.get(), 2), 1);
    // The factor is about 1.459, so 20, 40 and 60 become 29.2, 58.4 and 87.5, all cut down. One
    // factor for the three channels keeps their proportions, apart from that cut.
    EXPECT_EQ(Px24(colour.get(), 0, 0), (Bgr{29, 58, 87}));
    EXPECT_EQ(Px24(colour.get(), 1, 1), (Bgr{255, 255, 255}));
    PackedDibPtr black = Make24(2, 2, {0, 0, 0});
    // Luminance 0 allows no quotient for the factor, so black needs a path of its own although its
    // cdf here is 1.
    ASSERT_EQ(EqualizeDibTilesLog(black.get(), 2), 1);
    EXPECT_EQ(Px24(black.get(), 1, 0), (Bgr{0, 0, 0}));
}

TEST(EnhanceDispatch, Table)
{
    struct Case {
        int code, sizeIndex, local, mapping, result;
    };
    // Equalization accepts size index 9, so it does not depend on that argument. Its local flag is
    // refused at 2 and its mapping at 4, and code 42 shows that an unknown filter is refused as
    // well.
    const Case cases[] = {{EnhanceLowPass, 0, 0, 0, 1},
                          {EnhanceHighPass, 2, 0, 0, 1},
                          {EnhanceGauss, 1, 0, 0, 1},
                          {EnhanceHighGauss, 2, 0, 0, 1},
                          {EnhanceSharpness, 3, 0, 0, 0},
                          {EnhanceMedian, 1, 0, 0, 1},
                          {EnhanceRank, -1, 0, 0, 0},
                          {EnhanceEqualization, 9, 0, 2, 1},
                          {EnhanceEqualization, 0, 1, 3, 1},
                          {EnhanceEqualization, 0, 2, 0, 0},
                          {EnhanceEqualization, 0, 0, 4, 0},
                          {EnhanceFlatten, 0, 0, 0, 0},
                          {42, 0, 0, 0, 0}};
    for (const auto& c : cases) {
        PackedDibPtr d = MakeGrey8(16, 16);
        FillPattern(d.get(), 2);
        PackedDibPtr before = CloneDibBlock(d.get());
        EXPECT_EQ(
            ApplyEnhanceFilter(d.get(), c.sizeIndex, 1, 10, 8, 50, c.code, c.local, c.mapping),
            c.result)
            << "code " << c.code;
        // A refused call must leave the block as it was, so a caller can go on using the image
        // after a 0.
        if (c.result == 0) {
            EXPECT_TRUE(SameBlock(d.get(), before.get())) << "code " << c.code;
        }
    }
}
