// HslColor lazy conversions.
#include "imageops/HslColor.h"

#include <gtest/gtest.h>

// Converts one HslColor between RGB bytes and hue, saturation and lightness, in both directions.
// The object holds both forms with a valid flag for each: a Set call stores one form, and an
// Update call computes the other only while its flag is clear. Writing a member directly leaves
// the flags alone, so a test has to clear one by hand to force the work.
TEST(HslColor, KnownColours)
{
    struct Case {
        uint8_t r, g, b;
        float hue, saturation, lightness;
    };
    // Pure red is expected at hue 360, not 0; grey has hue and saturation 0, and its lightness is
    // (128 + 128) / 510.
    const Case cases[] = {{255, 0, 0, 360.0f, 1.0f, 0.5f},
                          {0, 255, 0, 120.0f, 1.0f, 0.5f},
                          {0, 0, 255, 240.0f, 1.0f, 0.5f},
                          {128, 128, 128, 0.0f, 0.0f, 256.0f / 510.0f}};
    for (const auto& c : cases) {
        HslColor colour;
        colour.SetRgb(c.r, c.g, c.b);
        colour.UpdateHsl();
        EXPECT_FLOAT_EQ(colour.hue, c.hue) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_FLOAT_EQ(colour.saturation, c.saturation);
        EXPECT_FLOAT_EQ(colour.lightness, c.lightness);
        // Clearing the flag and spoiling the bytes makes sure the values compared below come from
        // the HSL form.
        colour.rgbValid = false;
        colour.red = colour.green = colour.blue = 1;
        colour.UpdateRgb();
        EXPECT_EQ(colour.red, c.r);
        EXPECT_EQ(colour.green, c.g);
        EXPECT_EQ(colour.blue, c.b);
    }
}

TEST(HslColor, GreyIsCutNotRounded)
{
    HslColor colour;
    colour.SetHsl(0.0f, 0.0f, 0.4999f);
    colour.UpdateRgb();
    EXPECT_EQ(colour.red, 127);
    EXPECT_EQ(colour.blue, 127);
}

TEST(HslColor, ValidFlagsDecideRecomputation)
{
    HslColor colour;
    colour.SetRgb(0, 0, 255);
    colour.UpdateHsl();
    colour.red = 255; // written without clearing hslValid
    colour.UpdateHsl();
    EXPECT_FLOAT_EQ(colour.hue, 240.0f);
    colour.SetRgb(0, 255, 0);
    colour.UpdateHsl();
    EXPECT_FLOAT_EQ(colour.hue, 120.0f);
}
