// The seek slider of a playback window: where each scroll action leads, and the mapping between
// slider and file positions.
#include "video/PlaybackSeek.h"

#include <gtest/gtest.h>

TEST(PlaybackSeek, ActionsMoveTheSliderWithinItsEnds)
{
    struct Case {
        SeekAction action;
        int32_t current;
        int32_t thumb;
        std::optional<int32_t> target;
    };
    const Case cases[] = {
        {SeekAction::LineRight, 40, 0, 41},
        {SeekAction::LineLeft, 40, 0, 39},
        {SeekAction::PageRight, 40, 0, 50},
        {SeekAction::PageLeft, 40, 0, 30},
        {SeekAction::Thumb, 40, 73, 73},
        {SeekAction::LeftEnd, 40, 0, 0},
        {SeekAction::RightEnd, 40, 0, 100},
        // A drag only tracks; the release moves.
        {SeekAction::Track, 40, 90, std::nullopt},
        // Steps stop at the ends; a step that goes nowhere does nothing.
        {SeekAction::PageRight, 95, 0, 100},
        {SeekAction::PageLeft, 4, 0, 0},
        {SeekAction::LineLeft, 0, 0, std::nullopt},
        {SeekAction::LineRight, 100, 0, std::nullopt},
        {SeekAction::Thumb, 40, 40, std::nullopt},
        {SeekAction::LeftEnd, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.action) << " from " << c.current);
        EXPECT_EQ(SeekSliderTarget(c.action, c.current, c.thumb), c.target);
    }
}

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
