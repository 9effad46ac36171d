// An SVG resource rendered at the widget's size, again whenever the size changes.
#include "ui/widgets/SvgIllustration.h"

#include "ui/SvgBitmap.h"

#include <QPainter>

// Renders the first SVG resource that loads at the widget's size in device pixels and paints it
// centred. Painting goes through Picture(), which renders again only when the pixel area differs
// from the kept one and otherwise returns the kept image.
SvgIllustration::SvgIllustration(std::vector<uint32_t> resourceIds, QWidget* parent)
    : QWidget(parent), m_ids(std::move(resourceIds))
{
    setMinimumSize(160, 80);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

const QImage& SvgIllustration::Picture()
{
    const qreal ratio = devicePixelRatioF();
    // At a ratio of 1.5 a 160 x 80 widget has an area of 240 x 120; a square drawing renders at
    // 120 x 120 and shows as 80 x 80 from x = 40.
    const QSize area = (QSizeF(size()) * ratio).toSize();
    if (area == m_area)
        return m_picture;
    m_area = area;
    m_picture = QImage();
    for (const uint32_t id : m_ids) {
        // As large as the area allows without distorting the drawing.
        const QSize pixels = SvgResourceSize(id).scaled(area, Qt::KeepAspectRatio);
        m_picture = LoadSvgBitmap(id, pixels.width(), pixels.height());
        if (!m_picture.isNull())
            break;
    }
    m_picture.setDevicePixelRatio(ratio);
    return m_picture;
}

void SvgIllustration::paintEvent(QPaintEvent*)
{
    const QImage& picture = Picture();
    if (picture.isNull())
        return;
    QPainter painter(this);
    const QSizeF shown = picture.deviceIndependentSize();
    painter.drawImage(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2),
                      picture);
}
