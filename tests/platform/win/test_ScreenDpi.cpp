// DPI scaling: MulDiv rounding, the high-DPI threshold and the one-time screen read.
#include "platform/win/ScreenDpi.h"

#include <gtest/gtest.h>

namespace {

void AssumeDpi(int x, int y)
{
    ScreenDpi = ScreenDpiRecord{x, y, true};
}

} // namespace

TEST(ScreenDpi, ScalesRoundHalvesAwayFromZero)
{
    struct Case {
        int dpi;
        int n;
        int x;
    };
    const Case cases[] = {
        {96, 16, 16}, {96, 13, 13},  {96, -7, -7},  {120, 16, 20},   {144, 16, 24},
        {120, 3, 4},  {144, 13, 20}, {120, -3, -4}, {144, -13, -20}, {120, 0, 0},
    };
    for (const auto& c : cases) {
        AssumeDpi(c.dpi, c.dpi);
        EXPECT_EQ(ScaleDpiX(c.n), c.x) << c.n << " at " << c.dpi;
        EXPECT_EQ(ScaleDpiY(c.n), c.x) << c.n << " at " << c.dpi;
    }
}

TEST(ScreenDpi, PointsAndInverseConversions)
{
    AssumeDpi(120, 144);
    EXPECT_EQ(PointsToPixelsY(9), 18);    // 9 * 144 / 72
    EXPECT_EQ(PixelsToDpiUnitsX(20), 16); // 20 * 96 / 120
    EXPECT_EQ(PixelsToPointsY(18), 9);
    EXPECT_EQ(ScaleDpiX(10), 13); // horizontal form, 12.5 rounded up
    EXPECT_EQ(ScaleDpiY(10), 15);
}

TEST(ScreenDpi, MulDivEdges)
{
    EXPECT_EQ(MulDiv(5, 3, 0), -1);
    EXPECT_EQ(MulDiv(INT32_MAX, 2, 1), -1);          // does not fit
    EXPECT_EQ(MulDiv(INT32_MAX, 96, 96), INT32_MAX); // product formed in 64 bits
    EXPECT_EQ(MulDiv(5, 1, -2), -3);                 // -2.5 away from zero
}

TEST(ScreenDpi, HighDpiThreshold)
{
    AssumeDpi(143, 143);
    EXPECT_FALSE(IsHighDpi());
    AssumeDpi(144, 144);
    EXPECT_TRUE(IsHighDpi());
}

TEST(ScreenDpi, WithoutAScreenStaysAt96AndIsNotAskedAgain)
{
    ScreenDpi = ScreenDpiRecord{};
    EXPECT_EQ(ScaleDpiX(17), 17); // no GUI application in this test program
    EXPECT_TRUE(ScreenDpi.initialised);
    ScreenDpi.horizontalDpi = 192; // a later call must not read the screen again
    InitScreenDpi();
    EXPECT_EQ(ScreenDpi.horizontalDpi, 192);
}
