// Drawn pictograms for the measurement and processing buttons of the main toolbar.
#include "app/ToolbarIcons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QSvgRenderer>

#include <functional>

namespace {

// Builds the pictures for toolbar commands, the program and the status bar. CommandIcon asks
// PlainCommandIcon for a picture by id, which comes from the widget style, from Drawn with a
// painting lambda, or from Letters, and then adds the disabled look through WithFadedDisabledMode.
// Drawn runs its lambda once for each pixmap size on a 24-unit grid, so coordinates in the lambdas
// are grid units, not pixels. The ink is read from the application palette when a picture is
// built, so a later palette change does not reach an icon already made.
QIcon Drawn(const std::function<void(QPainter&)>& draw)
{
    QIcon icon;
    for (int size : {24, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // At size 48 the factor is 2: the point (12, 12) lands on pixel (24, 24) and the 1.6 pen
        // becomes 3.2 pixels wide.
        p.scale(size / 24.0, size / 24.0);
        QPen pen(QApplication::palette().color(QPalette::WindowText), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        draw(p);
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon Letters(const QString& text)
{
    return Drawn([text](QPainter& p) {
        QFont font = p.font();
        // The frame is 19 units wide, so longer texts need the smaller font: "ST" gets 11, "HDR"
        // and "f(x)" get 8.
        font.setPixelSize(text.size() > 2 ? 8 : 11);
        font.setBold(true);
        p.setFont(font);
        p.drawRoundedRect(QRectF(2.5, 4.5, 19, 15), 2, 2);
        p.drawText(QRectF(2, 4, 20, 16), Qt::AlignCenter, text);
    });
}

} // namespace

QIcon ApplicationIcon()
{
    QSvgRenderer svg(QStringLiteral(":/icons/orbelund.svg"));
    if (!svg.isValid())
        return {};
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        // Without a target rectangle render fits the picture to the whole viewport, so each size
        // is drawn from the vectors and needs no scale here.
        svg.render(&p);
        icon.addPixmap(pixmap);
    }
    return icon;
}

namespace {

// Disabled buttons show their picture faded into the bar in every style: the widget style's
// own disabled image turns light pictures bright on the dark bars.
QIcon WithFadedDisabledMode(const QIcon& icon)
{
    // A null icon has to stay null, as that is how a command without a picture is told apart.
    if (icon.isNull())
        return icon;
    QIcon themed;
    for (int size : {16, 20, 24, 32, 48}) {
        // QIcon does not enlarge bitmaps and may return less than the size asked for, so the copy
        // below goes by the size of the result.
        const QPixmap normal = icon.pixmap(size);
        if (normal.isNull())
            continue;
        themed.addPixmap(normal);
        QPixmap faded(normal.size());
        // size() counts device pixels. A 16-unit picture at ratio 2 has 32 x 32 pixels, and
        // without the same ratio on the copy it would fill only the top left 16 x 16.
        faded.setDevicePixelRatio(normal.devicePixelRatio());
        faded.fill(Qt::transparent);
        QPainter p(&faded);
        p.setOpacity(0.35);
        p.drawPixmap(0, 0, normal);
        p.end();
        // With a pixmap stored for Disabled, QIcon takes it as it is and does not ask the style to
        // derive one from the normal picture.
        themed.addPixmap(faded, QIcon::Disabled);
    }
    return themed;
}

// Declared ahead because CommandIcon calls it before its definition. Unnamed namespaces in one
// source file are the same namespace, so both places name one function.
QIcon PlainCommandIcon(uint32_t id, const QStyle* style);

} // namespace

QIcon CommandIcon(uint32_t id, const QStyle* style)
{
    return WithFadedDisabledMode(PlainCommandIcon(id, style));
}

namespace {

// The cases that take a standard icon use style without a check, so it must not be null for those
// ids; the drawn and lettered cases do not touch it.
QIcon PlainCommandIcon(uint32_t id, const QStyle* style)
{
    switch (id) {
    case 57601:
        return style->standardIcon(QStyle::SP_DialogOpenButton);
    case 57603:
        return style->standardIcon(QStyle::SP_DialogSaveButton);
    case 30248:
        return style->standardIcon(QStyle::SP_DriveFDIcon);
    case 30771:
        return style->standardIcon(QStyle::SP_DirIcon);
    case 31476:
        return style->standardIcon(QStyle::SP_FileDialogListView);
    case 31457:
        return style->standardIcon(QStyle::SP_DirOpenIcon);
    case 31107:
        return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case 31446:
        return style->standardIcon(QStyle::SP_MediaSeekForward);
    case 31448:
        return style->standardIcon(QStyle::SP_MediaSeekBackward);
    case 31597:
        return style->standardIcon(QStyle::SP_MediaPause);
    case 31452:
        return style->standardIcon(QStyle::SP_MediaPlay);
    case 30844:
        return Drawn([](QPainter& p) {
            p.drawEllipse(QRectF(3.5, 3.5, 17, 17));
            p.drawLine(QPointF(12, 12), QPointF(12, 6.5));
            p.drawLine(QPointF(12, 12), QPointF(16, 14));
        });
    case 30775:
        return Drawn([](QPainter& p) {
            QPainterPath path(QPointF(6, 3));
            path.lineTo(6, 19);
            path.lineTo(10, 15);
            path.lineTo(13, 21);
            path.lineTo(15, 20);
            path.lineTo(12, 14);
            path.lineTo(17, 14);
            path.closeSubpath();
            p.drawPath(path);
        });
    case 30864:
        return Drawn([](QPainter& p) {
            // This replaces the whole pen, not just its dash style: the colour is carried over,
            // while the round caps and joins go back to QPen's defaults.
            p.setPen(QPen(p.pen().color(), 1.4, Qt::DashLine));
            p.drawRect(QRectF(3.5, 5.5, 17, 13));
        });
    case 30849:
        return Drawn([](QPainter& p) {
            p.drawPolyline(QPolygonF({QPointF(20, 6), QPointF(4, 19), QPointF(21, 19)}));
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
            // this spans 0 to 40 degrees. The rectangle is centred at (5, 19), beside the corner
            // at (4, 19). The upper arm rises 13 units over 16, about 39 degrees, so the arc ends
            // near it.
            p.drawArc(QRectF(-2, 13, 14, 12), 0, 40 * 16);
        });
    case 31017:
        return Drawn([](QPainter& p) {
            p.drawLine(QPointF(4, 19), QPointF(20, 5));
            p.drawLine(QPointF(2.5, 17), QPointF(5.5, 21));
            p.drawLine(QPointF(18.5, 3), QPointF(21.5, 7));
        });
    case 31475:
        return Drawn([](QPainter& p) {
            p.drawPolyline(QPolygonF({QPointF(3, 18), QPointF(12, 6), QPointF(21, 18)}));
        });
    case 31661:
        return Drawn([](QPainter& p) {
            p.drawLine(QPointF(3, 9), QPointF(21, 9));
            p.drawLine(QPointF(3, 16), QPointF(21, 16));
        });
    case 30944:
        return Drawn([](QPainter& p) {
            p.drawLine(QPointF(4, 19), QPointF(20, 19));
            p.drawLine(QPointF(12, 19), QPointF(12, 4));
            p.drawRect(QRectF(12, 15, 4, 4));
        });
    case 30854:
        return Drawn([](QPainter& p) { p.drawRect(QRectF(3.5, 6.5, 17, 11)); });
    case 30856:
        return Drawn([](QPainter& p) { p.drawEllipse(QRectF(2.5, 6.5, 19, 11)); });
    case 30927:
        return Drawn([](QPainter& p) { p.drawEllipse(QRectF(4, 4, 16, 16)); });
    case 30933:
        return Drawn([](QPainter& p) {
            p.drawEllipse(QRectF(3, 3, 18, 18));
            p.drawEllipse(QRectF(8, 8, 8, 8));
        });
    case 30947:
        return Drawn([](QPainter& p) {
            p.drawEllipse(QRectF(2.5, 7, 10, 10));
            p.drawEllipse(QRectF(11.5, 7, 10, 10));
        });
    case 30932:
        // Half a turn from three o'clock: from (21, 14) over the top at (12, 5) to (3, 14).
        return Drawn([](QPainter& p) { p.drawArc(QRectF(3, 5, 18, 18), 0, 180 * 16); });
    case 30858:
        return Drawn([](QPainter& p) {
            p.drawLine(QPointF(5, 5), QPointF(19, 5));
            p.drawLine(QPointF(12, 5), QPointF(12, 20));
        });
    case 30857:
        return Drawn([](QPainter& p) {
            p.drawPolygon(QPolygonF(
                {QPointF(4, 8), QPointF(13, 3), QPointF(21, 10), QPointF(16, 20), QPointF(6, 18)}));
        });
    case 1261:
        return Drawn([](QPainter& p) {
            QPainterPath path(QPointF(3, 17));
            // The first control point pulls the line up to the left, the second pulls it down to
            // the right, which gives the S bend.
            path.cubicTo(QPointF(8, 2), QPointF(14, 24), QPointF(21, 7));
            p.drawPath(path);
        });
    case 31439:
        return Drawn([](QPainter& p) {
            p.drawLine(QPointF(3, 15), QPointF(21, 15));
            for (qreal x : {3.0, 12.0, 21.0})
                p.drawLine(QPointF(x, 11), QPointF(x, 15));
        });
    case 31474:
        return Drawn([](QPainter& p) {
            p.drawLine(QPointF(4, 20), QPointF(19, 5));
            p.drawPolyline(QPolygonF({QPointF(11, 5), QPointF(19, 5), QPointF(19, 13)}));
        });
    case 31441:
    case 31447:
    case 31450:
        // The three ids share the cross; capturing id lets one lambda add the circle for two of
        // them.
        return Drawn([id](QPainter& p) {
            p.drawLine(QPointF(12, 3), QPointF(12, 21));
            p.drawLine(QPointF(3, 12), QPointF(21, 12));
            if (id != 31441)
                p.drawEllipse(QRectF(6, 6, 12, 12));
        });
    case 31458:
        return Drawn([](QPainter& p) {
            p.drawRect(QRectF(3.5, 3.5, 17, 17));
            p.drawEllipse(QRectF(10, 10, 4, 4));
        });
    case 31620:
        return Letters(QStringLiteral("f(x)"));
    case 31002:
        return Letters(QStringLiteral("1:1"));
    case 31399:
        return Letters(QStringLiteral("G"));
    case 30244:
        return Letters(QStringLiteral("ST"));
    case 31078:
        return Letters(QStringLiteral("EDF"));
    case 30261:
        return Letters(QStringLiteral("HDR"));
    case 31516:
        return Letters(QStringLiteral("R"));
    case 31478:
        return Letters(QStringLiteral("Ext"));
    case 31402:
        return Letters(QStringLiteral("ST4"));
    case 31453:
        return Drawn([](QPainter& p) {
            for (int i = 0; i < 5; ++i) {
                // The bars stand on y 20. For i = 2 the bar is at x 12 and its height of 16 puts
                // the top at y 4. The list needs an entry for each step of the loop.
                const qreal h = QList<qreal>{6, 12, 16, 9, 4}[i];
                p.drawLine(QPointF(4 + 4 * i, 20), QPointF(4 + 4 * i, 20 - h));
            }
        });
    default:
        return {};
    }
}

} // namespace

// Paints one pixmap on a 16-unit grid, not the 24-unit grid of Drawn. The painter starts without a
// brush, so shapes are outlines unless a case sets one.
QPixmap StatusPaneIcon(int32_t id, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    QPen pen(ink, 1.3);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Leaves its own pen and brush on the painter, so anything a case drew after calling it would
    // no longer use the ink.
    auto dot = [&p](const QColor& fill) {
        p.setPen(QPen(fill.darker(150), 1));
        p.setBrush(fill);
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    };
    switch (id) {
    case 348: // zoom: a magnifier
        p.drawEllipse(QRectF(2, 2, 8.5, 8.5));
        p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
        break;
    case 222: // calibration: a ruler
        p.drawRect(QRectF(1.5, 5.5, 13, 5));
        // The tick at 7 is 3 units long, the others 2. The == test holds because x takes the
        // literal values themselves.
        for (double x : {4.0, 7.0, 10.0, 13.0})
            p.drawLine(QPointF(x, 5.5), QPointF(x, x == 7.0 ? 8.5 : 7.5));
        break;
    case 198: // temperature: a thermometer
        p.drawRoundedRect(QRectF(6.5, 1.5, 3, 9), 1.5, 1.5);
        // Set after the tube is drawn, so the tube stays hollow. The filled bulb starts at y 9.5,
        // above the tube's end at 10.5, and covers the join.
        p.setBrush(QColor(0xd0, 0x30, 0x30));
        p.drawEllipse(QRectF(5, 9.5, 6, 5.5));
        break;
    case 408: // thumbnails: a grid of pictures
        for (double y : {2.0, 9.0})
            for (double x : {2.0, 9.0})
                p.drawRect(QRectF(x + 0.5, y + 0.5, 5, 5));
        break;
    case 176: // stitch state 1
        dot(QColor(0x3c, 0xb0, 0x4a));
        break;
    case 178: // stitch states 2 and 4
        dot(QColor(0xf0, 0xb0, 0x20));
        break;
    case 177: // stitch state 3
        dot(QColor(0xd8, 0x3a, 0x30));
        break;
    default:
        return {};
    }
    return pixmap;
}
