// Curves, range stretch and automatic range.
#include "DibTestImages.h"
#include "imageops/Curves.h"

#include <gtest/gtest.h>

namespace {

// Checks the level operations on small DIBs built in memory: a stretch between two bounds, curve
// tables applied to pixels or to a colour table, and a range found from the pixel counts. The
// operations change the block in place and report 1 or 0, so a test that needs the old pixels
// clones the block first. Identity gives tables that map each level to itself, and a test then
// bends single entries to see their effect alone.
CurveTables Identity()
{
    CurveTables t{};
    for (int c = 0; c < 4; ++c)
        for (int v = 0; v < 256; ++v)
            t.table[c][v] = v;
    return t;
}

int Stretched(int v, int low, int high)
{
    PackedDibPtr d = Make24(1, 1, {uint8_t(v), uint8_t(v), uint8_t(v)});
    StretchDibRange(d.get(), low, high);
    return Px24(d.get(), 0, 0).g;
}

} // namespace

TEST(Curves, StretchRange)
{
    struct Case {
        int low, high, in, out;
    };
    // Levels scale as (in - low) * 255 / (high - low), cut to an integer: 100 in 50..150 gives 50
    // * 255 / 100 = 127. Equal bounds put the step just after low, crossed bounds put it at low
    // itself.
    const Case cases[] = {{100, 100, 99, 0},    {100, 100, 100, 0}, {100, 100, 101, 255},
                          {100, 100, 200, 255}, {150, 50, 149, 0},  {150, 50, 150, 255},
                          {150, 50, 100, 0},    {0, 255, 77, 77},   {50, 150, 100, 127}};
    for (const auto& c : cases)
        EXPECT_EQ(Stretched(c.in, c.low, c.high), c.out)
            << c.low << ".." << c.high << " at " << c.in;
    PackedDibPtr d = Make24(1, 1);
    // The bounds are passed by reference, and equal ones come back with high raised to low + 1.
    int low = 100, high = 100;
    EXPECT_EQ(StretchDibRange(d.get(), low, high), 1);
    EXPECT_EQ(high, 101);
    PackedDibPtr wide = MakeDib(1, 1, 32);
    EXPECT_EQ(StretchDibRange(wide.get(), low, high), 0);
}

TEST(Curves, IdentityCurves)
{
    CurveTables t = Identity();
    t.table[CurveRed][0] = 0x1200; // only the low byte counts
    PackedDibPtr colour = Make24(3, 2);
    FillPattern(colour.get(), 21);
    for (int64_t r = 0; r < 2; ++r)
        for (int64_t x = 0; x < 3; ++x)
            if (Px24(colour.get(), x, r).r == 0)
                SetPx24(colour.get(), x, r, {1, 1, 1});
    PackedDibPtr before = CloneDibBlock(colour.get());
    ASSERT_EQ(ApplyDibCurves(colour.get(), t), 1);
    EXPECT_TRUE(SameBlock(colour.get(), before.get()));

    PackedDibPtr palette = MakeGrey8(2, 2);
    // The members run blue, green, red, reserved, so red is 3. This one unequal entry makes the
    // table coloured, and even identity curves must clear its reserved byte.
    DibColors(palette.get())[9] = RgbQuad{1, 2, 3, 44};
    ASSERT_EQ(ApplyDibCurves(palette.get(), t), 1);
    const RgbQuad e = DibColors(palette.get())[9];
    EXPECT_EQ(e.rgbRed, 3);
    EXPECT_EQ(e.rgbReserved, 0);

    PackedDibPtr grey = MakeGrey8(2, 2);
    for (int i = 0; i < 256; ++i)
        DibColors(grey.get())[i] = RgbQuad{uint8_t(255 - i), uint8_t(255 - i), uint8_t(255 - i), 0};
    ASSERT_EQ(ApplyDibCurves(grey.get(), t), 1);
    EXPECT_TRUE(IsGreyDib(grey.get())) << "a grey table becomes the ramp through the master curve";
}

TEST(Curves, MasterThenChannel)
{
    CurveTables t = Identity();
    for (int v = 0; v < 256; ++v) {
        t.table[CurveMaster][v] = 255 - v;
        t.table[CurveBlue][v] = v / 2;
    }
    PackedDibPtr d = Make24(1, 1, {10, 20, 30});
    ASSERT_EQ(ApplyDibCurves(d.get(), t), 1);
    // Blue shows the order: master turns 10 into 245, then the blue curve halves it to 122. The
    // other order would give 5 and then 250.
    EXPECT_EQ(Px24(d.get(), 0, 0), (Bgr{122, 235, 225}));
    PackedDibPtr one = MakeDib(1, 1, 1);
    DibColors(one.get())[1] = RgbQuad{255, 255, 255, 0};
    ASSERT_EQ(ApplyDibCurves(one.get(), t), 1);
    EXPECT_EQ(DibColors(one.get())[1].rgbBlue, 0) << "1-bit tables use the master curve only";
}

TEST(Curves, AutoRange)
{
    PackedDibPtr d = Make24(1000, 1000, {0, 0, 0});
    for (int64_t r = 0; r < 1000; ++r)
        for (int64_t x = 0; x < 1000; ++x)
            if (r * 1000 + x >= 5000)
                SetPx24(d.get(), x, r, {100, 100, 100});
    int low = -1, high = -1;
    ASSERT_EQ(AutoRangeDib(d.get(), low, high), 1);
    // 5,000 pixels at 0 are not above the low count of 5,000; 100 is the first level above.
    EXPECT_EQ(low, 100);
    // High is the last level whose running count is still within the high count, so it can end up
    // one below low.
    EXPECT_EQ(high, 99);

    PackedDibPtr u = Make24(4, 4, {90, 90, 90});
    ASSERT_EQ(AutoRangeDib(u.get(), low, high), 1);
    EXPECT_EQ(low, 90);
    EXPECT_EQ(high, 89);
    EXPECT_EQ(Px24(u.get(), 2, 2), (Bgr{90, 90, 90})) << "a uniform image keeps its level";

    PackedDibPtr one = MakeDib(3, 1, 1);
    DibColors(one.get())[1] = RgbQuad{255, 255, 255, 0};
    ASSERT_EQ(AutoRangeDib(one.get(), low, high), 1);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 254);
    EXPECT_EQ(DibColors(one.get())[1].rgbRed, 255);
    EXPECT_EQ(DibColors(one.get())[0].rgbRed, 0);

    PackedDibPtr spread = Make24(4, 1);
    for (int x = 0; x < 4; ++x)
        SetPx24(spread.get(), x, 0,
                {uint8_t(50 + 50 * x), uint8_t(50 + 50 * x), uint8_t(50 + 50 * x)});
    ASSERT_EQ(AutoRangeDib(spread.get(), low, high), 1);
    // Four pixels: low count 0, high count 3, so the range is 50..199.
    EXPECT_EQ(low, 50);
    EXPECT_EQ(high, 199);
    // 100 becomes (100 - 50) * 255 / 149 = 85, and 200 lies above high and so becomes 255.
    EXPECT_EQ(Px24(spread.get(), 1, 0).r, 85);
    EXPECT_EQ(Px24(spread.get(), 3, 0).r, 255);
}
