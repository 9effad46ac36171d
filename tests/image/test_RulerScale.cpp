// Ruler steps and labels against the worked cases: spacing by zoom, the 1-2-5 steps by the
// length 180 screen pixels cover, and the label texts by exponent.
#include "image/RulerScale.h"

#include <gtest/gtest.h>

namespace {

TEST(TickSpacing, FollowsTheZoomAt96Dpi)
{
    struct Case {
        int a, b, spacing;
    } cases[] = {{1, 1, 10},   {16, 1, 1}, {1, 20, 100}, {1, 2, 50}, {1, 50, 500},
                 {1, 25, 200}, {3, 4, 20}, {2, 1, 10},   {4, 1, 5},  {8, 1, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(ChooseTickSpacing(c.a, c.b), c.spacing) << c.a << "/" << c.b;
    // At 192 dpi a screen pixel is half as large: 100 % behaves like 50 % at 96 dpi.
    EXPECT_EQ(ChooseTickSpacing(1, 1, 192), 50);
}

TEST(RulerStep, NormalisesTheCoveredLengthToOneTwoFive)
{
    // Scale s pixels per metre, unit ratio 1 (metres), zoom 1: 180 pixels cover 180 / s units.
    struct Case {
        double covered;
        int step, exponent;
    } cases[] = {{3.7, 2, 0},  {0.037, 2, -2}, {37000, 2, 4}, {1.0, 1, 0},
                 {9.99, 5, 0}, {5.0, 5, 0},    {19.0, 1, 1}};
    for (const Case& c : cases) {
        int32_t e = 99;
        EXPECT_EQ(ChooseRulerStep(e, 1.0, 180.0 / c.covered, 1, 1, 1), c.step) << c.covered;
        EXPECT_EQ(e, c.exponent) << c.covered;
    }
    // The unit ratio and the zoom scale the length: 1.8 mm at 1000 units per metre and
    // zoom 1/2 cover 3.6 units.
    int32_t e = 0;
    EXPECT_EQ(ChooseRulerStep(e, 1000.0, 100000.0, 1, 2, 1), 2);
    EXPECT_EQ(e, 0);
    // A factor above 1 pushes the mantissa into larger multiples.
    EXPECT_EQ(ChooseRulerStep(e, 1.0, 180.0 / 3.7, 1, 1, 100), 200);
}

TEST(RulerLabel, ByExponent)
{
    EXPECT_EQ(RulerLabelText(0, -2), "0");
    EXPECT_EQ(RulerLabelText(2, -2), "0.02");
    EXPECT_EQ(RulerLabelText(4, -1), "0.4");
    EXPECT_EQ(RulerLabelText(6, 0), "6");
    EXPECT_EQ(RulerLabelText(2, 2), "200");
    EXPECT_EQ(RulerLabelText(4, 4), "4");
    EXPECT_TRUE(RulerLabelNeedsMarker(0, 4));
    EXPECT_FALSE(RulerLabelNeedsMarker(2, 4));
    EXPECT_FALSE(RulerLabelNeedsMarker(0, 3));
}

// The length-unit pane: " x" and the power of ten above 0, " 1/" and its inverse from 0 down,
// written out whole beyond the three digits a 32-bit form would hold.
TEST(RulerScaleStatus, PowerOfTenAfterTheUnit)
{
    const struct {
        const char* unit;
        int32_t exponent;
        const char* text;
    } cases[] = {{"mm", 1, "mm x10"},
                 {"um", 3, "um x1000"},
                 {"m", 5, "m x100000"},
                 {"mm", 0, "mm 1/1"},
                 {"cm", -2, "cm 1/100"},
                 {"nm", -6, "nm 1/1000000"},
                 {"pm", 12, "pm x1000000000000"}};
    for (const auto& c : cases)
        EXPECT_EQ(RulerScaleStatusText(QString::fromLatin1(c.unit), c.exponent),
                  QString::fromLatin1(c.text))
            << c.unit << " " << c.exponent;
}

} // namespace
