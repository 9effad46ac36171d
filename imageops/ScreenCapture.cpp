// Screen grabs through the platform's screen (X11: the root window) into PackedDib images.
#include "imageops/ScreenCapture.h"

#include "image/DibQImage.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstring>

// Clips the rectangle first, then grabs only what is left and hands the picture to BitmapToDib,
// which picks the bit depth. Null can come from any of these steps, so callers must check the
// result.
PackedDibPtr CaptureScreenRectToDib(const QRect& rect)
{
    if (rect.isEmpty())
        return nullptr;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return nullptr;
    // Cut to the desktop: never left of or above 0, never beyond its width and height.
    const QRect desktop = screen->virtualGeometry();
    QRect cut = rect;
    cut.setLeft(std::max(cut.left(), 0));
    cut.setTop(std::max(cut.top(), 0));
    // QRect's right and bottom edges are inclusive: on a desktop 1920 wide starting at 0, x 1900
    // with width 100 has its right edge cut from 1999 to 1919, leaving width 20. A rectangle
    // wholly outside ends up with its edges crossed, which the isEmpty test below catches.
    cut.setRight(std::min(cut.right(), desktop.right()));
    cut.setBottom(std::min(cut.bottom(), desktop.bottom()));
    if (cut.isEmpty())
        return nullptr;
    // Window 0 is the whole desktop; the grab is in device pixels of the screen.
    const QPixmap grab = screen->grabWindow(0, cut.x(), cut.y(), cut.width(), cut.height());
    if (grab.isNull())
        return nullptr;
    return BitmapToDib(grab.toImage());
}

PackedDibPtr BitmapToDib(const QImage& bitmap)
{
    if (bitmap.isNull())
        return nullptr;
    PackedDibPtr dib;
    // An 8-bit picture without a colour table, such as Qt's Grayscale8, takes the 24-bit branch.
    if (bitmap.depth() <= 8 && bitmap.colorCount() > 0 && bitmap.colorCount() <= 256) {
        const bool mono = bitmap.depth() == 1;
        const QImage src =
            bitmap.convertToFormat(mono ? QImage::Format_Mono : QImage::Format_Indexed8);
        dib = AllocateDib(src.width(), src.height(), mono ? 1 : 8);
        if (!dib)
            return nullptr;
        RgbQuad* table = DibColorTable(dib.get());
        const int entries = std::min<int>(src.colorCount(), DibFullPaletteEntries(mono ? 1 : 8));
        for (int i = 0; i < entries; ++i) {
            const QRgb c = src.color(i);
            table[i] = RgbQuad{uint8_t(qBlue(c)), uint8_t(qGreen(c)), uint8_t(qRed(c)), 0};
        }
        // Only the bytes that hold pixels are copied, not the row padding: 10 pixels at 1 bit take
        // (10 + 7) / 8 = 2 bytes.
        const size_t rowBytes = size_t((int64_t(src.width()) * src.depth() + 7) / 8);
        for (int y = 0; y < src.height(); ++y)
            std::memcpy(DibStoredRow(dib.get(), src.height() - 1 - y), src.constScanLine(y),
                        rowBytes);
    } else {
        dib = QImageToDib(bitmap, 24);
        if (!dib)
            return nullptr;
    }
    dib->header.biXPelsPerMeter = 0;
    dib->header.biYPelsPerMeter = 0;
    return dib;
}
