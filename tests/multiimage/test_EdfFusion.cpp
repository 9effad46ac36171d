// Fusion of synthetic focus stacks: every method takes each region from the frame that is sharp
// there.
#include "EdfTestSupport.h"

#include "multiimage/edf/EdfEngine.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

// Sends synthetic focus stacks through the engine and measures whether the fused image has the
// detail of the right frame. A depth map names the frame that is sharp in each column, so the
// correct source of every region is known beforehand. One test compares the result with the frames
// region by region, the other moves frames and compares the result with the sharp picture, with
// and without alignment.
class EdfFusion : public ::testing::Test {
protected:
    void SetUp() override { EdfEngineStart(); }
    void TearDown() override { EdfEngineShutdown(); }
};

// Mean absolute difference of the Laplacians inside a rectangle: compares detail, not tone.
double DetailDistance(const cv::Mat& a, const cv::Mat& b, const cv::Rect& r)
{
    // A constant brightness offset disappears in a Laplacian. The float type keeps its negative
    // responses, which 8 bits would clip to 0.
    cv::Mat ga, gb, la, lb;
    cv::cvtColor(a, ga, cv::COLOR_BGR2GRAY);
    cv::cvtColor(b, gb, cv::COLOR_BGR2GRAY);
    cv::Laplacian(ga, la, CV_32F);
    cv::Laplacian(gb, lb, CV_32F);
    return cv::mean(cv::abs(la(r) - lb(r)))[0];
}

struct MethodCase {
    const char* name;
    int32_t method;
    EdfParams params;
};

TEST_F(EdfFusion, ThreeFrameStackTakesEachBandFromItsSharpFrame)
{
    const int w = 240, h = 160;
    const cv::Mat sharp = MakeSharpImage(w, h, 7);
    cv::Mat depth(h, w, CV_8U);
    // Integer division makes three equal bands: columns 0 to 79 get 0, 80 to 159 get 1 and 160 to
    // 239 get 2.
    for (int x = 0; x < w; ++x)
        depth.col(x).setTo(x * 3 / w);
    const std::vector<cv::Mat> stack = MakeFocusStack(sharp, depth, 3, 2.0);

    const MethodCase cases[] = {
        {"selection", EdfMethodSelection, {{100, 100, 100, 0, 0, 10}}},
        {"pyramid", EdfMethodPyramid, {{100, 100, 100, 0, 0, 10}}},
        {"focus measure", EdfMethodFocusMeasure, {{0, 0, 0, 0, 0, 0}}},
        {"pyramid stack", EdfMethodPyramidStack, EdfDefaultStackParams},
    };
    for (const MethodCase& c : cases) {
        SCOPED_TRACE(c.name);
        JobLog log;
        const cv::Mat fused = RunFramesJob(stack, c.method, c.params, log);
        ASSERT_FALSE(fused.empty()) << "final code " << log.final;
        // For band 1 the rectangle starts at 80 + 12 = 92 and is 56 wide, so it covers columns 92
        // to 147 of 80 to 159.
        for (int band = 0; band < 3; ++band) {
            // The band without 12 pixels next to its neighbours, where the frames blend.
            const cv::Rect r(band * w / 3 + 12, 12, w / 3 - 24, h - 24);
            const double own = DetailDistance(fused, stack[size_t(band)], r);
            for (int other = 0; other < 3; ++other) {
                if (other == band)
                    continue;
                EXPECT_LT(own, DetailDistance(fused, stack[size_t(other)], r))
                    << "band " << band << " against frame " << other;
            }
        }
    }
}

TEST_F(EdfFusion, ShiftedFramesAreAlignedOntoTheLastBeforeFusion)
{
    const int w = 256, h = 192;
    const cv::Mat sharp = MakeSharpImage(w, h, 21);
    cv::Mat depth(h, w, CV_8U);
    for (int x = 0; x < w; ++x)
        depth.col(x).setTo(x * 3 / w);
    std::vector<cv::Mat> stack = MakeFocusStack(sharp, depth, 3, 2.0);
    // Only frames 0 and 1 are moved. Frame 2, the last, is the reference and still lies where the
    // sharp picture does, which makes that picture a fair target.
    const int shifts[2][2] = {{4, -3}, {-2, 2}};
    for (int f = 0; f < 2; ++f) {
        const cv::Mat t = (cv::Mat_<double>(2, 3) << 1, 0, shifts[f][0], 0, 1, shifts[f][1]);
        cv::Mat moved;
        // The warp needs a separate target, as warpAffine cannot work in place. Whole-pixel shifts
        // with nearest sampling copy pixels unchanged, so no extra blur is added.
        cv::warpAffine(stack[size_t(f)], moved, t, stack[size_t(f)].size(), cv::INTER_NEAREST,
                       cv::BORDER_REFLECT);
        stack[size_t(f)] = moved;
    }
    const EdfParams neutral{{100, 100, 100, 0, 0, 10}};
    for (const int32_t method : {EdfMethodSelection, EdfMethodPyramidStack}) {
        const EdfParams params = method == EdfMethodPyramidStack ? EdfDefaultStackParams : neutral;
        JobLog plainLog, alignedLog;
        const cv::Mat plain = RunFramesJob(stack, method, params, plainLog);
        const cv::Mat aligned =
            RunFramesJob(stack, EdfMethodWord(method, EdfAlignShiftScale), params, alignedLog);
        ASSERT_FALSE(plain.empty() || aligned.empty());
        // The aligned result has to be more than 2 dB nearer to the sharp picture than the plain
        // one.
        EXPECT_GT(InnerPsnr(aligned, sharp, 16), InnerPsnr(plain, sharp, 16) + 2) << method;
    }
}

} // namespace
