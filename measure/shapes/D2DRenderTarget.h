// The screen road: float coordinates and antialiasing over a QPainter, with the calls the shapes
// make.
#pragma once

#include "measure/shapes/PaintTypes.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QTransform>

// Paragraph alignment of a text box: near = top, far = bottom, centre.
enum class ParagraphAlignment { Near, Far, Centre };

// Draws on a painter the caller owns; the painter's state is restored when the target ends.
class D2DRenderTarget {
public:
    explicit D2DRenderTarget(QPainter& painter);
    ~D2DRenderTarget();
    D2DRenderTarget(const D2DRenderTarget&) = delete;
    D2DRenderTarget& operator=(const D2DRenderTarget&) = delete;

    // A null stroke style draws solid.
    void DrawLine(QPointF a, QPointF b, const D2DSolidBrush& brush, float width,
                  const D2DStrokeStyle* style = nullptr);
    void DrawRectangle(const QRectF& r, const D2DSolidBrush& brush, float width,
                       const D2DStrokeStyle* style = nullptr);
    void FillRectangle(const QRectF& r, const D2DSolidBrush& brush);
    void DrawEllipse(QPointF centre, float rx, float ry, const D2DSolidBrush& brush, float width,
                     const D2DStrokeStyle* style = nullptr);
    void FillEllipse(QPointF centre, float rx, float ry, const D2DSolidBrush& brush);
    void DrawGeometry(const QPainterPath& path, const D2DSolidBrush& brush, float width,
                      const D2DStrokeStyle* style = nullptr);
    void FillGeometry(const QPainterPath& path, const D2DSolidBrush& brush);

    // The text laid out in the box, leading-aligned, placed vertically by the alignment.
    void DrawText(const QString& text, const QRectF& box, const D2DTextFormat& format,
                  const D2DSolidBrush& brush, ParagraphAlignment alignment);

    void SetTransform(const QTransform& t);
    QTransform GetTransform() const;

    QPainter& painter() { return m_painter; }
    double deviceDpiY() const;

private:
    QPen MakePen(const D2DSolidBrush& brush, float width, const D2DStrokeStyle* style) const;
    QPainter& m_painter;
};

// The laid-out size of a text without bounds, each side rounded up to whole pixels; (0, 0)
// for an empty text.
QSize MeasureDWriteText(const QString& text, const D2DTextFormat& format, double deviceDpiY = 96);

// Fills the rectangle with the colour; the brush keeps that colour afterwards.
void D2DFillRect(D2DRenderTarget& target, D2DSolidBrush& brush, const QRectF& r, COLORREF c);
void D2DFillRectI(D2DRenderTarget& target, D2DSolidBrush& brush, const RECT& r, COLORREF c);
