// Rect drawing on both roads: outlines and fills, arrow lines, midpoint crosses, auxiliary lines,
// guide lines and dimension lines.
#include "measure/shapes/Rect.h"

#include "measure/shapes/ArrowDrawing.h"
#include "measure/shapes/D2DRenderTarget.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "measure/shapes/GeometryMath.h"
#include "platform/win/ScreenDpi.h"

#include <cmath>

namespace {

// Each public draw call scales the stored image-pixel bounds by the zoom, switches on the
// effective type and finishes with the label. Bounds hold P1 in left/top and P2 in right/bottom,
// in whatever order they were clicked: closed shapes take sizes that ignore this order, while
// lines keep it because it decides which end gets which arrow. Dimension lines go to a helper that
// draws guide lines until the third point exists, then extension lines and the dimension line. The
// two roads share state with their helpers differently: one brush whose colour is set again as
// needed, or a pen that DrawGdi selects and later restores.
int32_t RoundI(double v)
{
    return int32_t(std::lround(v));
}

} // namespace

// ----- screen road

void Rect::DrawAuxiliaryD2D(D2DRenderTarget& target, D2DSolidBrush& brush)
{
    const double z = Zoom();
    const RECT img = NormalizeRect(ImageRect());
    const QRectF screen(QPointF(img.left * z, img.top * z), QPointF(img.right * z, img.bottom * z));
    const POINT a = P1(), b = P2();
    // The auxiliary lines use a dotted stroke one unit wide whatever the shape's own pen style and
    // width are; they share just its colour.
    const D2DStrokeStyle* dotted = &PenStyleStroke(PS_DOT);
    brush.SetColor(pen().lopnColor);
    // A vertical line gets a horizontal line through each end, spanning the image. The type is
    // tested as well as the coordinates, so a RectVLine takes this branch even if its two x values
    // differ.
    if (EffectiveType() == RectVLine || a.x == b.x) {
        for (int32_t y : {a.y, b.y})
            target.DrawLine(QPointF(screen.left(), y * z), QPointF(screen.right(), y * z), brush,
                            1.0f, dotted);
    } else if (EffectiveType() == RectHLine || a.y == b.y) {
        for (int32_t x : {a.x, b.x})
            target.DrawLine(QPointF(x * z, screen.top()), QPointF(x * z, screen.bottom()), brush,
                            1.0f, dotted);
    } else {
        // Both coordinates differ here, so the line through p0 and p1 is truly slanted; the two
        // calls differ in the last argument alone, 0 and then 1.
        const QPointF p0(a.x * z, a.y * z), p1(b.x * z, b.y * z);
        DrawExtendedLineD2D(target, brush, screen, p0, p1, 0);
        DrawExtendedLineD2D(target, brush, screen, p0, p1, 1);
    }
}

void Rect::DrawThreePointD2D(D2DRenderTarget& target, D2DSolidBrush& brush,
                             const D2DStrokeStyle* st, float width)
{
    const double z = Zoom();
    const int32_t num = ZoomNumerator(), den = ZoomDenominator();
    const POINT a = P1(), b = P2(), c = m_third;
    const COLORREF colour = pen().lopnColor;
    // The overshoot is 7 pixels scaled for the screen's DPI. In the two axis-parallel cases below
    // it is added after the zoom, so it keeps its size on screen at any zoom.
    const double e = ScaleDpiX(7);
    brush.SetColor(colour);
    RECT dim;
    // While the third point is missing, the shape previews itself: guides through both ends, and
    // the arrow line drawn directly between P1 and P2.
    if (m_pointCount < 3) {
        // Guide lines through both ends, perpendicular to the line and across the image.
        const RECT img = NormalizeRect(ImageRect());
        if (a.x == b.x) {
            for (int32_t y : {a.y, b.y})
                target.DrawLine(QPointF(img.left * z, y * z), QPointF(img.right * z, y * z), brush,
                                width, st);
        } else if (a.y == b.y) {
            for (int32_t x : {a.x, b.x})
                target.DrawLine(QPointF(x * z, img.top * z), QPointF(x * z, img.bottom * z), brush,
                                width, st);
        } else {
            // This is the slope of the perpendicular, -dx/dy, and a.y differs from b.y in this
            // branch, so the division is defined. For a (0,0) and b (10,5) it is 10 / -5 = -2, and
            // (10,5)·(1,-2) is 0.
            const double slope = double(b.x - a.x) / double(a.y - b.y);
            for (POINT p : {a, b}) {
                // y0 is the guide's height at x = 0 and y1 its height at the image's right edge.
                // With slope -2, p (10,5) and a right edge of 100, y0 is 25 and y1 is -175.
                const double y0 = p.y - slope * p.x, y1 = p.y + slope * (img.right - p.x);
                target.DrawLine(QPointF(0, y0 * z), QPointF(img.right * z, y1 * z), brush, width,
                                st);
            }
        }
        dim = RECT{MulDiv(a.x, num, den), MulDiv(a.y, num, den), MulDiv(b.x, num, den),
                   MulDiv(b.y, num, den)};
    } else if (a.x == b.x) {
        // The dimension line stands at the third point's x, and the sign of ex carries the
        // extension lines past it, away from the measured points. With a.x 100, c.x 160, zoom 2
        // and e 7, they run from 200 to 327 while the dimension line is at 320.
        const double sx = c.x * z, ex = a.x < c.x ? e : -e;
        target.DrawLine(QPointF(a.x * z, a.y * z), QPointF(sx + ex, a.y * z), brush, width, st);
        target.DrawLine(QPointF(b.x * z, b.y * z), QPointF(sx + ex, b.y * z), brush, width, st);
        dim = RECT{RoundI(sx), RoundI(a.y * z), RoundI(sx), RoundI(b.y * z)};
    } else if (a.y == b.y) {
        const double sy = c.y * z, ey = a.y < c.y ? e : -e;
        target.DrawLine(QPointF(a.x * z, a.y * z), QPointF(a.x * z, sy + ey), brush, width, st);
        target.DrawLine(QPointF(b.x * z, b.y * z), QPointF(b.x * z, sy + ey), brush, width, st);
        dim = RECT{RoundI(a.x * z), RoundI(sy), RoundI(b.x * z), RoundI(sy)};
    } else {
        PointD seg[3][2];
        const int32_t n = DimensionSegments(e, seg);
        // A count of 3 means two extension lines followed by the dimension line in seg[2]. With
        // any other count the dimension line is read from seg[0] and no extension lines are drawn.
        if (n == 3) {
            for (int i = 0; i < 2; ++i)
                target.DrawLine(QPointF(seg[i][0].x * z, seg[i][0].y * z),
                                QPointF(seg[i][1].x * z, seg[i][1].y * z), brush, width, st);
        }
        const PointD& d1 = seg[n == 3 ? 2 : 0][0];
        const PointD& d2 = seg[n == 3 ? 2 : 0][1];
        dim = RECT{RoundI(d1.x * z), RoundI(d1.y * z), RoundI(d2.x * z), RoundI(d2.y * z)};
    }
    DrawArrowLineD2D(target, dim, st, width, brush, colour, m_arrow1, m_arrow2);
}

void Rect::DrawD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool intoImage)
{
    const double z = Zoom();
    const int32_t num = ZoomNumerator(), den = ZoomDenominator();
    const RECT& bd = bounds();
    const D2DStrokeStyle* st = &PenStyleStroke(pen().lopnStyle);
    // A pen width below 1 gives a line one unit wide that does not grow with the zoom; wider pens
    // use the zoomed width.
    const float width = pen().lopnWidth.x < 1 ? 1.0f : GetZoomedPenWidth();
    const COLORREF colour = pen().lopnColor;
    // Left as clicked, not normalised: swapping the corners here would move a line's start arrow
    // to its other end.
    const RECT screen{MulDiv(bd.left, num, den), MulDiv(bd.top, num, den),
                      MulDiv(bd.right, num, den), MulDiv(bd.bottom, num, den)};
    switch (EffectiveType()) {
    case RectRectangle: {
        const QRectF r(QPointF(bd.left * z, bd.top * z), QPointF(bd.right * z, bd.bottom * z));
        // The brush parameter hides the inherited brush() accessor, so the shape's fill style has
        // to be reached as Shape::brush().
        if (fillFlag())
            D2DFillRect(target, brush, r.normalized(), Shape::brush().lbColor);
        brush.SetColor(colour);
        target.DrawRectangle(r.normalized(), brush, width, st);
        break;
    }
    case RectEllipse: {
        const QPointF c((screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2);
        // The absolute difference makes the radii independent of the click order, and the float
        // division keeps halves: a width of 11 gives 5.5.
        const float rx = float(std::abs(screen.right - screen.left)) / 2;
        const float ry = float(std::abs(screen.bottom - screen.top)) / 2;
        if (fillFlag()) {
            brush.SetColor(Shape::brush().lbColor);
            target.FillEllipse(c, rx, ry, brush);
        }
        // The fill has left its own colour in the shared brush, so the outline colour must be set
        // after it.
        brush.SetColor(colour);
        target.DrawEllipse(c, rx, ry, brush, width, st);
        break;
    }
    case RectLine:
    case RectVLine:
    case RectHLine: {
        brush.SetColor(colour);
        RECT line = screen;
        DrawArrowLineD2D(target, line, st, width, brush, colour, m_arrow1, m_arrow2);
        if (m_lineFlags & RectMidpoint) {
            const QPointF mid((bd.left + bd.right) / 2 * z, (bd.top + bd.bottom) / 2 * z);
            brush.SetColor(colour);
            DrawMarkerCrossesD2D(target, brush, &mid, 1);
        }
        // Auxiliary lines are an editing aid: the flag stays set in the shape, but they appear
        // just while the shape is being edited.
        if ((m_lineFlags & RectAuxiliary) && IsBeingEdited())
            DrawAuxiliaryD2D(target, brush);
        break;
    }
    case RectArrow: {
        brush.SetColor(colour);
        RECT line = screen;
        // An arrow has a head at P2's end alone. The stored value is shifted by one, so 0 draws
        // style 1 and 1 draws style 2, whereas a line's m_arrow2 is passed unshifted.
        DrawArrowLineD2D(target, line, st, width, brush, colour, ArrowNone, m_arrow2 + 1);
        break;
    }
    case RectLine3P:
    case RectVLine3P:
    case RectHLine3P:
        DrawThreePointD2D(target, brush, st, width);
        break;
    default:
        break;
    }
    // Reached by every type, since each case breaks out of the switch. Drawing the label last puts
    // it on top of the outline and fill; intoImage matters to this call alone.
    DrawLabelD2D(target, brush, intoImage);
}

// ----- device road

void Rect::DrawAuxiliaryGdi(GdiDeviceContext& dc)
{
    const int32_t num = ZoomNumerator(), den = ZoomDenominator();
    const RECT img = NormalizeRect(ImageRect());
    const RECT screen{MulDiv(img.left, num, den), MulDiv(img.top, num, den),
                      MulDiv(img.right, num, den), MulDiv(img.bottom, num, den)};
    const POINT a = P1(), b = P2();
    GdiPen dotted;
    dotted.style = PS_DOT;
    dotted.color = pen().lopnColor;
    // The caller's pen is kept and selected again at the end, because the drawing that follows in
    // DrawGdi expects its own pen.
    const GdiPen old = dc.SelectPen(dotted);
    if (EffectiveType() == RectVLine || a.x == b.x) {
        for (int32_t y : {a.y, b.y}) {
            dc.MoveTo(screen.left, MulDiv(y, num, den));
            dc.LineTo(screen.right, MulDiv(y, num, den));
        }
    } else if (EffectiveType() == RectHLine || a.y == b.y) {
        for (int32_t x : {a.x, b.x}) {
            dc.MoveTo(MulDiv(x, num, den), screen.top);
            dc.LineTo(MulDiv(x, num, den), screen.bottom);
        }
    } else {
        const POINT p0{MulDiv(a.x, num, den), MulDiv(a.y, num, den)};
        const POINT p1{MulDiv(b.x, num, den), MulDiv(b.y, num, den)};
        DrawExtendedLineGdi(dc, screen, p0, p1, 0);
        DrawExtendedLineGdi(dc, screen, p0, p1, 1);
    }
    dc.SelectPen(old);
}

// The guide and extension lines use whatever pen is selected, so the caller must select the zoomed
// pen first; headPen goes to the arrow line alone.
void Rect::DrawThreePointGdi(GdiDeviceContext& dc, const GdiPen& headPen)
{
    const int32_t num = ZoomNumerator(), den = ZoomDenominator();
    // v is a double, so v * num / den is computed without integer truncation and rounded once at
    // the end: 7.5 at zoom 3/2 is 11.25 and becomes 11.
    auto S = [&](double v) { return RoundI(v * num / den); };
    const POINT a = P1(), b = P2(), c = m_third;
    const COLORREF colour = pen().lopnColor;
    const double e = ScaleDpiX(7);
    RECT dim;
    if (m_pointCount < 3) {
        const RECT img = NormalizeRect(ImageRect());
        if (a.x == b.x) {
            for (int32_t y : {a.y, b.y}) {
                dc.MoveTo(S(img.left), S(y));
                dc.LineTo(S(img.right), S(y));
            }
        } else if (a.y == b.y) {
            for (int32_t x : {a.x, b.x}) {
                dc.MoveTo(S(x), S(img.top));
                dc.LineTo(S(x), S(img.bottom));
            }
        } else {
            const double slope = double(b.x - a.x) / double(a.y - b.y);
            for (POINT p : {a, b}) {
                dc.MoveTo(0, S(p.y - slope * p.x));
                dc.LineTo(S(img.right), S(p.y + slope * (img.right - p.x)));
            }
        }
        dim = RECT{S(a.x), S(a.y), S(b.x), S(b.y)};
    } else {
        // Extension overshoot in image pixels: it scales with the zoom on this road.
        PointD seg[3][2];
        // Axis-parallel lines have no branch of their own here: DimensionSegments supplies the
        // segments for every direction once the third point exists.
        const int32_t n = DimensionSegments(e, seg);
        if (n == 3) {
            for (int i = 0; i < 2; ++i) {
                dc.MoveTo(S(seg[i][0].x), S(seg[i][0].y));
                dc.LineTo(S(seg[i][1].x), S(seg[i][1].y));
            }
        }
        const PointD& d1 = seg[n == 3 ? 2 : 0][0];
        const PointD& d2 = seg[n == 3 ? 2 : 0][1];
        dim = RECT{S(d1.x), S(d1.y), S(d2.x), S(d2.y)};
        (void)c;
    }
    DrawArrowLineGdi(dc, dim, headPen, colour, m_arrow1, m_arrow2);
}

void Rect::DrawGdi(GdiDeviceContext& dc, bool intoImage)
{
    const int32_t num = ZoomNumerator(), den = ZoomDenominator();
    const RECT& bd = bounds();
    const GdiPen zoomed = CreateZoomedPen();
    const GdiPen headPen =
        pen().lopnStyle == PS_SOLID ? zoomed : CreateDottedZoomedPen(pen(), num, den);
    // Rectangle and Ellipse in GDI fill with the selected brush as well as drawing the outline, so
    // an unfilled shape needs the null brush to leave the image visible inside.
    const GdiBrush fill = fillFlag() ? SolidBrush(Shape::brush().lbColor) : NullBrush();
    const GdiPen oldPen = dc.SelectPen(zoomed);
    const GdiBrush oldBrush = dc.SelectBrush(fill);
    const RECT screen{MulDiv(bd.left, num, den), MulDiv(bd.top, num, den),
                      MulDiv(bd.right, num, den), MulDiv(bd.bottom, num, den)};
    const RECT n = NormalizeRect(screen);
    switch (EffectiveType()) {
    case RectRectangle:
        dc.Rectangle(n.left, n.top, n.right, n.bottom);
        break;
    case RectEllipse:
        dc.Ellipse(n.left, n.top, n.right, n.bottom);
        break;
    case RectLine:
    case RectVLine:
    case RectHLine: {
        RECT line = screen;
        DrawArrowLineGdi(dc, line, headPen, pen().lopnColor, m_arrow1, m_arrow2);
        if (m_lineFlags & RectMidpoint) {
            // Doubling the denominator halves the sum inside the scaling, so an odd sum keeps its
            // half pixel: edges 10 and 21 at zoom 2/1 give 31 * 2 / 2 = 31.
            const POINT mid{MulDiv(bd.left + bd.right, num, 2 * den),
                            MulDiv(bd.top + bd.bottom, num, 2 * den)};
            DrawMarkerCrossesGdi(dc, &mid, 1, pen());
        }
        if ((m_lineFlags & RectAuxiliary) && IsBeingEdited())
            DrawAuxiliaryGdi(dc);
        break;
    }
    case RectArrow: {
        RECT line = screen;
        DrawArrowLineGdi(dc, line, headPen, pen().lopnColor, ArrowNone, m_arrow2 + 1);
        break;
    }
    case RectLine3P:
    case RectVLine3P:
    case RectHLine3P:
        DrawThreePointGdi(dc, headPen);
        break;
    default:
        break;
    }
    // Both objects are put back before the label is drawn, so the label starts from the state the
    // caller had selected.
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
    DrawLabelGdi(dc, intoImage);
}
