// Display conversion: only the visible part is converted, scrolling within the margin reuses it,
// deep colour by real depth.
#include "view/DisplayRender.h"
#include "view/ViewGeometry.h"

#include "GuiAppEnvironment.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <QPainter>

#include <cstring>

namespace {

const auto* const kDisplayRenderApp = ::testing::AddGlobalTestEnvironment(new GuiApp);

constexpr int64_t Budget = int64_t(512) << 20;

// A 24-bit block whose pixel (x, y) (from the top) is (x mod 256, y mod 256, 7).
PackedDibPtr Pattern24(int w, int h)
{
    PackedDibPtr dib = AllocateDib(w, h, 24);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = DibStoredRow(dib.get(), h - 1 - y);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = uint8_t(x);
            row[3 * x + 1] = uint8_t(y);
            row[3 * x + 2] = 7;
        }
    }
    return dib;
}

} // namespace

TEST(DisplayRender, LargeImageConvertsOnlyWhatIsVisible)
{
    // 24 megapixels in a 1000 x 800 client.
    PackedDibPtr dib = Pattern24(6000, 4000);
    CDisplayCache cache;
    const int64_t margin = 2 * 128 + 16; // the margin on both sides and the step alignment

    // 1/1 draws straight from the block.
    DisplayPiece piece = cache.Prepare(dib.get(), {1, 1}, {2000, 1000, 1000, 800}, Budget);
    EXPECT_TRUE(piece.storedRows);
    EXPECT_EQ(cache.lastConvertedPixels(), 0);
    EXPECT_EQ(cache.cachedBytes(), 0);

    // Enlarged: the visible part and its margin, once; a small scroll reuses it.
    for (const ZoomRatio zoom : {ZoomRatio{3, 2}, ZoomRatio{4, 1}, ZoomRatio{16, 1}}) {
        SCOPED_TRACE(zoom.numerator);
        cache.Invalidate();
        cache.Prepare(dib.get(), zoom, {3000, 2000, 1000, 800}, Budget);
        const int64_t w = 1000 * zoom.denominator / zoom.numerator + margin;
        const int64_t h = 800 * zoom.denominator / zoom.numerator + margin;
        EXPECT_GT(cache.lastConvertedPixels(), 0);
        EXPECT_LE(cache.lastConvertedPixels(), w * h);
        cache.Prepare(dib.get(), zoom, {3040, 2030, 1000, 800}, Budget);
        EXPECT_EQ(cache.lastConvertedPixels(), 0);
        // A scroll beyond the margin converts again, still only the visible part.
        cache.Prepare(dib.get(), zoom, {3000 + 1000 + ZoomedLength(400, zoom), 2000, 1000, 800},
                      Budget);
        EXPECT_GT(cache.lastConvertedPixels(), 0);
        EXPECT_LE(cache.lastConvertedPixels(), w * h);
    }

    // Reduced: the whole image fits at 1/5 and is resampled once.
    cache.Invalidate();
    cache.Prepare(dib.get(), {1, 5}, {0, 0, 1200, 800}, Budget);
    EXPECT_EQ(cache.lastConvertedPixels(), 6000 * 4000);
    cache.Prepare(dib.get(), {1, 5}, {0, 0, 1200, 800}, Budget);
    EXPECT_EQ(cache.lastConvertedPixels(), 0);
    // At 1/2 only the visible quarter and its margin.
    cache.Invalidate();
    cache.Prepare(dib.get(), {1, 2}, {500, 500, 1000, 800}, Budget);
    EXPECT_LE(cache.lastConvertedPixels(), int64_t(2000 + 2 * 256 + 4) * (1600 + 2 * 256 + 4));
}

TEST(DisplayRender, ConvertedPixelsMatchTheImage)
{
    PackedDibPtr dib = Pattern24(300, 200);
    const QImage part = ConvertDibRegion(dib.get(), {10, 20, 5, 4});
    ASSERT_EQ(part.size(), QSize(5, 4));
    EXPECT_EQ(part.pixel(0, 0), qRgb(7, 20, 10));
    EXPECT_EQ(part.pixel(4, 3), qRgb(7, 23, 14));
    EXPECT_TRUE(ConvertDibRegion(dib.get(), {290, 0, 20, 5}).isNull()); // outside

    // Resampling by area against OpenCV's own.
    const QImage small = ResampleDibRegion(dib.get(), {0, 0, 300, 200}, {75, 50});
    cv::Mat picture(200, 300, CV_8UC3);
    for (int y = 0; y < 200; ++y)
        std::memcpy(picture.ptr(y), DibStoredRow(dib.get(), 199 - y), 900);
    cv::Mat expected;
    cv::resize(picture, expected, {75, 50}, 0, 0, cv::INTER_AREA);
    int worst = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 75; ++x) {
            const QRgb p = small.pixel(x, y);
            const cv::Vec3b e = expected.at<cv::Vec3b>(y, x);
            worst = std::max({worst, std::abs(qBlue(p) - e[0]), std::abs(qGreen(p) - e[1]),
                              std::abs(qRed(p) - e[2])});
        }
    EXPECT_EQ(worst, 0);
}

TEST(DisplayRender, DeepColourScalesByItsRealDepth)
{
    // 12-bit samples: full scale is white, half scale mid-grey, never dim.
    for (const ZoomRatio zoom : {ZoomRatio{1, 1}, ZoomRatio{4, 1}, ZoomRatio{1, 2}}) {
        SCOPED_TRACE(zoom.numerator * 10 + zoom.denominator);
        PackedDibPtr dib = AllocateDib(4, 4, 36);
        for (int row = 0; row < 4; ++row) {
            uint16_t* s = reinterpret_cast<uint16_t*>(DibStoredRow(dib.get(), row));
            for (int x = 0; x < 4; ++x) {
                s[3 * x] = 4095;
                s[3 * x + 1] = 2048;
                s[3 * x + 2] = 5000; // above full scale: white, not wrapped
            }
        }
        CDisplayCache cache;
        const QSize shown = ZoomedSize({4, 4}, zoom);
        const DisplayPiece piece =
            cache.Prepare(dib.get(), zoom, QRect(QPoint(0, 0), shown), Budget);
        ASSERT_FALSE(piece.isNull());
        EXPECT_FALSE(piece.storedRows);
        EXPECT_EQ(piece.image.pixel(0, 0), qRgb(255, 128, 255));
    }
}

TEST(DisplayRender, DrawnPiecesLandWhereTheImageIs)
{
    // Bottom-up rows drawn from the block come out top-down on the screen.
    PackedDibPtr dib = Pattern24(40, 30);
    for (const ZoomRatio zoom : {ZoomRatio{1, 1}, ZoomRatio{2, 1}, ZoomRatio{1, 2}}) {
        SCOPED_TRACE(zoom.numerator * 10 + zoom.denominator);
        CDisplayCache cache;
        const QSize shown = ZoomedSize({40, 30}, zoom);
        QImage screen(shown + QSize(10, 10), QImage::Format_RGB32);
        screen.fill(Qt::black);
        {
            QPainter painter(&screen);
            DrawDisplayPiece(painter,
                             cache.Prepare(dib.get(), zoom, QRect(QPoint(0, 0), shown), Budget),
                             QPointF(5, 5));
        }
        // The image's top-left pixel (at 1/2 the average of its 2 x 2 block) and its last.
        const QRgb first = screen.pixel(5, 5);
        EXPECT_EQ(qRed(first), 7);
        EXPECT_LE(qGreen(first), 1);
        EXPECT_LE(qBlue(first), 1);
        const int s = zoom.numerator / zoom.denominator;
        if (s >= 1) {
            EXPECT_EQ(screen.pixel(5 + 39 * s, 5 + 29 * s), qRgb(7, 29, 39));
            EXPECT_EQ(screen.pixel(5 + 40 * s, 5 + 30 * s), qRgb(0, 0, 0));
        }
        EXPECT_EQ(screen.pixel(2, 2), qRgb(0, 0, 0));
    }
}

// A grey 8-bit picture shown reduced: each displayed pixel is the area mean OpenCV gives.
TEST(DisplayRender, ReducedGreyMatchesAreaResampling)
{
    constexpr int W = 640, H = 480;
    PackedDibPtr dib = AllocateDib(W, H, 8);
    ASSERT_TRUE(dib);
    cv::Mat picture(H, W, CV_8UC1);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            picture.at<uint8_t>(y, x) = uint8_t((x * 7 + y * 3) & 0xFF);
    for (int y = 0; y < H; ++y)
        std::memcpy(DibStoredRow(dib.get(), H - 1 - y), picture.ptr(y), W);
    const QImage small = ResampleDibRegion(dib.get(), {0, 0, W, H}, {320, 240});
    ASSERT_EQ(small.size(), QSize(320, 240));
    cv::Mat expected;
    cv::resize(picture, expected, {320, 240}, 0, 0, cv::INTER_AREA);
    int worst = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const QRgb p = small.pixel(x, y);
            const int e = expected.at<uint8_t>(y, x);
            worst = std::max({worst, std::abs(qRed(p) - e), std::abs(qGreen(p) - e),
                              std::abs(qBlue(p) - e)});
        }
    EXPECT_EQ(worst, 0);
}
