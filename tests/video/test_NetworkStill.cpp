// Network stills: decoding raw and JPEG data against hand-made fixtures and OpenCV, the still
// switches against OpenCV's own operations, and the still's calibration scale.
#include "video/NetworkStill.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>

namespace {

// A 24-bit picture with a different ramp on every channel (odd width, so rows are padded).
cv::Mat Picture(int w, int h)
{
    cv::Mat m(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.at<cv::Vec3b>(y, x) =
                cv::Vec3b(uchar(x * 9 + y), uchar(y * 13), uchar(x * 3 + y * 7));
    return m;
}

// Bottom-up rows padded to 4 bytes, as a raw still carries them.
std::vector<uint8_t> RawRows(const cv::Mat& m)
{
    const size_t stride = ((size_t(m.cols) * 24 + 31) / 32) * 4;
    std::vector<uint8_t> rows(stride * size_t(m.rows), 0);
    for (int y = 0; y < m.rows; ++y)
        std::memcpy(rows.data() + size_t(m.rows - 1 - y) * stride, m.ptr(y), size_t(m.cols) * 3);
    return rows;
}

cv::Mat AsMat(const PackedDib* dib)
{
    const int w = dib->header.biWidth, h = dib->header.biHeight;
    cv::Mat m(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        std::memcpy(m.ptr(y), DibStoredRow(dib, h - 1 - y), size_t(w) * 3);
    return m;
}

BitmapInfoHeader Header(int w, int h, uint32_t compression)
{
    BitmapInfoHeader hd{};
    hd.biSize = 40;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = 24;
    hd.biCompression = compression;
    return hd;
}

} // namespace

TEST(NetworkStill, RawRowsAreTakenOnlyWhenTheDataHoldsThemAll)
{
    const cv::Mat picture = Picture(107, 16);
    NetworkStillMessage still;
    still.header = Header(107, 16, 0);
    still.data = RawRows(picture);
    bool unsupported = true;
    PackedDibPtr image = DecodeNetworkStill(still, &unsupported);
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(unsupported);
    EXPECT_EQ(cv::norm(AsMat(image.get()), picture, cv::NORM_INF), 0);

    // One byte short of the last row, a header larger than the data, sizes of nothing.
    NetworkStillMessage shortData = still;
    shortData.data.pop_back();
    EXPECT_EQ(DecodeNetworkStill(shortData, &unsupported), nullptr);
    NetworkStillMessage taller = still;
    taller.header.biHeight = 17;
    EXPECT_EQ(DecodeNetworkStill(taller, &unsupported), nullptr);
    NetworkStillMessage empty;
    empty.header = Header(0, 0, 0);
    EXPECT_EQ(DecodeNetworkStill(empty, &unsupported), nullptr);
    EXPECT_FALSE(unsupported);
}

TEST(NetworkStill, JpegDecodesAndOtherFormatsAreRefused)
{
    const cv::Mat picture = Picture(64, 40);
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", picture, jpeg, {cv::IMWRITE_JPEG_QUALITY, 95}));
    NetworkStillMessage still;
    still.header = Header(64, 40, NetworkStillJpeg);
    still.data = jpeg;
    PackedDibPtr image = DecodeNetworkStill(still, nullptr);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->header.biBitCount, 24);
    const cv::Mat peer = cv::imdecode(jpeg, cv::IMREAD_COLOR);
    EXPECT_LE(cv::norm(AsMat(image.get()), peer, cv::NORM_INF), 2);

    // A damaged JPEG gives no image; a compression of another kind is "unsupported".
    still.data.resize(40);
    bool unsupported = true;
    EXPECT_EQ(DecodeNetworkStill(still, &unsupported), nullptr);
    EXPECT_FALSE(unsupported);
    still.header.biCompression = 0x32595559; // "YUY2"
    EXPECT_EQ(DecodeNetworkStill(still, &unsupported), nullptr);
    EXPECT_TRUE(unsupported);
}

TEST(NetworkStill, SwitchesMatchOpenCv)
{
    const cv::Mat picture = Picture(107, 16);
    struct Case {
        const char* name;
        NetworkStillSwitches switches;
        cv::Mat expected;
        double tolerance;
    };
    cv::Mat grey, greyBgr, mirrored, upside, negative, both;
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(grey, greyBgr, cv::COLOR_GRAY2BGR);
    cv::flip(picture, mirrored, 1);
    cv::flip(picture, upside, 0);
    cv::bitwise_not(picture, negative);
    cv::flip(picture, both, -1);
    const std::vector<Case> cases = {
        {"grey", {true, false, false, false}, greyBgr, 1},
        {"negative", {false, true, false, false}, negative, 0},
        {"mirrored", {false, false, true, false}, mirrored, 0},
        {"upside down", {false, false, false, true}, upside, 0},
        {"both flips", {false, false, true, true}, both, 0},
    };
    for (const Case& c : cases) {
        NetworkStillMessage still;
        still.header = Header(107, 16, 0);
        still.data = RawRows(picture);
        PackedDibPtr image = DecodeNetworkStill(still, nullptr);
        ASSERT_NE(image, nullptr);
        ApplyNetworkStillSwitches(image.get(), c.switches);
        EXPECT_LE(cv::norm(AsMat(image.get()), c.expected, cv::NORM_INF), c.tolerance) << c.name;
    }
}

TEST(NetworkStillScale, FollowsTheStillsWidthAgainstThePreview)
{
    LiveVideoGeometry g;
    g.fullWidth = 2000;
    g.videoWidth = 1000;
    g.bin = 1;
    // A full-sensor still keeps the calibration; a still of the preview's size has half the
    // pixels per metre; binning divides again; no calibration gives 0.
    EXPECT_DOUBLE_EQ(NetworkStillScale(g, true, 1e6, 2000), 1e6);
    EXPECT_DOUBLE_EQ(NetworkStillScale(g, true, 1e6, 1000), 5e5);
    g.bin = 2;
    EXPECT_DOUBLE_EQ(NetworkStillScale(g, true, 1e6, 1000), 2.5e5);
    EXPECT_DOUBLE_EQ(NetworkStillScale(g, false, 1e6, 1000), 0);
    // The SDK's ratio takes the place of full and video width.
    g.bin = 1;
    g.ratioNum = 3;
    g.ratioDen = 1;
    EXPECT_DOUBLE_EQ(NetworkStillScale(g, true, 9e5, 1000), 3e5);
    // Unknown sizes: the plain resolution.
    g = LiveVideoGeometry{};
    EXPECT_DOUBLE_EQ(NetworkStillScale(g, true, 7e5, 1000), 7e5);
}
