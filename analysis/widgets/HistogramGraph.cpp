// The histogram graph window.
#include "analysis/widgets/HistogramGraph.h"

#include "platform/win/ScreenDpi.h"
#include "ui/ThemeColors.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

// Keeps four blocks of level values and paints them into an image together with the range markers.
// The ranges belong to the owner: they are fetched through GetRange for each painting and hit
// test, and handed back through SetRange when a marker is dropped. During a drag only m_dragX and
// the two drag flags change, so the owner sees nothing until the button is released.
CHistogramGraph::CHistogramGraph(int bitDepth, IHistogramGraph* owner, QWidget* parent)
    : QWidget(parent), m_bitDepth(std::clamp(bitDepth, 1, 16)), m_owner(owner)
{
    // The depth is clamped to 1 to 16, so a block holds 2 to 65536 values and the top level, at
    // most 65535, fits the uint16_t ranges.
    for (auto& v : m_values)
        v.assign(size_t(bins()), 0.0f);
    m_font = QApplication::font("QMenu");
    m_font.setPointSize(7);
    m_rowHeight = QFontMetrics(m_font).height() + ScaleDpiY(4);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize CHistogramGraph::sizeHint() const
{
    return QSize(ScaleDpiX(260), ScaleDpiY(120));
}

void CHistogramGraph::SetCounts(const float* values)
{
    // The caller must supply 4 × bins floats. Block c starts at c × bins, so at 8 bits the second
    // block begins at index 256.
    for (size_t c = 0; c < 4; ++c)
        std::memcpy(m_values[c].data(), values + c * size_t(bins()),
                    size_t(bins()) * sizeof(float));
    update();
}

QRect CHistogramGraph::graphArea() const
{
    return HistogramGraphArea(size(), m_rowHeight);
}

HistogramRanges CHistogramGraph::currentRanges() const
{
    HistogramRanges r;
    for (size_t c = 0; c < 4; ++c) {
        // The full range stands when there is no owner: 0 to 255 at 8 bits.
        r.low[c] = 0;
        r.high[c] = uint16_t(maxLevel());
    }
    if (m_owner)
        m_owner->GetRange(r.low.data(), r.high.data());
    return r;
}

QImage CHistogramGraph::Render() const
{
    QImage image(size(), QImage::Format_RGB32);
    // A widget of zero width or height gives a null image, which cannot be painted on.
    if (image.isNull())
        return image;
    HistogramPaint paint;
    paint.bitDepth = m_bitDepth;
    paint.channel = channel;
    paint.hasData = hasData;
    paint.showAll = showAll;
    paint.linear = linear;
    paint.values = &m_values;
    paint.ranges = currentRanges();
    paint.draggingLow = m_draggingLow;
    paint.draggingHigh = m_draggingHigh;
    paint.dragX = m_dragX;
    paint.font = m_font;
    paint.rowHeight = m_rowHeight;
    paint.background = GetThemeBkColor();
    paint.text = GetThemeTextColor();
    DrawHistogram(image, paint);
    return image;
}

void CHistogramGraph::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, Render());
}

int CHistogramGraph::HitTestMarker(int x) const
{
    const QRect area = graphArea();
    return HistogramHitTestMarker(editable, width(), channel, currentRanges(), area.left(),
                                  area.width(), maxLevel(), x, ScaleDpiX(2));
}

void CHistogramGraph::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int x = event->position().toPoint().x();
    const int hit = HitTestMarker(x);
    if (hit != 0 && CanDragMarkers(mono, channel)) {
        // Hit 1 is the low marker and 2 the high one, so just one flag is set.
        m_draggingLow = hit == 1;
        m_draggingHigh = hit == 2;
        m_dragX = x;
    }
}

void CHistogramGraph::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    if (!(event->buttons() & Qt::LeftButton)) {
        // The cursor: resize over a draggable marker, the arrow off the markers, unchanged
        // over a marker that may not be dragged.
        const int hit = HitTestMarker(x);
        if (hit == 0)
            setCursor(Qt::ArrowCursor);
        else if (CanDragMarkers(mono, channel))
            setCursor(Qt::SizeHorCursor);
        return;
    }
    const QRect area = graphArea();
    // Moves outside the graph are ignored, and the dragged marker waits at its last position
    // inside.
    if (!editable || x < area.left() || x > area.left() + area.width())
        return;
    if (m_draggingLow || m_draggingHigh) {
        m_dragX = x;
        update();
    }
}

void CHistogramGraph::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !editable)
        return;
    if (m_draggingLow || m_draggingHigh)
        OnLButtonUp(event->position().toPoint().x());
}

void CHistogramGraph::OnLButtonUp(int x)
{
    const QRect area = graphArea();
    // m_draggingLow selects the marker to drop, so the flags may be cleared only after this call.
    const HistogramRanges r = DropMarker(currentRanges(), channel, m_draggingLow, x, area.left(),
                                         area.width(), maxLevel());
    m_draggingLow = m_draggingHigh = false;
    if (m_owner)
        m_owner->SetRange(r.low.data(), r.high.data());
    update();
}
