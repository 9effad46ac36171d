// Circle: derived circles, creation by mouse, handles, hit tests, moves, records and copies.
#include "measure/shapes/Circle.h"

#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/GeometryMath.h"
#include "measure/shapes/ShapeGeometry.h"
#include "measure/shapes/ShapeRecordIo.h"
#include "platform/win/ScreenDpi.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Models circle figures built from up to six stored points, from creation by mouse to records.
// Derived circles are not stored: FirstCircle and SecondCircle work them out from the points on
// demand for geometry, handles and hit tests. The subtype gives the point slots their meaning, and
// for figures of three or more points m_n tells how far creation has got, counting the point that
// still follows the mouse. Later edits go through handle targets and lists of slots, and the moves
// end in Changed, which invalidates the view and notifies.
struct CircleSubtypeInfo {
    MeasureKind kind;
    ShapeGeometryType geometry;
    StyleGroupId group;
    int32_t finalCount; // pointCount when complete (0: never counted)
};

// Indexed by subtype, so the rows must keep the order of the subtype constants. The same number is
// written into records, so reordering would also change how stored shapes are read.
constexpr CircleSubtypeInfo kCircleSubtypes[kCircleSubtypeCount] = {
    {MeasureKind::Circle1, ShapeGeometryType::Circle, StyleGroupId::CIRCLE, 0},
    {MeasureKind::Circle2, ShapeGeometryType::Circle, StyleGroupId::CIRCLE, 0},
    {MeasureKind::Circle3, ShapeGeometryType::Circle, StyleGroupId::CIRCLE, 3},
    {MeasureKind::Arc, ShapeGeometryType::Arc, StyleGroupId::ARC, 3},
    {MeasureKind::Annulus, ShapeGeometryType::Annulus, StyleGroupId::ANNULUS, 3},
    {MeasureKind::TwoCircle1, ShapeGeometryType::TwoCircles, StyleGroupId::TWOCIRCLE, 4},
    {MeasureKind::TwoCircle3, ShapeGeometryType::TwoCircles, StyleGroupId::TWOCIRCLE, 6},
    {MeasureKind::CircleHollowness, ShapeGeometryType::CircleHollowness,
     StyleGroupId::CIRCLEHOLLOWNESS, 6},
    {MeasureKind::Annulus3, ShapeGeometryType::Annulus, StyleGroupId::ANNULUS, 4},
};

double CircleDist(POINT a, POINT b)
{
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

double DistD(PointD a, double x, double y)
{
    return std::hypot(a.x - x, a.y - y);
}

// Rounded to the nearest integer, halves away from zero on both sides of 0.
int32_t CircleRoundHalf(double v)
{
    return int32_t(std::lround(v));
}

// Ctrl keeps the reference's y and so a level line, Shift keeps its x and an upright one.
// ctrlFirst decides which wins when both keys are held; with neither, q comes back unchanged.
POINT KeepAxis(POINT q, POINT ref, uint32_t flags, bool ctrlFirst)
{
    if (ctrlFirst) {
        if (flags & EditCtrl)
            q.y = ref.y;
        else if (flags & EditShift)
            q.x = ref.x;
    } else if (flags & EditShift) {
        q.x = ref.x;
    } else if (flags & EditCtrl) {
        q.y = ref.y;
    }
    return q;
}

bool CircleInBox(POINT p, const RECT& r)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

} // namespace

// Solves for the point at equal distance from a, b and c. d is twice the signed area of their
// triangle, so it is 0 for points in a line or coinciding, and out stays untouched on failure. (0,
// 0), (10, 0) and (0, 10) give d = -100, centre (5, 5) and radius about 7.07.
bool CircleThroughThreePoints(POINT a, POINT b, POINT c, CircleD& out)
{
    const double x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y, x2 = c.x, y2 = c.y;
    const double d = (x2 - x0) * (y1 - y0) - (x1 - x0) * (y2 - y0);
    if (std::abs(d) <= kDoubleEpsilon)
        return false;
    const double cx = ((x2 * x2 + y2 * y2 - y0 * y0 - x0 * x0) * (y1 - y0) -
                       (x1 * x1 + y1 * y1 - y0 * y0 - x0 * x0) * (y2 - y0)) /
                      (2 * d);
    const double cy = ((y2 * y2 + x2 * x2 - x0 * x0 - y0 * y0) * (x1 - x0) -
                       (y1 * y1 + x1 * x1 - x0 * x0 - y0 * y0) * (x2 - x0)) /
                      (-2 * d);
    const double r = std::sqrt((y0 - cy) * (y0 - cy) + (x0 - cx) * (x0 - cx));
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r))
        return false;
    out = CircleD{cx, cy, r};
    return true;
}

int32_t CircleFinalPointCount(int32_t subtype)
{
    return subtype >= 0 && subtype < kCircleSubtypeCount ? kCircleSubtypes[subtype].finalCount : 0;
}

int32_t CircleSubtypeForKind(MeasureKind kind)
{
    for (int32_t i = 0; i < kCircleSubtypeCount; ++i)
        if (kCircleSubtypes[i].kind == kind)
            return i;
    return -1;
}

Circle::Circle() : Shape(ToInt(ShapeGeometryType::Circle)) {}

std::unique_ptr<Shape> MakeCircleForRecord()
{
    return std::unique_ptr<Shape>(new Circle());
}

// Starts a figure at the first click with both leading points on it. Subtypes from CIRCLE3 on
// begin with m_n = 2: the placed point and the one that follows the mouse. The subtype is clamped
// because it indexes the table here and in later calls.
Circle::Circle(POINT first, int32_t subtype)
    : Shape(ToInt(ShapeGeometryType::Circle), RECT{first.x, first.y, first.x, first.y}),
      m_subtype(std::clamp(subtype, 0, kCircleSubtypeCount - 1))
{
    m_p[0] = m_p[1] = first;
    if (m_subtype >= CIRCLE3)
        m_n = 2;
    const StyleGroup& g = MeasureDefaults.group(kCircleSubtypes[m_subtype].group);
    SetLabelFlagsField(g.labelMix);
    SetPen(g.logpen);
    // ARC and CIRCLEHOLLOWNESS take no fill from their style group.
    if (m_subtype != ARC && m_subtype != CIRCLEHOLLOWNESS) {
        SetFillFlag(g.bBrush ? 1 : 0);
        SetBrush(g.logbrush);
    }
    if (m_subtype <= CIRCLE3) {
        SetLabelPosition(g.labelpos);
        m_flags = (MeasureDefaults.circleDiameter ? CircleDiameterLine : 0u) |
                  (MeasureDefaults.circleCenter ? CircleCentreCross : 0u);
    }
}

ShapeGeometryType Circle::GetGeometryType() const
{
    return kCircleSubtypes[m_subtype].geometry;
}

MeasureKind Circle::GetKind() const
{
    return kCircleSubtypes[m_subtype].kind;
}

// An annulus counts from its first circle on, with two points, while TWOCIRCLE1 waits for both
// circles. For the default subtypes three points are enough, so TWOCIRCLE3 qualifies before its
// second circle exists.
bool Circle::HasMeasurement() const
{
    switch (m_subtype) {
    case CIRCLE1:
    case CIRCLE2:
    case ARC:
        return true;
    case ANNULUS:
        return m_n >= 2;
    case TWOCIRCLE1:
        return m_n >= 4;
    default:
        return m_n >= 3;
    }
}

// ----- derived circles

bool Circle::FirstCircle(CircleD& c) const
{
    // CIRCLE1 has a centre and a rim point, CIRCLE2 the two ends of a diameter: (0, 0) and (10, 0)
    // give centre (5, 0) and radius 5. Three-point forms fail while points are missing or in a
    // line, and c is then not written.
    switch (m_subtype) {
    case CIRCLE1:
        c = CircleD{double(m_p[0].x), double(m_p[0].y), CircleDist(m_p[0], m_p[1])};
        return true;
    case CIRCLE2:
        c = CircleD{(double(m_p[0].x) + m_p[1].x) / 2, (double(m_p[0].y) + m_p[1].y) / 2,
                    CircleDist(m_p[0], m_p[1]) / 2};
        return true;
    case CIRCLE3:
    case ARC:
        return m_n == 3 && CircleThroughThreePoints(m_p[0], m_p[1], m_p[2], c);
    case ANNULUS:
    case TWOCIRCLE1:
        if (m_n < 2)
            return false;
        c = CircleD{double(m_p[0].x), double(m_p[0].y), CircleDist(m_p[0], m_p[1])};
        return true;
    default: // ANNULUS3, TWOCIRCLE3, CIRCLEHOLLOWNESS
        return m_n >= 3 && CircleThroughThreePoints(m_p[0], m_p[1], m_p[2], c);
    }
}

// For annuli this is the second ring about the first circle's centre; it may be the smaller or the
// larger one. TWOCIRCLE1 keeps its second centre in slot 3 and the rim point in slot 4. Subtypes
// with a single circle return false.
bool Circle::SecondCircle(CircleD& c) const
{
    CircleD first;
    switch (m_subtype) {
    case ANNULUS:
        if (m_n != 3 || !FirstCircle(first))
            return false;
        c = CircleD{first.cx, first.cy, CircleDist(m_p[0], m_p[2])};
        return true;
    case ANNULUS3:
        if (m_n < 4 || !FirstCircle(first))
            return false;
        c = CircleD{first.cx, first.cy, DistD(PointD{first.cx, first.cy}, m_p[3].x, m_p[3].y)};
        return true;
    case TWOCIRCLE1:
        if (m_n < 4)
            return false;
        c = CircleD{double(m_p[3].x), double(m_p[3].y), CircleDist(m_p[3], m_p[4])};
        return true;
    case TWOCIRCLE3:
    case CIRCLEHOLLOWNESS:
        return m_n >= 6 && CircleThroughThreePoints(m_p[3], m_p[4], m_p[5], c);
    default:
        return false;
    }
}

// Angles are atan2 values in radians with y pointing down. If the middle point's angle lies
// between those of the two ends, the arc runs from the lower to the higher; otherwise it goes the
// other way, across the jump at pi. Ends at -3 and 3 with the middle at 3.1 give start 3 and sweep
// 2 pi - 6, about 0.283. startPoint and endPoint are slots 0 or 2.
bool Circle::ArcSweep(double& start, double& sweep, int32_t& startPoint, int32_t& endPoint) const
{
    CircleD c;
    if (m_subtype != ARC || !FirstCircle(c))
        return false;
    auto angle = [&](POINT p) { return std::atan2(p.y - c.cy, p.x - c.cx); };
    const double a0 = angle(m_p[0]), a1 = angle(m_p[1]), a2 = angle(m_p[2]);
    const double lo = std::min(a0, a2), hi = std::max(a0, a2);
    const int32_t loPoint = a0 <= a2 ? 0 : 2, hiPoint = loPoint == 0 ? 2 : 0;
    if (lo < a1 && a1 < hi) {
        startPoint = loPoint;
        endPoint = hiPoint;
        start = lo;
        sweep = hi - lo;
    } else {
        startPoint = hiPoint;
        endPoint = loPoint;
        start = hi;
        sweep = 2 * std::numbers::pi - hi + lo;
    }
    return true;
}

void Circle::GetGeometry(ShapeGeometry& g) const
{
    // Set first, so that the early returns below leave the type at None.
    g.type = ShapeGeometryType::None;
    CircleD a, b;
    const bool first = FirstCircle(a), second = SecondCircle(b);
    auto named = [&](ShapeGeometryType t) {
        Shape::GetGeometry(g);
        g.type = t;
    };
    switch (m_subtype) {
    case CIRCLE1:
    case CIRCLE2:
    case CIRCLE3:
        if (!first)
            return;
        named(ShapeGeometryType::Circle);
        g.centre = PointD{a.cx, a.cy};
        g.radius = a.r;
        return;
    case ARC:
        if (m_n != 3)
            return;
        named(ShapeGeometryType::Arc);
        for (int i = 0; i < 3; ++i)
            g.points[size_t(i)] = m_p[size_t(i)];
        g.pointCount = 3;
        return;
    case ANNULUS:
    case ANNULUS3:
        if (!first || !second)
            return;
        named(ShapeGeometryType::Annulus);
        // This point is cut to whole pixels toward zero, while centre keeps the fractions. The
        // radius is that of the second circle.
        g.points[0] = POINT{int32_t(a.cx), int32_t(a.cy)};
        g.centre = PointD{a.cx, a.cy};
        g.radius = b.r;
        return;
    default:
        if (!first || !second || (m_subtype != TWOCIRCLE1 && m_n != 6))
            return;
        named(m_subtype == CIRCLEHOLLOWNESS ? ShapeGeometryType::CircleHollowness
                                            : ShapeGeometryType::TwoCircles);
        g.points[0] = POINT{int32_t(a.cx), int32_t(a.cy)};
        g.points[1] = POINT{int32_t(b.cx), int32_t(b.cy)};
        g.pointCount = 2;
        g.radius = b.r;
        return;
    }
}

// ----- creation

void Circle::Changed(uint32_t flags)
{
    Invalidate();
    OnChanged(!EditDropsCaches(flags), true);
}

// Returns true while the figure needs more clicks. A click fixes the current point and copies it
// into the next slot, so the new floating point starts there until the mouse moves. CIRCLE3 starts
// with m_n = 2: the next click sets slots 1 and 2 and m_n = 3, the one after sets slot 2 and
// returns false.
bool Circle::AddCreationPoint(POINT q, uint32_t flags)
{
    const int32_t s = m_subtype;
    // The second point of these is placed by TrackCreationPoint; the click just ends the creation.
    if (s == CIRCLE1 || s == CIRCLE2)
        return false;
    // Slot 2 stays unused here: clicks fill slot 1, then 3, then 4, while m_n goes 2, 3, 4. From
    // the third point on the slot is therefore m_n, not m_n - 1.
    if (s == TWOCIRCLE1) {
        if (m_n == 2) {
            q = KeepAxis(q, m_p[0], flags, false);
            m_p[1] = m_p[3] = q;
            m_n = 3;
            return true;
        }
        if (m_n == 3) {
            m_p[3] = m_p[4] = q;
            m_n = 4;
            return true;
        }
        if (m_n == 4)
            m_p[4] = KeepAxis(q, m_p[3], flags, false);
        return false;
    }
    // Two triples one after another: slots 0 to 2 define the first circle and 3 to 5 the second.
    // The axis keys refer to the first point of the triple at hand.
    if (s == TWOCIRCLE3 || s == CIRCLEHOLLOWNESS) {
        switch (m_n) {
        case 2:
            m_p[1] = m_p[2] = KeepAxis(q, m_p[0], flags, false);
            m_n = 3;
            return true;
        case 3:
            if (flags & EditShift)
                q = SnapOntoPerpendicular(m_p[0], m_p[1], q);
            m_p[2] = m_p[3] = q;
            m_n = 4;
            return true;
        case 4:
            m_p[3] = m_p[4] = q;
            m_n = 5;
            return true;
        case 5:
            m_p[4] = m_p[5] = KeepAxis(q, m_p[3], flags, false);
            m_n = 6;
            return true;
        case 6:
            if (flags & EditShift)
                q = SnapOntoPerpendicular(m_p[3], m_p[4], q);
            m_p[5] = q;
            return false;
        default:
            return false;
        }
    }
    // CIRCLE3, ARC, ANNULUS, ANNULUS3
    if (m_n == 2) {
        m_p[1] = m_p[2] = KeepAxis(q, m_p[0], flags, false);
        m_n = 3;
        return true;
    }
    if (m_n == 3) {
        // Shift is tested first and wins when both keys are down; Ctrl has its own snap for
        // ANNULUS alone, onto the line through the first two points.
        if (flags & EditShift) {
            q = SnapOntoPerpendicular(m_p[0], m_p[1], q);
        } else if (s == ANNULUS && (flags & EditCtrl)) {
            m_p[2] = SnapOntoLine(m_p[0], m_p[1], q);
            return false;
        }
        m_p[2] = q;
        if (s == ANNULUS3) {
            m_p[3] = q;
            m_n = 4;
            return true;
        }
        return false;
    }
    return false;
}

// Moves the newest point with the mouse, under the same key rules as AddCreationPoint, so that a
// click does not make the point jump. target is its slot, and -1 means there is nothing to move.
void Circle::TrackCreationPoint(POINT q, uint32_t flags)
{
    const int32_t s = m_subtype;
    int32_t target = -1;
    if (s == CIRCLE1 || s == CIRCLE2) {
        target = 1;
        // Ctrl takes precedence for these two, unlike the other subtypes. At the end of a drag
        // even an unchanged point goes on, so that Changed still runs.
        q = KeepAxis(q, m_p[0], flags, true);
        if (q == m_p[1] && !(flags & EditEndDrag))
            return;
    } else if (s == TWOCIRCLE1) {
        if (m_n == 2) {
            target = 1;
            q = KeepAxis(q, m_p[0], flags, false);
        } else if (m_n == 3) {
            target = 3;
        } else if (m_n == 4) {
            target = 4;
            q = KeepAxis(q, m_p[3], flags, false);
        }
    } else {
        switch (m_n) {
        case 2:
            target = 1;
            q = KeepAxis(q, m_p[0], flags, false);
            break;
        case 3:
            target = 2;
            if (flags & EditShift)
                q = SnapOntoPerpendicular(m_p[0], m_p[1], q);
            else if (s == ANNULUS && (flags & EditCtrl))
                q = SnapOntoLine(m_p[0], m_p[1], q);
            break;
        case 4:
            target = 3;
            break;
        case 5:
            target = 4;
            q = KeepAxis(q, m_p[3], flags, false);
            break;
        case 6:
            target = 5;
            if (flags & EditShift)
                q = SnapOntoPerpendicular(m_p[3], m_p[4], q);
            break;
        default:
            break;
        }
        // Three-point circles and annuli never grow past their own counts.
        if ((s == CIRCLE3 || s == ARC || s == ANNULUS) && target > 2)
            target = -1;
        if (s == ANNULUS3 && target > 3)
            target = -1;
    }
    if (target < 0)
        return;
    if (m_p[size_t(target)] == q && !((s == CIRCLE1 || s == CIRCLE2) && (flags & EditEndDrag)))
        return;
    m_p[size_t(target)] = q;
    Changed(flags);
}

// ----- handles

int32_t Circle::GetHandleCount() const
{
    // Handles are numbered from 1. A derived centre has a handle only if its circle can be worked
    // out, so CIRCLE3 has 4 handles, or 3 when its points lie in a line. Figures of two triples
    // add both halves: 8 when complete, 7 with one triple in a line.
    CircleD c;
    switch (m_subtype) {
    case CIRCLE1:
        return 2;
    case CIRCLE2:
        return 3;
    case CIRCLE3:
        return FirstCircle(c) ? 4 : m_n;
    case ARC:
    case ANNULUS:
        return m_n;
    case TWOCIRCLE1:
        return std::min(m_n, 4);
    case ANNULUS3:
        return m_n >= 3 && FirstCircle(c) ? m_n + 1 : m_n;
    default:
        return (SecondCircle(c) ? 4 : std::max(m_n - 3, 0)) +
               (FirstCircle(c) ? 4 : std::min(m_n, 3));
    }
}

// Translates a handle number into what it edits: 0 and up is a slot in m_p, -1 is no handle, -2 a
// centre that moves the whole figure, -3 and -4 the centres of the first and second circle, which
// move that circle alone. The numbering must agree with GetHandleCount.
int32_t Circle::HandleTarget(int32_t h) const
{
    CircleD c;
    switch (m_subtype) {
    case CIRCLE1:
        return h == 1 ? -2 : h == 2 ? 1 : -1;
    case CIRCLE2:
        return h == 3 ? -2 : (h == 1 || h == 2) ? h - 1 : -1;
    case CIRCLE3:
        return h == 4 ? (FirstCircle(c) ? -2 : -1) : (h >= 1 && h <= 3) ? h - 1 : -1;
    case ARC:
        return h >= 1 && h <= 3 ? h - 1 : -1;
    case ANNULUS:
        return h == 1 ? -2 : (h == 2 || h == 3) ? h - 1 : -1;
    case TWOCIRCLE1:
        return h == 1 ? -3 : h == 2 ? 1 : h == 3 ? -4 : h == 4 ? 4 : -1;
    case ANNULUS3:
        return h == 5 ? -2 : (h >= 1 && h <= 4) ? h - 1 : -1;
    default: {
        if (h >= 1 && h <= 3)
            return h - 1;
        // Without a first centre the later numbers shift down by one: slot 3 is handle 5 when the
        // first circle exists and handle 4 when its points lie in a line.
        if (FirstCircle(c)) {
            if (h == 4)
                return -3;
            if (h >= 5 && h <= 7)
                return h - 2;
            return h == 8 ? -4 : -1;
        }
        if (h >= 4 && h <= 6)
            return h - 1;
        return h == 7 ? -4 : -1;
    }
    }
}

PointD Circle::GetHandlePoint(int32_t handle) const
{
    const int32_t t = HandleTarget(handle);
    if (t >= 0)
        return PointD{double(m_p[size_t(t)].x), double(m_p[size_t(t)].y)};
    CircleD c;
    if ((t == -2 || t == -3) && FirstCircle(c))
        return PointD{c.cx, c.cy};
    if (t == -4 && SecondCircle(c))
        return PointD{c.cx, c.cy};
    return PointD{-1, -1};
}

Qt::CursorShape Circle::GetHandleCursor(int32_t handle) const
{
    // Centre handles move the whole figure: the move cursor; points take the size-all cursor.
    return HandleTarget(handle) < -1 ? Qt::OpenHandCursor : Qt::SizeAllCursor;
}

bool Circle::SetPoint(int32_t i, POINT q)
{
    if (m_p[size_t(i)] == q)
        return false;
    m_p[size_t(i)] = q;
    return true;
}

void Circle::MoveHandle(int32_t handle, POINT q, uint32_t flags)
{
    const int32_t t = HandleTarget(handle);
    if (t == -1)
        return;
    if (t < -1) {
        CircleD c;
        const bool ok = t == -4 ? SecondCircle(c) : FirstCircle(c);
        if (!ok)
            return;
        // A derived centre may be fractional, so the offset is rounded: centre x 12.5 dragged to
        // 15 gives 2.5 and moves the points by 3.
        const POINT offset{CircleRoundHalf(q.x - c.cx), CircleRoundHalf(q.y - c.cy)};
        if (t == -2)
            MoveBy(offset, flags);
        else
            MoveIndexes(PartIndexes(t == -3 ? 0 : 1), offset, flags);
        return;
    }
    // A single point is held inside the image, and no notification follows if it ends up where it
    // was.
    const RECT img = NormalizeRect(ImageRect());
    q.x = std::clamp(q.x, img.left, img.right);
    q.y = std::clamp(q.y, img.top, img.bottom);
    if (SetPoint(t, q))
        Changed(flags);
}

// ----- hit tests

double Circle::Tolerance() const
{
    // In image pixels: the screen distance is divided by the zoom, and a thick pen widens the band
    // to half its width. With 4 screen pixels, zoom 2 and pen width 10 the result is max(2, 5) =
    // 5.
    return std::max(double(ScaleDpiX(4)) / Zoom(), double(pen().lopnWidth.x / 2));
}

// With fill the whole disc counts, its edge included and the tolerance left out; without fill it
// is the band closer than t to the outline.
bool Circle::OnCircle(const CircleD& c, PointD q, double t, bool useFill) const
{
    const double d = DistD(q, c.cx, c.cy);
    if (useFill && fillFlag())
        return d * d <= c.r * c.r;
    return std::abs(d - c.r) < t;
}

// Stands in while a circle cannot be derived: tests the segments between consecutive listed
// points. A list with fewer than two entries gives false.
bool Circle::OnPolyline(const std::vector<int32_t>& idx, PointD q) const
{
    for (size_t i = 1; i < idx.size(); ++i)
        if (HitTestSegment(m_p[size_t(idx[i - 1])], m_p[size_t(idx[i])], q, HitToleranceImage(),
                           pen().lopnWidth.x))
            return true;
    return false;
}

// The slots in use, in order of placement. Moves and tests go through this list because TWOCIRCLE1
// leaves out slot 2 and later slots may hold no placed point. CIRCLE1 and CIRCLE2 have two
// whatever m_n says.
std::vector<int32_t> Circle::PlacedIndexes() const
{
    std::vector<int32_t> out;
    switch (m_subtype) {
    case CIRCLE1:
    case CIRCLE2:
        return {0, 1};
    case TWOCIRCLE1: {
        const int32_t order[4] = {0, 1, 3, 4};
        for (int32_t i = 0; i < std::min(m_n, 4); ++i)
            out.push_back(order[i]);
        return out;
    }
    case ANNULUS3:
        for (int32_t i = 0; i < std::min(m_n, 4); ++i)
            out.push_back(i);
        return out;
    default:
        for (int32_t i = 0; i < std::min(m_n, 6); ++i)
            out.push_back(i);
        return out;
    }
}

// Slots of the first circle for part 0 and of the second for part 1. The list is empty for other
// parts and single figures, which makes MoveIndexes do nothing; a negative bound just skips the
// loop.
std::vector<int32_t> Circle::PartIndexes(int32_t part) const
{
    std::vector<int32_t> out;
    if (m_subtype == TWOCIRCLE1) {
        if (part == 0)
            for (int32_t i = 0; i < std::min(m_n, 2); ++i)
                out.push_back(i);
        else if (part == 1)
            for (int32_t i = 0; i < std::min(m_n - 2, 2); ++i)
                out.push_back(3 + i);
    } else if (IsTwoCircle()) {
        if (part == 0)
            for (int32_t i = 0; i < std::min(m_n, 3); ++i)
                out.push_back(i);
        else if (part == 1)
            for (int32_t i = 0; i < std::min(m_n - 3, 3); ++i)
                out.push_back(3 + i);
    }
    return out;
}

bool Circle::HitTest(POINT q) const
{
    if (!CircleInBox(q, NormalizeRect(ImageRect())))
        return false;
    const PointD qd{double(q.x), double(q.y)};
    const double T = Tolerance();
    CircleD a, b;
    const bool first = FirstCircle(a), second = SecondCircle(b);
    switch (m_subtype) {
    case CIRCLE1:
    case CIRCLE2:
    case CIRCLE3:
        return first ? OnCircle(a, qd, T, true) : OnPolyline(PlacedIndexes(), qd);
    case ARC: {
        if (!first)
            return OnPolyline(PlacedIndexes(), qd);
        if (!OnCircle(a, qd, T, false))
            return false;
        double start = 0, sweep = 0;
        int32_t sp = 0, ep = 0;
        ArcSweep(start, sweep, sp, ep);
        const double angle = std::atan2(q.y - a.cy, q.x - a.cx);
        const double end = start + sweep;
        // start is at most pi but end can pass it, while atan2 does not. The range is then tested
        // in two pieces: start 3 and end 3.283 accept angles from 3 up, or up to about -3.
        if (end <= std::numbers::pi)
            return angle >= start && angle <= end;
        return angle >= start || angle <= end - 2 * std::numbers::pi;
    }
    case ANNULUS:
    case ANNULUS3: {
        if (m_subtype == ANNULUS3 && !first)
            return false;
        const double r1 = first ? a.r : 0;
        const CircleD c1{a.cx, a.cy, r1};
        if (second) {
            // A filled annulus is hit between the two radii, so the hole does not count; min and
            // max are needed because either circle may be the larger.
            if (fillFlag()) {
                const double d = DistD(qd, a.cx, a.cy);
                return std::min(r1, b.r) <= d && d <= std::max(r1, b.r);
            }
            return OnCircle(c1, qd, T, false) || OnCircle(b, qd, T, false);
        }
        return OnCircle(c1, qd, T, false);
    }
    case TWOCIRCLE1:
        if (first && OnCircle(a, qd, T, true))
            return true;
        if (second && OnCircle(b, qd, T, true))
            return true;
        return first && second &&
               HitTestSegment(m_p[0], m_p[3], qd, HitToleranceImage(), pen().lopnWidth.x);
    default:
        if (first ? OnCircle(a, qd, T, true) : OnPolyline(PartIndexes(0), qd))
            return true;
        if (second ? OnCircle(b, qd, T, true) : OnPolyline(PartIndexes(1), qd))
            return true;
        return first && second &&
               HitTestSegmentD(PointD{a.cx, a.cy}, PointD{b.cx, b.cy}, qd, HitToleranceImage(),
                               pen().lopnWidth.x);
    }
}

// Tells which circle of a pair was hit: 0 or 1, and -1 for neither or for a figure that is no
// pair. The line joining the centres is not a part. Where filled circles overlap, the first wins.
int32_t Circle::HitTestPart(POINT q) const
{
    if (!IsTwoCircle())
        return -1;
    const PointD qd{double(q.x), double(q.y)};
    const double T = Tolerance();
    CircleD a, b;
    const bool first = FirstCircle(a), second = SecondCircle(b);
    if (m_subtype == TWOCIRCLE1) {
        if (first && OnCircle(a, qd, T, true))
            return 0;
        return second && OnCircle(b, qd, T, true) ? 1 : -1;
    }
    if (first ? OnCircle(a, qd, T, true) : OnPolyline(PartIndexes(0), qd))
        return 0;
    if (second ? OnCircle(b, qd, T, true) : OnPolyline(PartIndexes(1), qd))
        return 1;
    return -1;
}

bool Circle::IsInsideRect(const RECT& r) const
{
    const RECT n = NormalizeRect(r);
    if (m_subtype == TWOCIRCLE1 && m_n < 2)
        return true;
    if ((m_subtype == TWOCIRCLE3 || m_subtype == CIRCLEHOLLOWNESS) && m_n < 3)
        return true;
    // The defining points are tested, not the outlines. An unfinished second circle is left out by
    // cutting the list to the first circle's points; the early returns above ensure it has that
    // many, so resize adds no zero entries.
    std::vector<int32_t> idx = PlacedIndexes();
    if (m_subtype == TWOCIRCLE1 && m_n < 4)
        idx.resize(2);
    if ((m_subtype == TWOCIRCLE3 || m_subtype == CIRCLEHOLLOWNESS) && m_n < 6)
        idx.resize(3);
    for (int32_t i : idx)
        if (!CircleInBox(m_p[size_t(i)], n))
            return false;
    return true;
}

bool Circle::HitTestLabel(POINT viewPoint, int32_t* part) const
{
    // The extra labels are tested before the main one and report part 1 or 2, the numbers
    // MoveLabelBy takes as flag. Right and bottom edges are excluded.
    for (int32_t i = 0; i < 2; ++i) {
        const RECT& r = m_extraRects[size_t(i)];
        if (!IsRectEmpty(r) && viewPoint.x >= r.left && viewPoint.x < r.right &&
            viewPoint.y >= r.top && viewPoint.y < r.bottom) {
            if (part)
                *part = i + 1;
            return true;
        }
    }
    return Shape::HitTestLabel(viewPoint, part);
}

void Circle::MoveLabelBy(POINT offset, int32_t flag)
{
    if (flag == 0) {
        Shape::MoveLabelBy(offset, 0);
        return;
    }
    if ((flag == 1 || flag == 2) && !IsRectEmpty(m_extraRects[size_t(flag - 1)])) {
        m_extraOffsets[size_t(flag - 1)].x += offset.x;
        m_extraOffsets[size_t(flag - 1)].y += offset.y;
        Invalidate();
    }
}

void Circle::ResetExtraLabelRects()
{
    // Empty rectangles switch off both the hit test and the moving of the extra labels until new
    // ones are set.
    m_extraRects = {};
}

// ----- moving

bool Circle::ClampOver(const std::vector<int32_t>& idx, POINT& offset) const
{
    // Limits the offset so that the listed points stay in the image as a group, and returns false
    // when nothing is left to move. The check for points already outside covers the whole figure,
    // not just the listed slots.
    const RECT img = NormalizeRect(ImageRect());
    for (int32_t i : PlacedIndexes())
        if (!CircleInBox(m_p[size_t(i)], img))
            return true; // already outside: the move is not restricted
    std::vector<POINT> moved;
    for (int32_t i : idx)
        moved.push_back(m_p[size_t(i)]);
    ClampPointsOffsetInside(offset, moved, img);
    return offset.x != 0 || offset.y != 0;
}

bool Circle::ClampOffset(POINT& offset) const
{
    return ClampOver(PlacedIndexes(), offset);
}

// Moves some of the points by one common offset. Their distances stay the same, so a circle keeps
// its size when its whole part is listed.
void Circle::MoveIndexes(const std::vector<int32_t>& idx, POINT offset, uint32_t flags)
{
    if (idx.empty() || (offset.x == 0 && offset.y == 0))
        return;
    if (!ClampOver(idx, offset))
        return;
    for (int32_t i : idx) {
        m_p[size_t(i)].x += offset.x;
        m_p[size_t(i)].y += offset.y;
    }
    Changed(flags);
}

void Circle::MoveBy(POINT offset, uint32_t flags)
{
    if (offset.x == 0 && offset.y == 0)
        return;
    if (!ClampOffset(offset))
        return;
    for (int32_t i : PlacedIndexes()) {
        m_p[size_t(i)].x += offset.x;
        m_p[size_t(i)].y += offset.y;
    }
    Changed(flags);
}

void Circle::MovePart(int32_t part, POINT offset, uint32_t flags)
{
    if (!IsTwoCircle())
        return;
    MoveIndexes(PartIndexes(part), offset, flags);
}

void Circle::ShiftOrigin(int32_t dx, int32_t dy)
{
    // The six slots are shifted whether used or not, so none is left in the old coordinates.
    Shape::ShiftOrigin(dx, dy);
    for (POINT& p : m_p) {
        p.x -= dx;
        p.y -= dy;
    }
}

// ----- records and copies

bool Circle::Serialize(RecordWriter& w, int32_t dx, int32_t dy) const
{
    // The field order is the record format and must match Deserialize: the count sits between the
    // two groups of three points. Points are written relative to (dx, dy), the label offsets as
    // they are.
    if (!Shape::Serialize(w, dx, dy))
        return false;
    w.PutU32(uint32_t(m_subtype));
    for (int i = 0; i < 3; ++i) {
        w.PutI32(m_p[size_t(i)].x - dx);
        w.PutI32(m_p[size_t(i)].y - dy);
    }
    w.PutI32(m_n);
    for (int i = 3; i < 6; ++i) {
        w.PutI32(m_p[size_t(i)].x - dx);
        w.PutI32(m_p[size_t(i)].y - dy);
    }
    for (const POINT& o : m_extraOffsets) {
        w.PutI32(o.x);
        w.PutI32(o.y);
    }
    w.PutU32(m_flags);
    return !w.failed();
}

// Later fields depend on the version: the last three points come from 2 on, the label offsets from
// 4 and the flags from 13. In older records those points become (0, 0), while offsets and flags
// keep their present values. A read that fails after the checks leaves the shape partly filled.
bool Circle::Deserialize(RecordReader& r, uint32_t recordSize, int32_t version)
{
    if (!Shape::Deserialize(r, recordSize, version))
        return false;
    uint32_t subtype = 0;
    int32_t n = 0;
    std::array<POINT, 6> p{};
    if (!r.GetU32(subtype))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!r.GetI32(p[size_t(i)].x) || !r.GetI32(p[size_t(i)].y))
            return false;
    if (!r.GetI32(n))
        return false;
    // A subtype or point count the class cannot hold would index past its points: refused.
    if (subtype >= uint32_t(kCircleSubtypeCount))
        return false;
    // Subtypes with a finalCount of 0 skip the check. For ANNULUS3 it admits 2 to 4 points, for
    // TWOCIRCLE3 2 to 6.
    const int32_t finalCount = kCircleSubtypes[subtype].finalCount;
    if (finalCount > 0 && (n < 2 || n > finalCount))
        return false;
    m_subtype = int32_t(subtype);
    m_n = n; // the two-point circles never use theirs; it is kept as stored
    if (version >= 2)
        for (int i = 3; i < 6; ++i)
            if (!r.GetI32(p[size_t(i)].x) || !r.GetI32(p[size_t(i)].y))
                return false;
    m_p = p;
    if (version >= 4)
        for (POINT& o : m_extraOffsets)
            if (!r.GetI32(o.x) || !r.GetI32(o.y))
                return false;
    if (version >= 13 && !r.GetU32(m_flags))
        return false;
    return true;
}

std::unique_ptr<Shape> Circle::Clone() const
{
    // The members of this class are copied one by one, so a new one has to be added here.
    // m_extraRects is left out: the copy does not take over the extra label rectangles.
    std::unique_ptr<Circle> copy(new Circle());
    copy->CopyFrom(*this);
    copy->m_subtype = m_subtype;
    copy->m_p = m_p;
    copy->m_n = m_n;
    copy->m_extraOffsets = m_extraOffsets;
    copy->m_flags = m_flags;
    return copy;
}
