// Arrow heads, marker crosses, extended lines and combo samples: the line drawing both roads share.
#pragma once

#include "measure/shapes/D2DRenderTarget.h"
#include "measure/shapes/GdiDeviceContext.h"

#include <QPointF>

// The decoration of a line end; any other value draws nothing.
enum ArrowStyle : int32_t {
    ArrowNone = 0,
    ArrowOpen = 1,
    ArrowFilled = 2,
    ArrowBar = 3,
    ArrowOpenBar = 4,
    ArrowFilledBar = 5,
};

// The head vector of a line P1-P2 with integer length n = trunc(|P1 - P2|) > 0:
// ((x1 - x2) 16 / n, (y1 - y2) 16 / n), each division truncated toward zero.
POINT ArrowHeadVector(POINT p1, POINT p2, int64_t n);
// The base of a head at end e: e moved toward the other end by |u.x| and |u.y|.
POINT ArrowBasePoint(POINT e, POINT other, POINT u);

// All coordinates are screen pixels (the zoom already applied). The line runs between
// (left, top) and (right, bottom) of the rectangle; the base points of decorated ends are
// written back into it. A line whose length truncates to 0 draws nothing.
void DrawArrowLineD2D(D2DRenderTarget& target, RECT& line, const D2DStrokeStyle* style, float width,
                      D2DSolidBrush& brush, COLORREF colour, int32_t startStyle, int32_t endStyle);
// Doubles; decorates P2 only (its base written back into p2 when decorated).
void DrawArrowLineD2DReal(D2DRenderTarget& target, const PointD& p1, PointD& p2,
                          const D2DStrokeStyle* style, float width, D2DSolidBrush& brush,
                          COLORREF colour, int32_t endStyle);
// The line with the selected pen, the decorations with the head pen.
void DrawArrowLineGdi(GdiDeviceContext& dc, RECT& line, const GdiPen& headPen, COLORREF colour,
                      int32_t startStyle, int32_t endStyle);

// One end decoration: tip e, base b, head vector u (halved in floats on the screen road).
void DrawArrowHeadD2D(D2DRenderTarget& target, int32_t style, QPointF e, QPointF b, QPointF u,
                      const D2DStrokeStyle* stroke, float width, D2DSolidBrush& brush,
                      COLORREF colour);
void DrawArrowHeadGdi(GdiDeviceContext& dc, int32_t style, POINT e, POINT b, POINT u,
                      const GdiPen& headPen, const GdiBrush& fill);

// A closed polygon, filled first when asked, then outlined.
void DrawPolygonD2D(D2DRenderTarget& target, const D2DStrokeStyle* style, float width,
                    D2DSolidBrush& brush, const QPointF* points, int32_t count, bool fill,
                    COLORREF fillColour);

// An x-shaped cross of the handle half size s at each point: (x - s, y - s) to
// (x + s + 1, y + s + 1) and (x + s, y - s) to (x - s - 1, y + s + 1).
void DrawMarkerCrossesGdi(GdiDeviceContext& dc, const POINT* points, int32_t count,
                          const LOGPEN& pen);
void DrawMarkerCrossesD2D(D2DRenderTarget& target, D2DSolidBrush& brush, const QPointF* points,
                          int32_t count);

// The perpendicular of P0-P1 through Pi (i 0 or 1), clipped to the rectangle; both coordinate
// differences of the segment are non-zero.
void DrawExtendedLineGdi(GdiDeviceContext& dc, const RECT& rect, POINT p0, POINT p1, int32_t i);
void DrawExtendedLineD2D(D2DRenderTarget& target, D2DSolidBrush& brush, const QRectF& rect,
                         QPointF p0, QPointF p1, int32_t i);

// The samples of the arrow-style and pen-style combo items.
void DrawLineArrowSample(GdiDeviceContext& dc, const RECT& item, COLORREF line, COLORREF background,
                         int32_t arrowStyle);
void DrawLineStyleSample(GdiDeviceContext& dc, const RECT& item, COLORREF line, COLORREF background,
                         int32_t penStyle);
