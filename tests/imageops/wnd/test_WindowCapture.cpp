// Screen captures: a window's area as it is shown, rectangles cut at the desktop's edges, and
// grabbed pictures of every depth turned into images.
#include "DialogTest.h"

#include "imageops/ScreenCapture.h"
#include "imageops/wnd/WindowCapture.h"

#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {

const auto* const kWindowCaptureApp = ::testing::AddGlobalTestEnvironment(new DialogApp);

// A window painted in two known colours: red on the left half, blue on the right.
class TwoColours : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(0, 0, width() / 2, height(), QColor(200, 10, 20));
        p.fillRect(width() / 2, 0, width() - width() / 2, height(), QColor(5, 40, 220));
    }
};

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Pixel (x, y) from the top of a 24-bit image.
Rgb At(const PackedDib* d, int x, int y)
{
    const uint8_t* p = DibStoredRow(d, d->header.biHeight - 1 - y) + 3 * x;
    return {p[2], p[1], p[0]};
}

} // namespace

TEST(WindowCapture, AWindowAsItIsShown)
{
    TwoColours window;
    window.setGeometry(40, 30, 60, 20);
    window.show();
    Drain();
    PackedDibPtr shot = CaptureWindowToDib(&window);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->header.biBitCount, 24); // a true-colour display
    EXPECT_EQ(shot->header.biWidth, 60);
    EXPECT_EQ(shot->header.biHeight, 20);
    EXPECT_EQ(shot->header.biXPelsPerMeter, 0);
    EXPECT_EQ(At(shot.get(), 2, 3), (Rgb{200, 10, 20}));
    EXPECT_EQ(At(shot.get(), 57, 17), (Rgb{5, 40, 220}));
    window.hide();
    EXPECT_FALSE(CaptureWindowToDib(&window));
    EXPECT_FALSE(CaptureWindowToDib(nullptr));
}

TEST(WindowCapture, AWindowDrawsItselfWhereTheScreenCannotBeRead)
{
    // The road of a session that refuses screen reads: the window's own drawing of its area.
    TwoColours window;
    window.setGeometry(70, 50, 30, 12);
    window.show();
    Drain();
    PackedDibPtr drawn = RenderWindowToDib(&window);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->header.biBitCount, 24);
    EXPECT_EQ(drawn->header.biWidth, 30);
    EXPECT_EQ(drawn->header.biHeight, 12);
    EXPECT_EQ(At(drawn.get(), 0, 0), (Rgb{200, 10, 20}));
    EXPECT_EQ(At(drawn.get(), 14, 11), (Rgb{200, 10, 20}));
    EXPECT_EQ(At(drawn.get(), 15, 0), (Rgb{5, 40, 220}));
    EXPECT_EQ(At(drawn.get(), 29, 11), (Rgb{5, 40, 220}));
    window.hide();
    EXPECT_FALSE(RenderWindowToDib(&window));
    EXPECT_FALSE(RenderWindowToDib(nullptr));
}

TEST(WindowCapture, RectanglesAreCutAtTheDesktop)
{
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    const struct {
        QRect asked;
        QSize got;
    } cases[] = {
        {QRect(-5, -8, 20, 20), QSize(15, 12)},
        {QRect(desktop.right() - 9, desktop.bottom() - 4, 30, 30), QSize(10, 5)},
        {QRect(3, 4, 7, 9), QSize(7, 9)},
    };
    for (const auto& c : cases) {
        PackedDibPtr shot = CaptureScreenRectToDib(c.asked);
        ASSERT_TRUE(shot);
        EXPECT_EQ(QSize(shot->header.biWidth, shot->header.biHeight), c.got);
    }
    EXPECT_FALSE(CaptureScreenRectToDib(QRect()));
    EXPECT_FALSE(CaptureScreenRectToDib(QRect(-50, -50, 20, 20))); // wholly off the desktop
}

TEST(WindowCapture, GrabbedPicturesOfEveryDepth)
{
    QImage mono(9, 2, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(250, 240, 230)});
    mono.fill(0);
    mono.setPixel(8, 0, 1);
    PackedDibPtr one = BitmapToDib(mono);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->header.biBitCount, 1);
    EXPECT_EQ(DibColorTable(one.get())[1].rgbRed, 250);
    // Pixel 8 of the top row is the high bit of the second byte of the last stored row.
    EXPECT_EQ(DibStoredRow(one.get(), 1)[1], 0x80);
    EXPECT_EQ(DibStoredRow(one.get(), 0)[1], 0x00);

    QImage indexed(3, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(1, 2, 3), qRgb(90, 80, 70), qRgb(7, 8, 9)});
    indexed.setPixel(0, 0, 2);
    indexed.setPixel(1, 0, 1);
    indexed.setPixel(2, 0, 0);
    PackedDibPtr eight = BitmapToDib(indexed);
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->header.biBitCount, 8);
    EXPECT_EQ(DibStoredRow(eight.get(), 0)[0], 2);
    EXPECT_EQ(DibColorTable(eight.get())[1].rgbGreen, 80);

    QImage deep(2, 2, QImage::Format_RGB32);
    deep.fill(qRgb(11, 22, 33));
    PackedDibPtr colour = BitmapToDib(deep);
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->header.biBitCount, 24);
    EXPECT_EQ(At(colour.get(), 1, 1), (Rgb{11, 22, 33}));
    EXPECT_FALSE(BitmapToDib(QImage()));
}
