// The emulated scene: it moves, exposure and gain scale it, defocus softens it; a debayered frame
// is written as PNG.
#include "sdk/platform/emulator/Scene.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace pelmora::emu;

namespace {

SceneView View(uint64_t frame, double signal = 0.5, double defocus = 0)
{
    SceneView v;
    v.sensorWidth = 1280;
    v.sensorHeight = 720;
    v.width = 1280;
    v.height = 720;
    v.bytesPerPixel = 2;
    v.bitDepth = 12;
    v.bayer = 1; // RGGB
    v.frame = frame;
    v.signal = signal;
    v.defocus = defocus;
    return v;
}

cv::Mat Raw(const SceneView& v)
{
    cv::Mat raw(static_cast<int>(v.height), static_cast<int>(v.width), CV_16UC1);
    RenderScene(v, std::span<uint8_t>(raw.data, raw.total() * raw.elemSize()));
    return raw;
}

double Sharpness(const cv::Mat& raw)
{
    // One colour plane of the mosaic (the red samples of RGGB), so that the
    // mosaic's own pattern does not count as detail.
    cv::Mat plane(raw.rows / 2, raw.cols / 2, CV_16UC1);
    for (int y = 0; y < plane.rows; ++y)
        for (int x = 0; x < plane.cols; ++x)
            plane.at<uint16_t>(y, x) = raw.at<uint16_t>(2 * y, 2 * x);
    cv::Mat f, lap;
    plane.convertTo(f, CV_32F);
    cv::Laplacian(f, lap, CV_32F);
    cv::Scalar mean, dev;
    cv::meanStdDev(lap, mean, dev);
    return dev[0];
}

} // namespace

TEST(EmulatedScene, MovesWithTheFrameNumber)
{
    const cv::Mat a = Raw(View(0)), b = Raw(View(40));
    EXPECT_GT(cv::norm(a, b, cv::NORM_L1) / static_cast<double>(a.total()), 5.0);
}

TEST(EmulatedScene, APannedFieldIsTheSceneSeenFromFurtherAlong)
{
    // Panned by an even number of pixels each way (the mosaic's colours stay on their sites),
    // the field shows what a readout that far into the sensor shows.
    SceneView panned = View(7);
    panned.panU = 64;
    panned.panV = 32;
    SceneView offset = View(7);
    offset.left = 64;
    offset.top = 32;
    offset.width = panned.width - 64;
    offset.height = panned.height - 32;
    const cv::Mat a = Raw(panned), b = Raw(offset);
    const cv::Rect common(0, 0, b.cols, b.rows);
    EXPECT_EQ(cv::norm(a(common), b, cv::NORM_INF), 0.0);
    EXPECT_GT(cv::norm(a, Raw(View(7)), cv::NORM_L1) / static_cast<double>(a.total()), 5.0);
}

TEST(EmulatedScene, TheStageSweepsBackAndForthWithinItsRange)
{
    // 1000 x 600 sensor: 2 pixels a frame, out to 250 across and 100 down (at a third of the
    // speed), then back through the middle to the other side.
    const struct {
        uint64_t frame;
        float u, v;
    } cases[] = {{0, 0, 0},          {50, 100, 33.333f},   {125, 250, 83.333f},
                 {150, 200, 100},    {250, 0, 33.333f},    {300, -100, 0},
                 {375, -250, -50},   {500, 0, -66.667f},   {1000, 0, -66.667f}};
    for (const auto& c : cases) {
        float u = -1, v = -1;
        StagePath(c.frame, 1000, 600, u, v);
        EXPECT_NEAR(u, c.u, 0.01) << c.frame;
        EXPECT_NEAR(v, c.v, 0.01) << c.frame;
    }
}

TEST(EmulatedScene, SignalScalesTheLevelsAndClipsAtFullScale)
{
    const double dim = cv::mean(Raw(View(0, 0.25)))[0];
    const double bright = cv::mean(Raw(View(0, 0.5)))[0];
    EXPECT_GT(bright, dim * 1.6);
    double minV = 0, maxV = 0;
    cv::minMaxLoc(Raw(View(0, 4.0)), &minV, &maxV);
    EXPECT_EQ(maxV, 4095.0);
}

TEST(EmulatedScene, DefocusSoftensTheDetail)
{
    EXPECT_LT(Sharpness(Raw(View(0, 0.5, 6.0))), 0.7 * Sharpness(Raw(View(0, 0.5, 0.0))));
}

TEST(EmulatedScene, EightBitSamplesAndOddSizes)
{
    SceneView v = View(3);
    v.width = 107;
    v.height = 16;
    v.left = 31;
    v.bytesPerPixel = 1;
    v.bitDepth = 8;
    std::vector<uint8_t> out(107 * 16 + 1, 0xEE);
    RenderScene(v, out);
    EXPECT_EQ(out.back(), 0xEE); // nothing written past the frame
    std::vector<uint8_t> small(10, 0xEE);
    RenderScene(v, small); // too small a buffer: untouched
    EXPECT_EQ(small[0], 0xEE);
}

TEST(EmulatedScene, WritesAPictureToLookAt)
{
    const cv::Mat raw = Raw(View(25, 0.6));
    cv::Mat raw8, rgb;
    raw.convertTo(raw8, CV_8U, 255.0 / 4095.0);
    cv::cvtColor(raw8, rgb, cv::COLOR_BayerBG2BGR /* OpenCV's name for RGGB data */);
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    const std::filesystem::path file = std::filesystem::path(home) / "emulated-scene.png";
    ASSERT_TRUE(cv::imwrite(file.string(), rgb));
    EXPECT_TRUE(std::filesystem::exists(file));
}

// The image processor's sums over a rectangle of a hand-made 4 x 4 RGGB tile (rows stored top
// first, rectangle rows counted from the foot): each colour's site mean times the rectangle's
// pixels, brought to the sensor's native depth.
TEST(EmulatedScene, ImageProcessorSumsOfARectangle)
{
    SceneView v;
    v.width = 4;
    v.height = 4;
    v.bytesPerPixel = 1;
    v.bitDepth = 8;
    v.bayer = 1; // RGGB: red at even row and column of the stored rows
    const std::vector<uint8_t> tile = {
        10, 20, 12, 22, //
        30, 40, 32, 42, //
        14, 24, 16, 26, //
        34, 44, 36, 46, //
    };
    int64_t sums[3];
    // The whole tile: red sites 10, 12, 14, 16 (mean 13), green 20, 22, 30, 32, 24, 26, 34, 36
    // (mean 28), blue 40, 42, 44, 46 (mean 43); 16 pixels.
    ASSERT_TRUE(SumRectColours(v, tile, 0, 0, 4, 4, 8, sums));
    EXPECT_EQ(sums[0], 13 * 16);
    EXPECT_EQ(sums[1], 28 * 16);
    EXPECT_EQ(sums[2], 43 * 16);
    // The lower right 2 x 2 cell (stored rows 2 and 3, columns 2 and 3) at a 12-bit native depth.
    ASSERT_TRUE(SumRectColours(v, tile, 2, 0, 2, 2, 12, sums));
    EXPECT_EQ(sums[0], 16 * 4 * 16);
    EXPECT_EQ(sums[1], (26 + 36) / 2 * 4 * 16);
    EXPECT_EQ(sums[2], 46 * 4 * 16);
    // A rectangle reaching out of the frame is cut; one wholly outside gives nothing.
    ASSERT_TRUE(SumRectColours(v, tile, 2, 2, 9, 9, 8, sums));
    EXPECT_EQ(sums[0], 12 * 4);
    EXPECT_FALSE(SumRectColours(v, tile, 4, 0, 2, 2, 8, sums));
    EXPECT_FALSE(SumRectColours(v, tile, 0, 0, 0, 2, 8, sums));
}

TEST(EmulatedScene, MiddleFifthIsANeutralCardThatStaysBelowFullScale)
{
    // Bright enough that the star's white spokes clip; the card under the default measuring
    // rectangle must not, and its sites must agree once the base gains undo the response.
    SceneView v = View(0, 2.0);
    const int32_t factors[3] = {512, 256, 320};
    SetBalancedResponse(v, factors);
    const cv::Mat raw = Raw(v);
    double minV = 0, maxV = 0;
    cv::minMaxLoc(raw, &minV, &maxV);
    ASSERT_EQ(maxV, 4095.0);

    const int x0 = static_cast<int>(v.width * 0.4), x1 = static_cast<int>(v.width * 0.6);
    const int y0 = static_cast<int>(v.height * 0.4), y1 = static_cast<int>(v.height * 0.6);
    double sum[3] = {}, count[3] = {};
    uint16_t highest = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint16_t s = raw.at<uint16_t>(y, x);
            highest = std::max(highest, s);
            // RGGB: red at even row and column, blue at odd row and column.
            const int c = (y % 2 == 0 && x % 2 == 0) ? 0 : (y % 2 == 1 && x % 2 == 1) ? 2 : 1;
            sum[c] += s;
            ++count[c];
        }
    EXPECT_LT(highest, 4095);
    const double g = sum[1] / count[1];
    EXPECT_NEAR(sum[0] / count[0] * 512 / 256, g, g * 0.01);
    EXPECT_NEAR(sum[2] / count[2] * 320 / 256, g, g * 0.01);
}

TEST(EmulatedScene, MonochromeSensorHasNoMosaic)
{
    // On a colour sensor neighbouring sites see different colours of the gradient and bars;
    // without a colour filter they differ only by noise and the scene's own edges.
    const auto siteContrast = [](const cv::Mat& raw) {
        cv::Mat a, b, d;
        raw(cv::Rect(0, 0, raw.cols - 1, raw.rows)).convertTo(a, CV_32F);
        raw(cv::Rect(1, 0, raw.cols - 1, raw.rows)).convertTo(b, CV_32F);
        cv::absdiff(a, b, d);
        return cv::mean(d)[0];
    };
    SceneView mono = View(0);
    mono.mono = true;
    const double colour = siteContrast(Raw(View(0))), grey = siteContrast(Raw(mono));
    EXPECT_LT(grey * 2, colour);
    // Still the same scene: about as bright as the colour sites on average.
    EXPECT_NEAR(cv::mean(Raw(mono))[0], cv::mean(Raw(View(0)))[0],
                cv::mean(Raw(View(0)))[0] * 0.25);
}
