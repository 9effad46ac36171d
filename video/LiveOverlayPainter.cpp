// The live overlay drawn with QPainter: the marker at the picture's centre (moved by its
// offsets, turned by its rotation), the scale bar and text lines in the chosen corner, the
// watermark at the top left.
#include "video/LiveOverlayPainter.h"

#include <QImage>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

// Red sits in the lowest byte, then green, then blue: 0x0000FF is pure red.
QColor ColorRefColour(uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

namespace {

// Sizes 0 to 6 give 10 to 28 pixels in steps of 3; values outside are clamped to the nearest end.
int FontPixels(int32_t size)
{
    return 10 + 3 * std::clamp(size, 0, 6);
}

// Kind 1 is a cross, 2 a rectangle, 3 a circle, 4 a cross with a rectangle and 5 a cross with a
// circle; any other kind draws nothing.
void DrawMarker(QPainter& p, const TesvikOverlay& o, const QRect& r)
{
    const MarkerGeoSettings& m = o.geo;
    if (m.kind < 1 || m.kind > 5 || r.isEmpty())
        return;
    const double w = r.width(), h = r.height();
    // The floating-point rectangle gives the true middle, 50 for a width of 100, where the integer
    // one would give 49.
    const QPointF middle = QRectF(r).center();
    const QPointF centre(middle.x() + std::clamp(m.xOffset, -50, 50) / 100.0 * w,
                         middle.y() + std::clamp(m.yOffset, -50, 50) / 100.0 * h);
    auto part = [](int32_t v, double of) { return std::clamp(v, 1, 100) / 100.0 * of; };
    p.save();
    p.translate(centre);
    // Rotation is stored in thousandths of a degree. It is skipped for the plain circle, which
    // turning would not change.
    if (m.kind != 3)
        p.rotate(m.rotation / 1000.0);
    p.setPen(QPen(ColorRefColour(m.colour), 1));
    p.setBrush(Qt::NoBrush);
    const bool cross = m.kind == 1 || m.kind == 4 || m.kind == 5;
    if (cross) {
        // Half lengths, because the arms run both ways from the translated origin: size1 of 50 on
        // a picture 800 wide gives 200 pixels to each side.
        const double cw = part(m.size1, w) / 2, ch = part(m.size2, h) / 2;
        p.drawLine(QPointF(-cw, 0), QPointF(cw, 0));
        p.drawLine(QPointF(0, -ch), QPointF(0, ch));
        // The graduated scale: ticks along both arms, every tenth one longer.
        if ((m.flags & 1) && o.tickSpacing >= 2) {
            // Runs to the end of the longer arm; the tests inside stop the ticks of the shorter
            // one at its own end.
            for (int k = 1; k * o.tickSpacing <= std::max(cw, ch); ++k) {
                const double at = k * o.tickSpacing, len = k % 10 == 0 ? 8 : k % 5 == 0 ? 5 : 3;
                if (at <= cw) {
                    p.drawLine(QPointF(at, -len), QPointF(at, len));
                    p.drawLine(QPointF(-at, -len), QPointF(-at, len));
                }
                if (at <= ch) {
                    p.drawLine(QPointF(-len, at), QPointF(len, at));
                    p.drawLine(QPointF(-len, -at), QPointF(len, -at));
                }
            }
        }
    }
    if (m.kind == 2) {
        const double rw = part(m.size1, w), rh = part(m.size2, h);
        p.drawRect(QRectF(-rw / 2, -rh / 2, rw, rh));
    } else if (m.kind == 4) {
        // In the combined kinds size1 and size2 already set the cross, so the inner shape takes
        // its size from size3 and size4.
        const double rw = part(m.size3, w), rh = part(m.size4, h);
        p.drawRect(QRectF(-rw / 2, -rh / 2, rw, rh));
    } else if (m.kind == 3 || m.kind == 5) {
        // The radius is a percentage of half the shorter side, so the circle fits a picture of any
        // proportion: 80 on 600 x 400 gives 160 pixels.
        const double radius = part(m.kind == 3 ? m.size1 : m.size3, std::min(w, h) / 2);
        p.drawEllipse(QPointF(0, 0), radius, radius);
    }
    p.restore();
}

QString DateLine(int32_t type, const QDateTime& now)
{
    const QLocale locale;
    switch (type) {
    case 1:
        return locale.toString(now, QLocale::ShortFormat);
    case 2:
        return locale.toString(now, QLocale::LongFormat);
    case 3:
        return now.toString(QStringLiteral("yy-MM-dd HH:mm:ss"));
    default:
        return QString();
    }
}

void DrawCorner(QPainter& p, const TesvikOverlay& o, const LiveOverlayPlacement& where)
{
    const MarkerTextSettings& t = o.txt;
    // Keeps a 10-pixel margin inside the picture; if less than 20 pixels remain either way,
    // nothing is drawn in the corner.
    const QRect r = where.image.adjusted(10, 10, -10, -10);
    if (r.width() < 20 || r.height() < 20)
        return;
    // Position 1 is top left, 2 top right and 4 bottom right; every other value falls to the
    // bottom left.
    const bool right = t.position == 2 || t.position == 4;
    const bool bottom = t.position != 1 && t.position != 2;
    struct Line {
        QString text;
        QColor colour;
    };
    std::vector<Line> lines;
    // An unknown date type adds no line at all, so it leaves no empty gap in the stack.
    if (t.dateType >= 1 && t.dateType <= 3)
        lines.push_back({DateLine(t.dateType, where.now), ColorRefColour(t.dateColour)});
    if (t.showMagnification && !o.calibration.empty())
        lines.push_back({QString::fromStdU16String(o.calibration), ColorRefColour(t.scaleColour)});
    const bool bar = where.microscope && t.showScale && o.barLength > 0;
    // The bar's length is in picture pixels and follows the zoom, while fonts, gaps and the bar's
    // thickness stay fixed.
    const double barPixels = o.barLength * where.zoom;

    QFont font = p.font();
    font.setPixelSize(FontPixels(t.fontSize));
    font.setWeight(t.fontWeight == 2   ? QFont::Black
                   : t.fontWeight == 1 ? QFont::Bold
                                       : QFont::Normal);
    p.save();
    p.setFont(font);
    const QFontMetrics fm(font);
    int y = bottom ? r.bottom() : r.top();
    // Hands out the top of the next box and moves y past it with a 4-pixel gap. At the bottom the
    // stack grows upwards: from y = 390 a box 20 high gets top 370 and leaves y at 366, so what is
    // placed first ends up lowest.
    auto place = [&](int height) {
        const int top = bottom ? y - height : y;
        y = bottom ? y - height - 4 : y + height + 4;
        return top;
    };
    auto background = [&](const QRect& box) {
        if (t.background == 1)
            p.fillRect(box.adjusted(-2, -1, 2, 1), Qt::black);
        else if (t.background == 2)
            p.fillRect(box.adjusted(-2, -1, 2, 1), Qt::white);
    };
    if (bar) {
        QFont barFont = font;
        barFont.setPixelSize(FontPixels(t.scaleSize));
        const QFontMetrics bm(barFont);
        const QString text = QString::fromStdU16String(o.barText);
        const int length = int(std::lround(barPixels));
        // The box takes the wider of bar and caption, and both are centred in it, so a short bar
        // under a long text stays aligned.
        const int boxWidth = std::max(length, bm.horizontalAdvance(text));
        const int top = place(bm.height() + 6);
        // QRect::right() is the last pixel inside, one less than left plus width; the added 1
        // makes the box end exactly on it.
        const int left = right ? r.right() + 1 - boxWidth : r.left();
        background(QRect(left, top, boxWidth, bm.height() + 6));
        const QColor colour = ColorRefColour(t.scaleColour);
        p.setFont(barFont);
        p.setPen(colour);
        p.drawText(QRect(left, top, boxWidth, bm.height()), Qt::AlignCenter, text);
        const int barLeft = left + (boxWidth - length) / 2;
        p.fillRect(QRect(barLeft, top + bm.height() + 1, length, 4), colour);
        // The lines below are measured with fm, so the painter must be back on the same font
        // before they are drawn.
        p.setFont(font);
    }
    for (const Line& line : lines) {
        const int width = fm.horizontalAdvance(line.text);
        const int top = place(fm.height());
        const int left = right ? r.right() + 1 - width : r.left();
        background(QRect(left, top, width, fm.height()));
        p.setPen(line.colour);
        // drawText at a point takes the baseline, hence the ascent added to the box's top.
        p.drawText(QPoint(left, top + fm.ascent()), line.text);
    }
    p.restore();
}

void DrawWatermark(QPainter& p, const TesvikOverlay& o, const LiveOverlayPlacement& where)
{
    if (o.waterBitmap.size() <= 40)
        return;
    int32_t w = 0, h = 0;
    // Width and height lie at bytes 4 and 8 of the 40 bytes ahead of the pixels. They are copied
    // out because a byte buffer does not promise the alignment of an int32_t.
    std::memcpy(&w, o.waterBitmap.data() + 4, 4);
    std::memcpy(&h, o.waterBitmap.data() + 8, 4);
    // QImage only wraps the buffer and does not know its size, so the length must be checked
    // first: 3 x 2 pixels need 40 + 24 = 64 bytes.
    if (w <= 0 || h <= 0 || o.waterBitmap.size() < 40 + size_t(w) * 4 * size_t(h))
        return;
    // A view over the stored rows: bottom-up, so drawn mirrored vertically.
    const QImage rows(o.waterBitmap.data() + 40, w, h, qsizetype(w) * 4,
                      QImage::Format_ARGB32_Premultiplied);
    const double width = w * where.zoom, height = h * where.zoom;
    p.save();
    // Moved by its offset and turned about its own centre.
    p.translate(where.image.left() + o.waterX * where.zoom + width / 2,
                where.image.top() + o.waterY * where.zoom + height / 2);
    p.rotate(o.waterAngle / 1000.0);
    // Goes from the centre to the lower left corner before y is flipped. The first stored row thus
    // lands at the bottom of the watermark and the last at its top.
    p.translate(-width / 2, height / 2);
    p.scale(1, -1);
    p.setRenderHint(QPainter::SmoothPixmapTransform, o.waterAngle != 0);
    p.drawImage(QRectF(0, 0, width, height), rows);
    p.restore();
}

} // namespace

void PaintLiveOverlay(QPainter& painter, const TesvikOverlay& overlay,
                      const LiveOverlayPlacement& where)
{
    // The order is the stacking: watermark lowest, then the marker, then the corner texts.
    // Clipping keeps turned or shifted parts inside the picture, and the caller's painter state is
    // restored at the end.
    painter.save();
    painter.setClipRect(where.image, Qt::IntersectClip);
    DrawWatermark(painter, overlay, where);
    DrawMarker(painter, overlay, where.image);
    DrawCorner(painter, overlay, where);
    painter.restore();
}

QImage MarkerKindPicture(int32_t kind, int side, uint32_t colour)
{
    if (kind < 1 || kind > 5 || side < 8)
        return QImage();
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    TesvikOverlay sample;
    // A cross across most of the picture, a rectangle and a circle inside it.
    sample.geo = MarkerGeoSettings{kind, colour, 0, 90, 90, 60, 60, 0, 0, 0};
    // For kinds 2 and 3 size1 and size2 measure the shape itself rather than the cross arms, so
    // they get their own values.
    if (kind == 2)
        sample.geo.size1 = sample.geo.size2 = 70;
    if (kind == 3)
        sample.geo.size1 = 80;
    QPainter painter(&picture);
    DrawMarker(painter, sample, picture.rect());
    return picture;
}

bool BurnLiveOverlay(PackedDib* image, const TesvikOverlay& overlay, double zoom, bool microscope,
                     const QDateTime& now)
{
    // Only 24-bit blocks with a positive height, stored bottom-up, are drawn into; all others are
    // left unchanged and answer false.
    if (!image || image->header.biBitCount != 24 || image->header.biHeight <= 0)
        return false;
    // A writable image over the block's own rows: the painter draws into the capture.
    QImage target(DibStoredRow(image, 0), image->header.biWidth, image->header.biHeight,
                  qsizetype(DibStride(image)), QImage::Format_BGR888);
    if (target.isNull())
        return false;
    QPainter painter(&target);
    // The stored rows are bottom-up: draw through a vertical mirror so the picture is upright.
    painter.translate(0, target.height());
    // Together with the shift above, y becomes height - y, so the top of the overlay falls on the
    // last stored row.
    painter.scale(1, -1);
    // The overlay covers the whole capture; a zoom of zero or less counts as 1.
    LiveOverlayPlacement where;
    where.image = QRect(0, 0, target.width(), target.height());
    where.zoom = zoom > 0 ? zoom : 1;
    where.microscope = microscope;
    where.now = now;
    PaintLiveOverlay(painter, overlay, where);
    return true;
}
