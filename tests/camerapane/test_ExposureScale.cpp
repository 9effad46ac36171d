// The cube-law exposure slider scale.
#include "camerapane/ExposureScale.h"

#include <gtest/gtest.h>

TEST(ExposureScale, OneSecondRangeMapsPositionsAndTimes)
{
    const ExposureSliderRange r = ExposureSliderRangeOf(100, 1000000);
    EXPECT_EQ(r.lo, 47u);
    EXPECT_EQ(r.hi, 1000u);
    const struct {
        uint32_t position, time;
    } positions[] = {{47, 100}, {48, 110}, {500, 125000}, {1000, 1000000}};
    for (const auto& c : positions)
        EXPECT_EQ(SliderPosToExposure(c.position, 100, 1000000), c.time) << c.position;
    EXPECT_EQ(ExposureToSliderPos(125000, 100, 1000000), 500u);
    EXPECT_EQ(ExposureToSliderPos(100, 100, 1000000), 47u);
    // Times outside the range stay on the slider.
    EXPECT_EQ(ExposureToSliderPos(1, 100, 1000000), 47u);
    EXPECT_EQ(ExposureToSliderPos(4000000000u, 100, 1000000), 1000u);
}

TEST(ExposureScale, RangeOf350Milliseconds)
{
    const ExposureSliderRange r = ExposureSliderRangeOf(100, 350000);
    EXPECT_EQ(r.lo, 24u);
    EXPECT_EQ(r.hi, 350u);
}

TEST(ExposureScale, MaximumBelowOneMillisecondStaysInsideTheRange)
{
    // No whole millisecond at the top: one position, and every answer is a time in range.
    const ExposureSliderRange r = ExposureSliderRangeOf(10, 900);
    EXPECT_EQ(r.hi, 1u);
    const uint32_t p = ExposureToSliderPos(500, 10, 900);
    EXPECT_EQ(p, 1u);
    const uint32_t t = SliderPosToExposure(p, 10, 900);
    EXPECT_GE(t, 10u);
    EXPECT_LE(t, 900u);
}
