// The histogram a still image feeds to the histogram pane, checked against OpenCV's calcHist.
#include "view/ImageHistogram.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>

namespace {

// A bottom-up PackedDib holding a top-down matrix (8UC1 with a grey table, 8UC3, or 16UC3 in
// a deep-colour bit count).
PackedDibPtr DibOf(const cv::Mat& m, int bitCount)
{
    PackedDibPtr dib = AllocateDib(m.cols, m.rows, bitCount);
    const size_t rowBytes = size_t(m.cols) * m.elemSize();
    for (int y = 0; y < m.rows; ++y)
        std::memcpy(DibStoredRow(dib.get(), m.rows - 1 - y), m.ptr(y), rowBytes);
    return dib;
}

std::vector<uint32_t> CvHistogram(const cv::Mat& m, int channel, int bins)
{
    cv::Mat hist;
    const int channels[] = {channel};
    const int sizes[] = {bins};
    const float range[] = {0, float(bins)};
    const float* ranges[] = {range};
    cv::calcHist(&m, 1, channels, cv::Mat(), hist, 1, sizes, ranges);
    std::vector<uint32_t> out(static_cast<size_t>(bins));
    for (int i = 0; i < bins; ++i)
        out[size_t(i)] = uint32_t(hist.at<float>(i));
    return out;
}

std::vector<uint32_t> Block(const ImageHistogram& h, int index)
{
    const size_t bins = size_t(1) << h.bitDepth;
    return {h.counts.begin() + std::ptrdiff_t(bins) * index,
            h.counts.begin() + std::ptrdiff_t(bins) * (index + 1)};
}

} // namespace

TEST(ImageHistogram, ColourImagesGiveRedGreenBlueBlocks)
{
    struct Case {
        int bitCount;
        int depth;
    };
    for (const Case c : {Case{24, 8}, Case{36, 12}, Case{48, 16}}) {
        SCOPED_TRACE(c.bitCount);
        // Odd width: rows are padded, and the padding is no pixel.
        cv::Mat m(23, 37, c.bitCount == 24 ? CV_8UC3 : CV_16UC3);
        cv::theRNG().state = 7;
        cv::randu(m, 0, 1 << c.depth);
        const PackedDibPtr dib = DibOf(m, c.bitCount);
        const ImageHistogram h = ComputeImageHistogram(dib.get());
        ASSERT_EQ(h.bitDepth, c.depth);
        ASSERT_EQ(h.counts.size(), size_t(3) << c.depth);
        EXPECT_FALSE(h.grey);
        const int bins = 1 << c.depth;
        EXPECT_EQ(Block(h, 0), CvHistogram(m, 2, bins)); // red
        EXPECT_EQ(Block(h, 1), CvHistogram(m, 1, bins)); // green
        EXPECT_EQ(Block(h, 2), CvHistogram(m, 0, bins)); // blue
    }
}

TEST(ImageHistogram, GreyUntilOnePixelHasColour)
{
    cv::Mat m(5, 7, CV_8UC3);
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x)
            m.at<cv::Vec3b>(y, x) = cv::Vec3b::all(uint8_t(x * 30 + y));
    EXPECT_TRUE(ComputeImageHistogram(DibOf(m, 24).get()).grey);
    m.at<cv::Vec3b>(4, 6) = cv::Vec3b(10, 10, 11);
    EXPECT_FALSE(ComputeImageHistogram(DibOf(m, 24).get()).grey);

    cv::Mat deep(3, 3, CV_16UC3, cv::Scalar::all(900));
    EXPECT_TRUE(ComputeImageHistogram(DibOf(deep, 30).get()).grey);
}

TEST(ImageHistogram, GreyPaletteImageCountsItsPixelsOnly)
{
    cv::Mat m(9, 13, CV_8UC1);
    cv::randu(m, 0, 256);
    const PackedDibPtr dib = DibOf(m, 8);
    // Padding bytes of every row hold a value no pixel has.
    for (int y = 0; y < m.rows; ++y)
        std::memset(DibStoredRow(dib.get(), y) + m.cols, 255, 3);
    m.setTo(254, m == 255);
    for (int y = 0; y < m.rows; ++y)
        std::memcpy(DibStoredRow(dib.get(), m.rows - 1 - y), m.ptr(y), size_t(m.cols));
    const ImageHistogram h = ComputeImageHistogram(dib.get());
    ASSERT_EQ(h.bitDepth, 8);
    EXPECT_TRUE(h.grey);
    EXPECT_EQ(h.counts, CvHistogram(m, 0, 256));
}

TEST(ImageHistogram, OtherImagesClearThePane)
{
    // A 32-bit image, an 8-bit image with a colour table, and deep samples above their depth
    // (counted in the top bin, never outside the blocks).
    EXPECT_EQ(ComputeImageHistogram(AllocateDib(4, 4, 32).get()).bitDepth, 0);
    PackedDibPtr palette = AllocateDib(4, 4, 8);
    DibColorTable(palette.get())[3] = RgbQuad{0, 0, 255, 0};
    EXPECT_EQ(ComputeImageHistogram(palette.get()).bitDepth, 0);
    EXPECT_TRUE(ComputeImageHistogram(palette.get()).counts.empty());
    EXPECT_EQ(ComputeImageHistogram(nullptr).bitDepth, 0);

    cv::Mat deep(2, 2, CV_16UC3, cv::Scalar(65535, 1024, 1023));
    const ImageHistogram h = ComputeImageHistogram(DibOf(deep, 30).get());
    ASSERT_EQ(h.bitDepth, 10);
    EXPECT_EQ(h.counts[1023], 4u);        // red 1023
    EXPECT_EQ(h.counts[1024 + 1023], 4u); // green 1024 in the top bin
    EXPECT_EQ(h.counts[2048 + 1023], 4u); // blue 65535 in the top bin
}
