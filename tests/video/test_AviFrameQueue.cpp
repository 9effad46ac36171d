// The time-lapse AVI queue: frames reach the file in order, the end marker closes it and says
// so once, and nothing is written or reported without an open file.
#include "video/AviFrameQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace {

struct Recorder {
    std::mutex mutex;
    std::vector<std::pair<void*, int32_t>> written; // file, the frame's width as its mark
    std::vector<void*> closedFiles;
    std::atomic<int> closedMessages{0};

    AviFrameQueue::Hooks Hooks()
    {
        AviFrameQueue::Hooks hooks;
        hooks.write = [this](void* avi, const PackedDib& frame) {
            std::lock_guard lock(mutex);
            written.emplace_back(avi, frame.header.biWidth);
        };
        hooks.close = [this](void* avi) {
            std::lock_guard lock(mutex);
            closedFiles.push_back(avi);
        };
        hooks.closed = [this] { ++closedMessages; };
        return hooks;
    }
};

PackedDibPtr Frame(int32_t width)
{
    return AllocateDib(width, 2, 24);
}

int FileA = 0, FileB = 0;

} // namespace

TEST(AviFrameQueue, FramesInOrderThenTheEndMarkerClosesOnce)
{
    Recorder r;
    AviFrameQueue queue(r.Hooks());
    EXPECT_FALSE(queue.IsOpen());
    queue.SetHandle(&FileA);
    EXPECT_TRUE(queue.IsOpen());
    for (int32_t w = 1; w <= 5; ++w)
        queue.Queue(Frame(w));
    queue.Queue(nullptr);
    ASSERT_TRUE(queue.WaitIdle(5000));
    ASSERT_EQ(r.written.size(), 5u);
    for (int32_t w = 1; w <= 5; ++w) {
        EXPECT_EQ(r.written[size_t(w - 1)].first, &FileA);
        EXPECT_EQ(r.written[size_t(w - 1)].second, w);
    }
    EXPECT_EQ(r.closedFiles, std::vector<void*>{&FileA});
    EXPECT_EQ(r.closedMessages, 1);
    // Only the writer clears the file: a new series may open one now.
    EXPECT_FALSE(queue.IsOpen());

    // A second end marker (a stop given twice) finds no file: nothing more is reported.
    queue.Queue(nullptr);
    ASSERT_TRUE(queue.WaitIdle(5000));
    EXPECT_EQ(r.closedMessages, 1);
}

TEST(AviFrameQueue, WithoutAFileFramesAreDroppedAndTheEndSaysNothing)
{
    Recorder r;
    AviFrameQueue queue(r.Hooks());
    queue.Queue(Frame(3));
    queue.Queue(nullptr);
    ASSERT_TRUE(queue.WaitIdle(5000));
    EXPECT_TRUE(r.written.empty());
    EXPECT_TRUE(r.closedFiles.empty());
    EXPECT_EQ(r.closedMessages, 0);

    // The next series' file gets only its own frames.
    queue.SetHandle(&FileB);
    queue.Queue(Frame(7));
    ASSERT_TRUE(queue.WaitIdle(5000));
    ASSERT_EQ(r.written.size(), 1u);
    EXPECT_EQ(r.written[0].first, &FileB);
}

TEST(AviFrameQueue, StoppingClosesAFileLeftOpen)
{
    Recorder r;
    {
        AviFrameQueue queue(r.Hooks());
        queue.SetHandle(&FileA);
        queue.Queue(Frame(2));
        ASSERT_TRUE(queue.WaitIdle(5000));
    }
    EXPECT_EQ(r.written.size(), 1u);
    EXPECT_EQ(r.closedFiles, std::vector<void*>{&FileA});
}
