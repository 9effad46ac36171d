// Frame in/out: hooked frames go to the hooker instead of the window, what it hands back is
// shown, and once unhooked it hears of no frame again, even while frames keep coming.
#include "tests/platform/tesvik/FakeCaptureSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

struct Hooker {
    std::atomic<int> frames{0};
    std::atomic<bool> unhooked{false};
    std::atomic<int> late{0}; // frames heard after the unhook returned
    std::atomic<int> lastValue{-1};
};

void OnFrame(void* context, const void* pixels, int32_t width, int32_t height)
{
    auto* h = static_cast<Hooker*>(context);
    if (h->unhooked.load())
        h->late.fetch_add(1);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    h->lastValue = static_cast<const uint8_t*>(pixels)[0];
    // A slow hooker widens the window in which an unhook could miss a call in progress.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    h->frames.fetch_add(1);
}

} // namespace

TEST(FrameInOut, HookedFramesGoToTheHookerAndItsPictureToTheWindow)
{
    FakeSourceHandle s;
    Hooker h;
    void* returned[2] = {nullptr, nullptr};
    ASSERT_EQ(tesvik_frame_inout(s.handle, &OnFrame, &h, returned), 0);
    ASSERT_NE(returned[0], nullptr);
    EXPECT_FALSE(s.source->Push(40)) << "the raw frame does not reach the window";
    EXPECT_EQ(h.frames.load(), 1);
    EXPECT_EQ(h.lastValue.load(), 40);
    EXPECT_FALSE(s.source->frames().Take());

    // The picture handed back is shown in the frame's place.
    std::vector<uint8_t> result(size_t(TesvikStride24(64)) * 48, 99);
    auto out = reinterpret_cast<TesvikFrameOut>(returned[0]);
    out(returned[1], nullptr, 64, 48, result.data());
    EXPECT_EQ(s.source->redraws.load(), 1);
    const TesvikFramePtr shown = s.source->frames().Take();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width, 64);
    EXPECT_EQ(shown->row(47)[63 * 3 + 2], 99);

    // Unhooked: frames reach the window again and the returned are cleared.
    ASSERT_EQ(tesvik_frame_inout(s.handle, nullptr, nullptr, returned), 0);
    EXPECT_EQ(returned[0], nullptr);
    EXPECT_EQ(returned[1], nullptr);
    EXPECT_TRUE(s.source->Push(41));
    EXPECT_EQ(h.frames.load(), 1);
}

TEST(FrameInOut, APictureForAClosedSourceIsDropped)
{
    void* returned[2] = {nullptr, nullptr};
    Hooker h;
    {
        FakeSourceHandle s;
        ASSERT_EQ(tesvik_frame_inout(s.handle, &OnFrame, &h, returned), 0);
    }
    std::vector<uint8_t> result(size_t(TesvikStride24(64)) * 48, 1);
    reinterpret_cast<TesvikFrameOut>(returned[0])(returned[1], nullptr, 64, 48, result.data());
    EXPECT_LT(tesvik_frame_inout(12345678, &OnFrame, &h, returned), 0) << "no such source";
}

TEST(FrameInOut, NoFrameReachesTheHookerAfterTheUnhookWhileFramesFlow)
{
    FakeSourceHandle s;
    Hooker h;
    ASSERT_EQ(tesvik_frame_inout(s.handle, &OnFrame, &h, nullptr), 0);
    std::atomic<bool> running{true};
    std::thread capture([&] {
        uint8_t v = 0;
        while (running.load())
            s.source->Push(v++);
    });
    while (h.frames.load() < 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(tesvik_frame_inout(s.handle, nullptr, nullptr, nullptr), 0);
    h.unhooked = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    running = false;
    capture.join();
    EXPECT_EQ(h.late.load(), 0);
}
