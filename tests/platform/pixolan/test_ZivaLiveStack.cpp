// The live stacker: sums and averages over the newest frames, registration of moved frames
// (shifts made by OpenCV's warpAffine) and of a scene that keeps changing, the refusals it
// reports, and no callback once it has stopped.
#include "platform/pixolan/ZivaLiveStack.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int W = 64, H = 48;
constexpr size_t Stride = (size_t(W) * 24 + 31) / 32 * 4;

struct StackWatch {
    std::mutex lock;
    std::atomic<int> calls{0};
    std::vector<int32_t> codes;
    cv::Mat last; // the last stacked picture, top-down BGR
};

void OnStatus(void* context, const void* pixels, int32_t width, int32_t height, int32_t code,
              const void* result)
{
    auto* w = static_cast<StackWatch*>(context);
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

std::vector<uint8_t> StackRows(const cv::Mat& bgr)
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

// Smoothed noise of a fixed seed: detail everywhere for the phase correlation.
cv::Mat Texture(uint64_t seed)
{
    cv::Mat grey(H, W, CV_32F);
    cv::RNG rng(seed);
    rng.fill(grey, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(grey, grey, cv::Size(0, 0), 1.2);
    cv::Mat bgr;
    cv::cvtColor(grey, bgr, cv::COLOR_GRAY2BGR);
    bgr.convertTo(bgr, CV_8UC3);
    return bgr;
}

// The picture moved by (dx, dy) pixels or turned by degrees about its centre, by OpenCV.
cv::Mat Moved(const cv::Mat& m, double dx, double dy)
{
    const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
    cv::Mat out;
    cv::warpAffine(m, out, move, m.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
    return out;
}
cv::Mat Turned(const cv::Mat& m, double degrees)
{
    cv::Mat out;
    cv::warpAffine(m, out, cv::getRotationMatrix2D(cv::Point2f(W / 2.0f, H / 2.0f), degrees, 1),
                   m.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
    return out;
}

// The mean absolute difference of two pictures away from their borders.
double InteriorDifference(const cv::Mat& a, const cv::Mat& b)
{
    const cv::Rect inner(8, 8, W - 16, H - 16);
    cv::Mat d;
    cv::absdiff(a(inner), b(inner), d);
    return cv::mean(d.reshape(1))[0];
}

// Adds one frame and waits until the stacker has answered it.
bool Feed(void* s, StackWatch& w, const cv::Mat& frame)
{
    const int before = w.calls.load();
    const std::vector<uint8_t> rows = StackRows(frame);
    ziva_livestack_add(s, rows.data(), W, H);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (w.calls.load() == before && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return w.calls.load() > before;
}

struct Stacker {
    Stacker(int32_t mode, int32_t type, StackWatch& w, bool align, int32_t number)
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
        StackWatch w;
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
    StackWatch w;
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
        StackWatch w;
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

TEST(ZivaLiveStack, EvenFramesStackInPlaceWithAlignOn)
{
    // Nothing to align on is no failure: an even field lies the same wherever it is.
    StackWatch w;
    Stacker s(ZivaLiveStack::Average, ZivaLiveStack::Planet, w, true, 2);
    ASSERT_TRUE(Feed(s.handle, w, Flat(30)));
    ASSERT_TRUE(Feed(s.handle, w, Flat(40)));
    std::lock_guard guard(w.lock);
    EXPECT_EQ(w.codes, (std::vector<int32_t>{ZivaLiveStack::Normal, ZivaLiveStack::Normal}));
    EXPECT_EQ(w.last.at<cv::Vec3b>(H / 2, W / 2), cv::Vec3b(35, 35, 35));
}

TEST(ZivaLiveStack, DeepSkyFramesWithoutStarsAreReported)
{
    StackWatch w;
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
    StackWatch w;
    void* s = ziva_livestack_new(ZivaLiveStack::Additive, ZivaLiveStack::Planet, &OnStatus, &w);
    ziva_livestack_start(s);
    std::atomic<bool> feeding{true};
    const std::vector<uint8_t> rows = StackRows(Flat(7));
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

TEST(ZivaLiveStack, KnownShiftsAreTakenBack)
{
    const cv::Mat first = Texture(7);
    const struct {
        double dx, dy;
    } shifts[] = {{3, 2}, {-4, 1}, {2, -3}, {1.5, 0.5}};
    for (const auto& m : shifts) {
        const cv::Mat moved = Moved(first, m.dx, m.dy);
        cv::Mat unaligned;
        cv::addWeighted(first, 0.5, moved, 0.5, 0, unaligned);
        const double apart = InteriorDifference(unaligned, first);
        StackWatch w;
        Stacker s(ZivaLiveStack::Average, ZivaLiveStack::Planet, w, true, 2);
        ASSERT_TRUE(Feed(s.handle, w, first));
        ASSERT_TRUE(Feed(s.handle, w, moved));
        std::lock_guard guard(w.lock);
        EXPECT_EQ(w.codes, (std::vector<int32_t>{0, 0})) << m.dx << " " << m.dy;
        // Aligned, the average is the first frame again, up to the resampling's softening.
        const double aligned = InteriorDifference(w.last, first);
        EXPECT_LT(aligned, apart / 3) << m.dx << " " << m.dy << ": " << aligned << " " << apart;
    }
}

TEST(ZivaLiveStack, AChangingSceneKeepsStackingPastItsFirstFrame)
{
    // A picture turning 4 degrees a frame: each frame matches the one before it, while the
    // later ones no longer match the first at all.
    const cv::Mat first = Texture(11);
    std::vector<cv::Mat> frames;
    for (int k = 0; k <= 12; ++k)
        frames.push_back(Turned(first, 4.0 * k));
    cv::Mat a, b, window;
    cv::createHanningWindow(window, first.size(), CV_32F);
    double worst = 1;
    for (size_t k = 1; k < frames.size(); ++k) {
        cv::cvtColor(frames[0], a, cv::COLOR_BGR2GRAY);
        cv::cvtColor(frames[k], b, cv::COLOR_BGR2GRAY);
        a.convertTo(a, CV_32F);
        b.convertTo(b, CV_32F);
        double response = 0;
        cv::phaseCorrelate(a, b, window, &response);
        worst = std::min(worst, response);
    }
    ASSERT_LT(worst, 0.1) << "the scene must drift away from its first frame";

    StackWatch w;
    Stacker s(ZivaLiveStack::Average, ZivaLiveStack::Planet, w, true, 3);
    for (const cv::Mat& f : frames)
        ASSERT_TRUE(Feed(s.handle, w, f));
    std::lock_guard guard(w.lock);
    EXPECT_EQ(w.codes, std::vector<int32_t>(frames.size(), ZivaLiveStack::Normal));
}

// A larger scene (large enough to be registered in parts): fine texture everywhere and, in the
// middle, a spoked wheel that turns 3 degrees a frame, the whole drifting 0.5 pixel a frame to the
// right as a mount that does not track; each frame with noise of its own. Registered frame by
// frame, the turning wheel pulled every shift a little and the errors added up: the stack slid
// away from the first frame and smeared. It has to stay on the first frame.
TEST(ZivaLiveStack, ASteadySceneWithATurningPartStaysOnTheFirstFrame)
{
    constexpr int BW = 1024, BH = 768;
    cv::Mat texture(BH, BW, CV_32F);
    cv::RNG rng(5);
    rng.fill(texture, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(texture, texture, cv::Size(0, 0), 1.5);
    cv::Mat background;
    cv::cvtColor(texture, background, cv::COLOR_GRAY2BGR);
    background.convertTo(background, CV_8UC3);
    const cv::Point centre(BW / 2, BH / 2);
    const int radius = 200;
    auto frameOf = [&](int k) {
        cv::Mat f = background.clone();
        cv::circle(f, centre, radius, cv::Scalar::all(20), -1);
        for (int spoke = 0; spoke < 24; ++spoke) {
            const double a = (3.0 * k + 15.0 * spoke) * CV_PI / 180;
            cv::line(f, centre,
                     centre + cv::Point(int(radius * std::cos(a)), int(radius * std::sin(a))),
                     cv::Scalar::all(240), 10);
        }
        cv::Mat noise(f.size(), CV_16SC3);
        cv::RNG(1000 + uint64_t(k)).fill(noise, cv::RNG::NORMAL, 0, 6);
        cv::Mat noisy;
        cv::add(f, noise, noisy, cv::noArray(), CV_8UC3);
        const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, 0.5 * k, 0, 1, 0);
        cv::Mat moved;
        cv::warpAffine(noisy, moved, move, f.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
        return moved;
    };
    StackWatch w;
    cv::Mat last;
    std::vector<int32_t> codes;
    {
        void* s = ziva_livestack_new(
            ZivaLiveStack::Average, ZivaLiveStack::Planet,
            [](void* context, const void*, int32_t width, int32_t height, int32_t code,
               const void* result) {
                auto* watch = static_cast<StackWatch*>(context);
                std::lock_guard guard(watch->lock);
                watch->codes.push_back(code);
                if (result)
                    watch->last = cv::Mat(height, width, CV_8UC3, const_cast<void*>(result),
                                          size_t((width * 24 + 31) / 32 * 4))
                                      .clone();
                watch->calls.fetch_add(1);
            },
            &w);
        ziva_livestack_setalign(s, 1);
        ziva_livestack_setnum(s, 10);
        ziva_livestack_start(s);
        for (int k = 0; k < 40; ++k) {
            const cv::Mat f = frameOf(k);
            const int before = w.calls.load();
            ziva_livestack_add(s, f.data, BW, BH); // 1024 x 3 bytes: rows need no padding
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (w.calls.load() == before && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_GT(w.calls.load(), before);
        }
        ziva_livestack_delete(s);
        std::lock_guard guard(w.lock);
        last = w.last.clone();
        codes = w.codes;
    }
    EXPECT_EQ(codes, std::vector<int32_t>(40, ZivaLiveStack::Normal)) << "every frame aligned";
    // Away from the wheel and from the borders the drift filled in, the stack is the first
    // frame's texture without its noise.
    cv::Mat away(BH, BW, CV_8U, cv::Scalar(255));
    cv::circle(away, centre, radius + 40, cv::Scalar(0), -1);
    away(cv::Rect(0, 0, 40, BH)).setTo(0);
    away(cv::Rect(BW - 40, 0, 40, BH)).setTo(0);
    away(cv::Rect(0, 0, BW, 40)).setTo(0);
    away(cv::Rect(0, BH - 40, BW, 40)).setTo(0);
    cv::Mat difference;
    cv::absdiff(last, background, difference);
    const double error = cv::mean(difference, away)[1];
    cv::Mat moved;
    cv::absdiff(frameOf(39), background, moved);
    EXPECT_LT(error, 4) << "off the first frame by " << error << " on average; unaligned "
                        << cv::mean(moved, away)[1];
}

TEST(ZivaLiveStack, UnrelatedContentIsRefusedAndTheNextMatchStacks)
{
    const cv::Mat first = Texture(7);
    StackWatch w;
    Stacker s(ZivaLiveStack::Average, ZivaLiveStack::Planet, w, true, 3);
    ASSERT_TRUE(Feed(s.handle, w, first));
    ASSERT_TRUE(Feed(s.handle, w, Texture(99))); // another scene altogether
    ASSERT_TRUE(Feed(s.handle, w, Moved(first, 2, 1)));
    std::lock_guard guard(w.lock);
    EXPECT_EQ(w.codes, (std::vector<int32_t>{ZivaLiveStack::Normal, ZivaLiveStack::ValidationFailed,
                                             ZivaLiveStack::Normal}));
    EXPECT_LT(InteriorDifference(w.last, first), 3);
}
