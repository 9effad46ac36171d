// The seek slider of a playback window: the mapping between slider and file positions.
#include "video/PlaybackSeek.h"

#include <gtest/gtest.h>

TEST(PlaybackSeek, SliderAndFilePositions)
{
    // A 7.3 s file in 100-ns units.
    constexpr int64_t Length = 73000000;
    EXPECT_EQ(SeekSliderPosition(0, Length), 0);
    EXPECT_EQ(SeekSliderPosition(Length, Length), 100);
    EXPECT_EQ(SeekSliderPosition(36500000, Length), 50);
    // 1.1 s is 15.07 %: rounded to 15; 1.135 s is 15.55 %: rounded up to 16.
    EXPECT_EQ(SeekSliderPosition(11000000, Length), 15);
    EXPECT_EQ(SeekSliderPosition(11350000, Length), 16);
    EXPECT_EQ(SeekSliderPosition(5, 0), 0);
    EXPECT_EQ(SeekFilePosition(50, Length), 36500000);
    EXPECT_EQ(SeekFilePosition(100, Length), Length);
    EXPECT_EQ(SeekFilePosition(130, Length), Length);
    EXPECT_EQ(SeekFilePosition(-3, Length), 0);
    // A long recording: 10 hours do not overflow.
    constexpr int64_t TenHours = int64_t(36000) * 10000000;
    EXPECT_EQ(SeekFilePosition(25, TenHours), TenHours / 4);
    EXPECT_EQ(SeekSliderPosition(TenHours / 4, TenHours), 25);
}
