// The time-lapse AVI queue: frames reach the file in order, the end marker closes it and says
// so once, nothing is written or reported without an open file, and a frame the file refuses (a
// full disk) ends the file at once with the frames it took.
#include "video/AviFrameQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <mutex>
#include <vector>

namespace {

struct Recorder {
    std::mutex mutex;
    std::vector<std::pair<void*, int32_t>> written; // file, the frame's width as its mark
    std::vector<void*> closedFiles;
    std::atomic<int> closedMessages{0};
    std::vector<std::pair<int, uint32_t>> ends; // failure, frames kept, of each closed message
    size_t room = SIZE_MAX;                      // frames the disk takes; later ones fail
    int refusal = ENOSPC;

    AviFrameQueue::Hooks Hooks()
    {
        AviFrameQueue::Hooks hooks;
        hooks.write = [this](void* avi, const PackedDib& frame) {
            std::lock_guard lock(mutex);
            if (written.size() >= room)
                return refusal;
            written.emplace_back(avi, frame.header.biWidth);
            return 0;
        };
        hooks.close = [this](void* avi) {
            std::lock_guard lock(mutex);
            closedFiles.push_back(avi);
        };
        hooks.closed = [this](int failure, uint32_t kept) {
            {
                std::lock_guard lock(mutex);
                ends.emplace_back(failure, kept);
            }
            ++closedMessages;
        };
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
    EXPECT_EQ(r.ends, (std::vector<std::pair<int, uint32_t>>{{0, 5u}}));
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

// The disk takes three frames, then refuses: the file is closed at once with those three, the
// frames behind are dropped (not written, not retried), the end says why and how many the file
// keeps, and the series' own end marker afterwards finds no file.
TEST(AviFrameQueue, AFrameTheFileRefusesEndsTheFileWithTheFramesItTook)
{
    struct Case {
        const char* what;
        int refusal;
    } const cases[] = {{"full disk", ENOSPC}, {"quota", EDQUOT}, {"no reason", -1}};
    for (const Case& c : cases) {
        Recorder r;
        r.room = 3;
        r.refusal = c.refusal;
        AviFrameQueue queue(r.Hooks());
        queue.SetHandle(&FileA);
        for (int32_t w = 1; w <= 8; ++w)
            queue.Queue(Frame(w));
        queue.Queue(nullptr);
        ASSERT_TRUE(queue.WaitIdle(5000)) << c.what;
        ASSERT_EQ(r.written.size(), 3u) << c.what;
        EXPECT_EQ(r.written.back().second, 3) << c.what;
        EXPECT_EQ(r.closedFiles, std::vector<void*>{&FileA}) << c.what;
        EXPECT_EQ(r.ends, (std::vector<std::pair<int, uint32_t>>{{c.refusal, 3u}})) << c.what;
        EXPECT_FALSE(queue.IsOpen()) << c.what;

        // The next series' file starts counting anew.
        r.room = SIZE_MAX;
        queue.SetHandle(&FileB);
        queue.Queue(Frame(9));
        queue.Queue(nullptr);
        ASSERT_TRUE(queue.WaitIdle(5000)) << c.what;
        EXPECT_EQ(r.ends.back(), (std::pair<int, uint32_t>{0, 1u})) << c.what;
    }
}
