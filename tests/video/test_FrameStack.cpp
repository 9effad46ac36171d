// Frame stacking: the integer mean of the summed frames, frames of another size or depth left
// out and counted, and the progress of a stream whose duration is unknown or zero.
#include "video/FrameStack.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 24-bit frame of w x h pixels, rows padded to 4 bytes, every byte set to value.
std::vector<uint8_t> Frame(int w, int h, uint8_t value)
{
    const int stride = ((w * 24 + 31) / 32) * 4;
    return std::vector<uint8_t>(size_t(stride) * size_t(h), value);
}

} // namespace

TEST(FrameStack, MeanOfSummedFramesRoundsDown)
{
    // The worked example: 10, 11 and 11 average to 10.
    FrameStack stack;
    const auto a = Frame(3, 2, 10), b = Frame(3, 2, 11);
    ASSERT_EQ(stack.Begin(a.data(), 3, 2, 24), FrameStack::Result::Added);
    ASSERT_TRUE(stack.Accepts(3, 2, 24));
    stack.Accumulate(b.data());
    stack.Accumulate(b.data());
    EXPECT_EQ(stack.count(), 3u);
    PackedDibPtr mean = stack.Average();
    ASSERT_TRUE(mean);
    EXPECT_EQ(mean->header.biWidth, 3);
    EXPECT_EQ(mean->header.biHeight, 2);
    EXPECT_EQ(mean->header.biBitCount, 24);
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(DibStoredRow(mean.get(), row)[x], 10) << row << "," << x;
}

TEST(FrameStack, PerChannelMeansStayApart)
{
    // One pixel: blue 0/200, green 100/101, red 255/255.
    const uint8_t first[4] = {0, 100, 255, 0}, second[4] = {200, 101, 255, 0};
    FrameStack stack;
    ASSERT_EQ(stack.Begin(first, 1, 1, 24), FrameStack::Result::Added);
    stack.Accumulate(second);
    PackedDibPtr mean = stack.Average();
    ASSERT_TRUE(mean);
    const uint8_t* px = DibStoredRow(mean.get(), 0);
    EXPECT_EQ(px[0], 100);
    EXPECT_EQ(px[1], 100);
    EXPECT_EQ(px[2], 255);
}

TEST(FrameStack, OtherSizesAndDepthsAreRefused)
{
    FrameStack stack;
    const auto a = Frame(4, 4, 1);
    ASSERT_EQ(stack.Begin(a.data(), 4, 4, 24), FrameStack::Result::Added);
    EXPECT_FALSE(stack.Accepts(5, 4, 24));
    EXPECT_FALSE(stack.Accepts(4, 3, 24));
    EXPECT_FALSE(stack.Accepts(4, 4, 32));
    stack.Skip();
    EXPECT_EQ(stack.skipped(), 1u);
    EXPECT_EQ(stack.count(), 1u);
    // A first frame that is not 24-bit or has no size is not taken.
    FrameStack other;
    EXPECT_NE(other.Begin(a.data(), 4, 4, 32), FrameStack::Result::Added);
    EXPECT_NE(other.Begin(a.data(), 0, 4, 24), FrameStack::Result::Added);
    EXPECT_FALSE(other.Average());
}

TEST(FrameStack, ProgressAgainstDuration)
{
    const struct {
        int32_t position, duration;
        bool known;
        int32_t percent;
    } cases[] = {
        {500, 1000, true, 50}, {1500, 1000, true, 100}, // never above 100
        {50, 0, true, 50}, // a zero duration is not divided by: 100 units
        {250, -5, true, 100},  {30, 7777, false, 30}, // unreadable: 100 units
        {-10, 1000, true, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StackProgressPercent(c.position, c.duration, c.known), c.percent)
            << c.position << "/" << c.duration;
}
