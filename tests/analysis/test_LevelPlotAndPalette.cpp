#include "analysis/LevelPlot.h"
#include "analysis/PseudoPalette.h"

#include "image/PackedDib.h"

#include <gtest/gtest.h>

TEST(LevelPlot, TypedLevels)
{
    EXPECT_EQ(ParseLevelBoxText(""), std::nullopt);
    EXPECT_EQ(ParseLevelBoxText("300"), -1);
    EXPECT_EQ(ParseLevelBoxText("x"), -1);
    EXPECT_EQ(ParseLevelBoxText("128"), 128);
}

TEST(LevelPlot, MarkerDrags)
{
    const QRect plot(QPoint(72, 6), QPoint(327, 100)); // 255 pixels wide: one pixel a level
    int low = 50, high = 100;
    RangeDrag d = BeginRangeDrag(plot, low, high, LevelX(plot, 50) - 2, 50, 4);
    ASSERT_EQ(d.state, 1);
    // The low marker dragged past the high one continues as the high marker.
    EXPECT_TRUE(MoveRangeDrag(d, plot, low, high, LevelX(plot, 120)));
    EXPECT_EQ(low, 100);
    EXPECT_EQ(high, 120);
    EXPECT_EQ(d.state, 2);
    // A band drag near 255 holds high there while low keeps moving.
    low = 200, high = 240;
    d = BeginRangeDrag(plot, low, high, LevelX(plot, 220), 50, 4);
    ASSERT_EQ(d.state, 3);
    MoveRangeDrag(d, plot, low, high, LevelX(plot, 250));
    EXPECT_EQ(low, 230);
    EXPECT_EQ(high, 255);
    EXPECT_EQ(LevelAt(plot, 10), 0);
    EXPECT_EQ(LevelAt(plot, 1000), 255);
}

TEST(PseudoPalette, GreyImagesTakeTheGradient)
{
    const GradientColour red{255, 0, 0}, orange{255, 128, 64};
    PackedDibPtr grey = AllocateDib(4, 4, 8); // grey palette
    ASSERT_TRUE(ApplyPseudoPalette(grey.get(), red, orange));
    const RgbQuad* t = DibColorTable(grey.get());
    EXPECT_EQ(t[0].rgbRed, 255);
    EXPECT_EQ(t[0].rgbGreen, 0);
    EXPECT_EQ(t[255].rgbGreen, 128);
    EXPECT_EQ(t[255].rgbBlue, 64);
    // Once coloured, the palette is no longer grey: nothing more is applied.
    EXPECT_FALSE(ApplyPseudoPalette(grey.get(), red, orange));

    PackedDibPtr bw = AllocateDib(8, 2, 1); // black and white palette
    ASSERT_TRUE(ApplyPseudoPalette(bw.get(), red, orange));
    EXPECT_EQ(DibColorTable(bw.get())[1].rgbGreen, 128);

    const std::vector<GradientColour> same = BuildGradient(red, red, 256);
    for (const GradientColour& c : same)
        EXPECT_EQ(c, red);
    // Hue runs without wrapping: 350° to 10° passes through green.
    const std::vector<GradientColour> wrap = BuildGradient({255, 0, 42}, {255, 42, 0}, 3);
    EXPECT_GT(wrap[1].green, wrap[1].red);
}

TEST(PseudoPalette, PaletteSizeIsHeld)
{
    // A damaged biClrUsed of one entry still gets a two-entry gradient; a huge one at most 256.
    PackedDibPtr grey = AllocateDib(4, 4, 8); // grey palette
    grey->header.biClrUsed = 1;
    EXPECT_EQ(PseudoPaletteSize(grey.get()), 1);
    grey->header.biClrUsed = 100000;
    EXPECT_EQ(PseudoPaletteSize(grey.get()), 256);
    EXPECT_EQ(PseudoPaletteSize(AllocateDib(4, 4, 24).get()), 0);
}
