// SVG resources rendered through Qt Svg.
#include "ui/SvgBitmap.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// Resources are ours and small; anything larger is refused before it is parsed.
constexpr qint64 MaxSvgBytes = 4 * 1024 * 1024;

} // namespace

QString SvgResourcePath(uint32_t resourceId)
{
    return QStringLiteral(":/svg/%1.svg").arg(resourceId);
}

QSize SvgResourceSize(uint32_t resourceId)
{
    QFile file(SvgResourcePath(resourceId));
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxSvgBytes)
        return {};
    QSvgRenderer renderer(file.readAll());
    // This is the size the picture declares, before any scaling; an invalid picture gives the same
    // empty size as a missing one.
    return renderer.isValid() ? renderer.defaultSize() : QSize();
}

QImage LoadSvgBitmap(uint32_t resourceId, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    QFile file(SvgResourcePath(resourceId));
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxSvgBytes)
        return {};
    QSvgRenderer renderer(file.readAll());
    if (!renderer.isValid())
        return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // A new QImage holds uninitialised pixels; without the fill, stray memory would show wherever
    // the picture draws nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The picture is stretched to the whole rectangle, so a 64 x 32 picture asked for at 32 x 32
    // loses half its width.
    renderer.render(&painter, QRectF(0, 0, width, height));
    // Painting must end before the image is handed back, since the painter would otherwise still
    // be active on it.
    painter.end();
    return image;
}
