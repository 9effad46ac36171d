// Overlays burnt into captures: the marker lands upright at its place in the picture (stored
// rows are bottom-up), and pictures it cannot draw into are left alone.
#include "platform/i18n/NumberText.h"
#include "video/LiveOverlayPainter.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

bool Red(const PackedDib* dib, int x, int pictureRow)
{
    const uint8_t* p = DibStoredRow(dib, dib->header.biHeight - 1 - pictureRow) + x * 3;
    return p[2] > 200 && p[1] < 60 && p[0] < 60;
}

// Red within one pixel of the place (1-pixel pens may snap either way).
bool RedNear(const PackedDib* dib, int x, int pictureRow)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (Red(dib, x + dx, pictureRow + dy))
                return true;
    return false;
}

int ColumnOfRedIn(const PackedDib* dib, int pictureRow)
{
    for (int x = 0; x < dib->header.biWidth; ++x)
        if (Red(dib, x, pictureRow))
            return x;
    return -1;
}

} // namespace

TEST(OverlayBurnIn, RectangleMarkerLandsUprightWhereItsOffsetPutsIt)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    QGuiApplication app(argc, argv);
    KeepCNumericLocale();

    // 100 x 100 black picture; a red rectangle of 40 % x 20 %, moved 20 % up and 10 % right:
    // centre (60, 30), so its edges are columns 40 and 80, rows 20 and 40.
    PackedDibPtr dib = AllocateDib(100, 100, 24);
    TesvikOverlay overlay;
    overlay.geo = MarkerGeoSettings{2, 0x0000FF, 0, 40, 20, 0, 0, 10, -20, 0};
    overlay.txt.position = 1;
    ASSERT_TRUE(BurnLiveOverlay(dib.get(), overlay, 1.0, true, QDateTime()));

    EXPECT_TRUE(RedNear(dib.get(), 60, 20)) << "top edge";
    EXPECT_TRUE(RedNear(dib.get(), 60, 40)) << "bottom edge";
    EXPECT_NEAR(ColumnOfRedIn(dib.get(), 30), 40, 1) << "left edge";
    EXPECT_TRUE(RedNear(dib.get(), 80, 30)) << "right edge";
    // The mirror image (rows 60 and 80) stays black: the picture is not upside down.
    EXPECT_EQ(ColumnOfRedIn(dib.get(), 60), -1);
    EXPECT_EQ(ColumnOfRedIn(dib.get(), 70), -1);
    // Inside stays black.
    EXPECT_FALSE(Red(dib.get(), 60, 30));

    // Only 24-bit pictures are drawn into.
    PackedDibPtr grey = AllocateDib(10, 10, 8);
    EXPECT_FALSE(BurnLiveOverlay(grey.get(), overlay, 1.0, true, QDateTime()));
    EXPECT_FALSE(BurnLiveOverlay(nullptr, overlay, 1.0, true, QDateTime()));
}
