// The live frame hand-over: the newest frame wins and one notice at most is in flight.
#include "platform/tesvik/FrameMailbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(FrameMailbox, NewestFrameWinsAndOneNoticeIsPending)
{
    FrameMailbox box;
    EXPECT_EQ(box.Take(), nullptr);
    auto a = box.Acquire(4, 2);
    a->sequence = 1;
    EXPECT_TRUE(box.Put(a)); // first frame: tell the receiver
    auto b = box.Acquire(4, 2);
    b->sequence = 2;
    EXPECT_FALSE(box.Put(b)); // still pending: no second notice
    const TesvikFramePtr taken = box.Take();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->sequence, 2u);
    auto c = box.Acquire(4, 2);
    EXPECT_TRUE(box.Put(c)); // taken: the next frame is told again
    EXPECT_EQ(box.framesPut(), 3u);
    EXPECT_EQ(box.noticesTaken(), 1u);
}

TEST(FrameMailbox, AWithdrawnFrameIsNotShownButStillGrabbed)
{
    FrameMailbox box;
    auto a = box.Acquire(4, 2);
    a->sequence = 1;
    ASSERT_TRUE(box.Put(a));
    box.Withdraw();
    EXPECT_EQ(box.Take(), nullptr) << "the window gets nothing for the notice in flight";
    ASSERT_NE(box.Peek(), nullptr);
    EXPECT_EQ(box.Peek()->sequence, 1u);
    auto b = box.Acquire(4, 2);
    b->sequence = 2;
    EXPECT_TRUE(box.Put(b)) << "the next frame is told";
    const TesvikFramePtr taken = box.Take();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->sequence, 2u);
}

TEST(FrameMailbox, RowsArePaddedToFourBytes)
{
    FrameMailbox box;
    // 5 pixels of 3 bytes = 15 bytes, padded to 16.
    const auto f = box.Acquire(5, 3);
    EXPECT_EQ(f->stride, 16);
    EXPECT_EQ(f->pixels.size(), 48u);
}

TEST(FrameMailbox, BuffersAreReusedOnlyWhenNobodyHoldsThem)
{
    FrameMailbox box;
    auto first = box.Acquire(8, 8);
    const TesvikFrame* firstAddress = first.get();
    box.Put(std::move(first));
    const TesvikFramePtr held = box.Take(); // the reader holds the first frame
    auto second = box.Acquire(8, 8);
    EXPECT_NE(second.get(), firstAddress);
    box.Put(std::move(second));
    // The reader lets go of the first frame; it is free again (the slot holds the second).
    const TesvikFrame* heldAddress = held.get();
    const_cast<TesvikFramePtr&>(held).reset();
    auto third = box.Acquire(8, 8);
    EXPECT_EQ(third.get(), heldAddress);
}

TEST(FrameMailbox, WriterAndReaderOnTwoThreadsNeverQueueMoreThanOneNotice)
{
    FrameMailbox box;
    std::atomic<int> notices{0};
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (uint32_t i = 0; i < 2000; ++i) {
            auto f = box.Acquire(16, 4);
            f->sequence = i;
            if (box.Put(std::move(f)))
                ++notices;
        }
        done = true;
    });
    int taken = 0;
    uint32_t last = 0;
    while (!done || notices > taken) {
        if (notices > taken) {
            // Exactly one notice can be outstanding at a time.
            EXPECT_EQ(notices - taken, 1);
            const TesvikFramePtr f = box.Take();
            ASSERT_NE(f, nullptr);
            EXPECT_GE(f->sequence, last); // frames never go back in time
            last = f->sequence;
            ++taken;
        }
    }
    writer.join();
    EXPECT_EQ(box.Take()->sequence, 1999u);
}
