// Level edits of the histogram panel and the packed vendor form.
#include "camerapane/records/LevelRange.h"

#include <gtest/gtest.h>

// Edits the low and high levels of four channels, from typed text to the packed 32-bit form.
// Parsed text becomes a number in 0..255, an edit writes it to one channel or to the first three
// together, and low and high trade places if they would cross.
TEST(LevelRange, ParsingTheEditText)
{
    // Numbers out of range are clamped, not refused. 4294967291 is 2^32 - 5, which is -5 in 32
    // bits, and so gives 0.
    struct Case {
        const char* text;
        std::optional<uint16_t> expected;
    } cases[] = {
        {"300", 255},       {" 12 ", 12},          {"0", 0},
        {"-5", 0},          {"4294967291", 0},     {"2147483647", 255},
        {"", std::nullopt}, {"abc", std::nullopt}, {"1x", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseLevelText(c.text), c.expected) << c.text;
}

TEST(LevelRange, EditsPerChannelKeepLowBelowHigh)
{
    LevelRange r;
    r.high = {200, 180, 220, 255};
    ApplyLevelEdit(r, 1, true, 190); // above green's high: swapped
    EXPECT_EQ(r.low[1], 180);
    EXPECT_EQ(r.high[1], 190);
    ApplyLevelEdit(r, 3, false, 30);
    EXPECT_EQ(r.high[3], 30);
    EXPECT_EQ(r.low[3], 0);
}

TEST(LevelRange, AllColoursMoveTogether)
{
    LevelRange r;
    r.high = {200, 180, 220, 250};
    r.low = {5, 6, 7, 9};
    ApplyLevelEdit(r, LevelChannelAll, true, 40);
    EXPECT_EQ(r.low, (std::array<uint16_t, 4>{40, 40, 40, 9}));
    // The end that was not edited is evened out too: highs 200, 180 and 220 all become the
    // largest, 220. Channel 3 stays out of it.
    EXPECT_EQ(r.high, (std::array<uint16_t, 4>{220, 220, 220, 250}));
    ApplyLevelEdit(r, LevelChannelAll, false, 10); // below the low: the two trade places
    EXPECT_EQ(r.low, (std::array<uint16_t, 4>{10, 10, 10, 9}));
    EXPECT_EQ(r.high, (std::array<uint16_t, 4>{40, 40, 40, 250}));
    EXPECT_EQ(ShownLevels(r, LevelChannelAll), (std::pair<uint16_t, uint16_t>{10, 40}));
}

TEST(LevelRange, ShownLevelsOfAllColoursAreTheOuterOnes)
{
    LevelRange r;
    r.low = {30, 10, 20, 0};
    r.high = {200, 240, 220, 100};
    // Lowest low of 30, 10, 20 and highest high of 200, 240, 220; channel 3's low of 0 does not
    // count.
    EXPECT_EQ(ShownLevels(r, LevelChannelAll), (std::pair<uint16_t, uint16_t>{10, 240}));
    EXPECT_EQ(ShownLevels(r, 3), (std::pair<uint16_t, uint16_t>{0, 100}));
}

TEST(LevelRange, PackedBytes)
{
    // Channel 0 sits in the lowest byte.
    EXPECT_EQ(PackLevels({1, 2, 3, 4}), 0x04030201u);
    EXPECT_EQ(UnpackLevels(0xFF00807Fu), (std::array<uint16_t, 4>{0x7F, 0x80, 0, 0xFF}));
}
