// Circle drawing on both roads: discs, rings, arcs, diameter lines, centre crosses and the
// polylines of circles still missing points.
#include "measure/shapes/Circle.h"

#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/D2DRenderTarget.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "platform/win/ScreenDpi.h"

#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

// ArcSweep works in radians but QPainterPath::arcTo takes degrees, so a start of pi/2 (straight
// down, as y grows downwards) is passed as -90.
constexpr double kDegrees = 180.0 / std::numbers::pi;

// Kept in doubles. The annulus cases subtract a small disc from a large one to get a fillable
// ring.
QPainterPath DiscPath(double cx, double cy, double r)
{
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), r, r);
    return p;
}

} // namespace

// Draws either the circle or, while it does not exist, an open polyline through the placed points.
// c is read only when exists is true, so callers may pass an unset circle with false. poly holds
// indexes into m_p, and an empty list draws nothing for a missing circle.
void Circle::DrawCircleOrPolyD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool exists,
                                 const CircleD& c, const std::vector<int32_t>& poly, float width,
                                 const D2DStrokeStyle* st)
{
    const double z = Zoom();
    if (exists) {
        const QPointF centre(c.cx * z, c.cy * z);
        const float r = float(c.r * z);
        // The fill goes first because the outline is centred on the edge, and a later fill would
        // cover its inner half.
        if (fillFlag()) {
            brush.SetColor(Shape::brush().lbColor);
            target.FillEllipse(centre, r, r, brush);
        }
        brush.SetColor(pen().lopnColor);
        target.DrawEllipse(centre, r, r, brush, width, st);
        return;
    }
    brush.SetColor(pen().lopnColor);
    // Starting at 1 means zero or one placed point draws nothing; three points give two segments
    // and no closing one.
    for (size_t i = 1; i < poly.size(); ++i) {
        const POINT a = m_p[size_t(poly[i - 1])], b = m_p[size_t(poly[i])];
        target.DrawLine(QPointF(a.x * z, a.y * z), QPointF(b.x * z, b.y * z), brush, width, st);
    }
}

void Circle::DrawD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool intoImage)
{
    const double z = Zoom();
    // A pen narrower than 1 is drawn one screen pixel wide at any zoom.
    const float width = pen().lopnWidth.x < 1 ? 1.0f : GetZoomedPenWidth();
    const D2DStrokeStyle* st = &PenStyleStroke(pen().lopnStyle);
    const COLORREF colour = pen().lopnColor;
    CircleD a, b;
    // Asked for every subtype; a and b may be used only where the matching flag is true.
    const bool first = FirstCircle(a), second = SecondCircle(b);
    auto line = [&](PointD p, PointD q) {
        brush.SetColor(colour);
        target.DrawLine(QPointF(p.x * z, p.y * z), QPointF(q.x * z, q.y * z), brush, width, st);
    };
    auto pt = [&](int32_t i) { return PointD{double(m_p[size_t(i)].x), double(m_p[size_t(i)].y)}; };
    switch (m_subtype) {
    case CIRCLE1:
    case CIRCLE2:
    case CIRCLE3:
        DrawCircleOrPolyD2D(target, brush, first, a, PlacedIndexes(), width, st);
        // The diameter ends at a defining point and its mirror image through the centre. For
        // CIRCLE1 with P0 = (10,10) and P1 = (13,14) the far end is (7,6), giving length 10 for
        // radius 5. CIRCLE2 already has both ends, and CIRCLE3 mirrors P2 through the computed
        // centre.
        if (first && (m_flags & CircleDiameterLine)) {
            if (m_subtype == CIRCLE1)
                line(PointD{2.0 * m_p[0].x - m_p[1].x, 2.0 * m_p[0].y - m_p[1].y}, pt(1));
            else if (m_subtype == CIRCLE2)
                line(pt(0), pt(1));
            else
                line(PointD{2 * a.cx - m_p[2].x, 2 * a.cy - m_p[2].y}, pt(2));
        }
        // The arm length h is in screen pixels and is not multiplied by the zoom, so the cross
        // keeps its size while the circle scales.
        if (first && (m_flags & CircleCentreCross)) {
            const double h = MeasureDefaults.handleHalfSize, cx = a.cx * z, cy = a.cy * z;
            brush.SetColor(colour);
            target.DrawLine(QPointF(cx - h, cy), QPointF(cx + h + 1, cy), brush, 1.0f);
            target.DrawLine(QPointF(cx, cy - h), QPointF(cx, cy + h + 1), brush, 1.0f);
        }
        break;
    case ARC: {
        double start = 0, sweep = 0;
        int32_t sp = 0, ep = 0;
        if (!ArcSweep(start, sweep, sp, ep)) {
            DrawCircleOrPolyD2D(target, brush, false, a, PlacedIndexes(), width, st);
            break;
        }
        const double r = a.r * z;
        QPainterPath path;
        // arcTo joins the current position to the arc's start with a straight line, so the path
        // must already be at the start point. ArcSweep chooses which point that is; it need not be
        // P0.
        path.moveTo(m_p[size_t(sp)].x * z, m_p[size_t(sp)].y * z);
        // Clockwise on the screen is a negative sweep for the painter.
        path.arcTo(QRectF(a.cx * z - r, a.cy * z - r, 2 * r, 2 * r), -start * kDegrees,
                   -sweep * kDegrees);
        brush.SetColor(colour);
        target.DrawGeometry(path, brush, width, st);
        break;
    }
    case ANNULUS:
    case ANNULUS3:
        // Either circle may be the larger, hence min and max: radii 4 and 10 fill the band between
        // them whatever their order. Both discs use the first circle's centre, so the second gives
        // only its radius here.
        if (fillFlag() && first && second) {
            const double inner = std::min(a.r, b.r) * z, outer = std::max(a.r, b.r) * z;
            const QPainterPath ring =
                DiscPath(a.cx * z, a.cy * z, outer).subtracted(DiscPath(a.cx * z, a.cy * z, inner));
            brush.SetColor(Shape::brush().lbColor);
            target.FillGeometry(ring, brush);
        }
        brush.SetColor(colour);
        // The outlines are tested separately, so one circle shows even when the other does not
        // exist.
        if (first)
            target.DrawEllipse(QPointF(a.cx * z, a.cy * z), float(a.r * z), float(a.r * z), brush,
                               width, st);
        if (second)
            target.DrawEllipse(QPointF(b.cx * z, b.cy * z), float(b.r * z), float(b.r * z), brush,
                               width, st);
        break;
    case TWOCIRCLE1:
        if (m_n > 1)
            DrawCircleOrPolyD2D(target, brush, first, a, {}, width, st);
        // P2 is an unused slot that still counts, so P3 is placed only once m_n reaches 4. The
        // joining line is skipped when P0 and P3 coincide.
        if (m_n > 3) {
            DrawCircleOrPolyD2D(target, brush, second, b, {}, width, st);
            if (!(m_p[3] == m_p[0]))
                line(pt(0), pt(3));
        }
        break;
    // TWOCIRCLE3 and CIRCLEHOLLOWNESS. Each circle gets its own part's points, so an unfinished
    // polyline never links one circle to the other.
    default:
        DrawCircleOrPolyD2D(target, brush, first, a, PartIndexes(0), width, st);
        DrawCircleOrPolyD2D(target, brush, second, b, PartIndexes(1), width, st);
        if (m_subtype == TWOCIRCLE3 && first && second)
            line(PointD{a.cx, a.cy}, PointD{b.cx, b.cy});
        break;
    }
    DrawLabelD2D(target, brush, intoImage);
}

// Sets no pen or brush: Ellipse strokes and fills with whatever is selected in dc, so the caller
// must select both first.
void Circle::DrawCircleOrPolyGdi(GdiDeviceContext& dc, bool exists, const CircleD& c,
                                 const std::vector<int32_t>& poly)
{
    const double z = Zoom();
    const int32_t num = ZoomNumerator(), den = ZoomDenominator();
    if (exists) {
        // Each edge is scaled and then cut towards zero separately: centre 10 and radius 5.25 at
        // zoom 1 give edges 4 and 15.
        dc.Ellipse(int32_t((c.cx - c.r) * z), int32_t((c.cy - c.r) * z), int32_t((c.cx + c.r) * z),
                   int32_t((c.cy + c.r) * z));
        return;
    }
    std::vector<POINT> pts;
    // MulDiv rounds to nearest where the casts above truncate: x = 5 at half zoom becomes 3 here,
    // not 2.
    for (int32_t i : poly)
        pts.push_back(
            POINT{MulDiv(m_p[size_t(i)].x, num, den), MulDiv(m_p[size_t(i)].y, num, den)});
    if (pts.size() >= 2)
        dc.Polyline(pts.data(), int32_t(pts.size()));
}

void Circle::DrawGdi(GdiDeviceContext& dc, bool intoImage)
{
    const double z = Zoom();
    const GdiPen zoomed = CreateZoomedPen();
    const GdiBrush fill = fillFlag() ? SolidBrush(Shape::brush().lbColor) : NullBrush();
    // The previous pen and brush are put back after the switch, so cases must leave by break; a
    // return would leak the selection and skip the label.
    const GdiPen oldPen = dc.SelectPen(zoomed);
    const GdiBrush oldBrush = dc.SelectBrush(fill);
    CircleD a, b;
    const bool first = FirstCircle(a), second = SecondCircle(b);
    auto line = [&](double x0, double y0, double x1, double y1) {
        dc.MoveTo(int32_t(x0 * z), int32_t(y0 * z));
        dc.LineTo(int32_t(x1 * z), int32_t(y1 * z));
    };
    switch (m_subtype) {
    case CIRCLE1:
    case CIRCLE2:
    case CIRCLE3:
        DrawCircleOrPolyGdi(dc, first, a, PlacedIndexes());
        if (first && (m_flags & CircleDiameterLine)) {
            if (m_subtype == CIRCLE1)
                line(2.0 * m_p[0].x - m_p[1].x, 2.0 * m_p[0].y - m_p[1].y, m_p[1].x, m_p[1].y);
            else if (m_subtype == CIRCLE2)
                line(m_p[0].x, m_p[0].y, m_p[1].x, m_p[1].y);
            else
                line(2 * a.cx - m_p[2].x, 2 * a.cy - m_p[2].y, m_p[2].x, m_p[2].y);
        }
        if (first && (m_flags & CircleCentreCross)) {
            GdiPen thin;
            thin.color = pen().lopnColor;
            const GdiPen before = dc.SelectPen(thin);
            const int32_t h = MeasureDefaults.handleHalfSize;
            const int32_t cx = int32_t(a.cx * z), cy = int32_t(a.cy * z);
            // LineTo leaves out its end pixel, so the extra 1 makes the arms equal: cx = 20 and h
            // = 3 cover 17 to 23.
            dc.MoveTo(cx - h, cy);
            dc.LineTo(cx + h + 1, cy);
            dc.MoveTo(cx, cy - h);
            dc.LineTo(cx, cy + h + 1);
            dc.SelectPen(before);
        }
        break;
    case ARC: {
        double start = 0, sweep = 0;
        int32_t sp = 0, ep = 0;
        if (!ArcSweep(start, sweep, sp, ep)) {
            DrawCircleOrPolyGdi(dc, false, a, PlacedIndexes());
            break;
        }
        // The arc as a clockwise polyline from the start point to the end point, one step per
        // screen pixel of arc length.
        const double r = a.r * z;
        // A radius of 50 screen pixels and a sweep of pi/2 give 78 steps, hence 79 points; tiny
        // arcs still get 2 steps.
        const int32_t steps = std::max(2, int32_t(r * sweep));
        std::vector<POINT> pts;
        pts.reserve(size_t(steps) + 1);
        for (int32_t i = 0; i <= steps; ++i) {
            const double t = start + sweep * i / steps;
            pts.push_back(
                POINT{int32_t(a.cx * z + r * std::cos(t)), int32_t(a.cy * z + r * std::sin(t))});
        }
        dc.Polyline(pts.data(), int32_t(pts.size()));
        break;
    }
    case ANNULUS:
    case ANNULUS3:
        // Equal radii leave no band to fill.
        if (fillFlag() && first && second && a.r != b.r) {
            const double inner = std::min(a.r, b.r) * z, outer = std::max(a.r, b.r) * z;
            const QPainterPath ring = DiscPath(int32_t(a.cx * z), int32_t(a.cy * z), outer)
                                          .subtracted(DiscPath(a.cx * z, a.cy * z, inner));
            dc.painter().fillPath(ring, ColorFromRef(Shape::brush().lbColor));
        }
        // With the fill brush still selected, Ellipse would paint over the hole. oldBrush keeps
        // the caller's brush, so the final restore still works.
        dc.SelectBrush(NullBrush());
        if (first)
            DrawCircleOrPolyGdi(dc, true, a, {});
        if (second)
            DrawCircleOrPolyGdi(dc, true, b, {});
        break;
    case TWOCIRCLE1:
        if (m_n > 1)
            DrawCircleOrPolyGdi(dc, first, a, {});
        if (m_n > 3) {
            DrawCircleOrPolyGdi(dc, second, b, {});
            if (!(m_p[3] == m_p[0]))
                line(m_p[0].x, m_p[0].y, m_p[3].x, m_p[3].y);
        }
        break;
    default:
        DrawCircleOrPolyGdi(dc, first, a, PartIndexes(0));
        DrawCircleOrPolyGdi(dc, second, b, PartIndexes(1));
        if (m_subtype == TWOCIRCLE3 && first && second)
            line(a.cx, a.cy, b.cx, b.cy);
        break;
    }
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
    DrawLabelGdi(dc, intoImage);
}
