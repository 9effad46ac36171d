// Angle drawing on both roads: the arms, the two-line construction with its dotted extensions,
// and the angle marker (arc or right-angle square).
#include "measure/shapes/Angle.h"

#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/ArrowDrawing.h"
#include "measure/shapes/D2DRenderTarget.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "measure/shapes/GeometryMath.h"
#include "measure/shapes/ValueFormat.h"
#include "platform/win/ScreenDpi.h"

#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

// Draws an angle on a Direct2D-style target or a GDI device context from the same geometry. Both
// draw routines put down the arms first, ask Construction where two separate lines cross, let
// ComputeMarker turn the vertex into a square or an arc, and finish with the label. The marker is
// worked out in zoomed pixels as doubles; the GDI road rounds it at the moment of drawing. In
// two-line mode ComputeMarker relies on the crossing and the side values, so it runs after a
// successful Construction.
constexpr double kDeg = 180.0 / std::numbers::pi;

double Dist(PointD a, PointD b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The direction of a vector in degrees with the y axis turned upwards.
double Direction(PointD from, PointD to)
{
    // Screen y grows downwards, so the y difference is negated: from (0, 0) to (0, -10) this is
    // atan2(10, 0), which gives 90 degrees, straight up.
    return std::atan2(-(to.y - from.y), to.x - from.x) * kDeg;
}

// The signed short way round from start to end. Both angles come from atan2, so their difference
// stays within 360 either way and one correction is enough: 170 to -170 gives -340, then 20.
double Sweep(double start, double end)
{
    double s = end - start;
    if (s > 180)
        s -= 360;
    else if (s < -180)
        s += 360;
    return s;
}

PointD Arc(PointD c, double r, double degrees)
{
    const double a = degrees / kDeg;
    return PointD{c.x + r * std::cos(a), c.y - r * std::sin(a)};
}

} // namespace

void DrawArcD2D(D2DRenderTarget& target, PointD centre, double r, double startDegrees,
                double sweepDegrees, const D2DSolidBrush& brush, float width,
                const D2DStrokeStyle* style)
{
    // The path has to start on the arc: arcTo joins the current point to the arc's beginning with
    // a line, which would otherwise run in from (0, 0).
    const PointD s = Arc(centre, r, startDegrees);
    QPainterPath path;
    path.moveTo(s.x, s.y);
    // The painter's angles are counter-clockwise on the screen, as these are.
    path.arcTo(QRectF(centre.x - r, centre.y - r, 2 * r, 2 * r), startDegrees, sweepDegrees);
    target.DrawGeometry(path, brush, width, style);
}

// Finds the crossing x in zoomed pixels and where it lies on each line: 0 within the arm, 1 beyond
// its second point, -1 beyond its first. Without a crossing inside the image it returns false and
// leaves s1 and s2 unset.
bool Angle::Construction(double z, PointD& x, int32_t& s1, int32_t& s2) const
{
    PointD xi;
    if (!Intersection(xi))
        return false;
    x = PointD{xi.x * z, xi.y * z};
    const RECT img = NormalizeRect(ImageRect());
    if (x.x < img.left * z || x.x > img.right * z || x.y < img.top * z || x.y > img.bottom * z)
        return false;
    auto side = [&](POINT pi, POINT qi) {
        const PointD p{pi.x * z, pi.y * z}, q{qi.x * z, qi.y * z};
        // Along a vertical arm the x differences are near zero, so y is compared instead. For p
        // (0, 0), q (10, 0) and x (15, 0), a is 15 and b is -5; the signs differ and q is nearer,
        // so the result is 1.
        const bool vertical = std::abs(p.x - q.x) < kDoubleEpsilon;
        const double a = vertical ? x.y - p.y : x.x - p.x, b = vertical ? q.y - x.y : q.x - x.x;
        if ((a >= 0) == (b >= 0))
            return 0;
        return Dist(p, x) > Dist(q, x) ? 1 : -1;
    };
    s1 = side(m_p[0], m_p[1]);
    s2 = side(m_p[2], m_fourth);
    return true;
}

// A false return means no marker and leaves m as it was. An arm must reach at least 2R from the
// centre, which keeps the marker within half of that reach.
bool Angle::ComputeMarker(double z, double penWidth, const PointD& x, int32_t s1, int32_t s2,
                          Marker& m) const
{
    double theta = 0;
    if (!(m_options & AngleMarker) || !GetAngle(theta) || theta < 0.17453292519943295)
        return false;
    const double R = std::lround(penWidth * z) + MeasureDefaults.angleMarkerOffset;
    auto w = [z](POINT p) { return PointD{p.x * z, p.y * z}; };
    const bool right = IsRightAngleText(theta);
    PointD armA, armB; // the arm ends: line 2 (or towards points[2]) and line 1
    PointD centre = x;
    if (!m_twoLines) {
        centre = w(m_p[1]);
        armA = w(m_p[2]);
        armB = w(m_p[0]);
        if (Dist(centre, armA) < 2 * R || Dist(centre, armB) < 2 * R)
            return false;
    } else if (right) {
        // Returns the longer reach of the two ends. With the crossing outside the arm both ends
        // lie in the same direction, so the first will do; inside it they lie on opposite sides
        // and the farther one is taken.
        auto choose = [&](POINT first, POINT second, int32_t s, PointD& arm) {
            const PointD a = w(first), b = w(second);
            const double da = Dist(a, x), db = Dist(b, x);
            if (s != 0) {
                arm = a;
                return std::max(da, db);
            }
            arm = db > da ? b : a;
            return std::max(da, db);
        };
        if (choose(m_p[0], m_p[1], s1, armB) < 2 * R || choose(m_p[2], m_fourth, s2, armA) < 2 * R)
            return false;
    } else {
        const PointD p0 = w(m_p[0]), p1 = w(m_p[1]), p2 = w(m_p[2]), p3 = w(m_fourth);
        if (s1 * s2 == -1)
            return false;
        // The arc joins either both first points or both second points. A crossing beyond a second
        // point picks the first ones, and the reverse. Inside both arms the pair whose shorter
        // reach is larger wins: first ends at 50 and 30 beat second ends at 40 and 20, since 30 >=
        // 20.
        bool firsts;
        if (s1 + s2 >= 1) {
            firsts = true;
            if (Dist(x, p0) < 2 * R || Dist(x, p2) < 2 * R)
                return false;
        } else if (s1 == 0 && s2 == 0) {
            const double a = std::min(Dist(x, p0), Dist(x, p2));
            const double b = std::min(Dist(x, p1), Dist(x, p3));
            firsts = a >= b;
            if ((firsts ? a : b) < 2 * R)
                return false;
        } else {
            firsts = false;
            if (std::min(Dist(x, p1), Dist(x, p3)) < 2 * R)
                return false;
        }
        armB = firsts ? p0 : p1;
        armA = firsts ? p2 : p3;
    }
    m.centre = centre;
    m.radius = R;
    if (right) {
        m.square = true;
        // The corner c completes the square as a + b - centre: centre (100, 100), a (110, 100) and
        // b (100, 90) give (110, 90).
        m.a = PointTowards(centre, armB, R);
        m.b = PointTowards(centre, armA, R);
        m.c = PointD{double(std::lround(m.a.x + m.b.x - centre.x)),
                     double(std::lround(m.a.y + m.b.y - centre.y))};
        return true;
    }
    m.start = Direction(centre, armA);
    m.sweep = Sweep(m.start, Direction(centre, armB));
    return true;
}

void Angle::DrawD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool intoImage)
{
    if (m_n < 2)
        return;
    const double z = Zoom();
    const float width = pen().lopnWidth.x < 1 ? 1.0f : GetZoomedPenWidth();
    const D2DStrokeStyle* st = &PenStyleStroke(pen().lopnStyle);
    const COLORREF colour = pen().lopnColor;
    brush.SetColor(colour);
    auto w = [z](POINT p) { return PointD{p.x * z, p.y * z}; };
    auto line = [&](PointD a, PointD b, const D2DStrokeStyle* s) {
        target.DrawLine(QPointF(a.x, a.y), QPointF(b.x, b.y), brush, width, s);
    };
    PointD markerAt;
    int32_t s1 = 0, s2 = 0;
    const D2DStrokeStyle* markerStyle = st;
    bool construction = false;
    if (!m_twoLines) {
        line(w(m_p[0]), w(m_p[1]), st);
        if (IsComplete())
            line(w(m_p[1]), w(m_p[2]), st);
        construction = IsComplete();
    } else {
        // The line call writes the base of the arrow head back into its end point, so it gets a
        // local copy; Construction reads the stored points and is not affected.
        PointD end = w(m_p[1]);
        DrawArrowLineD2DReal(target, w(m_p[0]), end, st, width, brush, colour, m_arrow);
        if (IsComplete()) {
            PointD end2 = w(m_fourth);
            DrawArrowLineD2DReal(target, w(m_p[2]), end2, st, width, brush, colour, m_arrow);
            construction = Construction(z, markerAt, s1, s2);
            if (construction) {
                const D2DStrokeStyle* dotted = &PenStyleStroke(PS_DOT);
                // Runs from the arm's nearer end to the crossing. One such extension is enough to
                // make the marker dotted as well.
                auto extend = [&](POINT p, POINT q, int32_t s) {
                    if (s != 0) {
                        line(s > 0 ? w(q) : w(p), markerAt, dotted);
                        markerStyle = dotted;
                    }
                };
                extend(m_p[0], m_p[1], s1);
                extend(m_p[2], m_fourth, s2);
            }
        }
    }
    Marker m;
    if (construction && ComputeMarker(z, pen().lopnWidth.x, markerAt, s1, s2, m)) {
        if (m.square) {
            line(m.c, m.a, markerStyle);
            line(m.c, m.b, markerStyle);
        } else {
            DrawArcD2D(target, m.centre, m.radius, m.start, m.sweep, brush, width, markerStyle);
        }
    }
    DrawLabelD2D(target, brush, intoImage);
}

void Angle::DrawGdi(GdiDeviceContext& dc, bool intoImage)
{
    if (m_n < 2)
        return;
    const double z = Zoom();
    const int32_t num = ZoomNumerator(), den = ZoomDenominator();
    auto S = [&](POINT p) { return POINT{MulDiv(p.x, num, den), MulDiv(p.y, num, den)}; };
    auto R = [](PointD p) { return POINT{int32_t(std::lround(p.x)), int32_t(std::lround(p.y))}; };
    const GdiPen zoomed = CreateZoomedPen();
    const GdiPen oldPen = dc.SelectPen(zoomed);
    PointD markerAt;
    int32_t s1 = 0, s2 = 0;
    bool construction = false;
    if (!m_twoLines) {
        const POINT a = S(m_p[0]), b = S(m_p[1]), c = S(m_p[2]);
        dc.MoveTo(a.x, a.y);
        dc.LineTo(b.x, b.y);
        if (IsComplete())
            dc.LineTo(c.x, c.y);
        construction = IsComplete();
    } else {
        RECT l1{S(m_p[0]).x, S(m_p[0]).y, S(m_p[1]).x, S(m_p[1]).y};
        DrawArrowLineGdi(dc, l1, zoomed, pen().lopnColor, ArrowNone, m_arrow);
        if (IsComplete()) {
            RECT l2{S(m_p[2]).x, S(m_p[2]).y, S(m_fourth).x, S(m_fourth).y};
            DrawArrowLineGdi(dc, l2, zoomed, pen().lopnColor, ArrowNone, m_arrow);
            construction = Construction(z, markerAt, s1, s2);
            if (construction && (s1 != 0 || s2 != 0)) {
                GdiPen dotted = zoomed;
                dotted.style = PS_DOT;
                // The dotted pen stays selected after the extensions, so the marker below is
                // dotted too, as on the Direct2D road.
                dc.SelectPen(dotted);
                const POINT x = R(markerAt);
                auto extend = [&](POINT p, POINT q, int32_t s) {
                    if (s == 0)
                        return;
                    const POINT from = S(s > 0 ? q : p);
                    dc.MoveTo(from.x, from.y);
                    dc.LineTo(x.x, x.y);
                };
                extend(m_p[0], m_p[1], s1);
                extend(m_p[2], m_fourth, s2);
            }
        }
    }
    Marker m;
    if (construction && ComputeMarker(z, pen().lopnWidth.x, markerAt, s1, s2, m)) {
        if (m.square) {
            const POINT a = R(m.a), b = R(m.b), c = R(m.c);
            dc.MoveTo(c.x, c.y);
            dc.LineTo(a.x, a.y);
            dc.MoveTo(c.x, c.y);
            dc.LineTo(b.x, b.y);
        } else {
            // The arc as a polyline, one step per screen pixel of arc length.
            const int32_t steps = std::max(2, int32_t(m.radius * std::abs(m.sweep) / kDeg));
            std::vector<POINT> pts;
            // Both ends are included, giving steps + 1 points: radius 30 and a sweep of 90 make 47
            // steps and 48 points.
            for (int32_t i = 0; i <= steps; ++i)
                pts.push_back(R(Arc(m.centre, m.radius, m.start + m.sweep * i / steps)));
            dc.Polyline(pts.data(), int32_t(pts.size()));
        }
    }
    dc.SelectPen(oldPen);
    DrawLabelGdi(dc, intoImage);
}
