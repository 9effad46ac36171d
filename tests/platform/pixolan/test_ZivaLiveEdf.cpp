// The live EDF object: it keeps the sharpest detail of the frames fed, restarts at a new frame
// size, refuses other depths, and never writes a read-out of the wrong size.
#include "platform/pixolan/ZivaLiveEdf.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

struct Watch {
    std::atomic<int> data{0};
    std::atomic<int> errors{0};
};

void OnData(void* c)
{
    static_cast<Watch*>(c)->data.fetch_add(1);
}
void OnError(void* c, int32_t)
{
    static_cast<Watch*>(c)->errors.fetch_add(1);
}

// Bottom-up 24-bit rows of a top-down BGR picture, as the camera hook hands them over.
std::vector<uint8_t> Rows(const cv::Mat& bgr)
{
    const size_t stride = (size_t(bgr.cols) * 24 + 31) / 32 * 4;
    std::vector<uint8_t> rows(stride * size_t(bgr.rows));
    for (int y = 0; y < bgr.rows; ++y)
        std::memcpy(rows.data() + size_t(bgr.rows - 1 - y) * stride, bgr.ptr(y),
                    size_t(bgr.cols) * 3);
    return rows;
}

cv::Mat ReadBack(void* edf, int w, int h)
{
    const int stride = (w * 24 + 31) / 32 * 4;
    std::vector<uint8_t> rows(size_t(stride) * size_t(h));
    if (pixolan_edf_readdata(edf, rows.data(), w, h, stride, 24) != 0)
        return {};
    cv::Mat out(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.ptr(h - 1 - y), rows.data() + size_t(y) * size_t(stride), size_t(w) * 3);
    return out;
}

bool WaitFor(const std::atomic<int>& counter, int value)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (counter.load() < value && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return counter.load() >= value;
}

cv::Mat Texture(int w, int h, int seed)
{
    cv::theRNG().state = uint64_t(seed);
    cv::Mat t(h, w, CV_8UC3);
    cv::randu(t, cv::Scalar::all(0), cv::Scalar::all(255));
    return t;
}

} // namespace

TEST(ZivaLiveEdf, KeepsTheSharpHalfOfEachFrame)
{
    // The left half is sharp in the first frame, the right half in the second.
    const cv::Mat sharp = Texture(96, 64, 1);
    cv::Mat blurred;
    cv::GaussianBlur(sharp, blurred, cv::Size(0, 0), 3);
    cv::Mat first = blurred.clone(), second = blurred.clone();
    sharp(cv::Rect(0, 0, 48, 64)).copyTo(first(cv::Rect(0, 0, 48, 64)));
    sharp(cv::Rect(48, 0, 48, 64)).copyTo(second(cv::Rect(48, 0, 48, 64)));

    Watch watch;
    void* edf = pixolan_edf_new(0, &OnData, &OnError, &watch);
    ASSERT_NE(edf, nullptr);
    ASSERT_EQ(pixolan_edf_start(edf), 0);
    for (const cv::Mat* frame : {&first, &second}) {
        const int before = watch.data.load();
        const std::vector<uint8_t> rows = Rows(*frame);
        pixolan_edf_feed(edf, rows.data(), 96, 64, 24, 0);
        ASSERT_TRUE(WaitFor(watch.data, before + 1));
    }
    const cv::Mat fused = ReadBack(edf, 96, 64);
    ASSERT_FALSE(fused.empty());
    // Away from the seam the fused picture is the sharp one.
    const cv::Rect inner(8, 8, 80, 48);
    const cv::Rect awayFromSeam[] = {cv::Rect(8, 8, 32, 48), cv::Rect(56, 8, 32, 48)};
    for (const cv::Rect& r : awayFromSeam)
        EXPECT_GT(cv::PSNR(fused(r), sharp(r)), 40.0);
    EXPECT_GT(cv::PSNR(fused(inner), sharp(inner)), cv::PSNR(first(inner), sharp(inner)) + 6);
    pixolan_edf_stop(edf);
    pixolan_edf_delete(edf);
    EXPECT_EQ(watch.errors.load(), 0);
}

TEST(ZivaLiveEdf, AnotherSizeRestartsAndAnotherDepthIsRefused)
{
    Watch watch;
    void* edf = pixolan_edf_new(1, &OnData, &OnError, &watch);
    ASSERT_EQ(pixolan_edf_start(edf), 0);
    const cv::Mat big = Texture(64, 48, 2), small = Texture(20, 10, 3);
    std::vector<uint8_t> rows = Rows(big);
    pixolan_edf_feed(edf, rows.data(), 64, 48, 24, 0);
    ASSERT_TRUE(WaitFor(watch.data, 1));
    // A 32-bit frame is not taken.
    std::vector<uint8_t> wide(size_t(64) * 48 * 4, 7);
    pixolan_edf_feed(edf, wide.data(), 64, 48, 32, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(watch.data.load(), 1);

    rows = Rows(small);
    pixolan_edf_feed(edf, rows.data(), 20, 10, 24, 0);
    ASSERT_TRUE(WaitFor(watch.data, 2));
    // The old size reads nothing now: a caller's buffer of the old size is never overrun
    // nor filled with a picture of another shape.
    std::vector<uint8_t> guard(size_t(((64 * 24 + 31) / 32) * 4) * 48, 0xAB);
    EXPECT_EQ(pixolan_edf_readdata(edf, guard.data(), 64, 48, (64 * 24 + 31) / 32 * 4, 24), -1);
    EXPECT_TRUE(std::all_of(guard.begin(), guard.end(), [](uint8_t b) { return b == 0xAB; }));
    EXPECT_EQ(pixolan_edf_readdata(edf, guard.data(), 20, 10, 8, 24), -1); // stride too short
    EXPECT_EQ(pixolan_edf_readdata(edf, guard.data(), 20, 10, 60, 32), -1); // 4 bytes a pixel
    EXPECT_EQ(pixolan_edf_readdata(edf, guard.data(), 20, 10, 80, 16), -1); // no such depth
    EXPECT_TRUE(std::all_of(guard.begin(), guard.end(), [](uint8_t b) { return b == 0xAB; }));
    const cv::Mat fused = ReadBack(edf, 20, 10);
    ASSERT_FALSE(fused.empty());
    EXPECT_EQ(cv::norm(fused, small, cv::NORM_INF), 0.0); // the first frame of the new size
    // The 32-bit read-out (for a view's upload ring) holds the same picture, bottom-up, with
    // the fourth byte 0.
    std::vector<uint8_t> wideRows(size_t(20) * 10 * 4, 0xAB);
    ASSERT_EQ(pixolan_edf_readdata(edf, wideRows.data(), 20, 10, 80, 32), 0);
    cv::Mat bgra(10, 20, CV_8UC4);
    for (int y = 0; y < 10; ++y)
        std::memcpy(bgra.ptr(9 - y), wideRows.data() + size_t(y) * 80, 80);
    cv::Mat channels[4];
    cv::split(bgra, channels);
    EXPECT_EQ(cv::countNonZero(channels[3]), 0);
    cv::Mat bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    EXPECT_EQ(cv::norm(bgr, small, cv::NORM_INF), 0.0);
    pixolan_edf_delete(edf);
}

TEST(ZivaLiveEdf, StopEndsEveryCallbackAndLaterFramesAreIgnored)
{
    Watch watch;
    void* edf = pixolan_edf_new(2, &OnData, &OnError, &watch);
    ASSERT_EQ(pixolan_edf_start(edf), 0);
    const cv::Mat frame = Texture(128, 96, 4);
    const std::vector<uint8_t> rows = Rows(frame);
    // A producer feeding as fast as it can while the object is stopped.
    std::atomic<bool> go{true};
    std::thread producer([&] {
        while (go.load())
            pixolan_edf_feed(edf, rows.data(), 128, 96, 24, 0);
    });
    ASSERT_TRUE(WaitFor(watch.data, 3));
    pixolan_edf_stop(edf);
    const int after = watch.data.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(watch.data.load(), after); // no callback after stop returned
    go = false;
    producer.join();
    uint64_t fed = 0, fused = 0;
    pixolan_edf_counts(edf, &fed, &fused);
    EXPECT_GE(fed, fused);
    pixolan_edf_delete(edf);
}
