// The long-exposure countdown text and percent.
#include "video/ExposureProgress.h"

#include <gtest/gtest.h>

// Pins the text and percent for times given in tenths of a second, where the total length sets the
// layout of the elapsed part, so 35 of 300 reads 03.5.
TEST(ExposureProgress, TextGrowsWithTheLength)
{
    const struct {
        uint32_t elapsed, length;
        int32_t frames;
        const char* text;
    } cases[] = {
        {12, 50, 1, "1.2 / 5.0"},
        {35, 300, 1, "03.5 / 30.0"},
        {905, 1200, 1, "1:30.5 / 2:00.0"},
        {6005, 9000, 1, "10:00.5 / 15:00.0"},
        {36011, 72000, 1, "1:00:01.1 / 2:00:00.0"},
        {12, 50, 3, "1.2 / (5.0 x 3)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExposureProgressText(c.elapsed, c.length, c.frames, QStringLiteral("x")),
                  QString::fromLatin1(c.text))
            << c.text;
}

TEST(ExposureProgress, PercentCoversEveryFrame)
{
    EXPECT_EQ(ExposureProgressPercent(25, 50, 1), 50);
    // Two frames of 50 make 100 in all, so 25 is a quarter.
    EXPECT_EQ(ExposureProgressPercent(25, 50, 2), 25);
    // A zero length must give 0, not a division by zero.
    EXPECT_EQ(ExposureProgressPercent(0, 0, 1), 0);
}
