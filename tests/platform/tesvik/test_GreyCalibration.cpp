#include "platform/tesvik/TesvikGreyCalibration.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Bottom-up rows padded to 4 bytes, as the library expects them; bytesPerPixel 6 for the
// deep-colour layout.
std::vector<uint8_t> BottomUp(const cv::Mat& m, int bytesPerPixel)
{
    const size_t stride = ((size_t(m.cols) * bytesPerPixel * 8 + 31) / 32) * 4;
    std::vector<uint8_t> out(stride * size_t(m.rows), 0xEE);
    for (int y = 0; y < m.rows; ++y)
        std::memcpy(out.data() + stride * size_t(m.rows - 1 - y), m.ptr(y),
                    size_t(m.cols) * bytesPerPixel);
    return out;
}

// Ten times the mean luma of a BGR picture inside roi, from OpenCV's channel means.
int32_t ExpectedTenths(const cv::Mat& bgr, const cv::Rect& roi)
{
    const cv::Scalar m = cv::mean(bgr(roi));
    return int32_t(std::lround(10.0 * (0.299 * m[2] + 0.587 * m[1] + 0.114 * m[0])));
}

cv::Mat Noise(int rows, int cols, int type, double high)
{
    cv::Mat m(rows, cols, type);
    cv::RNG rng(7);
    rng.fill(m, cv::RNG::UNIFORM, 0, high);
    return m;
}

} // namespace

TEST(GreyCalibration, MeanLumaInsideTheBoxOfEachImageKind)
{
    // 13 x 9: rows need padding for every kind.
    const cv::Mat bgr = Noise(9, 13, CV_8UC3, 256);
    const cv::Rect roi(3, 2, 7, 5);
    const float rect[4] = {3, 2, 10, 7};
    const int32_t expected = ExpectedTenths(bgr, roi);

    const std::vector<uint8_t> rgb24 = BottomUp(bgr, 3);
    EXPECT_EQ(tesvik_greycalibration(rgb24.data(), 24, 13, 9, rect, nullptr), expected);

    cv::Mat bgra;
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    const std::vector<uint8_t> rgb32 = BottomUp(bgra, 4);
    EXPECT_EQ(tesvik_greycalibration(rgb32.data(), 32, 13, 9, rect, nullptr), expected);

    // The same 24-bit rows handed over top-down.
    EXPECT_EQ(GreyMeanTenthsBgr24(bgr.ptr(0), int64_t(bgr.step), 13, 9, rect), expected);
}

TEST(GreyCalibration, PaletteAndDeepColourImages)
{
    const cv::Mat index = Noise(8, 11, CV_8UC1, 256);
    const cv::Rect roi(1, 1, 9, 6);
    const float rect[4] = {1, 1, 10, 7};
    // A palette of blue, green, red, reserved entries; the picture it makes, through OpenCV.
    const cv::Mat table = Noise(1, 256, CV_8UC3, 256);
    std::vector<uint8_t> palette(256 * 4, 0);
    for (int i = 0; i < 256; ++i)
        std::memcpy(&palette[size_t(i) * 4], table.ptr(0, i), 3);
    cv::Mat index3, shown;
    cv::cvtColor(index, index3, cv::COLOR_GRAY2BGR);
    cv::LUT(index3, table, shown);
    const std::vector<uint8_t> rows8 = BottomUp(index, 1);
    EXPECT_EQ(tesvik_greycalibration(rows8.data(), 8, 11, 8, rect, palette.data()),
              ExpectedTenths(shown, roi));
    // Without a palette the index is the grey value.
    EXPECT_EQ(tesvik_greycalibration(rows8.data(), 8, 11, 8, rect, nullptr),
              int32_t(std::lround(10.0 * cv::mean(index(roi))[0])));

    // Deep colour keeps the samples' own scale (12 significant bits for 36).
    const cv::Mat deep = Noise(8, 11, CV_16UC3, 4096);
    const std::vector<uint8_t> rows48 = BottomUp(deep, 6);
    for (int bits : {30, 36, 42, 48})
        EXPECT_EQ(tesvik_greycalibration(rows48.data(), bits, 11, 8, rect, nullptr),
                  ExpectedTenths(deep, roi))
            << bits;
}

TEST(GreyCalibration, BoxesCutToThePictureAndRefusedInput)
{
    const cv::Mat bgr = Noise(6, 10, CV_8UC3, 256);
    const std::vector<uint8_t> rows = BottomUp(bgr, 3);
    struct Case {
        float rect[4];
        int32_t bitCount;
        int32_t expected; // -2: the mean over the given OpenCV rectangle
        cv::Rect roi;
    } cases[] = {
        // Edges round to the nearest pixel; a box over the edge is cut to the picture.
        {{2.4f, 0.6f, 5.5f, 3.49f}, 24, -2, cv::Rect(2, 1, 4, 2)},
        {{-5, -5, 3, 100}, 24, -2, cv::Rect(0, 0, 3, 6)},
        {{8, 4, 2, 1}, 24, -2, cv::Rect(2, 1, 6, 3)}, // corners given the other way round
        {{20, 20, 30, 30}, 24, -1, {}},               // nothing of the picture inside
        {{3, 3, 3, 5}, 24, -1, {}},                   // no width
        {{0, 0, 10, 6}, 16, -1, {}},                  // a 16-bit grey image is not measured
        {{0, 0, NAN, 6}, 24, -1, {}},
    };
    for (const Case& c : cases) {
        const int32_t expected = c.expected == -2 ? ExpectedTenths(bgr, c.roi) : c.expected;
        EXPECT_EQ(tesvik_greycalibration(rows.data(), c.bitCount, 10, 6, c.rect, nullptr), expected)
            << c.rect[0] << "," << c.rect[1] << "," << c.rect[2] << "," << c.rect[3];
    }
    const float whole[4] = {0, 0, 10, 6};
    EXPECT_LT(tesvik_greycalibration(nullptr, 24, 10, 6, whole, nullptr), 0);
    EXPECT_LT(tesvik_greycalibration(rows.data(), 24, 0, 6, whole, nullptr), 0);
    EXPECT_LT(tesvik_get_greycalibration(12345, whole), 0); // no such source
}
