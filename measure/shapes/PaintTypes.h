// Colours, pens, stroke styles and fonts of the two drawing roads (screen road and device road).
#pragma once

#include "measure/shapes/WinRecords.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>

// Screen road ("Direct2D" rules): float coordinates, antialiasing, stroke styles by pen style.
// Device road ("GDI" rules): integer coordinates, selected pens and brushes, raster operations.

// A COLORREF as a Qt colour (alpha 1).
QColor ColorFromRef(COLORREF c);

// The screen road's solid-colour brush; callers set their own colour before each use.
struct D2DSolidBrush {
    QColor color = Qt::black;
    void SetColor(COLORREF c) { color = ColorFromRef(c); }
    void SetColor(const QColor& c) { color = c; }
};

// One of the five stroke styles indexed by the GDI pen style 0..4 (solid, dash, dot with round
// dash caps, dash-dot, dash-dot-dot), miter limit 1.
struct D2DStrokeStyle {
    Qt::PenStyle style = Qt::SolidLine;
    Qt::PenCapStyle dashCap = Qt::FlatCap;
};
// The table entry of a pen style; a style outside 0..4 gives the solid entry.
const D2DStrokeStyle& PenStyleStroke(uint32_t penStyle);

// The screen road's text format: a face, a size in pixels (float) and a weight.
struct D2DTextFormat {
    QString face;
    float pixelSize = 12.f;
    int weight = 400;
    bool italic = false;
};
// A negative size is its magnitude in device-independent pixels, a positive one points (times
// the screen DPI / 72). Nothing for a zero size or an empty face.
std::optional<D2DTextFormat> CreateDWriteTextFormat(const QString& face, float size, int weight);

// The device road's font: a LOGFONTW (lfHeight negative = character height in pixels,
// positive = cell height).
struct GdiFont {
    LOGFONTW logfont;
};
GdiFont CreateFontIndirect(const LOGFONTW& lf);
// The Qt font that draws a LOGFONTW.
QFont QFontFromLogFont(const LOGFONTW& lf);
QFont QFontFromTextFormat(const D2DTextFormat& format, double deviceDpiY);

// The device road's pen: cosmetic (one pixel, the pen style's GDI pattern) or geometric
// (its width, flat end caps). Null draws nothing.
struct GdiPen {
    bool null = false;
    uint32_t style = PS_SOLID;
    int32_t width = 0;
    COLORREF color = 0;
    bool geometric = false;
};
// The device road's brush: null (no fill) or solid.
struct GdiBrush {
    bool null = true;
    COLORREF color = 0;
};
inline GdiBrush NullBrush()
{
    return GdiBrush{};
}
inline GdiBrush SolidBrush(COLORREF c)
{
    return GdiBrush{false, c};
}
inline GdiPen NullPen()
{
    return GdiPen{true};
}

// Width at most 1: a cosmetic pen of the LOGPEN; wider: a geometric flat-capped pen.
GdiPen CreatePenFromLogPen(const LOGPEN& lp);
// The same with the width replaced by MulDiv(width, numerator, denominator).
GdiPen CreateZoomedPenFromLogPen(const LOGPEN& lp, int32_t numerator, int32_t denominator);
// The same with the style forced to PS_DOT.
GdiPen CreateDottedZoomedPen(const LOGPEN& lp, int32_t numerator, int32_t denominator);

// Raster operations of the device road.
enum RasterOp : int32_t {
    R2_NOT = 6,
    R2_COPYPEN = 13,
};

// DrawText flags of the device road.
enum DrawTextFlags : uint32_t {
    DT_TOP = 0x0,
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_SINGLELINE = 0x20,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
};
