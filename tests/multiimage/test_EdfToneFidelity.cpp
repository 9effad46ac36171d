// Tone fidelity of the pyramid fusions: a stack of one picture comes back as that picture, and a
// focus stack fuses closer to its sharp original than any single frame of it.
#include "EdfTestSupport.h"

#include "multiimage/edf/EdfEngine.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <string>

namespace {

class EdfToneFidelity : public ::testing::Test {
protected:
    void SetUp() override { EdfEngineStart(); }
    void TearDown() override { EdfEngineShutdown(); }
};

constexpr EdfParams kNeutral{{100, 100, 100, 0, 0, 10}};

// Tiles of pure colour whose grey value (B + G + R) / 3 is the same everywhere:
// the grey energy that weighs the details is 0 at every edge between them.
cv::Mat EqualGreyTiles(int width, int height)
{
    const cv::Vec3b colours[4] = {{0, 0, 150}, {0, 150, 0}, {150, 0, 0}, {50, 50, 50}};
    cv::Mat img(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.at<cv::Vec3b>(y, x) = colours[(x / 17 + y / 13) % 4];
    return img;
}

double MaxAbsDifference(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat d;
    cv::absdiff(a, b, d);
    double mx = 0;
    cv::minMaxLoc(d.reshape(1), nullptr, &mx);
    return mx;
}

TEST_F(EdfToneFidelity, FourCopiesOfOnePictureComeBackWithinOneLevel)
{
    struct Picture {
        const char* name;
        cv::Mat image;
    };
    // 333 x 251 pads to 336 x 256, 320 x 240 to 336 x 252: pyramids with and
    // without levels rounded up to an even size.
    const Picture pictures[] = {
        {"texture 320x240", MakeSharpImage(320, 240, 5)},
        {"texture 333x251", MakeSharpImage(333, 251, 9)},
        {"equal-grey tiles", EqualGreyTiles(320, 240)},
    };
    const struct {
        const char* name;
        int32_t method;
    } methods[] = {
        {"selection", EdfMethodSelection},
        {"pyramid", EdfMethodPyramid},
        {"selection aligned", EdfMethodWord(EdfMethodSelection, EdfAlignShiftScale)},
        {"pyramid aligned", EdfMethodWord(EdfMethodPyramid, EdfAlignShiftScale)},
    };
    for (const Picture& p : pictures) {
        const std::vector<cv::Mat> four(4, p.image);
        for (const auto& m : methods) {
            SCOPED_TRACE(std::string(p.name) + ", " + m.name);
            JobLog log;
            const cv::Mat fused = RunFramesJob(four, m.method, kNeutral, log);
            ASSERT_FALSE(fused.empty()) << "final code " << log.final;
            EXPECT_LE(MaxAbsDifference(fused, p.image), 1.0);
            const cv::Scalar shift = cv::mean(fused) - cv::mean(p.image);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(shift[c], 0.0, 0.05) << "channel " << c;
        }
    }
}

TEST_F(EdfToneFidelity, FusedFocusStackBeatsEveryFrameOfIt)
{
    // A tilted surface over six focus steps; each frame is sharp on one band
    // of it and blurred by 1.5 px per step of distance elsewhere.
    const int w = 480, h = 360, n = 6;
    const cv::Mat sharp = MakeSharpImage(w, h, 11);
    cv::Mat depth(h, w, CV_8U);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            depth.at<uint8_t>(y, x) =
                uint8_t(std::min(n - 1, int((0.7 * x / w + 0.3 * y / h) * n)));
    const std::vector<cv::Mat> stack = MakeFocusStack(sharp, depth, n, 1.5);
    double bestFrame = 0;
    for (const cv::Mat& f : stack)
        bestFrame = std::max(bestFrame, InnerPsnr(f, sharp, 16));

    const struct {
        const char* name;
        int32_t method;
        EdfParams params;
    } cases[] = {
        {"selection, defaults", EdfMethodSelection, EdfDefaultPyramidParams},
        {"selection, neutral", EdfMethodSelection, kNeutral},
        {"pyramid, defaults", EdfMethodPyramid, EdfDefaultPyramidParams},
        {"pyramid, neutral", EdfMethodPyramid, kNeutral},
        // The settings page's Defaults button for every method but the first.
        {"pyramid, 110 150 90", EdfMethodPyramid, {{110, 150, 90, 0, 0, 10}}},
        {"focus measure", EdfMethodFocusMeasure, EdfDefaultFocusParams},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobLog log;
        const cv::Mat fused = RunFramesJob(stack, c.method, c.params, log);
        ASSERT_FALSE(fused.empty()) << "final code " << log.final;
        EXPECT_GT(InnerPsnr(fused, sharp, 16), bestFrame + 1.0);
    }
}

} // namespace
