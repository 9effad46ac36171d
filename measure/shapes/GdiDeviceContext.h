// The device road: integer coordinates, selected pen and brush, raster operations, over a QPainter.
#pragma once

#include "measure/shapes/PaintTypes.h"

#include <QPainter>
#include <QPoint>
#include <QTransform>
#include <QVector>

// The device-context rules the measurement drawing relies on:
// - LineTo draws from the current position up to, but not including, the end point; a
//   cosmetic pen (width <= 1) sets exactly one pixel per step with the pen style's pattern.
// - Rectangle (l, t, r, b) frames the pixels l..r-1 and t..b-1; the brush fills the inside.
// - R2_NOT inverts every pixel the pen covers (handles), each pixel once per figure.
// - DrawText lays text out from the rectangle's top-left corner; DT_CALCRECT only measures.
// The background mode starts transparent. The painter's state is restored when the context ends.
class GdiDeviceContext {
public:
    explicit GdiDeviceContext(QPainter& painter);
    ~GdiDeviceContext();
    GdiDeviceContext(const GdiDeviceContext&) = delete;
    GdiDeviceContext& operator=(const GdiDeviceContext&) = delete;

    // Each Select and Set returns the previous value, which the caller selects again.
    GdiPen SelectPen(const GdiPen& pen);
    GdiBrush SelectBrush(const GdiBrush& brush);
    GdiFont SelectFont(const GdiFont& font);
    int32_t SetROP2(int32_t rop);
    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return m_textColor; }
    bool SetBkTransparent(bool transparent);

    const GdiPen& CurrentPen() const { return m_pen; }
    const GdiBrush& CurrentBrush() const { return m_brush; }
    const GdiFont& CurrentFont() const { return m_font; }

    void MoveTo(int32_t x, int32_t y);
    void LineTo(int32_t x, int32_t y);
    void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void Polygon(const POINT* points, int32_t count);
    void Polyline(const POINT* points, int32_t count);
    void FillSolidRect(const RECT& r, COLORREF c);

    // Draws (or with DT_CALCRECT measures, setting r's right and bottom) the text; returns
    // the text height, 0 for an empty text.
    int32_t DrawText(const QString& text, RECT& r, uint32_t format);

    // The clip box in logical coordinates; false when the painter has no device.
    bool GetClipBox(RECT& r) const;

    void SetWorldTransform(const QTransform& t);
    QTransform GetWorldTransform() const;

    QPainter& painter() { return m_painter; }

private:
    void ApplyRop();
    void CosmeticLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool includeEnd);
    void FlushPoints();

    QPainter& m_painter;
    GdiPen m_pen;
    GdiBrush m_brush = NullBrush();
    GdiFont m_font;
    int32_t m_rop = R2_COPYPEN;
    COLORREF m_textColor = 0;
    bool m_bkTransparent = true;
    POINT m_position;
    QVector<QPoint> m_points; // cosmetic pixels waiting to be drawn
    int32_t m_patternStep = 0;
};

// The GDI cosmetic dash pattern of a pen style (on/off run lengths in pixels); empty for solid.
std::vector<int32_t> CosmeticPenPattern(uint32_t style);
