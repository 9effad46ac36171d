// Which triggered frames go to the save workers.
#include "video/TriggerState.h"

#include <gtest/gtest.h>

TEST(TriggerState, TriggeredFramesAreSavedInExternalModeOrWithTheSecondaryValue)
{
    const struct {
        uint8_t mode;
        int32_t secondary;
        bool io;
        bool saved;
    } cases[] = {
        {0, 0, false, false}, {2, 0, false, true}, {1, 0, false, false}, {1, 4, false, true},
        {0, 4, false, false}, {0, 4, true, true},  {1, 3, true, false},
    };
    for (const auto& c : cases) {
        TriggerState t;
        t.mode = c.mode;
        t.secondary = c.secondary;
        t.ioTrigger = c.io;
        EXPECT_EQ(TriggeredFramesAreSaved(t), c.saved)
            << int(c.mode) << " " << c.secondary << " " << c.io;
    }
}

TEST(TriggerState, OnlyRawFramesOrSequenceModeTwoWithRoomInTheQueue)
{
    EXPECT_TRUE(SaveTriggeredFrame(1, 0, true));
    EXPECT_TRUE(SaveTriggeredFrame(0, 2, true));
    EXPECT_FALSE(SaveTriggeredFrame(0, 1, true));
    EXPECT_FALSE(SaveTriggeredFrame(2, 0, true));
    EXPECT_FALSE(SaveTriggeredFrame(1, 2, false));
}

// The mode a camera with a trigger opens in: what the last run left only in hidden mode.
TEST(TriggerState, OpeningModeIsTheStoredOneOnlyInHiddenMode)
{
    constexpr uint64_t Software = 0x80000, Both = 0x180000;
    const struct {
        bool hidden;
        int32_t stored;
        uint64_t flags;
        uint8_t want;
    } cases[] = {
        {false, 1, Both, 0}, // outside hidden mode always video
        {false, 2, Both, 0}, {true, 0, Both, 0},     {true, 1, Software, 1},
        {true, 2, Both, 2},  {true, 2, Software, 1}, // no external trigger on this model: software
        {true, 3, Both, 0},                          // not a mode
        {true, -1, Both, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpeningTriggerMode(c.hidden, c.stored, c.flags), c.want)
            << c.hidden << " " << c.stored << " " << c.flags;
}
