// Colour-model adjustment and its HSI and HLS conversions.
#include "DibTestImages.h"
#include "imageops/ColorAdjust.h"

#include <gtest/gtest.h>

// Checks AdjustDibColor on small blocks, mostly a single pixel, and the HLS and HSI conversions on
// their own. Adjustments change the block in place and return 1, or 0 when refused. Bgr values
// list blue first, while the shifts follow the order of the model's name, such as hue, lightness,
// saturation for HLS.
TEST(ColorAdjust, ShiftsByModel)
{
    struct Case {
        int model;
        double a1, a2, a3;
        Bgr in;
        Bgr out;
    };
    // Results are clamped to 0..255: in the first case red 240 + 30 stops at 255 and blue 20 - 30
    // at 0. Cyan works against red, so 10 takes red from 5 to 0.
    const Case cases[] = {
        {ColorModelRgb, 30, 0, -30, {20, 10, 240}, {0, 10, 255}},
        {ColorModelCmyk, 10, 0, 0, {9, 9, 5}, {9, 9, 0}},
        {ColorModelHls, 120, 0, 0, {0, 0, 255}, {0, 255, 0}},
        {ColorModelHls, -120, 0, 0, {0, 0, 255}, {255, 0, 0}},
        {ColorModelHls, 0, -100, 0, {30, 200, 90}, {0, 0, 0}},
        {ColorModelHsi, 0, 0, 30, {100, 100, 100}, {177, 177, 177}},
        {ColorModelHsi, 10, 0, 30, {100, 100, 100}, {100, 100, 100}}, // hue no longer undefined
        {ColorModelHsi, 0, -100, 0, {30, 200, 90}, {30, 200, 90}},    // saturation 0, hue defined
        {ColorModelRgb, 0, 0, 0, {1, 2, 3}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        PackedDibPtr d = Make24(1, 1, c.in);
        EXPECT_EQ(AdjustDibColor(d.get(), c.model, c.a1, c.a2, c.a3), 1);
        EXPECT_EQ(Px24(d.get(), 0, 0), c.out)
            << "model " << c.model << " " << c.a1 << "/" << c.a2 << "/" << c.a3 << " on " << c.in;
    }
}

TEST(ColorAdjust, HlsDesaturationKeepsLightness)
{
    PackedDibPtr d = Make24(1, 1, {0, 0, 255});
    AdjustDibColor(d.get(), ColorModelHls, 0, 0, -100);
    const Bgr p = Px24(d.get(), 0, 0);
    // Pure red has lightness (255 + 0) / 2 = 127.5, which rounds to 128 in all three channels.
    EXPECT_EQ(p, (Bgr{128, 128, 128}));
}

TEST(ColorAdjust, PaddingAndPaletteAndUnknownModel)
{
    // Width 5: 15 pixel bytes and 1 padding byte per row, which must stay.
    PackedDibPtr d = Make24(5, 2, {10, 10, 10});
    DibRow(d.get(), 0)[15] = 99;
    AdjustDibColor(d.get(), ColorModelRgb, 5, 5, 5);
    EXPECT_EQ(DibRow(d.get(), 0)[15], 99);
    // The last pixel of the second row shows that rows are stepped by the 16-byte stride, not by
    // 15 pixel bytes.
    EXPECT_EQ(Px24(d.get(), 4, 1), (Bgr{15, 15, 15}));

    PackedDibPtr p = MakeGrey8(2, 1);
    Px8(p.get(), 0, 0) = 3;
    AdjustDibColor(p.get(), ColorModelRgb, 10, 0, 0);
    // A palette image is adjusted through its table: the index stays 3 and the red of entry 3 goes
    // from 3 to 13.
    EXPECT_EQ(Px8(p.get(), 0, 0), 3);
    EXPECT_EQ(DibColors(p.get())[3].rgbRed, 13);

    // An unknown model is refused here, whereas ColorSlidersOf falls back to RGB.
    EXPECT_EQ(AdjustDibColor(d.get(), 4, 1, 1, 1), 0);
    EXPECT_EQ(AdjustDibColor(nullptr, 0, 1, 1, 1), 0);
}

TEST(ColorAdjust, ThirtyTwoBitPixelsKeepTheirFourthByte)
{
    PackedDibPtr d = MakeDib(2, 1, 32);
    uint8_t* p = GetDibBits(d.get());
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(i % 4 == 3 ? 77 : 100);
    EXPECT_EQ(AdjustDibColor(d.get(), ColorModelRgb, 10, 10, 10), 1);
    EXPECT_EQ(p[3], 77);
    EXPECT_EQ(p[7], 77);
    EXPECT_EQ(p[4], 110);
}

TEST(ColorAdjust, ConversionsRoundTrip)
{
    const Bgr colours[] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {20, 140, 200}, {7, 7, 7}};
    for (const auto& c : colours) {
        const HlsValue hls = RgbToHls(c.r, c.g, c.b);
        uint8_t r, g, b;
        HlsToRgb(hls.hue, hls.lightness, hls.saturation, r, g, b);
        EXPECT_EQ((Bgr{b, g, r}), c) << "HLS";
        const HsiValue hsi = RgbToHsi(c.r, c.g, c.b);
        // Cleared so that the HLS result still in these variables cannot pass for the HSI one.
        r = g = b = 0;
        HsiToRgb(hsi.hue, hsi.saturation, hsi.intensity, r, g, b);
        // HSI may miss by one level through rounding, while HLS has to return the exact colour.
        EXPECT_NEAR(r, c.r, 1);
        EXPECT_NEAR(g, c.g, 1);
        EXPECT_NEAR(b, c.b, 1);
    }
    // Equal channels have no hue, which is reported by a marker value instead of an angle.
    EXPECT_EQ(RgbToHsi(9, 9, 9).hue, UndefinedHue);
}
