// The live overlay drawn over a plain picture: the scale bar in its corner with the length the
// capture library was given, the marker cross at the centre moved by its offsets.
#include "platform/i18n/NumberText.h"
#include "video/LiveOverlayPainter.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

// Columns of row y whose pixel has exactly that colour.
int CountInRow(const QImage& image, int y, QRgb colour)
{
    int n = 0;
    for (int x = 0; x < image.width(); ++x)
        n += image.pixel(x, y) == colour ? 1 : 0;
    return n;
}

} // namespace

TEST(LiveOverlayPainter, ScaleBarAndMarker)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    KeepCNumericLocale();

    TesvikOverlay overlay;
    overlay.barLength = 60; // video pixels
    overlay.barText = u"200um";
    overlay.txt = MarkerTextSettings{4, 3, 0, 0, 3, 1, 0, 0x00FFFF, 0, 0x00FF00, 0, 0xFF0000};
    overlay.geo = MarkerGeoSettings{1, 0xFF0000, 0, 50, 50, 20, 20, 10, 0, 0}; // blue cross
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        LiveOverlayPlacement where;
        where.image = QRect(0, 0, 400, 300);
        where.zoom = 2; // the bar is 120 view pixels
        PaintLiveOverlay(painter, overlay, where);
    }
    // The bar: 4 rows of 120 yellow pixels ending 10 pixels from the right, near the bottom.
    int barRow = -1;
    for (int y = 299; y >= 200 && barRow < 0; --y)
        if (CountInRow(image, y, qRgb(255, 255, 0)) == 120)
            barRow = y;
    ASSERT_GE(barRow, 0);
    EXPECT_EQ(image.pixel(389, barRow), qRgb(255, 255, 0));
    EXPECT_EQ(image.pixel(390, barRow), qRgb(0, 0, 0));
    EXPECT_GT(barRow, 250);
    // The cross: centre (200, 150) moved right by 10 % of the width, arms half of 50 % long.
    const QRgb blue = qRgb(0, 0, 255);
    EXPECT_EQ(image.pixel(240, 100), blue);
    EXPECT_EQ(image.pixel(240, 200), blue);
    EXPECT_EQ(image.pixel(150, 150), blue);
    EXPECT_NE(image.pixel(200, 100), blue);
    // The pixel unit: no bar.
    overlay.barLength = 0;
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        PaintLiveOverlay(painter, overlay,
                         LiveOverlayPlacement{QRect(0, 0, 400, 300), 2, true, {}});
    }
    for (int y = 200; y < 300; ++y)
        EXPECT_LT(CountInRow(image, y, qRgb(255, 255, 0)), 100) << y;
}
