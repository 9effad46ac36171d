// The screen road over QPainter: antialiased float drawing.
#include "measure/shapes/D2DRenderTarget.h"

#include <QFontMetricsF>
#include <QPaintDevice>

#include <cmath>

// Draws shapes and text through a QPainter it borrows, which must outlive it. Construction saves
// the painter's state and turns on antialiasing, and destruction restores it, so pens, fonts and
// transforms set in between do not leak out. Drawing calls set the pen or brush they need and can
// come in any order; only the transform carries over from call to call. The free functions measure
// text with the same font conversion and fill rectangles in a given colour.
D2DRenderTarget::D2DRenderTarget(QPainter& painter) : m_painter(painter)
{
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

D2DRenderTarget::~D2DRenderTarget()
{
    // Pairs with the save in the constructor, so the painter must still be active here and other
    // saves made in between must be undone first.
    m_painter.restore();
}

QPen D2DRenderTarget::MakePen(const D2DSolidBrush& brush, float width,
                              const D2DStrokeStyle* style) const
{
    // A null style means a solid line.
    const D2DStrokeStyle& s = style ? *style : PenStyleStroke(PS_SOLID);
    QPen pen(brush.color, double(width), s.style, s.dashCap, Qt::MiterJoin);
    // A low limit keeps sharp corners from growing long spikes.
    pen.setMiterLimit(1.0);
    return pen;
}

void D2DRenderTarget::DrawLine(QPointF a, QPointF b, const D2DSolidBrush& brush, float width,
                               const D2DStrokeStyle* style)
{
    m_painter.setPen(MakePen(brush, width, style));
    m_painter.drawLine(a, b);
}

void D2DRenderTarget::DrawRectangle(const QRectF& r, const D2DSolidBrush& brush, float width,
                                    const D2DStrokeStyle* style)
{
    m_painter.setPen(MakePen(brush, width, style));
    // QPainter fills a rectangle with its current brush, and FillEllipse leaves one set, so it is
    // cleared to get an outline only.
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(r);
}

void D2DRenderTarget::FillRectangle(const QRectF& r, const D2DSolidBrush& brush)
{
    m_painter.fillRect(r, brush.color);
}

void D2DRenderTarget::DrawEllipse(QPointF centre, float rx, float ry, const D2DSolidBrush& brush,
                                  float width, const D2DStrokeStyle* style)
{
    m_painter.setPen(MakePen(brush, width, style));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawEllipse(centre, double(rx), double(ry));
}

void D2DRenderTarget::FillEllipse(QPointF centre, float rx, float ry, const D2DSolidBrush& brush)
{
    // Without this the last pen would also trace the rim and make the disc larger.
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(brush.color);
    m_painter.drawEllipse(centre, double(rx), double(ry));
}

void D2DRenderTarget::DrawGeometry(const QPainterPath& path, const D2DSolidBrush& brush,
                                   float width, const D2DStrokeStyle* style)
{
    m_painter.setPen(MakePen(brush, width, style));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawPath(path);
}

void D2DRenderTarget::FillGeometry(const QPainterPath& path, const D2DSolidBrush& brush)
{
    m_painter.fillPath(path, brush.color);
}

double D2DRenderTarget::deviceDpiY() const
{
    const QPaintDevice* device = m_painter.device();
    // Falls back to 96 dpi when the painter has no device.
    return device ? device->logicalDpiY() : 96.0;
}

void D2DRenderTarget::DrawText(const QString& text, const QRectF& box, const D2DTextFormat& format,
                               const D2DSolidBrush& brush, ParagraphAlignment alignment)
{
    // Horizontal alignment is fixed to the left; the parameter only moves the text vertically.
    int flags = Qt::AlignLeft;
    switch (alignment) {
    case ParagraphAlignment::Near:
        flags |= Qt::AlignTop;
        break;
    case ParagraphAlignment::Far:
        flags |= Qt::AlignBottom;
        break;
    case ParagraphAlignment::Centre:
        flags |= Qt::AlignVCenter;
        break;
    }
    m_painter.setFont(QFontFromTextFormat(format, deviceDpiY()));
    m_painter.setPen(brush.color);
    // Layout without wrapping: the box is only the anchor of the lines.
    m_painter.drawText(box, flags | Qt::TextDontClip, text);
}

void D2DRenderTarget::SetTransform(const QTransform& t)
{
    // Replaces the current transform instead of combining with it, so callers that nest must read
    // GetTransform first.
    m_painter.setTransform(t);
}

QTransform D2DRenderTarget::GetTransform() const
{
    return m_painter.transform();
}

// Matches what DrawText produces only if it is given the same format and the dpi of the target.
QSize MeasureDWriteText(const QString& text, const D2DTextFormat& format, double deviceDpiY)
{
    if (text.isEmpty())
        return QSize(0, 0);
    const QFontMetricsF metrics(QFontFromTextFormat(format, deviceDpiY));
    // No wrap flag is set, so the huge box just gives room and lines break only at line feeds.
    const QRectF r =
        metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, text);
    // Rounded up so that a width of 40.2 reserves 41 pixels and the last glyph is not cut.
    return QSize(int(std::ceil(r.width())), int(std::ceil(r.height())));
}

void D2DFillRect(D2DRenderTarget& target, D2DSolidBrush& brush, const QRectF& r, COLORREF c)
{
    // The caller's brush keeps this colour afterwards.
    brush.SetColor(c);
    target.FillRectangle(r, brush);
}

void D2DFillRectI(D2DRenderTarget& target, D2DSolidBrush& brush, const RECT& r, COLORREF c)
{
    // Built from two corners in floating point, so right and bottom act as exclusive edges: {0, 0,
    // 10, 5} fills 10 by 5.
    D2DFillRect(target, brush, QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)), c);
}
