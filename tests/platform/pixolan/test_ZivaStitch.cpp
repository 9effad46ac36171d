// The panorama stitcher over pieces cut from one picture at known places: a deep-colour job
// keeps its depth, and a cancel ends a job at once instead of after the rest of its work.
#include "platform/pixolan/ZivaStitch.h"

#include "tests/RealTimeSlack.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Texture with detail at every scale: smoothed noise, then discs and rings of all sizes.
cv::Mat StitchScene(int width, int height, uint64_t seed)
{
    cv::RNG rng(seed);
    cv::Mat noise(height / 8 + 1, width / 8 + 1, CV_8UC3);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::Mat scene;
    cv::resize(noise, scene, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    for (int i = 0; i < width * height / 3000; ++i)
        cv::circle(scene, {rng.uniform(0, width), rng.uniform(0, height)}, rng.uniform(3, 40),
                   cv::Scalar(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256)),
                   rng.uniform(-1, 4));
    return scene;
}

// A block of the given bit count holding a top-down matrix (CV_8UC3 or CV_16UC3).
PackedDibPtr StitchBlock(const cv::Mat& m, int bits)
{
    PackedDibPtr dib = AllocateDib(m.cols, m.rows, bits);
    for (int y = 0; y < m.rows; ++y)
        std::memcpy(DibStoredRow(dib.get(), m.rows - 1 - y), m.ptr(y), m.cols * m.elemSize());
    return dib;
}

cv::Mat StitchPixels(const PackedDib* dib, int type)
{
    const int w = dib->header.biWidth, h = std::abs(dib->header.biHeight);
    cv::Mat out(h, w, type);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.ptr(h - 1 - y), DibStoredRow(dib, y), w * out.elemSize());
    return out;
}

// Waits until a job's percentage reaches at least a value, for at most a minute (slack included).
void WaitForStitchPercent(const std::atomic<int32_t>& percent, int32_t value)
{
    const auto deadline = Clock::now() + std::chrono::seconds(60 * ORB_REAL_TIME_SLACK);
    while (percent.load() < value && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

struct StitchJob {
    std::vector<PackedDibPtr> blocks;
    std::vector<const PackedDib*> pointers;
    std::atomic<int32_t> cancel{0};
    std::atomic<int32_t> percent{0};
    static void Progress(int32_t p, uint64_t self)
    {
        reinterpret_cast<StitchJob*>(self)->percent = p;
    }
    PackedDibPtr Run(int32_t wrapType = 1)
    {
        pointers.clear();
        for (const PackedDibPtr& b : blocks)
            pointers.push_back(b.get());
        // The settings' defaults: cylindrical, graph cut, block gains, ray adjustment.
        return PackedDibPtr(ziva_stitch(wrapType, 0, 2, 2, 0, 65, 100, 5, 25, pointers.data(),
                                        int32_t(pointers.size()), 2, &Progress,
                                        reinterpret_cast<uint64_t>(this), &cancel));
    }
};

// The job run whole, then again cancelled once it reports a percentage: how long the whole job
// worked on after that report, and how long the cancelled one took to end.
struct CancelTiming {
    double rest = 0.0;
    double latency = 0.0;
    bool wholeMade = false;
    bool cancelledMade = false;
};

CancelTiming TimeCancelAt(StitchJob& job, int32_t percent)
{
    CancelTiming t;
    job.percent = 0;
    job.cancel = 0;
    Clock::time_point reached{};
    std::thread watch([&] {
        WaitForStitchPercent(job.percent, percent);
        reached = Clock::now();
    });
    t.wholeMade = job.Run() != nullptr;
    const Clock::time_point done = Clock::now();
    watch.join();
    t.rest = std::chrono::duration<double>(done - reached).count();

    job.percent = 0;
    Clock::time_point asked{};
    std::thread canceller([&] {
        WaitForStitchPercent(job.percent, percent);
        asked = Clock::now();
        job.cancel = 1;
    });
    t.cancelledMade = job.Run() != nullptr;
    const Clock::time_point ended = Clock::now();
    canceller.join();
    t.latency = std::chrono::duration<double>(ended - asked).count();
    return t;
}

} // namespace

// 48-bit pieces: the panorama is 48-bit and holds each piece where it was cut, relative to the
// first.
TEST(ZivaStitch, DeepPiecesGiveADeepPanorama)
{
    const cv::Mat scene8 = StitchScene(900, 420, 3);
    cv::Mat scene;
    scene8.convertTo(scene, CV_16UC3, 257.0);
    StitchJob job;
    std::vector<cv::Point> cuts;
    for (int i = 0; i < 3; ++i) {
        cuts.emplace_back(i * 250, i * 10);
        job.blocks.push_back(
            StitchBlock(scene(cv::Rect(cuts.back(), cv::Size(400, 400))).clone(), 48));
    }
    const PackedDibPtr result = job.Run(0);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->header.biBitCount, 48);
    const cv::Mat panorama = StitchPixels(result.get(), CV_16UC3);
    EXPECT_NEAR(panorama.cols, 900, 12);
    cv::Mat eight;
    panorama.convertTo(eight, CV_8U, 1.0 / 257.0);
    std::vector<cv::Point> places;
    for (size_t i = 0; i < cuts.size(); ++i) {
        const cv::Rect inner(cuts[i] + cv::Point(40, 40), cv::Size(320, 320));
        cv::Mat r;
        cv::matchTemplate(eight, scene8(inner), r, cv::TM_CCOEFF_NORMED);
        double best = 0;
        cv::Point at;
        cv::minMaxLoc(r, nullptr, &best, nullptr, &at);
        EXPECT_GT(best, 0.9) << i;
        places.push_back(at - cuts[i]);
    }
    for (size_t i = 1; i < places.size(); ++i) {
        EXPECT_NEAR(places[i].x, places[0].x, 2) << i;
        EXPECT_NEAR(places[i].y, places[0].y, 2) << i;
    }
    // The samples are worked on in 16 bits: a job done in 8 bits and scaled back would leave
    // only multiples of 257.
    int finer = 0;
    const cv::Mat samples = panorama.reshape(1);
    for (int y = 0; y < samples.rows; ++y)
        for (int x = 0; x < samples.cols; ++x)
            finer += samples.at<uint16_t>(y, x) % 257 != 0;
    EXPECT_GT(finer, int(samples.total() / 4));
}

// A cancel in the middle of the full-size work ends the job within a small part of what was
// still to do, with no result.
TEST(ZivaStitch, CancelEndsTheJobAtOnce)
{
    const cv::Mat scene = StitchScene(5800, 1800, 9);
    StitchJob job;
    for (int i = 0; i < 3; ++i)
        job.blocks.push_back(StitchBlock(scene(cv::Rect(i * 1800, 0, 2200, 1800)).clone(), 24));
    const CancelTiming t = TimeCancelAt(job, 50);
    ASSERT_TRUE(t.wholeMade);
    EXPECT_FALSE(t.cancelledMade);
    EXPECT_LT(t.latency, t.rest / 4) << "rest of the work " << t.rest << " s";
}

// Five overlapping pieces: the cameras' refinement over every pair is the long step after the
// matching, and a cancel given when the matching is done ends the job within a small part of
// what that refinement takes, and well within a second.
TEST(ZivaStitch, CancelEndsTheCamerasRefinementAtOnce)
{
    const cv::Mat scene = StitchScene(2900, 760, 17);
    StitchJob job;
    for (int i = 0; i < 5; ++i)
        job.blocks.push_back(
            StitchBlock(scene(cv::Rect(i * 500, i % 2 * 20, 900, 720)).clone(), 24));
    const CancelTiming t = TimeCancelAt(job, 40);
    ASSERT_TRUE(t.wholeMade);
    EXPECT_FALSE(t.cancelledMade);
    EXPECT_LT(t.latency, t.rest / 4) << "rest of the work " << t.rest << " s";
    EXPECT_LT(t.latency, 1.0 * ORB_REAL_TIME_SLACK);
}
