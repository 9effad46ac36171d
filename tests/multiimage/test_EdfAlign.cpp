// Frame alignment: brightness evening, cost limits, shift and rotation recovery on known stacks.
#include "EdfTestSupport.h"

#include "multiimage/edf/EdfAlign.h"
#include "multiimage/edf/EdfContext.h"
#include "multiimage/edf/EdfFrames.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace {

// A context holding `frames` (no band threads for frames this small).
struct AlignContext {
    EdfContext ctx;
    std::vector<Frame24> data;
    explicit AlignContext(const std::vector<cv::Mat>& frames)
    {
        EdfContextInit(ctx, false, nullptr, nullptr, 0);
        std::vector<const void*> items;
        for (const cv::Mat& f : frames)
            data.push_back(ToFrame24(f));
        for (const Frame24& f : data)
            items.push_back(f.data());
        EXPECT_TRUE(EdfLoadFrames(ctx, items.data(), int32_t(items.size()), frames[0].cols,
                                  frames[0].rows));
    }
    // Image pixels of frame f as a top-down BGR picture.
    cv::Mat image(int32_t f)
    {
        const auto* p = static_cast<const uint32_t*>(EdfLockBuffer(ctx, f));
        cv::Mat m(ctx.height, ctx.width, CV_8UC3);
        for (int y = 0; y < ctx.height; ++y)
            for (int x = 0; x < ctx.width; ++x) {
                const uint32_t v =
                    p[int64_t(ctx.border + ctx.height - 1 - y) * ctx.paddedWidth + ctx.border + x];
                m.at<cv::Vec3b>(y, x) = cv::Vec3b(uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16));
            }
        EdfReleaseBuffer(ctx, f);
        return m;
    }
};

cv::Mat Shifted(const cv::Mat& m, double dx, double dy)
{
    cv::Mat out;
    const cv::Mat t = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
    cv::warpAffine(m, out, t, m.size(), cv::INTER_NEAREST, cv::BORDER_REFLECT);
    return out;
}

TEST(EdfAlign, IdenticalFramesAreLeftAsTheyAre)
{
    const cv::Mat picture = MakeSharpImage(200, 150, 3);
    AlignContext a({picture, picture, picture});
    EdfAlignFrames(a.ctx, EdfAlignShiftScale, 10);
    for (int32_t f = 0; f < 3; ++f)
        EXPECT_EQ(cv::norm(a.image(f), picture, cv::NORM_INF), 0.0) << f;
}

TEST(EdfAlign, ShiftsBeyondAnEighthOrScalesBeyondFivePercentCostTheMaximum)
{
    EdfContext ctx;
    const std::vector<uint32_t> p(64 * 48, 0x01102030), q(64 * 48, 0x01102030);
    EXPECT_EQ(EdfShiftScaleCost(ctx, p.data(), q.data(), 64, 48, 9, 0, 1.0f), EdfCostOutside);
    EXPECT_EQ(EdfShiftScaleCost(ctx, p.data(), q.data(), 64, 48, 0, -7, 1.0f), EdfCostOutside);
    EXPECT_EQ(EdfShiftScaleCost(ctx, p.data(), q.data(), 64, 48, 0, 0, 1.06f), EdfCostOutside);
    EXPECT_EQ(EdfShiftScaleCost(ctx, p.data(), q.data(), 64, 48, 8, 6, 1.0f), 0);
}

TEST(EdfAlign, BrightnessOfEveryFrameFollowsTheLastFrame)
{
    // Frame 0 is half as bright as the last frame, with one bright red pixel
    // off the sample grid (every second plane row and column from 0), so that
    // the factors stay exactly 2: image row 50 from the top is stored row 49,
    // plane row 53; column 51 is plane column 55.
    cv::Mat last(100, 100, CV_8UC3, cv::Scalar(60, 80, 100));
    cv::Mat dark(100, 100, CV_8UC3, cv::Scalar(30, 40, 50));
    dark.at<cv::Vec3b>(50, 51) = cv::Vec3b(30, 40, 150);
    AlignContext a({dark, last});
    ASSERT_EQ(a.ctx.border, 4);
    EdfNormaliseBrightness(a.ctx);
    const cv::Mat even = a.image(0);
    EXPECT_EQ(even.at<cv::Vec3b>(10, 10), cv::Vec3b(60, 80, 100));
    // Red would pass 255: the hue is kept with red at 255 (300 : 80 : 60).
    EXPECT_EQ(even.at<cv::Vec3b>(50, 51), cv::Vec3b(51, 68, 255));
    EXPECT_EQ(cv::norm(a.image(1), last, cv::NORM_INF), 0.0);
}

TEST(EdfAlign, ShiftedFramesAreBroughtOntoTheLastFrame)
{
    const cv::Mat picture = MakeSharpImage(320, 240, 9);
    AlignContext a({Shifted(picture, 5, -3), Shifted(picture, 2, 1), picture});
    const cv::Rect inner(16, 16, 320 - 32, 240 - 32);
    EXPECT_LT(cv::PSNR(a.image(0)(inner), picture(inner)), 20.0);
    EdfAlignFrames(a.ctx, EdfAlignShiftScale, 10);
    for (int32_t f = 0; f < 2; ++f) {
        // Whole-pixel shifts come back exactly; what is left is the brightness
        // evening, whose factors the shifted borders move by a step or two.
        cv::Mat diff;
        cv::absdiff(a.image(f)(inner), picture(inner), diff);
        EXPECT_LT(cv::mean(diff)[0], 1.5) << f;
        EXPECT_GT(cv::PSNR(a.image(f)(inner), picture(inner)), 40.0) << f;
    }
}

TEST(EdfAlign, ARotatedFrameIsTurnedBack)
{
    const cv::Mat picture = MakeSharpImage(320, 240, 11);
    cv::Mat turned;
    const cv::Mat r = cv::getRotationMatrix2D(cv::Point2f(160, 120), 0.6, 1.0);
    cv::warpAffine(picture, turned, r, picture.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
    const cv::Rect inner(32, 32, 320 - 64, 240 - 64);
    const double before = cv::PSNR(turned(inner), picture(inner));
    AlignContext a({turned, picture});
    EdfAlignFrames(a.ctx, EdfAlignRotation, 10);
    const double after = cv::PSNR(a.image(0)(inner), picture(inner));
    EXPECT_GT(after, before + 6) << "before " << before << " dB, after " << after << " dB";
}

} // namespace
