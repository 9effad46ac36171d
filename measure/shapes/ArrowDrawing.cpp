// Arrow heads and the shared line drawing of both roads.
#include "measure/shapes/ArrowDrawing.h"

#include "measure/props/MeasureStyleDefaults.h"
#include "platform/win/ScreenDpi.h"

#include <QPainterPath>

#include <cmath>
#include <cstdlib>

namespace {

// Draws lines with optional heads and bars at their ends, along with polygons, marker crosses,
// perpendiculars clipped to a rectangle and sample strips for combo items. A line call derives one
// head vector from the line's truncated length, steps back from a decorated tip to the head's
// base, strokes the line from tip to tip and then adds the decorations. The style tests below
// decide which parts a style has, and the GDI and Direct2D variants share them. GDI routines that
// select a pen or brush put the old one back before returning.
bool HasHead(int32_t s)
{
    return s == ArrowOpen || s == ArrowFilled || s == ArrowOpenBar || s == ArrowFilledBar;
}
bool IsOpen(int32_t s)
{
    return s == ArrowOpen || s == ArrowOpenBar;
}
bool IsFilled(int32_t s)
{
    return s == ArrowFilled || s == ArrowFilledBar;
}
bool HasBar(int32_t s)
{
    return s == ArrowBar || s == ArrowOpenBar || s == ArrowFilledBar;
}
bool Decorated(int32_t s)
{
    return HasHead(s) || HasBar(s);
}

// The coordinates are widened before subtracting, since a difference of 50000 already squares to
// 2.5 billion, past the 32-bit range. (0, 0) to (5, 5) gives 7.
int64_t TruncatedLength(POINT a, POINT b)
{
    const int64_t dx = int64_t(a.x) - b.x, dy = int64_t(a.y) - b.y;
    return int64_t(std::sqrt(double(dx * dx + dy * dy)));
}

} // namespace

// Points from p2 towards p1 and is about 16 long. n must not be 0, which the line routines check
// beforehand. (0, 0) to (30, 40) has n = 50 and gives (-9, -12), cut from -9.6 and -12.8.
POINT ArrowHeadVector(POINT p1, POINT p2, int64_t n)
{
    return POINT{int32_t((int64_t(p1.x) - p2.x) * 16 / n),
                 int32_t((int64_t(p1.y) - p2.y) * 16 / n)};
}

// The direction comes from comparing the two ends, not from the sign of u, so one vector serves
// both ends. With e (30, 40), the other end (0, 0) and u (-9, -12) the base is (21, 28). On an
// axis where the ends agree u is 0 and the branch does not matter.
POINT ArrowBasePoint(POINT e, POINT other, POINT u)
{
    const int32_t ax = std::abs(u.x), ay = std::abs(u.y);
    return POINT{other.x < e.x ? e.x - ax : e.x + ax, other.y < e.y ? e.y - ay : e.y + ay};
}

void DrawArrowHeadD2D(D2DRenderTarget& target, int32_t style, QPointF e, QPointF b, QPointF u,
                      const D2DStrokeStyle* stroke, float width, D2DSolidBrush& brush,
                      COLORREF colour)
{
    // (h, -v) is u turned by a right angle and halved, so the barbs sit half a head length to
    // either side of the base. For a tip at (100, 50), base (84, 50) and u (-16, 0) they are (84,
    // 58) and (84, 42).
    const double h = u.y() / 2, v = u.x() / 2;
    const QPointF barb1(b.x() + h, b.y() - v), barb2(b.x() - h, b.y() + v);
    if (IsOpen(style)) {
        target.DrawLine(barb1, e, brush, width, stroke);
        target.DrawLine(barb2, e, brush, width, stroke);
    } else if (IsFilled(style)) {
        const QPointF tri[3] = {e, barb1, barb2};
        DrawPolygonD2D(target, stroke, width, brush, tri, 3, true, colour);
    }
    // Tested apart from the head, since the combined styles have both. The bar crosses the line at
    // the tip, parallel to the base.
    if (HasBar(style))
        target.DrawLine(QPointF(e.x() + h, e.y() - v), QPointF(e.x() - h, e.y() + v), brush, width,
                        stroke);
}

void DrawArrowHeadGdi(GdiDeviceContext& dc, int32_t style, POINT e, POINT b, POINT u,
                      const GdiPen& headPen, const GdiBrush& fill)
{
    if (!Decorated(style))
        return;
    // Integer halves truncate toward zero, so a u component of -9 gives -4 here and -4.5 on the
    // Direct2D road.
    const int32_t h = u.y / 2, v = u.x / 2;
    const POINT barb1{b.x + h, b.y - v}, barb2{b.x - h, b.y + v};
    const GdiPen oldPen = dc.SelectPen(headPen);
    if (IsOpen(style)) {
        dc.MoveTo(barb1.x, barb1.y);
        dc.LineTo(e.x, e.y);
        dc.MoveTo(barb2.x, barb2.y);
        dc.LineTo(e.x, e.y);
    } else if (IsFilled(style)) {
        const GdiBrush oldBrush = dc.SelectBrush(fill);
        const POINT tri[3] = {e, barb1, barb2};
        dc.Polygon(tri, 3);
        dc.SelectBrush(oldBrush);
    }
    if (HasBar(style)) {
        dc.MoveTo(e.x + h, e.y - v);
        dc.LineTo(e.x - h, e.y + v);
    }
    dc.SelectPen(oldPen);
}

void DrawArrowLineD2D(D2DRenderTarget& target, RECT& line, const D2DStrokeStyle* style, float width,
                      D2DSolidBrush& brush, COLORREF colour, int32_t startStyle, int32_t endStyle)
{
    const POINT p1{line.left, line.top}, p2{line.right, line.bottom};
    const int64_t n = TruncatedLength(p1, p2);
    if (n == 0)
        return;
    const POINT u = ArrowHeadVector(p1, p2, n);
    POINT b1 = p1, b2 = p2;
    if (startStyle != 0)
        b1 = ArrowBasePoint(p1, p2, u);
    if (endStyle != 0)
        b2 = ArrowBasePoint(p2, p1, u);
    // Written back for nonzero styles, a lone bar included, while the stroke below still runs to
    // the tips p1 and p2. A line of length 0 has returned earlier and leaves the rectangle
    // unchanged.
    line = RECT{b1.x, b1.y, b2.x, b2.y};
    brush.SetColor(colour);
    target.DrawLine(QPointF(p1.x, p1.y), QPointF(p2.x, p2.y), brush, width, style);
    const QPointF uf(u.x, u.y);
    DrawArrowHeadD2D(target, endStyle, QPointF(p2.x, p2.y), QPointF(b2.x, b2.y), uf, style, width,
                     brush, colour);
    DrawArrowHeadD2D(target, startStyle, QPointF(p1.x, p1.y), QPointF(b1.x, b1.y), uf, style, width,
                     brush, colour);
}

void DrawArrowLineD2DReal(D2DRenderTarget& target, const PointD& p1, PointD& p2,
                          const D2DStrokeStyle* style, float width, D2DSolidBrush& brush,
                          COLORREF colour, int32_t endStyle)
{
    const double dx = p1.x - p2.x, dy = p1.y - p2.y;
    // Truncating at each step follows the arithmetic of the integer variant. From (0, 0) to
    // (100.5, 0), n is 100, ux is -16 and the base lands at x = 84.5.
    const double n = std::trunc(std::sqrt(std::trunc(dx * dx + dy * dy)));
    if (n == 0)
        return;
    const double ux = std::trunc(dx * 16 / n), uy = std::trunc(dy * 16 / n);
    // Kept because p2 is overwritten with the base before the line is drawn.
    const PointD tip = p2;
    PointD base = p2;
    if (endStyle != 0) {
        base.x = p1.x < p2.x ? p2.x - std::abs(ux) : p2.x + std::abs(ux);
        base.y = p1.y < p2.y ? p2.y - std::abs(uy) : p2.y + std::abs(uy);
        p2 = base;
    }
    brush.SetColor(colour);
    target.DrawLine(QPointF(p1.x, p1.y), QPointF(tip.x, tip.y), brush, width, style);
    DrawArrowHeadD2D(target, endStyle, QPointF(tip.x, tip.y), QPointF(base.x, base.y),
                     QPointF(ux, uy), style, width, brush, colour);
}

void DrawArrowLineGdi(GdiDeviceContext& dc, RECT& line, const GdiPen& headPen, COLORREF colour,
                      int32_t startStyle, int32_t endStyle)
{
    const POINT p1{line.left, line.top}, p2{line.right, line.bottom};
    const int64_t n = TruncatedLength(p1, p2);
    if (n == 0)
        return;
    const POINT u = ArrowHeadVector(p1, p2, n);
    POINT b1 = p1, b2 = p2;
    if (startStyle != 0)
        b1 = ArrowBasePoint(p1, p2, u);
    if (endStyle != 0)
        b2 = ArrowBasePoint(p2, p1, u);
    line = RECT{b1.x, b1.y, b2.x, b2.y};
    dc.MoveTo(p1.x, p1.y);
    dc.LineTo(p2.x, p2.y);
    if (startStyle == 0 && endStyle == 0)
        return;
    const GdiBrush fill = SolidBrush(colour);
    DrawArrowHeadGdi(dc, endStyle, p2, b2, u, headPen, fill);
    DrawArrowHeadGdi(dc, startStyle, p1, b1, u, headPen, fill);
}

void DrawPolygonD2D(D2DRenderTarget& target, const D2DStrokeStyle* style, float width,
                    D2DSolidBrush& brush, const QPointF* points, int32_t count, bool fill,
                    COLORREF fillColour)
{
    if (!points || count < 1)
        return;
    QPainterPath path(points[0]);
    for (int32_t i = 1; i < count; ++i)
        path.lineTo(points[i]);
    path.closeSubpath();
    if (fill) {
        // The brush is borrowed for the fill; its own colour must be back before the outline is
        // stroked with it.
        const QColor kept = brush.color;
        brush.SetColor(fillColour);
        target.FillGeometry(path, brush);
        brush.SetColor(kept);
    }
    target.DrawGeometry(path, brush, width, style);
}

void DrawMarkerCrossesGdi(GdiDeviceContext& dc, const POINT* points, int32_t count,
                          const LOGPEN& pen)
{
    const int32_t s = MeasureDefaults.handleHalfSize;
    LOGPEN thin = pen;
    thin.lopnStyle = PS_SOLID;
    // GDI draws a pen of width 0 one pixel wide, so the crosses stay thin whatever the given pen;
    // its colour is kept.
    thin.lopnWidth.x = 0;
    const GdiPen old = dc.SelectPen(CreatePenFromLogPen(thin));
    for (int32_t i = 0; i < count; ++i) {
        const POINT p = points[i];
        dc.MoveTo(p.x - s, p.y - s);
        // GDI's LineTo leaves out its end pixel, hence the extra 1 on the far ends.
        dc.LineTo(p.x + s + 1, p.y + s + 1);
        dc.MoveTo(p.x + s, p.y - s);
        dc.LineTo(p.x - s - 1, p.y + s + 1);
    }
    dc.SelectPen(old);
}

void DrawMarkerCrossesD2D(D2DRenderTarget& target, D2DSolidBrush& brush, const QPointF* points,
                          int32_t count)
{
    const double s = MeasureDefaults.handleHalfSize;
    for (int32_t i = 0; i < count; ++i) {
        const QPointF p = points[i];
        target.DrawLine(QPointF(p.x() - s, p.y() - s), QPointF(p.x() + s + 1, p.y() + s + 1), brush,
                        1.0f);
        target.DrawLine(QPointF(p.x() + s, p.y() - s), QPointF(p.x() - s - 1, p.y() + s + 1), brush,
                        1.0f);
    }
}

namespace {

// The two ends of the perpendicular through pi inside the rectangle, from the four edge
// crossings l, r, t, b.
template <class P> std::pair<P, P> ClipEnds(P pi, P l, P r, P t, P b, double dx, double dy)
{
    // With dx and dy of the same sign the perpendicular runs down to the left and up to the right,
    // so the left crossing has to be compared with the bottom one and the right with the top. The
    // swap sets up those pairs.
    const int sx = dx <= 0 ? -1 : 1, sy = dy <= 0 ? -1 : 1;
    if (sx * sy >= 0)
        std::swap(t, b);
    auto d2 = [&](const P& q) {
        const double ex = double(q.x) - double(pi.x), ey = double(q.y) - double(pi.y);
        return ex * ex + ey * ey;
    };
    // The nearer crossing on each side is where the line leaves the rectangle, given pi inside it.
    // For a rectangle 100 by 60 at the origin, pi (50, 30) and dx = dy = 10, (20, 60) beats (0,
    // 80) and (80, 0) beats (100, -20).
    return {d2(l) <= d2(t) ? l : t, d2(r) <= d2(b) ? r : b};
}

// Plain x and y members let ClipEnds take it like a POINT; QPointF has accessor functions instead.
struct PF {
    double x, y;
};

} // namespace

void DrawExtendedLineGdi(GdiDeviceContext& dc, const RECT& rect, POINT p0, POINT p1, int32_t i)
{
    const int32_t dx = p0.x - p1.x, dy = p0.y - p1.y;
    // Both differences serve as divisors below, so level and upright segments draw nothing.
    if (dx == 0 || dy == 0)
        return;
    const POINT pi = i == 0 ? p0 : p1;
    const POINT l{rect.left, pi.y + MulDiv(dx, pi.x - rect.left, dy)};
    const POINT r{rect.right, pi.y + MulDiv(dx, pi.x - rect.right, dy)};
    const POINT t{pi.x + MulDiv(dy, pi.y - rect.top, dx), rect.top};
    const POINT b{pi.x + MulDiv(dy, pi.y - rect.bottom, dx), rect.bottom};
    const auto [first, second] = ClipEnds(pi, l, r, t, b, dx, dy);
    dc.MoveTo(first.x, first.y);
    dc.LineTo(pi.x, pi.y);
    dc.LineTo(second.x, second.y);
}

void DrawExtendedLineD2D(D2DRenderTarget& target, D2DSolidBrush& brush, const QRectF& rect,
                         QPointF p0, QPointF p1, int32_t i)
{
    const double dx = p0.x() - p1.x(), dy = p0.y() - p1.y();
    if (dx == 0 || dy == 0)
        return;
    const PF pi = i == 0 ? PF{p0.x(), p0.y()} : PF{p1.x(), p1.y()};
    const PF l{rect.left(), pi.y + dx * (pi.x - rect.left()) / dy};
    const PF r{rect.right(), pi.y + dx * (pi.x - rect.right()) / dy};
    const PF t{pi.x + dy * (pi.y - rect.top()) / dx, rect.top()};
    const PF b{pi.x + dy * (pi.y - rect.bottom()) / dx, rect.bottom()};
    const auto [first, second] = ClipEnds(pi, l, r, t, b, dx, dy);
    const D2DStrokeStyle* dotted = &PenStyleStroke(PS_DOT);
    target.DrawLine(QPointF(first.x, first.y), QPointF(pi.x, pi.y), brush, 1.0f, dotted);
    target.DrawLine(QPointF(pi.x, pi.y), QPointF(second.x, second.y), brush, 1.0f, dotted);
}

namespace {

void SampleBackground(GdiDeviceContext& dc, const RECT& item, COLORREF background)
{
    dc.FillSolidRect(item, background);
}

} // namespace

void DrawLineStyleSample(GdiDeviceContext& dc, const RECT& item, COLORREF line, COLORREF background,
                         int32_t penStyle)
{
    // Checked before the background is painted, so an item with another style value is left
    // untouched.
    if (penStyle < 0 || penStyle > 4)
        return;
    SampleBackground(dc, item, background);
    GdiPen pen;
    pen.style = uint32_t(penStyle);
    pen.color = line;
    const GdiPen old = dc.SelectPen(pen);
    const int32_t mid = (item.top + item.bottom) / 2;
    dc.MoveTo(item.left, mid);
    dc.LineTo(item.right - 4, mid);
    dc.SelectPen(old);
}

void DrawLineArrowSample(GdiDeviceContext& dc, const RECT& item, COLORREF line, COLORREF background,
                         int32_t arrowStyle)
{
    SampleBackground(dc, item, background);
    GdiPen pen;
    pen.color = line;
    const GdiPen old = dc.SelectPen(pen);
    const int32_t mid = (item.top + item.bottom) / 2;
    const POINT tip{item.right - 4, mid};
    dc.MoveTo(item.left, mid);
    dc.LineTo(tip.x, tip.y);
    // The sample line is level, so the barbs are fixed offsets: in an item with right 100 and mid
    // 10, the tip is (96, 10) and the barbs are (80, 6) and (80, 14).
    const POINT barb1{tip.x - 16, mid - 4}, barb2{tip.x - 16, mid + 4};
    if (IsOpen(arrowStyle)) {
        dc.MoveTo(barb1.x, barb1.y);
        dc.LineTo(tip.x, tip.y);
        dc.MoveTo(barb2.x, barb2.y);
        dc.LineTo(tip.x, tip.y);
    } else if (IsFilled(arrowStyle)) {
        const GdiBrush oldBrush = dc.SelectBrush(SolidBrush(line));
        const POINT tri[3] = {tip, barb1, barb2};
        dc.Polygon(tri, 3);
        dc.SelectBrush(oldBrush);
    }
    if (HasBar(arrowStyle)) {
        dc.MoveTo(tip.x, mid - 4);
        dc.LineTo(tip.x, mid + 4);
    }
    dc.SelectPen(old);
}
