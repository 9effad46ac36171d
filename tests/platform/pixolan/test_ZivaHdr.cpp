// The exposure merge in steps: its picture is the one OpenCV's Mertens merge makes of the same
// exposures, and a cancel ends a large merge at once, with no picture.
#include "platform/pixolan/ZivaExposureFusion.h"
#include "platform/pixolan/ZivaStitch.h"

#include "tests/RealTimeSlack.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using HdrClock = std::chrono::steady_clock;

// One scene with detail at every scale, exposed brighter step by step.
std::vector<cv::Mat> HdrExposures(int width, int height, int count, uint64_t seed)
{
    cv::RNG rng(seed);
    cv::Mat noise(height / 16 + 1, width / 16 + 1, CV_8UC3);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::Mat scene;
    cv::resize(noise, scene, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    for (int i = 0; i < width * height / 4000; ++i)
        cv::circle(scene, {rng.uniform(0, width), rng.uniform(0, height)}, rng.uniform(2, 30),
                   cv::Scalar(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256)),
                   rng.uniform(-1, 3));
    std::vector<cv::Mat> out;
    for (int i = 0; i < count; ++i) {
        cv::Mat exposed;
        scene.convertTo(exposed, CV_8U, 0.25 + 0.35 * i);
        out.push_back(exposed);
    }
    return out;
}

PackedDibPtr HdrBlock(const cv::Mat& m)
{
    PackedDibPtr dib = AllocateDib(m.cols, m.rows, 24);
    for (int y = 0; y < m.rows; ++y)
        std::memcpy(DibStoredRow(dib.get(), m.rows - 1 - y), m.ptr(y), m.cols * m.elemSize());
    return dib;
}

// Waits until a job's percentage reaches at least a value, for at most a minute (slack included).
void WaitForHdrPercent(const std::atomic<int32_t>& percent, int32_t value)
{
    const auto deadline = HdrClock::now() + std::chrono::seconds(60 * ORB_REAL_TIME_SLACK);
    while (percent.load() < value && HdrClock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

std::vector<cv::Mat> Clones(const std::vector<cv::Mat>& pictures)
{
    std::vector<cv::Mat> out;
    for (const cv::Mat& m : pictures)
        out.push_back(m.clone());
    return out;
}

} // namespace

// Colour and grey exposures, even and odd sizes: the merge gives OpenCV's Mertens picture.
TEST(ZivaHdr, MergeIsTheMertensPicture)
{
    struct Case {
        const char* name;
        cv::Size size;
        bool grey;
    };
    const Case cases[] = {{"colour", {320, 240}, false},
                          {"colour odd size", {317, 203}, false},
                          {"grey", {256, 190}, true}};
    for (const Case& k : cases) {
        std::vector<cv::Mat> pictures = HdrExposures(k.size.width, k.size.height, 4, 5);
        if (k.grey)
            for (cv::Mat& m : pictures)
                cv::cvtColor(m, m, cv::COLOR_BGR2GRAY);
        cv::Mat expected;
        cv::createMergeMertens()->process(Clones(pictures), expected);
        const cv::Mat fused = ZivaFuseExposures(Clones(pictures), ZivaStitchCalls{nullptr, [] {
                                                                                      return false;
                                                                                  }});
        ASSERT_EQ(fused.size(), expected.size()) << k.name;
        ASSERT_EQ(fused.type(), expected.type()) << k.name;
        EXPECT_LT(cv::norm(fused, expected, cv::NORM_INF), 1e-4) << k.name;
    }
}

// A merge of many large pictures cancelled at any stage ends well within a second, with no
// picture; halfway, within a small part of the rest of its work.
TEST(ZivaHdr, CancelEndsALargeMergeAtOnce)
{
    const std::vector<cv::Mat> pictures = HdrExposures(2400, 1800, 8, 11);
    std::vector<PackedDibPtr> blocks;
    std::vector<const PackedDib*> pointers;
    for (const cv::Mat& m : pictures) {
        blocks.push_back(HdrBlock(m));
        pointers.push_back(blocks.back().get());
    }
    struct Watch {
        std::atomic<int32_t> percent{0};
        std::atomic<int32_t> cancel{0};
        static void Progress(int32_t p, uint64_t self)
        {
            reinterpret_cast<Watch*>(self)->percent = p;
        }
    };
    const auto watchedMerge = [&](Watch& w) {
        return PackedDibPtr(ziva_hdr(pointers.data(), int32_t(pointers.size()), &Watch::Progress,
                                     reinterpret_cast<uint64_t>(&w), &w.cancel));
    };

    Watch whole;
    HdrClock::time_point half{};
    std::thread halfway([&] {
        WaitForHdrPercent(whole.percent, 50);
        half = HdrClock::now();
    });
    const PackedDibPtr merged = watchedMerge(whole);
    const HdrClock::time_point done = HdrClock::now();
    halfway.join();
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(whole.percent.load(), 100);
    const double rest = std::chrono::duration<double>(done - half).count();

    // Cancelled while the weights are made, halfway, and while the pyramids are still added.
    for (const int32_t point : {15, 50, 85}) {
        Watch stopped;
        HdrClock::time_point asked{};
        std::thread canceller([&] {
            WaitForHdrPercent(stopped.percent, point);
            asked = HdrClock::now();
            stopped.cancel = 1;
        });
        const PackedDibPtr cancelled = watchedMerge(stopped);
        const HdrClock::time_point ended = HdrClock::now();
        canceller.join();
        EXPECT_EQ(cancelled, nullptr) << "cancelled at " << point << " %";
        const double latency = std::chrono::duration<double>(ended - asked).count();
        if (point == 50) {
            EXPECT_LT(latency, rest / 4) << "rest of the work " << rest << " s";
        }
        EXPECT_LT(latency, 1.0 * ORB_REAL_TIME_SLACK) << "cancelled at " << point << " %";
    }
}
