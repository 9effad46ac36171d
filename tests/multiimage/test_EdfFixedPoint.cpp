// Fixed-point rules of the EDF methods: reconstruction factors, tone table, stretch, blend,
// filters.
#include "multiimage/edf/EdfFocusMeasure.h"
#include "multiimage/edf/EdfPyramid.h"
#include "multiimage/edf/EdfPyramidStack.h"
#include "multiimage/edf/EdfSpectrum.h"

#include <gtest/gtest.h>

namespace {

TEST(EdfFixedPoint, ForegroundFactorShapesOnlyTheThreeFinestLevels)
{
    const struct {
        int32_t foreground, k, factor;
    } cases[] = {{125, 1, 122}, {125, 2, 120}, {125, 3, 118}, {125, 4, 100},
                 {125, 9, 100}, {100, 1, 100}, {10, 1, 18},   {240, 2, 216}};
    for (const auto& c : cases)
        EXPECT_EQ(EdfForegroundFactor(c.foreground, c.k), c.factor)
            << "foreground " << c.foreground << " k " << c.k;
}

TEST(EdfFixedPoint, BackgroundFactors)
{
    // Selection: 100 within 4 levels of the top, else 100 + k (Bg - 100) k / L^2, truncated.
    EXPECT_EQ(EdfSelectionBackgroundFactor(93, 2, 9), 100);
    EXPECT_EQ(EdfSelectionBackgroundFactor(93, 5, 9), 98);
    EXPECT_EQ(EdfSelectionBackgroundFactor(93, 6, 9), 100);
    EXPECT_EQ(EdfSelectionBackgroundFactor(20, 4, 10), 88); // 100 + 4 (-80) 4 / 100 = 100 - 12
    // Pyramid: 100 within 2 levels of the top, else 100 + (Bg - 100) k / (8 L).
    EXPECT_EQ(EdfPyramidBackgroundFactor(93, 9, 10), 100);
    EXPECT_EQ(EdfPyramidBackgroundFactor(93, 8, 10), 100); // -56 / 80 truncates to 0
    EXPECT_EQ(EdfPyramidBackgroundFactor(20, 5, 10), 95);
    EXPECT_EQ(EdfPyramidBackgroundFactor(240, 4, 10), 107);
}

TEST(EdfFixedPoint, OutputScalesByBrightnessAndClips)
{
    // Selection values carry the factor 16 already: v * brightness / 1600.
    EXPECT_EQ(EdfOutputChannel(1600, 200), 200u);
    EXPECT_EQ(EdfOutputChannel(2400, 200), 255u);
    EXPECT_EQ(EdfOutputChannel(-16, 100), 0u);
    // Method 1 passes channel units with the factor 16 in the scale.
    EXPECT_EQ(EdfOutputChannel(100, 16 * 200), 200u);
    EXPECT_EQ(EdfOutputChannel(107, 16 * 107), 114u); // 107 * 107 / 100 = 114.49
}

TEST(EdfFixedPoint, ToneTableCompressesTheBrightQuarter)
{
    const struct {
        int32_t v, t;
    } cases[] = {{0, 0}, {191, 191}, {192, 191}, {200, 198}, {255, 247}};
    for (const auto& c : cases)
        EXPECT_EQ(EdfTone(c.v), c.t) << c.v;
}

TEST(EdfFixedPoint, ContrastStretchOfTheWorkedExample)
{
    int64_t histogram[256] = {};
    histogram[10] = 100;
    histogram[128] = 100;
    histogram[255] = 100;
    // 10,000 pixels: the threshold is 20 counts; low end 10, high end 255.
    const EdfStretch s = EdfContrastStretch(histogram, 10000, 5);
    EXPECT_DOUBLE_EQ(s.offset, 5.0);
    EXPECT_DOUBLE_EQ(s.factor, 255.0 / 247.0);
    EXPECT_EQ(EdfApplyStretch(s, 128), 126);
    EXPECT_EQ(EdfApplyStretch(s, 5), 0);
    EXPECT_EQ(EdfApplyStretch(s, 255), 255);
}

TEST(EdfFixedPoint, ContrastStretchFindsTheHighEndOfLargeFrames)
{
    // 4 MP: the threshold is 4,010 counts, far above any bin index. The high
    // end is the last bin with more than that many counts, here 200, so the
    // image is stretched up to use the whole range.
    int64_t histogram[256] = {};
    for (int v = 20; v <= 200; ++v)
        histogram[v] = 50000;
    const EdfStretch s = EdfContrastStretch(histogram, 4000000, 5);
    EXPECT_DOUBLE_EQ(s.offset, 5.0);
    EXPECT_DOUBLE_EQ(s.factor, 255.0 / 192.0); // m = 200 - 3 - 5
    EXPECT_EQ(EdfApplyStretch(s, 200), 255);
    EXPECT_EQ(EdfApplyStretch(s, 100), 126); // trunc(95 * 1.328125)
}

TEST(EdfFixedPoint, ContrastStretchOfADarkImageLeavesItAlone)
{
    // Low end 0, high end 3: the range 3 - 3 - 2 is negative; 5 would be 0.
    for (const int high : {3, 5}) {
        int64_t histogram[256] = {};
        for (int v = 0; v <= high; ++v)
            histogram[v] = 1000;
        const EdfStretch s = EdfContrastStretch(histogram, 10000, 5);
        for (const int v : {0, 1, 3, 5, 128, 255})
            EXPECT_EQ(EdfApplyStretch(s, v), v) << "high end " << high << " value " << v;
    }
}

TEST(EdfFixedPoint, ComposedPixelBlendsTheTwoNeighbouringFrames)
{
    // Depth 2 x 256 + 128: between frames 2 and 3, (c2 x 127 + c3 x 128) / 255.
    EXPECT_EQ(EdfBlendChannel(100, 200, 128), 150); // 38300 / 255 = 150.2
    EXPECT_EQ(EdfBlendChannel(255, 0, 0), 255);
    EXPECT_EQ(EdfBlendChannel(0, 255, 255), 255);
    EXPECT_EQ(EdfBlendChannel(10, 11, 128), 10); // 2678 / 255 = 10.5
}

TEST(EdfFixedPoint, SharpeningFilterOfTheFocusMeasure)
{
    // 1 - sin(0.35 pi / 2) at the zero frequency; 1 at the highest.
    EXPECT_NEAR(EdfSpectrum::filterValue(0, 0, 64, 48), 0.4775, 1e-3);
    EXPECT_NEAR(EdfSpectrum::filterValue(24, 32, 64, 48), 1.0, 1e-6);
    // Symmetric in the frequency sign: row y and row H - y.
    EXPECT_FLOAT_EQ(EdfSpectrum::filterValue(5, 7, 64, 48),
                    EdfSpectrum::filterValue(43, 57, 64, 48));
}

TEST(EdfFixedPoint, PyramidStackFilters)
{
    // Low pass of width 0.25: 1 at the zero frequency (r = 1), 0 from the distance 0.25 on.
    EXPECT_FLOAT_EQ(EdfLowpassValue(1.0f, 0.25f), 1.0f);
    EXPECT_NEAR(EdfLowpassValue(0.875f, 0.25f), 1.0 - 0.7071, 1e-3); // sin(pi / 4)
    EXPECT_FLOAT_EQ(EdfLowpassValue(0.7f, 0.25f), 0.0f);
    // High boost from 0.75: 1 above the start frequency, 1 - sin(0.25 pi / 2) at zero.
    EXPECT_NEAR(EdfHighBoostValue(0.5f, 0.75f), 1.0, 1e-5);
    EXPECT_NEAR(EdfHighBoostValue(1.0f, 0.75f), 0.6173, 1e-3);
}

} // namespace
