// Poly: construction, creation point by point, handles, hit tests, moves, records and copies.
#include "measure/shapes/Poly.h"

#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/GeometryMath.h"
#include "measure/shapes/ShapeGeometry.h"
#include "measure/shapes/ShapeRecordIo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A traced point closer than this to the last one is dropped while the mouse moves.
constexpr double kTraceStep = 9.0;

// All four edges count as inside. The rectangle must be normalised, otherwise nothing matches.
bool InBox(POINT p, const RECT& n)
{
    return p.x >= n.left && p.x <= n.right && p.y >= n.top && p.y <= n.bottom;
}

PointD ToD(POINT p)
{
    return PointD{double(p.x), double(p.y)};
}

// The point at x on the line a-b (or on its fixed coordinate when it is axis-parallel).
POINT OnLineAtX(POINT a, POINT b, POINT q)
{
    // The two axis-parallel cases keep the division below from meeting a zero difference. If a and
    // b coincide, this first case applies and keeps their y.
    if (a.y == b.y)
        return POINT{q.x, a.y};
    if (a.x == b.x)
        return POINT{a.x, q.y};
    // Only the x of q is used here. With a = (0, 0), b = (10, 5) and q.x = 4 the result is (4, 2).
    const double y = a.y + double(q.x - a.x) * (b.y - a.y) / (b.x - a.x);
    return POINT{q.x, int32_t(std::lround(y))};
}

// c placed on the line P0-P1 of a multi-segment line.
POINT PlaceOnLine(POINT p0, POINT p1, POINT c)
{
    if (p0.y == p1.y)
        return POINT{c.x, p0.y};
    if (p0.x == p1.x)
        return POINT{p0.x, c.y};
    return SnapOntoLine(p0, p1, c);
}

bool SegmentsHit(std::span<const POINT> pts, bool closed, PointD q, double t, int32_t w)
{
    const size_t n = pts.size();
    for (size_t i = 0; i + 1 < n; ++i)
        if (HitTestSegment(pts[i], pts[i + 1], q, t, w))
            return true;
    // Two points have no closing edge of their own, since it would retrace the one segment already
    // tested.
    return closed && n > 2 && HitTestSegment(pts[n - 1], pts[0], q, t, w);
}

} // namespace

// Both ellipse kinds share one stored type and differ in a flag, which GetKind reads to go back.
// For an unsupported kind the flags are cleared and the type is left untouched.
bool PolyTypeForKind(MeasureKind kind, int32_t& type, uint32_t& flags)
{
    flags = 0;
    switch (kind) {
    case MeasureKind::Poly:
        type = PolyPolygon;
        return true;
    case MeasureKind::Curve1:
        type = PolyTracedCurve;
        return true;
    case MeasureKind::Curve2:
        type = PolyClickedCurve;
        return true;
    case MeasureKind::LineMulti:
        type = PolyMultiLine;
        return true;
    case MeasureKind::PolyHollowness:
        type = PolyHollow;
        return true;
    case MeasureKind::Ellipse5P:
        type = PolyEllipse;
        return true;
    case MeasureKind::Ellipse3P:
        type = PolyEllipse;
        flags = PolyThreePointEllipse;
        return true;
    case MeasureKind::Rect3:
        type = PolyRect3;
        return true;
    case MeasureKind::Poly2:
        type = PolyTracedPolygon;
        return true;
    default:
        return false;
    }
}

// ----- shared geometry

double PolygonArea(std::span<const POINT> pts)
{
    const size_t n = pts.size();
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const POINT a = pts[i], b = pts[(i + 1) % n];
        // Sums signed trapezoids between each edge and the x axis; the sign depends on the
        // direction of travel, so the absolute value is taken at the end. For (0,0), (4,0), (4,3),
        // (0,3) only the third edge contributes, 4 * 6 = 24, giving 12. Lobes of a self-crossing
        // outline that run in opposite directions cancel.
        sum += (double(a.x) - b.x) * (double(b.y) + a.y);
    }
    return std::abs(sum / 2);
}

double PolylineLength(std::span<const POINT> pts, bool closed)
{
    const size_t n = pts.size();
    double sum = 0;
    for (size_t i = 0; i + 1 < n; ++i)
        sum += std::hypot(double(pts[i + 1].x) - pts[i].x, double(pts[i + 1].y) - pts[i].y);
    // Two closed points count their segment there and back: (0,0) and (3,4) give 5 open and 10
    // closed.
    if (closed && n >= 2)
        sum += std::hypot(double(pts[0].x) - pts[n - 1].x, double(pts[0].y) - pts[n - 1].y);
    return sum;
}

// Even-odd test: each edge crossed to the right of q flips the answer, so an area enclosed twice
// is outside. PolygonContainsPoint uses the winding rule and can differ there.
bool PolygonRegionContains(std::span<const POINT> pts, PointD q)
{
    bool inside = false;
    const size_t n = pts.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = pts[i].x, yi = pts[i].y, xj = pts[j].x, yj = pts[j].y;
        // The first comparison treats an edge as half-open in y, so a vertex level with q is not
        // counted twice. It also rules out horizontal edges before the division by yj - yi.
        if ((yi > q.y) != (yj > q.y) && q.x < (xj - xi) * (q.y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

// ----- construction

Poly::Poly(int32_t storedType) : Shape(storedType) {}

Poly::Poly(const RECT& bounds, int32_t storedType, uint32_t flags)
    : Shape(storedType, bounds), m_flags(flags)
{
    const MeasureStyleDefaults& d = MeasureDefaults;
    // Copies label flags and pen from a style group. Fill is taken over on request, and then just
    // the colour of the brush is replaced, leaving its other fields as they were.
    auto takeGroup = [this](const StyleGroup& g, bool withFill) {
        SetLabelFlagsField(g.labelMix);
        SetPen(g.logpen);
        if (withFill) {
            SetFillFlag(g.bBrush ? 1 : 0);
            LOGBRUSH b = brush();
            b.lbColor = g.logbrush.lbColor;
            SetBrush(b);
        }
    };
    // Changes the connection-point bit alone, so the three-point ellipse flag given by the caller
    // survives.
    auto connection = [this](uint32_t on) {
        m_flags = on ? (m_flags | PolyConnectionPoints) : (m_flags & ~PolyConnectionPoints);
    };
    switch (storedType) {
    case PolyRect3:
        takeGroup(d.group(StyleGroupId::RECTANGLE), true);
        break;
    case PolyEllipse:
        takeGroup(d.group(StyleGroupId::ELLIPSE), true);
        break;
    case PolyTracedCurve:
        takeGroup(d.group(StyleGroupId::CURVE1), false);
        connection(d.curve1ConnectionPoint);
        break;
    case PolyClickedCurve:
        takeGroup(d.group(StyleGroupId::CURVE2), false);
        SetLabelPosition(d.group(StyleGroupId::CURVE2).labelpos);
        connection(d.curve2ConnectionPoint);
        break;
    case PolyMultiLine:
        takeGroup(d.group(StyleGroupId::LINEMULTI), false);
        SetLabelPosition(d.group(StyleGroupId::LINEMULTI).labelpos);
        break;
    case PolyHollow:
        takeGroup(d.group(StyleGroupId::POLYHOLLOWNESS), false);
        break;
    case PolyTracedPolygon:
        takeGroup(d.group(StyleGroupId::POLY2), false);
        break;
    // PolyPolygon lands here, as does any type without a case above.
    default:
        takeGroup(d.group(StyleGroupId::POLY), true);
        connection(d.polyConnectionPoint);
        break;
    }
}

MeasureKind Poly::GetKind() const
{
    switch (type()) {
    case PolyRect3:
        return MeasureKind::Rect3;
    case PolyEllipse:
        return IsThreePointEllipse() ? MeasureKind::Ellipse3P : MeasureKind::Ellipse5P;
    case PolyTracedCurve:
        return MeasureKind::Curve1;
    case PolyClickedCurve:
        return MeasureKind::Curve2;
    case PolyMultiLine:
        return MeasureKind::LineMulti;
    case PolyHollow:
        return MeasureKind::PolyHollowness;
    case PolyTracedPolygon:
        return MeasureKind::Poly2;
    default:
        return MeasureKind::Poly;
    }
}

// Drops the points, the ring state and the validity of the fit. Type, flags, style and bounds
// stay.
void Poly::ClearData()
{
    m_points = {};
    m_inner = {};
    m_drawingInner = false;
    m_fitValid = false;
}

void Poly::GetGeometry(ShapeGeometry& g) const
{
    Shape::GetGeometry(g);
    g.type = ShapeGeometryType(type());
    g.list = m_points;
    g.pointCount = int32_t(m_points.size());
    if (type() == PolyHollow && !m_inner.empty())
        g.innerList = m_inner;
}

// ----- point lists

std::vector<POINT>& Poly::ActiveList()
{
    // Creation writes through this list, so setting m_drawingInner is enough to send further
    // points of a hollow figure to its inner ring.
    return type() == PolyHollow && m_drawingInner ? m_inner : m_points;
}

// Returns true if the box changed, in which case the redraw has been requested too; on false a
// caller that altered points must ask for the redraw itself. The box encloses the stored points of
// both rings, and with no points the old bounds remain.
bool Poly::RecomputeBounds()
{
    if (m_points.empty() && m_inner.empty())
        return false;
    // Starts inside out, so the first point sets all four edges.
    RECT box{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
             std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
    for (const auto* list : {&m_points, &m_inner})
        for (POINT p : *list) {
            box.left = std::min(box.left, p.x);
            box.top = std::min(box.top, p.y);
            box.right = std::max(box.right, p.x);
            box.bottom = std::max(box.bottom, p.y);
        }
    if (box == bounds())
        return false;
    SetBounds(box);
    Invalidate();
    return true;
}

// Brings the ellipse fit in line with the points and does nothing for other types. Below three or
// five points m_fitValid keeps its value, which is why RemoveLastPoint clears it separately.
void Poly::Refit()
{
    if (type() != PolyEllipse)
        return;
    if (IsThreePointEllipse()) {
        if (m_points.size() >= 3)
            m_fitValid = FitEllipseThreePoints(m_points, m_fit);
    } else if (m_points.size() >= 5) {
        m_fitValid = FitEllipseFivePoints(m_points, m_fit);
    }
}

void Poly::Changed(uint32_t flags)
{
    Invalidate();
    OnChanged(!EditDropsCaches(flags), true);
}

// Completes the parallelogram of the first three points, which must exist: (0,0), (4,0), (4,3)
// gives (0,3). The corner is never stored, so tests that need it ask here.
POINT Poly::FourthCorner() const
{
    const POINT p0 = m_points[0], p1 = m_points[1], p2 = m_points[2];
    return POINT{p0.x + p2.x - p1.x, p0.y + p2.y - p1.y};
}

bool Poly::UnderConstruction() const
{
    return !isFinished() && IsBeingEdited();
}

// ----- creation

bool Poly::AddCreationPoint(POINT q, uint32_t flags)
{
    std::vector<POINT>& list = ActiveList();
    const size_t n = list.size();
    // A list the record cannot take back is not grown further.
    if (m_points.size() + m_inner.size() >= size_t(kMaxRecordPoints))
        return false;
    // The last list entry follows the mouse until the next click. Snapping therefore refers to the
    // edge before it, from list[n - 3] to list[n - 2], and shift wins when both keys are held.
    const bool shift = flags & EditShift, ctrl = flags & EditCtrl;
    POINT c = q;
    switch (type()) {
    case PolyPolygon:
    case PolyClickedCurve:
        if (shift && n == 2)
            c = POINT{list[0].x, q.y};
        else if (shift && n >= 3)
            c = SnapOntoPerpendicular(list[n - 3], list[n - 2], q);
        else if (ctrl && n == 2)
            c = POINT{q.x, list[0].y};
        else if (ctrl && n >= 3)
            c = SnapOntoLine(list[n - 3], list[n - 2], q);
        break;
    case PolyHollow:
        if (shift && n == 2)
            c = POINT{list[0].x, q.y};
        break;
    case PolyMultiLine:
        // The first two points fix the line and later ones are put onto it. The floating point is
        // set to the snapped position, then a new floating point is appended. With ctrl, points
        // (0,0) and (50,3) and a click at (60,4), the second becomes (60,0) and the appended third
        // is (60,0) as well.
        if (n >= 2) {
            if (n == 2)
                c = shift ? POINT{list[0].x, q.y} : ctrl ? POINT{q.x, list[0].y} : q;
            else
                c = SnapOntoLine(list[0], list[1], q);
            list[n - 1] = c;
            list.push_back(PlaceOnLine(list[0], list[1], c));
            RecomputeBounds();
            return false;
        }
        break;
    case PolyTracedCurve:
    case PolyTracedPolygon:
        // Thins out the trace by distance: after (0,0), the point (6,6) at 8.49 is dropped and
        // (7,6) at 9.22 is kept. The end of the drag skips this test so that the final position is
        // recorded.
        if (!(flags & EditEndDrag) && n > 0 &&
            std::hypot(double(q.x) - list.back().x, double(q.y) - list.back().y) < kTraceStep)
            return false;
        break;
    default:
        break;
    }
    list.push_back(c);
    // RecomputeBounds already redraws when the box grows, so a point inside the old box is the
    // case left over.
    if (!RecomputeBounds())
        Invalidate();
    // The fit is renewed before OnChanged, so anything reacting to the change reads the new
    // ellipse.
    Refit();
    OnChanged(true, true);
    return true;
}

// Moves the floating last point of the active ring, under the snapping rules of AddCreationPoint
// where they apply. It does not add points.
void Poly::TrackCreationPoint(POINT q, uint32_t flags)
{
    std::vector<POINT>& list = ActiveList();
    if (list.empty())
        return;
    // A repeated position costs nothing, but the end of a drag still goes through so that its
    // change notice is sent.
    if (q == list.back() && !(flags & EditEndDrag))
        return;
    // n counts the outer ring and k the ring being drawn; they differ only while a hollow figure
    // is on its inner ring.
    const size_t n = m_points.size(), k = list.size();
    const bool shift = flags & EditShift, ctrl = flags & EditCtrl;
    POINT c = q;
    switch (type()) {
    case PolyPolygon:
    case PolyClickedCurve:
        if (shift && n == 2)
            c = POINT{m_points[0].x, q.y};
        else if (shift && n >= 3)
            c = SnapOntoPerpendicular(m_points[n - 3], m_points[n - 2], q);
        else if (ctrl && n == 2)
            c = POINT{q.x, m_points[0].y};
        else if (ctrl && n >= 3)
            c = SnapOntoLine(m_points[n - 3], m_points[n - 2], q);
        break;
    case PolyRect3:
    case PolyEllipse:
        // The third point is held square to the first two without any key, because these figures
        // are defined by that right angle.
        if ((type() == PolyRect3 || IsThreePointEllipse()) && n >= 3)
            c = SnapOntoPerpendicular(m_points[0], m_points[1], q);
        break;
    case PolyHollow:
        if (ctrl && k >= 3)
            c = SnapOntoLine(list[k - 3], list[k - 2], q);
        break;
    case PolyMultiLine:
        // From the third point on, the line is fixed and the modifier keys no longer matter.
        if (n > 2)
            c = SnapOntoLine(m_points[0], m_points[1], q);
        else if (n == 2 && shift)
            c = POINT{m_points[0].x, q.y};
        else if (n == 2 && ctrl)
            c = POINT{q.x, m_points[0].y};
        break;
    default:
        break;
    }
    list.back() = c;
    RecomputeBounds();
    Refit();
    Changed(flags);
}

bool Poly::RemoveLastPoint()
{
    const int32_t t = type();
    if (t == PolyHollow && m_drawingInner) {
        // Removing one of fewer than four points would leave no proper ring, so the whole inner
        // ring is discarded and the outer one stays.
        if (m_inner.size() < 4) {
            m_inner.clear();
            RecomputeBounds();
            ChangedAtOnce();
            return false;
        }
        m_inner.pop_back();
        RecomputeBounds();
    } else if (IsThreePointEllipse()) {
        // A three-point ellipse keeps its points, and no change is announced.
        return true;
    } else if (t == PolyEllipse || t == PolyRect3) {
        if (m_points.size() < 3)
            return false;
        m_points.pop_back();
        // The fit was made with the point just removed, and Refit would not reset the flag with
        // too few points.
        if (t == PolyEllipse)
            m_fitValid = false;
    } else {
        // Four are required so that three remain after the last one goes.
        if (m_points.size() < 4)
            return false;
        m_points.pop_back();
        RecomputeBounds();
        // The outer ring is now complete, so ActiveList hands out the inner ring from here on.
        if (t == PolyHollow)
            m_drawingInner = true;
    }
    ChangedAtOnce();
    return true;
}

// The index counts from 0 within its ring, unlike handle numbers, which start at 1 and run across
// both rings. Ring 1 is the inner one and any other value means the outer. A ring of three points
// or fewer is refused, so at least three remain.
bool Poly::DeleteVertex(int32_t index, int32_t ring)
{
    std::vector<POINT>& list = ring == 1 ? m_inner : m_points;
    if (index < 0 || size_t(index) >= list.size() || list.size() <= 3)
        return false;
    list.erase(list.begin() + index);
    RecomputeBounds();
    Refit();
    ChangedAtOnce();
    return true;
}

// ----- handles

int32_t Poly::GetHandleCount() const
{
    // A traced curve offers one handle however many points it has.
    if (type() == PolyTracedCurve)
        return m_points.empty() ? 0 : 1;
    return int32_t(m_points.size() + m_inner.size());
}

PointD Poly::GetHandlePoint(int32_t handle) const
{
    const size_t n = m_points.size();
    if (handle >= 1 && size_t(handle) <= n)
        return ToD(m_points[size_t(handle - 1)]);
    // Handles continue from the outer ring into the inner one: with four outer points, handle 5 is
    // m_inner[0]. The test above has taken handles 1 to n, so this subtraction cannot wrap.
    // Numbers out of range give a zero point.
    if (handle > 0 && size_t(handle) - n <= m_inner.size())
        return ToD(m_inner[size_t(handle) - n - 1]);
    return PointD{};
}

void Poly::MoveHandle(int32_t handle, POINT q, uint32_t flags)
{
    const RECT img = NormalizeRect(ImageRect());
    q.x = std::clamp(q.x, img.left, std::max(img.left, img.right));
    q.y = std::clamp(q.y, img.top, std::max(img.top, img.bottom));
    const size_t n = m_points.size();
    // Must stay ahead of the reference below, which indexes the lists without a check.
    if (handle < 1 || size_t(handle) > n + m_inner.size())
        return;
    POINT& target =
        size_t(handle) <= n ? m_points[size_t(handle - 1)] : m_inner[size_t(handle) - n - 1];
    if (target == q)
        return;
    if (type() == PolyMultiLine && n > 2) {
        // All points stay on one line: the moved one slides along the line of two others.
        const POINT a = handle == 1 ? m_points[1] : m_points[0];
        // Handle 1 uses the second and last points, handle 2 the first and last, later handles the
        // first two. The moved point thus never helps to define the line it slides on.
        const POINT b = handle <= 2 ? m_points[n - 1] : m_points[1];
        target = OnLineAtX(a, b, q);
    } else {
        target = q;
        // The target is a reference into the list, so the new position is already in place here.
        // Whichever corner moved, the third point is put back square to the first two.
        if ((type() == PolyRect3 && n >= 3) || (IsThreePointEllipse() && n > 2))
            m_points[2] = SnapOntoPerpendicular(m_points[0], m_points[1], m_points[2]);
    }
    Refit();
    RecomputeBounds();
    Changed(flags);
}

// ----- hit tests

bool Poly::HitTest(POINT q) const
{
    const double T = HitToleranceImage();
    const int32_t w = pen().lopnWidth.x;
    const PointD qd = ToD(q);
    const size_t n = m_points.size();
    if (type() == PolyEllipse) {
        if (m_fitValid) {
            const int32_t c = w / 2;
            const double a = m_fit.semiMajor;
            // A square of the long half axis, widened by half the pen, holds the ellipse at any
            // angle and rejects far points cheaply.
            if (std::abs(qd.x - m_fit.centre.x) > a + c || std::abs(qd.y - m_fit.centre.y) > a + c)
                return false;
            const double d = std::hypot(qd.x - m_fit.focus1.x, qd.y - m_fit.focus1.y) +
                             std::hypot(qd.x - m_fit.focus2.x, qd.y - m_fit.focus2.y);
            // On the ellipse the distances to both foci add up to 2a. With a = 10 and foci at x =
            // -6 and 6, the point (0, 9) gives 21.63, so an unfilled ellipse is hit if the
            // tolerance is at least 1.63. A filled one accepts any smaller sum.
            return fillFlag() ? d <= 2 * a : std::abs(2 * a - d) <= T;
        }
        // Until a fit exists there is no curve to test, so small squares around the points stand
        // in for it.
        const int32_t r = int32_t(T + w / 2);
        for (POINT p : m_points)
            if (q.x >= p.x - r && q.x <= p.x + r && q.y >= p.y - r && q.y <= p.y + r)
                return true;
        return false;
    }
    if (n > 2 && fillFlag()) {
        if (type() == PolyRect3) {
            double a = 0;
            GetAngle(a);
            // Rotates the position and two opposite corners into the rectangle's own axes, where
            // the test becomes two range checks. Positions exactly on the border are not inside.
            const double c = std::cos(a), s = std::sin(a);
            auto rx = [&](PointD p) { return p.x * c - p.y * s; };
            auto ry = [&](PointD p) { return p.y * c + p.x * s; };
            const PointD p0 = ToD(m_points[0]), p2 = ToD(m_points[2]);
            auto between = [](double v, double a, double b) {
                return v > std::min(a, b) && v < std::max(a, b);
            };
            return between(rx(qd), rx(p0), rx(p2)) && between(ry(qd), ry(p0), ry(p2));
        }
        return PolygonRegionContains(m_points, qd);
    }
    if (n > 2) {
        if (type() == PolyRect3) {
            // The list holds three corners, so the two edges that meet at the fourth are tested
            // separately.
            const POINT p3 = FourthCorner();
            return SegmentsHit(m_points, false, qd, T, w) ||
                   HitTestSegment(m_points[2], p3, qd, T, w) ||
                   HitTestSegment(m_points[0], p3, qd, T, w);
        }
        const bool closed = type() == PolyPolygon || type() == PolyHollow;
        if (SegmentsHit(m_points, closed, qd, T, w))
            return true;
        return type() == PolyHollow && SegmentsHit(m_inner, true, qd, T, w);
    }
    if (n == 2)
        return HitTestSegment(m_points[0], m_points[1], qd, T, w);
    return false;
}

// The result is the part number MovePart expects: 1 inner, 0 outer, -1 none. The inner ring is
// asked first and wins where both are within tolerance.
int32_t Poly::HitTestPart(POINT q) const
{
    if (type() != PolyHollow)
        return -1;
    const double T = HitToleranceImage();
    const int32_t w = pen().lopnWidth.x;
    if (SegmentsHit(m_inner, true, ToD(q), T, w))
        return 1;
    if (SegmentsHit(m_points, true, ToD(q), T, w))
        return 0;
    return -1;
}

bool Poly::IsInsideRect(const RECT& r) const
{
    const RECT n = NormalizeRect(r);
    for (const auto* list : {&m_points, &m_inner})
        for (POINT p : *list)
            if (!InBox(p, n))
                return false;
    // The computed corner can lie outside even when the three stored ones fit.
    if (type() == PolyRect3 && m_points.size() >= 3 && !InBox(FourthCorner(), n))
        return false;
    return true;
}

// ----- moving

bool Poly::ClampOffset(POINT& offset) const
{
    const RECT img = NormalizeRect(ImageRect());
    // A figure that already has a point outside the image is not limited, so it can be dragged
    // back in.
    for (const auto* list : {&m_points, &m_inner})
        for (POINT p : *list)
            if (!InBox(p, img))
                return true;
    if (m_points.empty())
        return offset.x != 0 || offset.y != 0;
    // Intersects the offsets each point allows. In an image from 0 to 100, points at x = 20 and 70
    // allow -20 to 30, so an offset of 50 becomes 30.
    int32_t loX = std::numeric_limits<int32_t>::min(), hiX = std::numeric_limits<int32_t>::max();
    int32_t loY = loX, hiY = hiX;
    for (POINT p : m_points) {
        loX = std::max(loX, img.left - p.x);
        hiX = std::min(hiX, img.right - p.x);
        loY = std::max(loY, img.top - p.y);
        hiY = std::min(hiY, img.bottom - p.y);
    }
    offset.x = std::clamp(offset.x, loX, std::max(loX, hiX));
    offset.y = std::clamp(offset.y, loY, std::max(loY, hiY));
    return offset.x != 0 || offset.y != 0;
}

void Poly::MoveBy(POINT offset, uint32_t flags)
{
    // ClampOffset reports true for a figure partly outside the image even when the offset is zero;
    // this return keeps such a call from announcing a change.
    if (offset.x == 0 && offset.y == 0)
        return;
    if (!ClampOffset(offset))
        return;
    for (auto* list : {&m_points, &m_inner})
        for (POINT& p : *list) {
            p.x += offset.x;
            p.y += offset.y;
        }
    // All points move alike, so the box is shifted rather than searched for again.
    RECT b = bounds();
    b.left += offset.x;
    b.right += offset.x;
    b.top += offset.y;
    b.bottom += offset.y;
    SetBounds(b);
    Refit();
    Changed(flags);
}

void Poly::MovePart(int32_t part, POINT offset, uint32_t flags)
{
    if (offset.x == 0 && offset.y == 0)
        return;
    if (!ClampOffset(offset))
        return;
    std::vector<POINT>* list = part == 1 ? &m_inner : part == 0 ? &m_points : nullptr;
    if (!list || list->empty())
        return;
    for (POINT& p : *list) {
        p.x += offset.x;
        p.y += offset.y;
    }
    // One ring moved against the other, so the common box can change size and has to be rebuilt.
    RecomputeBounds();
    Refit();
    Changed(flags);
}

// Moves the coordinate origin, so the offsets are subtracted: (50, 40) with a shift of (10, 5)
// becomes (40, 35). The fit holds absolute positions and is redone.
void Poly::ShiftOrigin(int32_t dx, int32_t dy)
{
    Shape::ShiftOrigin(dx, dy);
    for (auto* list : {&m_points, &m_inner})
        for (POINT& p : *list) {
            p.x -= dx;
            p.y -= dy;
        }
    Refit();
}

// ----- records and copies

bool Poly::NeedsWidePoints(int32_t dx, int32_t dy) const
{
    if (!IsTraced())
        return true;
    // The 64-bit value keeps the shifted coordinate from overflowing before it is compared. The
    // shift counts: 40000 fits once 10000 is taken off.
    auto fits = [](int64_t v) { return v >= -32768 && v <= 32767; };
    return std::any_of(m_points.begin(), m_points.end(), [&](POINT p) {
        return !fits(int64_t(p.x) - dx) || !fits(int64_t(p.y) - dy);
    });
}

uint32_t Poly::GetSerializedSize() const
{
    const uint32_t n = uint32_t(m_points.size());
    const uint32_t b = NeedsWidePoints(0, 0) ? 8 : 4;
    // The 214 bytes include the point count and the flags. A three-point rectangle takes 214 + 3 *
    // 8 + 4 = 242.
    uint32_t size = 214 + n * b;
    if (type() == PolyRect3)
        size += 4;
    if (type() == PolyHollow)
        size += 4 + 8 * uint32_t(m_inner.size());
    return size;
}

bool Poly::Serialize(RecordWriter& w, int32_t dx, int32_t dy) const
{
    if (!Shape::Serialize(w, dx, dy))
        return false;
    // Traced points are stored as 16-bit pairs; a figure that does not fit is stored with full
    // pairs instead of wrapping, which the reader tells apart by the record size.
    const bool narrow = !NeedsWidePoints(dx, dy);
    w.PutI32(int32_t(m_points.size()));
    WriteShiftedPoints(w, m_points.data(), dx, dy, int32_t(m_points.size()), narrow);
    if (type() == PolyHollow) {
        w.PutI32(int32_t(m_inner.size()));
        WriteShiftedPoints(w, m_inner.data(), dx, dy, int32_t(m_inner.size()), false);
    }
    // The flags follow the point lists, and a three-point rectangle ends with a four-byte tag that
    // Deserialize skips without comparing.
    w.PutU32(m_flags);
    if (type() == PolyRect3)
        w.Put("POLY", 4);
    return !w.failed();
}

namespace {

bool ReadPoints(RecordReader& r, std::vector<POINT>& out, int32_t n, bool narrow)
{
    const size_t each = narrow ? 4 : 8;
    // Checked before the resize, so a damaged count cannot request memory for points the record
    // does not hold. The count must not be negative, which ReadCount ensures.
    if (size_t(n) > r.remaining() / each)
        return false;
    out.resize(size_t(n));
    for (POINT& p : out) {
        if (narrow) {
            int16_t x = 0, y = 0;
            if (!r.GetI16(x) || !r.GetI16(y))
                return false;
            p = POINT{x, y};
        } else if (!r.GetI32(p.x) || !r.GetI32(p.y)) {
            return false;
        }
    }
    return true;
}

bool ReadCount(RecordReader& r, int32_t& n)
{
    return r.GetI32(n) && n >= 0 && n <= kMaxRecordPoints;
}

} // namespace

bool Poly::Deserialize(RecordReader& r, uint32_t recordSize, int32_t version)
{
    // The size and type fields were read before this call.
    const size_t start = r.position() - 8;
    if (!Shape::Deserialize(r, recordSize, version))
        return false;
    int32_t n = 0;
    if (!ReadCount(r, n))
        return false;
    bool narrow = version >= 6 && IsTraced();
    if (narrow) {
        // Bytes from the start of the record up to and including the point count.
        const size_t used = r.position() - start;
        const size_t tail = version >= 14 ? 4 : 0;
        // The remaining size reveals the point width. With ten points and version 14, narrow pairs
        // leave 44 bytes and full pairs 84. With no points there is nothing to tell apart.
        if (n > 0 && recordSize >= used && recordSize - used == size_t(n) * 8 + tail)
            narrow = false;
    }
    if (!ReadPoints(r, m_points, n, narrow))
        return false;
    if (type() == PolyHollow) {
        int32_t m = 0;
        if (!ReadCount(r, m) || !ReadPoints(r, m_inner, m, false))
            return false;
    }
    // Older records carry no flags, so the member keeps the value it had.
    if (version >= 14 && !r.GetU32(m_flags))
        return false;
    // Has to follow the flags, because they choose between the three-point and the five-point fit.
    Refit();
    if (type() == PolyRect3 && !r.Skip(4))
        return false;
    return true;
}

std::unique_ptr<Shape> Poly::Clone() const
{
    auto copy = std::make_unique<Poly>(type());
    copy->CopyFrom(*this);
    copy->m_points = m_points;
    copy->m_inner = m_inner;
    copy->m_drawingInner = m_drawingInner;
    // The fit is copied along with the points, so the copy needs no Refit of its own.
    copy->m_fitValid = m_fitValid;
    copy->m_fit = m_fit;
    copy->m_flags = m_flags;
    return copy;
}
