// Line2: defaults, the construction rules, creation by mouse, handles, moves and records.
#include "measure/shapes/Line2.h"

#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/GeometryMath.h"
#include "measure/shapes/ShapeGeometry.h"
#include "measure/shapes/ShapeRecordIo.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Keeps the points of a multi-line construction, either in a fixed array with a live count or, for
// the two list kinds, in a growing vector; the subtype selects the rules. Creation starts with two
// coincident points: tracking moves the last one, and a click fixes it and floats the next. For
// the fixed kinds, a click that returns false ends the creation. Handle drags and moves write raw
// points first, then restore the parallel, perpendicular or foot relation, and finish by
// announcing the change. Records store the same fields in a fixed order, with later fields read
// according to the version.
struct Line2SubtypeInfo {
    MeasureKind kind;
    ShapeGeometryType geometry;
    StyleGroupId group;
};

// Row i belongs to subtype value i, and the constructor and getters index it directly, so the rows
// must stay in the order of Line2Subtype. Both vertical rows share geometry and style group; the
// kind alone tells them apart.
constexpr Line2SubtypeInfo kLine2Subtypes[9] = {
    {MeasureKind::Parallel2, ShapeGeometryType::Parallel, StyleGroupId::PARALLEL},
    {MeasureKind::Vertical4, ShapeGeometryType::Perpendicular, StyleGroupId::VERTICAL},
    {MeasureKind::Vertical3, ShapeGeometryType::Perpendicular, StyleGroupId::VERTICAL},
    {MeasureKind::Parallel4, ShapeGeometryType::Parallel4, StyleGroupId::PARALLEL4},
    {MeasureKind::ProfileDegree, ShapeGeometryType::ProfileDegree, StyleGroupId::PROFILEDEGREE},
    {MeasureKind::FlatnessRatio, ShapeGeometryType::FlatnessRatio, StyleGroupId::FLATNESSRATIO},
    {MeasureKind::ParallelAny, ShapeGeometryType::ParallelAny, StyleGroupId::PARALLELANY},
    {MeasureKind::Parallel3, ShapeGeometryType::Parallel3, StyleGroupId::PARALLEL3},
    {MeasureKind::VerticalAny, ShapeGeometryType::PerpendicularAny, StyleGroupId::VERTICALANY},
};

// value + 0.5 truncated, with halves of negative values rounded away from zero as well.
int32_t Line2RoundHalf(double v)
{
    // 2.5 gives 3 and -2.5 gives -3, whereas a plain floor(v + 0.5) would turn -2.5 into -2.
    return int32_t(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

PointD Line2PointD(POINT p)
{
    return PointD{double(p.x), double(p.y)};
}

bool Line2InBox(POINT p, const RECT& r)
{
    // All four edges count as inside, unlike PtInRect, which leaves out the right and bottom ones.
    // The rectangle must be normalized.
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

int32_t Partner(int32_t i)
{
    // Points pair up as (0,1), (2,3), (4,5), (6,7), so 4 gives 5 and 5 gives 4.
    return (i % 2 == 0) ? i + 1 : i - 1;
}

// Points into the shared defaults, so the caller copies what it needs and owns nothing. Parallel3
// has no auxiliary pen and gets null, which leaves the constructor's pen fields at their initial
// values.
const AuxiliaryPen* AuxOf(int32_t subtype)
{
    const MeasureStyleDefaults& d = MeasureDefaults;
    switch (subtype) {
    case Line2Parallel2:
    case Line2ProfileDegree:
    case Line2FlatnessRatio:
        return &d.parallelAux;
    case Line2Vertical4:
    case Line2Vertical3:
        return &d.verticalAux;
    case Line2Parallel4:
        return &d.parallel4Aux;
    case Line2ParallelAny:
        return &d.parallelAnyAux;
    case Line2VerticalAny:
        return &d.verticalAnyAux;
    default:
        return nullptr;
    }
}

} // namespace

int32_t Line2SubtypeForKind(MeasureKind kind)
{
    for (int32_t i = 0; i < 9; ++i)
        if (kLine2Subtypes[i].kind == kind)
            return i;
    return -1;
}

// Projects c on the endless line through a and b, so the foot may lie beyond either end. Only the
// sloping case rounds: a (0,0), b (4,2), c (3,0) gives t = 12/20 = 0.6, hence (2.4, 1.2), stored
// as (2, 1). Coincident a and b take the first branch, which keeps the division away from zero.
PointD PerpendicularFoot(PointD a, PointD b, PointD c)
{
    if (a.x == b.x)
        return PointD{a.x, c.y};
    if (a.y == b.y)
        return PointD{c.x, a.y};
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t = ((c.x - a.x) * dx + (c.y - a.y) * dy) / (dx * dx + dy * dy);
    return PointD{double(Line2RoundHalf(a.x + t * dx)), double(Line2RoundHalf(a.y + t * dy))};
}

// Divides the cross product of the line direction and p - a by the line's length. For a (0,0), b
// (4,3), p (5,0) that is |4*0 - 3*5| / 5 = 3. Nearly vertical or horizontal lines use the plain
// coordinate difference instead.
double Line2PointLineDistance(PointD p, PointD a, PointD b)
{
    if (std::abs(a.x - b.x) < kLineEpsilon)
        return std::abs(p.x - a.x);
    if (std::abs(a.y - b.y) < kLineEpsilon)
        return std::abs(p.y - a.y);
    const double ux = b.x - a.x, uy = b.y - a.y;
    return std::abs(ux * (p.y - a.y) - uy * (p.x - a.x)) / std::hypot(ux, uy);
}

// Expects parallel lines: the slope comes from a-b, and d serves only to detect a vertical or
// horizontal second line. The horizontal gap between the x-axis crossings is scaled by the sine of
// the slope angle. For (0,0)-(4,3) and (5,0)-(9,3) the crossings are 0 and 5, so the distance is 5
// * 3 / 5 = 3.
double ParallelLineDistance(PointD a, PointD b, PointD c, PointD d)
{
    if (a.x == b.x || c.x == d.x)
        return std::abs(c.x - a.x);
    if (a.y == b.y || c.y == d.y)
        return std::abs(c.y - a.y);
    const double k = (a.y - b.y) / (a.x - b.x);
    return std::abs(((a.x - a.y / k) - (c.x - c.y / k)) * (a.y - b.y)) /
           std::hypot(a.x - b.x, a.y - b.y);
}

// The sign is the result: positive when p and q lie on the same side of line a-b, negative on
// opposite sides, zero when one lies on it. The offsets are measured along an axis, not
// perpendicular to the line, so the size is no distance. For a (0,0), b (2,2), p (0,1), q (1,0)
// the offsets 1 and -1 give -1.
double SideProduct(PointD a, PointD b, PointD p, PointD q)
{
    if (a.x == b.x)
        return (p.x - a.x) * (q.x - a.x);
    if (a.y == b.y)
        return (p.y - a.y) * (q.y - a.y);
    const double k = (b.y - a.y) / (b.x - a.x);
    const auto offset = [&](PointD s) { return s.y - (a.y + k * (s.x - a.x)); };
    return offset(p) * offset(q);
}

// ----- construction

Line2::Line2() : Shape(ToInt(ShapeGeometryType::Parallel))
{
    // Records older than version 2 carry no auxiliary pen, so a shape read from one keeps these
    // values.
    m_blogpenx = int32_t(MeasureDefaults.parallelAux.blogpenx);
    m_logpenx = MeasureDefaults.parallelAux.logpenx;
}

std::unique_ptr<Shape> MakeLine2ForRecord()
{
    // The default constructor is private and reached through friendship, which std::make_unique
    // would not have.
    return std::unique_ptr<Shape>(new Line2());
}

// The clamp, for example 12 to 8, keeps the table lookup below within its nine rows. The two
// starting points coincide: the first is fixed, the second is the one TrackCreationPoint moves.
Line2::Line2(int32_t subtype, POINT start)
    : Shape(ToInt(ShapeGeometryType::Parallel), RECT{start.x, start.y, start.x, start.y}),
      m_subtype(std::clamp(subtype, 0, 8))
{
    const MeasureStyleDefaults& d = MeasureDefaults;
    const StyleGroup& g = d.group(kLine2Subtypes[m_subtype].group);
    SetPen(g.logpen);
    SetLabelFlagsField(g.labelMix);
    SetLabelPosition(g.labelpos);
    if (const AuxiliaryPen* aux = AuxOf(m_subtype)) {
        m_blogpenx = int32_t(aux->blogpenx);
        m_logpenx = aux->logpenx;
    }
    if (m_subtype == Line2ParallelAny)
        m_listOptions = d.parallelAnyCumulative ? 1u : 0u;
    if (IsListKind()) {
        m_list = {start, start};
    } else {
        m_count = 2;
        m_p[0] = m_p[1] = start;
    }
}

ShapeGeometryType Line2::GetGeometryType() const
{
    return m_subtype >= 0 && m_subtype <= 8 ? kLine2Subtypes[m_subtype].geometry
                                            : ShapeGeometryType::None;
}

MeasureKind Line2::GetKind() const
{
    return m_subtype >= 0 && m_subtype <= 8 ? kLine2Subtypes[m_subtype].kind
                                            : MeasureKind::Parallel2;
}

void Line2::GetGeometry(ShapeGeometry& g) const
{
    Shape::GetGeometry(g);
    // The type stays None until all points of the construction exist, and for the list kinds and
    // Parallel3 it stays None throughout.
    g.type = ShapeGeometryType::None;
    if (m_subtype == Line2Parallel4 && m_count == 8) {
        g.type = ShapeGeometryType::Parallel4;
        std::copy(m_p.begin(), m_p.end(), g.points.begin());
        g.pointCount = 8;
    } else if (!IsListKind() && m_subtype != Line2Parallel4 && m_subtype != Line2Parallel3 &&
               m_count == 4) {
        g.type = GetGeometryType();
        std::copy(m_p.begin(), m_p.begin() + 4, g.points.begin());
        g.pointCount = 4;
    }
}

// Callers write their points first and then come here. SetPoint in the header does not, so whoever
// uses it has to take care of the refresh.
void Line2::Changed(uint32_t flags)
{
    Invalidate();
    OnChanged(!EditDropsCaches(flags), true);
}

bool Line2::IsComplete() const
{
    return m_count == (m_subtype == Line2Parallel4 ? 8 : 4);
}

void Line2::KeepParallel(int32_t i)
{
    const int32_t j = Partner(i);
    const POINT r0 = (i <= 1) ? m_p[2] : m_p[0], r1 = (i <= 1) ? m_p[3] : m_p[1];
    POINT& p = m_p[size_t(i)];
    const POINT q = m_p[size_t(j)];
    if (r0.x == r1.x) {
        p.x = q.x;
    } else if (r0.y == r1.y) {
        p.y = q.y;
    } else {
        // The foot of p on the line through q with the reference's direction.
        const PointD f = PerpendicularFoot(
            Line2PointD(q), PointD{double(q.x) + (r1.x - r0.x), double(q.y) + (r1.y - r0.y)},
            Line2PointD(p));
        // This branch has a sloping reference, so the foot is already rounded and the cast drops
        // nothing.
        p = POINT{int32_t(f.x), int32_t(f.y)};
    }
}

void Line2::KeepPerpendicular(int32_t i)
{
    const int32_t j = Partner(i);
    const POINT r0 = (i <= 1) ? m_p[2] : m_p[0], r1 = (i <= 1) ? m_p[3] : m_p[1];
    POINT& p = m_p[size_t(i)];
    const POINT q = m_p[size_t(j)];
    if (r0.x == r1.x) {
        p.y = q.y;
    } else if (r0.y == r1.y) {
        p.x = q.x;
    } else {
        // p slides along the reference direction onto the perpendicular through q.
        const double ux = r1.x - r0.x, uy = r1.y - r0.y;
        // t is the step along the reference that removes the component of q - p in that direction.
        // With reference (0,0)-(4,2), q (10,10) and p (8,16), t = (8 - 12) / 20 = -0.2, and p
        // becomes (7.2, 15.6), stored as (7, 16).
        const double t = ((q.x - p.x) * ux + (q.y - p.y) * uy) / (ux * ux + uy * uy);
        p = POINT{Line2RoundHalf(p.x + t * ux), Line2RoundHalf(p.y + t * uy)};
    }
}

void Line2::ConstrainFourthPoint()
{
    if (m_count != 4)
        return;
    if (m_subtype == Line2Parallel2)
        KeepParallel(3);
    else if (m_subtype == Line2Vertical4)
        KeepPerpendicular(3);
}

void Line2::UpdateFoot()
{
    if (m_subtype != Line2Vertical3 || m_count < 3)
        return;
    const POINT a = m_p[0], b = m_p[1], c = m_p[2];
    if (a.x == b.x) {
        m_p[3] = POINT{a.x, c.y};
    } else if (a.y == b.y) {
        m_p[3] = POINT{c.x, a.y};
    } else {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double t = ((c.x - a.x) * dx + (c.y - a.y) * dy) / (dx * dx + dy * dy);
        m_p[3] = POINT{int32_t(a.x + t * dx), int32_t(a.y + t * dy)}; // truncated toward zero
    }
}

bool Line2::GetFoot(PointD& f) const
{
    if (m_subtype != Line2Vertical4 || m_count < 4)
        return false;
    const PointD a = Line2PointD(m_p[0]), b = Line2PointD(m_p[1]), c = Line2PointD(m_p[2]);
    if (a.x == b.x) {
        f = PointD{a.x, c.y};
    } else if (a.y == b.y) {
        f = PointD{c.x, a.y};
    } else {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double t = ((c.x - a.x) * dx + (c.y - a.y) * dy) / (dx * dx + dy * dy);
        f = PointD{a.x + t * dx, a.y + t * dy};
    }
    return true;
}

void Line2::CentreLine(int32_t pair, PointD& a, PointD& b) const
{
    const int32_t k = pair * 4;
    const PointD a0 = Line2PointD(m_p[size_t(k)]), a1 = Line2PointD(m_p[size_t(k + 1)]);
    PointD b0 = Line2PointD(m_p[size_t(k + 2)]), b1 = Line2PointD(m_p[size_t(k + 3)]);
    // Pairs the ends that face each other when the two lines were drawn in opposite directions.
    // For (0,0)-(10,0) and (10,4)-(0,4) the product is -16, so the second line is swapped and the
    // centre line runs (0,2)-(10,2); without the swap both midpoints would fall on (5,2).
    if (SideProduct(a0, b0, a1, b1) < 0)
        std::swap(b0, b1);
    a = PointD{(a0.x + b0.x) / 2, (a0.y + b0.y) / 2};
    b = PointD{(a1.x + b1.x) / 2, (a1.y + b1.y) / 2};
}

// ----- creation

void Line2::TrackCreationPoint(POINT q, uint32_t flags)
{
    const bool force = (flags & EditEndDrag) != 0;
    if (IsListKind()) {
        if (m_list.empty())
            return;
        // Only the base line of a list kind can be snapped: Control makes it horizontal, Shift
        // vertical, and Control wins when both are held.
        if (m_list.size() == 2) {
            if (flags & EditCtrl)
                q.y = m_list[0].y;
            else if (flags & EditShift)
                q.x = m_list[0].x;
        }
        if (m_list.back() == q && !force)
            return;
        m_list.back() = q;
        Changed(flags);
        return;
    }
    // The comparison at the end runs after the constraints, so a mouse move that they map back to
    // the same points causes no change. EditEndDrag reports one regardless.
    const std::array<POINT, 8> before = m_p;
    if (m_count == 2) {
        if (flags & EditCtrl)
            q.y = m_p[0].y;
        else if (flags & EditShift)
            q.x = m_p[0].x;
        m_p[1] = q;
    } else if (m_subtype == Line2Parallel4) {
        m_p[size_t(std::min(m_count, 8) - 1)] = q;
        if (m_count == 4 || m_count == 6 || m_count == 8)
            KeepParallel(m_count - 1);
    } else if (m_count == 3 && (m_subtype == Line2Vertical3 || m_subtype == Line2Parallel3)) {
        m_p[2] = q;
        if (m_subtype == Line2Vertical3) {
            const int32_t n = m_count;
            m_count = 4;
            UpdateFoot();
            m_count = n;
        }
    } else if (m_count == 4) {
        m_p[3] = q;
        ConstrainFourthPoint();
    }
    if (before != m_p || force)
        Changed(flags);
}

bool Line2::AddCreationPoint(POINT q, uint32_t flags)
{
    if (IsListKind()) {
        if (m_list.size() == 2) {
            if (flags & EditCtrl)
                q.y = m_list[0].y;
            else if (flags & EditShift)
                q.x = m_list[0].x;
        }
        if (!m_list.empty())
            m_list.back() = q;
        // The click fixes the floating point and adds a copy as the new floating one. At
        // kMaxRecordPoints no copy is added, since Deserialize refuses longer lists; further
        // clicks then just overwrite the last point.
        if (m_list.size() < size_t(kMaxRecordPoints))
            m_list.push_back(q);
        Changed(flags);
        return true;
    }
    if (m_count == 2) {
        if (flags & EditCtrl)
            q.y = m_p[0].y;
        else if (flags & EditShift)
            q.x = m_p[0].x;
    }
    if (m_subtype == Line2Parallel4) {
        // With eight points the click only ends the creation; point 7 stays where tracking put it.
        if (m_count >= 8)
            return false;
        m_p[size_t(m_count - 1)] = q;
        m_p[size_t(m_count)] = q;
        ++m_count;
        if (m_count == 4 || m_count == 5)
            KeepParallel(3);
        else if (m_count == 6 || m_count == 7)
            KeepParallel(5);
        else if (m_count == 8)
            KeepParallel(7);
        Changed(flags);
        return true;
    }
    switch (m_count) {
    case 2:
        m_p[1] = m_p[2] = q;
        m_count = 3;
        if (m_subtype == Line2Vertical3) {
            // The foot is derived early, but the count returns to 3 so that the next click enters
            // case 3, which finishes the construction.
            m_count = 4;
            UpdateFoot();
            m_count = 3;
        }
        Changed(flags);
        return true;
    case 3:
        m_p[2] = q;
        // Parallel3 is finished with three points, so its count stays at 3.
        if (m_subtype == Line2Parallel3) {
            Changed(flags);
            return false;
        }
        m_p[3] = q;
        m_count = 4;
        if (m_subtype == Line2Vertical3) {
            UpdateFoot();
            Changed(flags);
            return false;
        }
        Changed(flags);
        return true;
    default:
        m_p[3] = q;
        ConstrainFourthPoint();
        Changed(flags);
        return false;
    }
}

// Does not call Changed; the refresh is left to the caller.
bool Line2::DropLastListPoint()
{
    if (!IsListKind() || m_list.empty())
        return false;
    m_list.pop_back();
    return true;
}

// ----- handles

int32_t Line2::GetHandleCount() const
{
    return IsListKind() ? int32_t(m_list.size()) : m_count;
}

// Handles are numbered from 1, so handle h is point h - 1. (-1, -1) marks a handle out of range.
PointD Line2::GetHandlePoint(int32_t handle) const
{
    if (IsListKind()) {
        if (handle < 1 || handle > int32_t(m_list.size()))
            return PointD{-1, -1};
        return Line2PointD(m_list[size_t(handle - 1)]);
    }
    const int32_t limit = m_subtype == Line2Parallel4 ? 8 : 4;
    if (handle < 1 || handle > limit)
        return PointD{-1, -1};
    return Line2PointD(m_p[size_t(handle - 1)]);
}

void Line2::BeginHandleDrag(int32_t handle, uint32_t flags)
{
    // A Control drag turns the dragged line freely and puts back what is kept here: every point
    // of the four-line construction, otherwise the other line's end facing the dragged point.
    m_keptValid = (flags & EditCtrl) != 0 && !IsListKind();
    if (!m_keptValid)
        return;
    if (m_subtype == Line2Parallel4) {
        m_kept = m_p;
    } else if (handle >= 1 && handle <= 4) {
        // Handles 1, 2, 3, 4 keep points 2, 3, 0, 1, the same point that MoveHandle reaches as (i
        // + 2) % 4.
        const size_t other = size_t((handle + 1) % 4);
        m_kept[other] = m_p[other];
    }
}

void Line2::MoveHandle(int32_t handle, POINT q, uint32_t flags)
{
    const RECT img = NormalizeRect(ImageRect());
    // An empty image rectangle means there is nothing to clamp to, and the point is taken as it
    // is.
    if (!IsRectEmpty(img)) {
        q.x = std::clamp(q.x, img.left, img.right);
        q.y = std::clamp(q.y, img.top, img.bottom);
    }
    const bool ctrl = (flags & EditCtrl) != 0;
    if (IsListKind()) {
        if (handle < 1 || handle > int32_t(m_list.size()))
            return;
        if (handle <= 2) {
            // The first two list points form the base line, and 2 - handle is the index of its
            // other end: handle 1 gives 1, handle 2 gives 0.
            const POINT other = m_list[size_t(2 - handle)];
            if (ctrl)
                q.y = other.y;
            else if (flags & EditShift)
                q.x = other.x;
        }
        m_list[size_t(handle - 1)] = q;
        Changed(flags);
        return;
    }
    const int32_t i = handle - 1;
    if (i < 0 || i >= m_count || m_p[size_t(i)] == q)
        return;
    switch (m_subtype) {
    case Line2Parallel2:
    case Line2Vertical4: {
        m_p[size_t(i)] = q;
        const auto rule = [&](int32_t k) {
            if (m_subtype == Line2Parallel2)
                KeepParallel(k);
            else
                KeepPerpendicular(k);
        };
        if (m_count < 4)
            break;
        if (!ctrl) {
            rule(i);
        } else {
            // The dragged line turns freely; the other line follows about its other end.
            const int32_t other = (i + 2) % 4;
            // Restoring the kept point before the rule makes each mouse move start from the
            // position at the press, so rounding does not build up during the drag.
            if (m_keptValid)
                m_p[size_t(other)] = m_kept[size_t(other)];
            rule(other);
        }
        break;
    }
    case Line2Vertical3:
        if (i < 3) {
            m_p[size_t(i)] = q;
            UpdateFoot();
        } else {
            const POINT a = m_p[0], b = m_p[1];
            POINT foot;
            if (a.x == b.x)
                foot = POINT{a.x, q.y};
            else if (a.y == b.y)
                foot = POINT{q.x, a.y};
            else {
                const PointD f = PerpendicularFoot(Line2PointD(a), Line2PointD(b), Line2PointD(q));
                foot = POINT{int32_t(f.x), int32_t(f.y)};
            }
            m_p[2].x += foot.x - m_p[3].x;
            m_p[2].y += foot.y - m_p[3].y;
            m_p[3] = foot;
        }
        break;
    case Line2Parallel4:
        // Starts again from the points at the press, so the other lines are turned from their
        // original positions and not from the previous step's rounded ones.
        if (ctrl && m_keptValid)
            m_p = m_kept;
        m_p[size_t(i)] = q;
        if (!ctrl) {
            if (m_count >= 4 || i < 2)
                KeepParallel(i);
        } else {
            // Every other line re-aligns to the dragged one through its fixed end.
            const int32_t first = i - i % 2;
            const POINT a = m_p[size_t(first)], b = m_p[size_t(first + 1)];
            for (int32_t k = 0; k + 1 < m_count; k += 2) {
                if (k == first)
                    continue;
                // The moved end has the same parity as the dragged one. Dragging point 3 moves
                // points 1, 5 and 7 about points 0, 4 and 6. The loop condition leaves out a line
                // that has just one end so far.
                const int32_t moved = k + (i % 2), fixed = Partner(moved);
                const POINT f = m_p[size_t(fixed)];
                POINT& p = m_p[size_t(moved)];
                if (a.x == b.x)
                    p.x = f.x;
                else if (a.y == b.y)
                    p.y = f.y;
                else {
                    const PointD r = PerpendicularFoot(
                        Line2PointD(f),
                        PointD{double(f.x) + (b.x - a.x), double(f.y) + (b.y - a.y)},
                        Line2PointD(p));
                    p = POINT{int32_t(r.x), int32_t(r.y)};
                }
            }
        }
        break;
    default:
        m_p[size_t(i)] = q;
        break;
    }
    Changed(flags);
}

// ----- moves

std::vector<int32_t> Line2::CheckedPoints() const
{
    std::vector<int32_t> idx;
    if (IsListKind()) {
        for (int32_t i = 0; i < int32_t(m_list.size()); ++i)
            idx.push_back(i);
        return idx;
    }
    int32_t n = m_count;
    if (m_subtype != Line2Parallel4 && m_subtype != Line2Parallel3 && n == 3)
        n = 2;
    if (m_subtype == Line2Vertical3 && n == 4)
        n = 3;
    for (int32_t i = 0; i < n; ++i)
        idx.push_back(i);
    return idx;
}

bool Line2::ClampOffset(POINT& offset) const
{
    const RECT img = NormalizeRect(ImageRect());
    std::vector<POINT> pts;
    for (int32_t i : CheckedPoints())
        pts.push_back(IsListKind() ? m_list[size_t(i)] : m_p[size_t(i)]);
    // A shape that already has a checked point outside keeps its offset unclamped and may move
    // freely, also back in.
    for (POINT p : pts)
        if (!Line2InBox(p, img))
            return true;
    ClampPointsOffsetInside(offset, pts, img);
    return offset.x != 0 || offset.y != 0;
}

void Line2::MoveBy(POINT offset, uint32_t flags)
{
    if ((offset.x == 0 && offset.y == 0) || !ClampOffset(offset))
        return;
    if (IsListKind()) {
        for (POINT& p : m_list) {
            p.x += offset.x;
            p.y += offset.y;
        }
    } else {
        const int32_t n = (m_subtype == Line2Vertical3 && m_count == 3) ? 2 : m_count;
        for (int32_t i = 0; i < n; ++i) {
            m_p[size_t(i)].x += offset.x;
            m_p[size_t(i)].y += offset.y;
        }
        if (m_subtype == Line2Vertical3 && m_count == 3) {
            m_p[2].x += offset.x; // the free point travels with line 1
            m_p[2].y += offset.y;
        }
        // Recomputes the foot from the moved points; while Vertical3 has three points, this is the
        // one step that moves it.
        UpdateFoot();
    }
    Changed(flags);
}

void Line2::MovePart(int32_t part, POINT offset, uint32_t flags)
{
    if ((offset.x == 0 && offset.y == 0) || IsListKind())
        return;
    std::vector<int32_t> moved;
    if (m_subtype == Line2Parallel4) {
        if (part >= 0 && part <= 3)
            moved = {2 * part, 2 * part + 1};
        else if (part == 10)
            moved = {0, 1, 2, 3};
        else if (part == 11)
            moved = {4, 5, 6, 7};
    } else if (part == 0) {
        moved = {0, 1};
    } else if (m_count > 3) {
        moved = {2, 3};
    }
    std::erase_if(moved, [&](int32_t i) { return i >= m_count; });
    if (moved.empty())
        return;
    // Clamp for the moved points only, unless the shape already lies partly outside.
    const RECT img = NormalizeRect(ImageRect());
    bool outside = false;
    for (int32_t i : CheckedPoints())
        outside = outside || !Line2InBox(m_p[size_t(i)], img);
    if (!outside) {
        // Each point narrows the offset further. In an image from 0 to 100, points at x 90 and 95
        // reduce an offset of 20 first to 10, then to 5. std::max keeps the bounds in the order
        // std::clamp requires.
        for (int32_t i : moved) {
            const POINT p = m_p[size_t(i)];
            offset.x =
                std::clamp(offset.x, img.left - p.x, std::max(img.left - p.x, img.right - p.x));
            offset.y =
                std::clamp(offset.y, img.top - p.y, std::max(img.top - p.y, img.bottom - p.y));
        }
    }
    for (int32_t i : moved) {
        m_p[size_t(i)].x += offset.x;
        m_p[size_t(i)].y += offset.y;
    }
    UpdateFoot();
    Changed(flags);
}

void Line2::ShiftOrigin(int32_t dx, int32_t dy)
{
    Shape::ShiftOrigin(dx, dy);
    // All eight entries are shifted, whatever the count. The shift is subtracted: with dx 10, x 25
    // becomes 15.
    for (POINT& p : m_p) {
        p.x -= dx;
        p.y -= dy;
    }
    for (POINT& p : m_list) {
        p.x -= dx;
        p.y -= dy;
    }
}

// ----- copies and records

std::unique_ptr<Shape> Line2::Clone() const
{
    // Fields are copied one by one, so a new lasting member has to be added here as well as to the
    // record methods. The kept drag points and the label rectangles belong to the moment and are
    // not copied.
    std::unique_ptr<Line2> copy(new Line2());
    copy->CopyFrom(*this);
    copy->m_p = m_p;
    copy->m_count = m_count;
    copy->m_subtype = m_subtype;
    copy->m_list = m_list;
    copy->m_listOptions = m_listOptions;
    copy->m_blogpenx = m_blogpenx;
    copy->m_logpenx = m_logpenx;
    copy->m_dimensionOffset = m_dimensionOffset;
    return copy;
}

uint32_t Line2::GetSerializedSize() const
{
    // A list kind adds a 4-byte count and 8 bytes per point, so three points make 314 + 24 = 338.
    // This must change together with Serialize.
    return IsListKind() ? 314 + 8 * uint32_t(m_list.size()) : 310;
}

bool Line2::Serialize(RecordWriter& w, int32_t dx, int32_t dy) const
{
    if (!Shape::Serialize(w, dx, dy))
        return false;
    w.PutI32(m_subtype);
    w.PutI32(m_count);
    // All eight points are written whatever the count, which keeps the record size fixed for the
    // non-list kinds.
    WriteShiftedPoints(w, m_p.data(), dx, dy, 8, false);
    w.PutI32(m_blogpenx);
    w.PutU32(m_logpenx.lopnStyle);
    w.PutI32(m_logpenx.lopnWidth.x);
    w.PutI32(m_logpenx.lopnWidth.y);
    w.PutU32(m_logpenx.lopnColor);
    w.PutI32(m_dimensionOffset.x);
    w.PutI32(m_dimensionOffset.y);
    if (IsListKind()) {
        w.PutU32(uint32_t(m_list.size()));
        WriteShiftedPoints(w, m_list.data(), dx, dy, int32_t(m_list.size()), false);
    }
    w.PutU32(m_listOptions);
    return !w.failed();
}

// Reads in the order Serialize writes. Members are filled along the way, so after a false return
// the shape may be half read and should be dropped.
bool Line2::Deserialize(RecordReader& r, uint32_t recordSize, int32_t version)
{
    if (!Shape::Deserialize(r, recordSize, version))
        return false;
    int32_t subtype = 0, count = 0;
    if (!r.GetI32(subtype) || subtype < 0 || subtype > 8 || !r.GetI32(count))
        return false;
    // Must be set before IsListKind is asked, since that looks at the member.
    m_subtype = subtype;
    const bool list = IsListKind();
    // A point count the construction cannot hold is refused rather than trusted.
    const int32_t most = list ? 0 : (subtype == Line2Parallel4 ? 8 : 4);
    if (count < 0 || count > most)
        return false;
    m_count = count;
    m_p = {};
    m_list.clear();
    auto readPoints = [&](int32_t from, int32_t n) {
        for (int32_t i = from; i < from + n; ++i)
            if (!r.GetI32(m_p[size_t(i)].x) || !r.GetI32(m_p[size_t(i)].y))
                return false;
        return true;
    };
    if (!readPoints(0, 4))
        return false;
    // Older records end earlier: before version 2, points 4 to 7 stay zero; before version 4, a
    // list kind stays empty; before version 18, the list options keep their initial value.
    if (version >= 2) {
        if (!readPoints(4, 4) || !r.GetI32(m_blogpenx) || !r.GetU32(m_logpenx.lopnStyle) ||
            !r.GetI32(m_logpenx.lopnWidth.x) || !r.GetI32(m_logpenx.lopnWidth.y) ||
            !r.GetU32(m_logpenx.lopnColor))
            return false;
    }
    if (version >= 4) {
        if (!r.GetI32(m_dimensionOffset.x) || !r.GetI32(m_dimensionOffset.y))
            return false;
        if (list) {
            uint32_t n = 0;
            // The count is checked against the limit and the bytes left, at 8 per point, before
            // the resize, so a damaged count cannot cause a huge allocation.
            if (!r.GetU32(n) || n > uint32_t(kMaxRecordPoints) || size_t(n) * 8 > r.remaining())
                return false;
            m_list.resize(n);
            for (POINT& p : m_list)
                if (!r.GetI32(p.x) || !r.GetI32(p.y))
                    return false;
        }
    }
    if (version >= 18 && !r.GetU32(m_listOptions))
        return false;
    // A read construction writes back the geometry type of its subtype, not the base's 8.
    SetStoredGeometryType(ToInt(GetGeometryType()));
    return true;
}
