// A report picture's PNG, read back by OpenCV's decoder: every kind of picture a report is handed
// comes back pixel for pixel in its own form, also across the strips the encoder works in, and a
// stop ends the encoding at once.
#include "browser/reports/ReportPng.h"

#include "tests/RealTimeSlack.h"

#include <QColor>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace {

QImage RandomImage(int width, int height, QImage::Format format, uint32_t seed)
{
    QImage image(width, height, format);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (qsizetype i = 0; i < image.bytesPerLine(); ++i)
            row[i] = uchar(random());
    }
    return image;
}

QImage Palette(QImage image, bool grey)
{
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table << (grey ? qRgb(i, i, i) : qRgb(i, 255 - i, (i * 7) & 255));
    image.setColorTable(table);
    return image;
}

// The sample of channel c (R, G, B, A order) at x, y as the picture holds it.
uint32_t Expected(const QImage& image, int x, int y, int c, bool deep)
{
    if (image.format() == QImage::Format_Grayscale16)
        return reinterpret_cast<const quint16*>(image.constScanLine(y))[x];
    if (deep) {
        const QRgba64 p = image.pixelColor(x, y).rgba64();
        const uint16_t samples[4] = {p.red(), p.green(), p.blue(), p.alpha()};
        return samples[c];
    }
    const QRgb p = image.pixel(x, y);
    const int samples[4] = {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
    return uint32_t(samples[c]);
}

} // namespace

TEST(ReportPng, EveryKindOfPictureComesBackPixelForPixel)
{
    const struct {
        const char* name;
        QImage image;
        int channels; // as the PNG holds them
        bool deep;    // 16 bits a sample
    } cases[] = {
        {"colour, odd size", RandomImage(107, 33, QImage::Format_BGR888, 1), 3, false},
        {"colour, 32 bits", RandomImage(64, 17, QImage::Format_RGB32, 2), 3, false},
        {"alpha", RandomImage(31, 9, QImage::Format_ARGB32, 3), 4, false},
        {"grey", RandomImage(45, 21, QImage::Format_Grayscale8, 4), 1, false},
        {"grey palette", Palette(RandomImage(45, 21, QImage::Format_Indexed8, 5), true), 1, false},
        {"colour palette", Palette(RandomImage(45, 21, QImage::Format_Indexed8, 6), false), 3,
         false},
        {"one bit", RandomImage(77, 13, QImage::Format_Mono, 7), 1, false},
        {"grey, 16 bits", RandomImage(29, 11, QImage::Format_Grayscale16, 8), 1, true},
        {"deep colour", RandomImage(29, 11, QImage::Format_RGBX64, 9), 3, true},
        {"deep colour with alpha", RandomImage(29, 11, QImage::Format_RGBA64, 10), 4, true},
        // Several strips, each a separate piece of the one compressed stream.
        {"many strips", RandomImage(1531, 2003, QImage::Format_BGR888, 11), 3, false},
        {"tall and narrow", RandomImage(3, 300001, QImage::Format_RGB888, 12), 3, false},
        {"one wide row", RandomImage(900001, 1, QImage::Format_RGB888, 13), 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = c.image;
        if (image.format() == QImage::Format_Mono)
            image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        const std::optional<QByteArray> png = EncodeReportPng(image);
        ASSERT_TRUE(png);
        const cv::Mat decoded =
            cv::imdecode(cv::Mat(1, int(png->size()), CV_8U, const_cast<char*>(png->data())),
                         cv::IMREAD_UNCHANGED);
        ASSERT_FALSE(decoded.empty());
        ASSERT_EQ(decoded.cols, image.width());
        ASSERT_EQ(decoded.rows, image.height());
        ASSERT_EQ(decoded.channels(), c.channels);
        ASSERT_EQ(decoded.depth(), c.deep ? CV_16U : CV_8U);
        // OpenCV hands colour samples as B, G, R(, A).
        const int order[4] = {2, 1, 0, 3};
        int wrong = 0;
        for (int y = 0; y < image.height() && wrong < 5; ++y)
            for (int x = 0; x < image.width() && wrong < 5; ++x)
                for (int ch = 0; ch < c.channels; ++ch) {
                    const int sample = c.channels == 1 ? 0 : order[ch];
                    const uint32_t got = c.deep ? decoded.ptr<uint16_t>(y)[x * c.channels + ch]
                                                : decoded.ptr<uint8_t>(y)[x * c.channels + ch];
                    const uint32_t want = Expected(image, x, y, sample, c.deep);
                    if (got != want) {
                        ADD_FAILURE() << "at " << x << "," << y << " channel " << ch << ": " << got
                                      << " instead of " << want;
                        ++wrong;
                    }
                }
    }
}

// A large picture asked to stop part-way ends within a small part of its work, whenever the
// stop comes, and gives nothing.
TEST(ReportPng, AStopEndsTheEncodingAtOnce)
{
    const QImage image = RandomImage(6000, 4000, QImage::Format_RGB888, 21);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(EncodeReportPng(image));
    const double whole = std::chrono::duration<double>(Clock::now() - start).count();

    for (const double share : {0.1, 0.5}) {
        SCOPED_TRACE(share);
        std::atomic<bool> stop{false};
        ReportProgress progress;
        progress.cancelled = [&] { return stop.load(); };
        Clock::time_point asked{};
        std::thread asker([&] {
            std::this_thread::sleep_for(std::chrono::duration<double>(whole * share));
            asked = Clock::now();
            stop = true;
        });
        const std::optional<QByteArray> png = EncodeReportPng(image, &progress, 20, 30);
        const Clock::time_point ended = Clock::now();
        asker.join();
        EXPECT_FALSE(png);
        const double latency = std::chrono::duration<double>(ended - asked).count();
        EXPECT_LT(latency, std::max(whole / 4, 0.1) * ORB_REAL_TIME_SLACK)
            << "the whole encoding took " << whole << " s";
    }
}
