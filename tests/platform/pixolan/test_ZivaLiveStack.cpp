// The live stacker: sums and averages over the newest frames, registration of a moved frame,
// the refusals it reports, and no callback once it has stopped.
#include "platform/pixolan/ZivaLiveStack.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int W = 64, H = 48;
constexpr size_t Stride = (size_t(W) * 24 + 31) / 32 * 4;

struct Watch {
    std::mutex lock;
    std::atomic<int> calls{0};
    std::vector<int32_t> codes;
    cv::Mat last; // the last stacked picture, top-down BGR
};

void OnStatus(void* context, const void* pixels, int32_t width, int32_t height, int32_t code,
              const void* result)
{
    auto* w = static_cast<Watch*>(context);
    std::lock_guard guard(w->lock);
    EXPECT_NE(pixels, nullptr);
    EXPECT_EQ(width, W);
    EXPECT_EQ(height, H);
    w->codes.push_back(code);
    if (result) {
        w->last.create(H, W, CV_8UC3);
        for (int y = 0; y < H; ++y)
            std::memcpy(w->last.ptr(y), static_cast<const uint8_t*>(result) + size_t(y) * Stride,
                        size_t(W) * 3);
    }
    w->calls.fetch_add(1);
}

std::vector<uint8_t> Rows(const cv::Mat& bgr)
{
    std::vector<uint8_t> rows(Stride * size_t(bgr.rows));
    for (int y = 0; y < bgr.rows; ++y)
        std::memcpy(rows.data() + size_t(y) * Stride, bgr.ptr(y), size_t(bgr.cols) * 3);
    return rows;
}

cv::Mat Flat(int value)
{
    return cv::Mat(H, W, CV_8UC3, cv::Scalar::all(value));
}

// A dark field with bright spots at the given places (shifted by dx, dy).
cv::Mat Spots(int dx, int dy, int count)
{
    cv::Mat m = Flat(10);
    const cv::Point places[] = {{12, 10}, {40, 14}, {22, 30}, {50, 36}, {8, 38}};
    for (int i = 0; i < count; ++i)
        cv::circle(m, places[i] + cv::Point(dx, dy), 2, cv::Scalar::all(250), -1);
    return m;
}

// Adds one frame and waits until the stacker has answered it.
bool Feed(void* s, Watch& w, const cv::Mat& frame)
{
    const int before = w.calls.load();
    const std::vector<uint8_t> rows = Rows(frame);
    ziva_livestack_add(s, rows.data(), W, H);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (w.calls.load() == before && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return w.calls.load() > before;
}

struct Stacker {
    Stacker(int32_t mode, int32_t type, Watch& w, bool align, int32_t number)
        : handle(ziva_livestack_new(mode, type, &OnStatus, &w))
    {
        ziva_livestack_setalign(handle, align ? 1 : 0);
        ziva_livestack_setnum(handle, number);
        ziva_livestack_start(handle);
    }
    ~Stacker() { ziva_livestack_delete(handle); }
    void* handle;
};

} // namespace

TEST(ZivaLiveStack, AverageAndAdditiveOverTheNewestFrames)
{
    const struct {
        int32_t mode;
        int32_t number;
        int values[3];
        int expected; // every sample of the last stacked picture
    } cases[] = {
        {ZivaLiveStack::Average, 3, {10, 20, 30}, 20},
        {ZivaLiveStack::Average, 2, {10, 20, 30}, 25},
        {ZivaLiveStack::Average, 1, {10, 20, 30}, 30},
        {ZivaLiveStack::Additive, 3, {10, 20, 30}, 60},
        {ZivaLiveStack::Additive, 3, {100, 100, 100}, 255}, // clipped at white
        {ZivaLiveStack::Additive, 2, {100, 50, 60}, 110},
    };
    for (const auto& c : cases) {
        Watch w;
        Stacker s(c.mode, ZivaLiveStack::Planet, w, false, c.number);
        for (int v : c.values)
            ASSERT_TRUE(Feed(s.handle, w, Flat(v)));
        std::lock_guard guard(w.lock);
        EXPECT_EQ(w.codes, (std::vector<int32_t>{0, 0, 0}));
        double lo = 0, hi = 0;
        cv::minMaxLoc(w.last.reshape(1), &lo, &hi);
        EXPECT_EQ(lo, c.expected) << c.mode << " " << c.number;
        EXPECT_EQ(hi, c.expected) << c.mode << " " << c.number;
    }
}

TEST(ZivaLiveStack, TheNumberCanShrinkWhileStacking)
{
    Watch w;
    Stacker s(ZivaLiveStack::Average, ZivaLiveStack::Planet, w, false, 5);
    for (int v : {10, 20, 30, 40})
        ASSERT_TRUE(Feed(s.handle, w, Flat(v)));
    ziva_livestack_setnum(s.handle, 2);
    ASSERT_TRUE(Feed(s.handle, w, Flat(50)));
    std::lock_guard guard(w.lock);
    EXPECT_EQ(w.last.at<cv::Vec3b>(0, 0)[0], 45) << "the two newest: 40 and 50";
}

TEST(ZivaLiveStack, AlignedFramesLandOnTheFirst)
{
    // The same spots moved by (4, 3): averaged without alignment they smear into two half-bright
    // copies; aligned they stay where the first frame has them at full brightness.
    for (const bool align : {true, false}) {
        Watch w;
        Stacker s(ZivaLiveStack::Average, ZivaLiveStack::Planet, w, align, 2);
        ASSERT_TRUE(Feed(s.handle, w, Spots(0, 0, 5)));
        ASSERT_TRUE(Feed(s.handle, w, Spots(4, 3, 5)));
        std::lock_guard guard(w.lock);
        const int atFirst = w.last.at<cv::Vec3b>(10, 12)[1];
        if (align)
            EXPECT_GT(atFirst, 200) << "the moved spot is back on the first one";
        else
            EXPECT_LT(atFirst, 160) << "an unaligned stack halves the spot";
    }
}

TEST(ZivaLiveStack, DeepSkyFramesWithoutStarsAreReported)
{
    Watch w;
    Stacker s(ZivaLiveStack::Average, ZivaLiveStack::DeepSky, w, true, 3);
    ASSERT_TRUE(Feed(s.handle, w, Spots(0, 0, 5))); // the reference
    ASSERT_TRUE(Feed(s.handle, w, Flat(40)));       // no stars
    ASSERT_TRUE(Feed(s.handle, w, Spots(1, 2, 5))); // stars again
    std::lock_guard guard(w.lock);
    EXPECT_EQ(w.codes, (std::vector<int32_t>{ZivaLiveStack::Normal, ZivaLiveStack::NoStars,
                                             ZivaLiveStack::Normal}));
}

TEST(ZivaLiveStack, NothingIsToldOnceItHasStoppedWhileFramesKeepComing)
{
    Watch w;
    void* s = ziva_livestack_new(ZivaLiveStack::Additive, ZivaLiveStack::Planet, &OnStatus, &w);
    ziva_livestack_start(s);
    std::atomic<bool> feeding{true};
    const std::vector<uint8_t> rows = Rows(Flat(7));
    std::thread feeder([&] {
        while (feeding.load())
            ziva_livestack_add(s, rows.data(), W, H);
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (w.calls.load() < 3 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ziva_livestack_stop(s);
    const int atStop = w.calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(w.calls.load(), atStop);
    EXPECT_GE(atStop, 3);
    feeding = false;
    feeder.join();
    ziva_livestack_delete(s);
}
