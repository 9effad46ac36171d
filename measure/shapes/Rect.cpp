// Rect: construction, creation by mouse, handles, hit tests, moves, records and copies.
#include "measure/shapes/Rect.h"

#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/GeometryMath.h"
#include "measure/shapes/ShapeGeometry.h"
#include "measure/shapes/ShapeRecordIo.h"
#include "platform/win/ScreenDpi.h"

#include <algorithm>
#include <cmath>

namespace {

// Pairs the public kind with the geometry type for one internal rectangle type.
struct RectTypeInfo {
    MeasureKind kind;
    ShapeGeometryType geometry;
};

// Indexed directly by EffectiveType(), so the row order must match the numeric type values, and a
// type of 10 or more would read past the end. MeasureKind::Line stands in two rows, the first
// without geometry.
constexpr RectTypeInfo kTypes[10] = {
    {MeasureKind::Rect2, ShapeGeometryType::Rectangle},
    {MeasureKind::Line, ShapeGeometryType::None},
    {MeasureKind::Ellipse2P, ShapeGeometryType::Ellipse},
    {MeasureKind::Line, ShapeGeometryType::Line},
    {MeasureKind::VLine, ShapeGeometryType::Line},
    {MeasureKind::HLine, ShapeGeometryType::Line},
    {MeasureKind::Arrow, ShapeGeometryType::Arrow},
    {MeasureKind::Line3P, ShapeGeometryType::Line},
    {MeasureKind::VLine3P, ShapeGeometryType::Line},
    {MeasureKind::HLine3P, ShapeGeometryType::Line},
};

int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return std::clamp(v, lo, hi);
}

// Right and bottom edges count as inside, unlike in the Win32 PtInRect. ClampOffset uses the same
// inclusive limits, so a point it moves exactly onto the edge still passes this test.
bool InsideImage(POINT p, const RECT& img)
{
    const RECT n = NormalizeRect(img);
    return p.x >= n.left && p.x <= n.right && p.y >= n.top && p.y <= n.bottom;
}

} // namespace

// The reverse of the kind column in kTypes, giving -1 for kinds this class does not draw. Callers
// must test for that before using the result as an unsigned type.
int32_t RectTypeForKind(MeasureKind kind)
{
    switch (kind) {
    case MeasureKind::Line:
        return RectLine;
    case MeasureKind::Rect2:
        return RectRectangle;
    case MeasureKind::Ellipse2P:
        return RectEllipse;
    case MeasureKind::VLine:
        return RectVLine;
    case MeasureKind::HLine:
        return RectHLine;
    case MeasureKind::Arrow:
        return RectArrow;
    case MeasureKind::Line3P:
        return RectLine3P;
    case MeasureKind::VLine3P:
        return RectVLine3P;
    case MeasureKind::HLine3P:
        return RectHLine3P;
    default:
        return -1;
    }
}

Rect::Rect() : Shape(ToInt(ShapeGeometryType::Rectangle)) {}

std::unique_ptr<Shape> MakeRectForRecord()
{
    return std::unique_ptr<Shape>(new Rect());
}

// Creates a shape of the given type and copies the current defaults of its style group. The base
// class gets the rectangle geometry type for each of them; GetGeometryType reports the actual one.
Rect::Rect(uint32_t type, const RECT& bounds)
    : Shape(ToInt(ShapeGeometryType::Rectangle), bounds), m_type(type)
{
    const MeasureStyleDefaults& d = MeasureDefaults;
    auto takeGroup = [this](const StyleGroup& g, bool withFill) {
        SetLabelFlagsField(g.labelMix);
        SetPen(g.logpen);
        if (withFill) {
            // The current brush is read, changed and written back, so only its colour comes from
            // the defaults.
            SetFillFlag(g.bBrush ? 1 : 0);
            LOGBRUSH b = brush();
            b.lbColor = g.logbrush.lbColor;
            SetBrush(b);
        }
    };
    switch (EffectiveType()) {
    case RectRectangle:
        takeGroup(d.group(StyleGroupId::RECTANGLE), true);
        break;
    case RectEllipse:
        takeGroup(d.group(StyleGroupId::ELLIPSE), true);
        break;
    case RectLine:
    case RectVLine:
    case RectHLine: {
        const StyleGroup& g = d.group(StyleGroupId::LINE);
        takeGroup(g, false);
        SetLabelPosition(g.labelpos);
        m_arrow1 = Clamp(int32_t(d.lineArrow1), 0, 5);
        m_arrow2 = Clamp(int32_t(d.lineArrow2), 0, 5);
        m_lineFlags = (d.lineMidpoint ? RectMidpoint : 0u) | (d.lineAuxiliary ? RectAuxiliary : 0u);
        break;
    }
    case RectArrow: {
        const StyleGroup& g = d.group(StyleGroupId::ARROW);
        // The arrow does not use takeGroup: its label flags are fixed, and its pen is always
        // solid, with only width and colour taken from the group.
        SetLabelFlagsField(0xB);
        SetPen(LOGPEN{PS_SOLID, {g.logpen.lopnWidth.x, 0}, g.logpen.lopnColor});
        m_arrow2 = Clamp(int32_t(d.arrowArrow), 0, 1);
        break;
    }
    case RectLine3P:
    case RectVLine3P:
    case RectHLine3P:
        takeGroup(d.group(StyleGroupId::LINE3P), false);
        // Both ends share one setting here. Two points exist from the start, and AddCreationPoint
        // raises the count to 3 when the third is placed.
        m_arrow1 = m_arrow2 = Clamp(int32_t(d.line3pArrow), 0, 2);
        m_pointCount = 2;
        break;
    default:
        break;
    }
}

bool Rect::IsLineType() const
{
    const uint32_t t = EffectiveType();
    return t == RectLine || t == RectVLine || t == RectHLine;
}

bool Rect::IsThreePointType() const
{
    const uint32_t t = EffectiveType();
    return t == RectLine3P || t == RectVLine3P || t == RectHLine3P;
}

ShapeGeometryType Rect::GetGeometryType() const
{
    return kTypes[EffectiveType()].geometry;
}

MeasureKind Rect::GetKind() const
{
    return kTypes[EffectiveType()].kind;
}

// Lines and arrows are described by their end points in drawing order, since a box alone would
// lose their direction. The third point of a dimension line is not passed on.
void Rect::GetGeometry(ShapeGeometry& g) const
{
    Shape::GetGeometry(g);
    const uint32_t t = EffectiveType();
    if (t == RectRectangle || t == RectEllipse) {
        g.type = t == RectRectangle ? ShapeGeometryType::Rectangle : ShapeGeometryType::Ellipse;
        g.box = bounds();
    } else if (IsLineType() || IsThreePointType() || t == RectArrow) {
        g.type = t == RectArrow ? ShapeGeometryType::Arrow : ShapeGeometryType::Line;
        g.points[0] = P1();
        g.points[1] = P2();
        g.pointCount = 2;
    }
}

// The first point is kept in left and top and the second in right and bottom. Nothing is sorted
// here, so left may be greater than right; code that compares edges, such as HitTest, normalises a
// copy first.
void Rect::SetP1(POINT p)
{
    RECT b = bounds();
    b.left = p.x;
    b.top = p.y;
    SetBounds(b);
}

void Rect::SetP2(POINT p)
{
    RECT b = bounds();
    b.right = p.x;
    b.bottom = p.y;
    SetBounds(b);
}

void Rect::Changed(uint32_t flags)
{
    Invalidate();
    OnChanged(!EditDropsCaches(flags), true);
}

// Finds the ends of the dimension line: it runs through the third point parallel to P1-P2, and d1
// and d2 are where the perpendiculars from P1 and P2 meet it.
void Rect::DimensionPoints(PointD& d1, PointD& d2) const
{
    const POINT a = P1(), b = P2(), c = m_third;
    // Vertical and horizontal baselines are handled apart, because the general formula divides by
    // a.x - b.x and then by the slope.
    if (a.x == b.x) {
        d1 = PointD{double(c.x), double(a.y)};
        d2 = PointD{double(c.x), double(b.y)};
        return;
    }
    if (a.y == b.y) {
        d1 = PointD{double(a.x), double(c.y)};
        d2 = PointD{double(b.x), double(c.y)};
        return;
    }
    // Here k is the intercept of the parallel, g the perpendicular slope, and c1 and c2 the
    // intercepts of the two perpendiculars. For a = (0,0), b = (10,10), c = (0,10): m = 1, k = 10,
    // g = -1, c1 = 0, c2 = 20, giving d1 = (-5,5) and d2 = (5,15).
    const double m = double(a.y - b.y) / double(a.x - b.x);
    const double k = c.y - m * c.x;
    const double g = -1.0 / m;
    const double c1 = a.y - g * a.x, c2 = b.y - g * b.x;
    d1.x = (k - c1) / (g - m);
    d1.y = g * d1.x + c1;
    d2.x = (k - c2) / (g - m);
    d2.y = g * d2.x + c2;
}

// ----- creation

void Rect::TrackCreationPoint(POINT q, uint32_t flags)
{
    const uint32_t t = EffectiveType();
    // Until the third point is placed, the mouse drags P2; after that it moves only m_third and
    // the baseline stays put.
    if (!IsThreePointType() || m_pointCount < 3) {
        // An unchanged position is ignored, except at the end of the drag, when Changed still has
        // to run with the final flags.
        if (q == P2() && !(flags & EditEndDrag))
            return;
        POINT p2 = q;
        if (t == RectHLine || t == RectHLine3P || (flags & EditCtrl))
            p2.y = P1().y;
        else if (t == RectVLine || t == RectVLine3P || (flags & EditShift))
            p2.x = P1().x;
        SetP2(p2);
    } else {
        if (q == m_third)
            return;
        m_third = q;
    }
    Changed(flags);
}

// Accepts only the third point of a dimension line, and only once: the count goes from 2 to 3, and
// further calls return false.
bool Rect::AddCreationPoint(POINT q, uint32_t)
{
    if (!IsThreePointType() || m_pointCount != 2)
        return false;
    m_third = q;
    m_pointCount = 3;
    return true;
}

// ----- handles

int32_t Rect::GetHandleCount() const
{
    // Handles match the points placed so far, so the third handle appears only when its point
    // exists.
    if (IsThreePointType())
        return m_pointCount;
    if (IsLineType() || EffectiveType() == RectArrow)
        return 2;
    return Shape::GetHandleCount();
}

PointD Rect::GetHandlePoint(int32_t handle) const
{
    if (IsThreePointType() && handle == 3)
        return PointD{double(m_third.x), double(m_third.y)};
    if (IsLineType() || IsThreePointType() || EffectiveType() == RectArrow) {
        // Handle 2 of a line is the end point, which the base class numbers 5 among its box
        // handles. MoveHandle applies the same mapping, so both must stay in step.
        if (handle == 2)
            return Shape::GetHandlePoint(5);
        if (handle == 1)
            return PointD{double(P1().x), double(P1().y)};
    }
    return Shape::GetHandlePoint(handle);
}

Qt::CursorShape Rect::GetHandleCursor(int32_t handle) const
{
    if (IsLineType() || IsThreePointType())
        return Qt::SizeAllCursor;
    return Shape::GetHandleCursor(handle);
}

void Rect::MoveHandle(int32_t handle, POINT q, uint32_t flags)
{
    const uint32_t t = EffectiveType();
    // These lines must keep their axis, so the dragged end takes only the coordinate along the
    // line. For a horizontal line at y = 5, dragging handle 1 to (3,9) gives (3,5); with Ctrl both
    // ends go to y = 9.
    if ((t == RectVLine || t == RectHLine) && (handle == 1 || handle == 2)) {
        POINT mine = handle == 1 ? P1() : P2();
        POINT other = handle == 1 ? P2() : P1();
        mine = q;
        if (flags & EditCtrl) {
            // The whole line slides along its fixed axis.
            if (t == RectHLine)
                other.y = q.y;
            else
                other.x = q.x;
        } else if (t == RectHLine) {
            mine.y = other.y;
        } else {
            mine.x = other.x;
        }
        // Both points are written back in their original roles, as the drag may have changed
        // either of them.
        SetP1(handle == 1 ? mine : other);
        SetP2(handle == 1 ? other : mine);
        Changed(flags);
        return;
    }
    if (t == RectVLine || t == RectHLine) {
        Changed(flags);
        return;
    }
    if (IsThreePointType() && handle == 3) {
        if (q == m_third)
            return;
        m_third = q;
        Changed(flags);
        return;
    }
    if (handle == 2 && (t == RectLine || t == RectArrow || IsThreePointType()))
        handle = 5;
    MoveBoundsHandle(handle, q, flags);
}

// ----- hit tests

int32_t Rect::DimensionSegments(double e, PointD (&seg)[3][2]) const
{
    // Fills up to three segments, two extension lines and the dimension line, and returns how many
    // are valid. The extension lines run e beyond the dimension line, on the side away from the
    // baseline.
    const POINT a = P1(), b = P2(), c = m_third;
    const PointD pa{double(a.x), double(a.y)}, pb{double(b.x), double(b.y)};
    if (a.x == b.x) {
        const double ex = a.x < c.x ? e : -e;
        seg[0][0] = pa;
        seg[0][1] = PointD{c.x + ex, double(a.y)};
        seg[1][0] = pb;
        seg[1][1] = PointD{c.x + ex, double(b.y)};
        seg[2][0] = PointD{double(c.x), double(a.y)};
        seg[2][1] = PointD{double(c.x), double(b.y)};
        return 3;
    }
    if (a.y == b.y) {
        const double ey = a.y < c.y ? e : -e;
        seg[0][0] = pa;
        seg[0][1] = PointD{double(a.x), c.y + ey};
        seg[1][0] = pb;
        seg[1][1] = PointD{double(b.x), c.y + ey};
        seg[2][0] = PointD{double(a.x), double(c.y)};
        seg[2][1] = PointD{double(b.x), double(c.y)};
        return 3;
    }
    PointD d1, d2;
    DimensionPoints(d1, d2);
    const double L = std::hypot(d1.x - pa.x, d1.y - pa.y);
    // With the third point on the baseline, the extension lines have no direction and dividing by
    // L would fail, so the baseline alone is returned.
    if (L < kLineEpsilon) {
        seg[0][0] = pa;
        seg[0][1] = pb;
        return 1;
    }
    seg[0][0] = pa;
    seg[0][1] = PointD{d1.x + e * (d1.x - pa.x) / L, d1.y + e * (d1.y - pa.y) / L};
    seg[1][0] = pb;
    // L was measured at the first end but serves here too, because the dimension line is parallel
    // to the baseline and both distances are equal.
    seg[1][1] = PointD{d2.x + e * (d2.x - pb.x) / L, d2.y + e * (d2.y - pb.y) / L};
    seg[2][0] = d1;
    seg[2][1] = d2;
    return 3;
}

// Tests in image coordinates. Filled shapes are hit over their whole area, outlines only within a
// band around the edge that is never narrower than the tolerance.
bool Rect::HitTest(POINT q) const
{
    const double T = HitToleranceImage();
    const int32_t w = pen().lopnWidth.x;
    const RECT R = NormalizeRect(bounds());
    const PointD qd{double(q.x), double(q.y)};
    switch (EffectiveType()) {
    case RectRectangle:
        if (fillFlag()) {
            const int32_t g = w / 2;
            return q.x >= R.left - g && q.x <= R.right + g && q.y >= R.top - g &&
                   q.y <= R.bottom + g;
        } else {
            // Half the pen width or the tolerance, whichever is larger, is applied to both sides
            // of the edge. With a pen of 2 and T = 4 the band reaches 4 pixels outwards and 4
            // inwards.
            const double h = std::max(w * 0.5, T);
            const bool inOuter =
                q.x >= R.left - h && q.x <= R.right + h && q.y >= R.top - h && q.y <= R.bottom + h;
            return inOuter &&
                   (q.x < R.left + h || q.x > R.right - h || q.y < R.top + h || q.y > R.bottom - h);
        }
    case RectEllipse: {
        if (fillFlag()) {
            const int32_t g = w / 2;
            const double l = R.left - g, r = R.right + g, t = R.top - g, b = R.bottom + g;
            const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
            const double u = (q.y - cy) / ry, v = (q.x - cx) / rx;
            return u * u + v * v <= 1;
        }
        if (R.right == R.left || R.bottom == R.top)
            return false;
        const double cx = (R.left + R.right) / 2.0, cy = (R.top + R.bottom) / 2.0;
        const double rx = (R.right - R.left) / 2.0, ry = (R.bottom - R.top) / 2.0;
        const double g = std::max(T, double(w / 2));
        const double ox = (q.x - cx) / (rx + g), oy = (q.y - cy) / (ry + g);
        if (ox * ox + oy * oy > 1)
            return false;
        // If the band is wider than a radius there is no hollow middle left, so a point within the
        // outer ellipse is a hit.
        if (rx - g < 0 || ry - g < 0)
            return true;
        // The point must lie outside the shrunken ellipse as well. For radii 50 and 30 and g = 4,
        // hits fall between the ellipses 54 by 34 and 46 by 26.
        const double ix = (q.x - cx) / (rx - g), iy = (q.y - cy) / (ry - g);
        return ix * ix + iy * iy >= 1;
    }
    case RectLine:
    case RectVLine:
    case RectHLine:
    case RectArrow:
        return HitTestSegment(P1(), P2(), qd, T, w);
    case RectLine3P:
    case RectVLine3P:
    case RectHLine3P: {
        // A dimension line that still lacks its third point has no dimension segments to test.
        if (m_pointCount < 3)
            return false;
        PointD seg[3][2];
        const int32_t n = DimensionSegments(ScaleDpiX(7), seg);
        for (int32_t i = 0; i < n; ++i)
            if (HitTestSegmentD(seg[i][0], seg[i][1], qd, T, w))
                return true;
        return false;
    }
    default:
        return false;
    }
}

bool Rect::IsInsideRect(const RECT& r) const
{
    const RECT n = NormalizeRect(r);
    // The third point may lie outside the bounds, which cover only P1 and P2, so it is tested
    // separately.
    if (IsThreePointType() && m_pointCount == 3 &&
        !(m_third.x >= n.left && m_third.x <= n.right && m_third.y >= n.top &&
          m_third.y <= n.bottom))
        return false;
    const RECT b = NormalizeRect(bounds());
    return b.left >= n.left && b.right <= n.right && b.top >= n.top && b.bottom <= n.bottom;
}

// ----- moving

bool Rect::ClampOffset(POINT& offset) const
{
    if (IsThreePointType() && m_pointCount == 3) {
        const RECT img = NormalizeRect(ImageRect());
        // A third point already outside the image cannot limit the move, and the offset is passed
        // back as it is, without the base class limits.
        if (!InsideImage(m_third, img))
            return true;
        // Limits the offset so that the third point stays in the image: with its right edge at 100
        // and the point at 95, an offset of 20 becomes 5. The base class then gets the reduced
        // offset.
        offset.x = Clamp(offset.x, img.left - m_third.x, img.right - m_third.x);
        offset.y = Clamp(offset.y, img.top - m_third.y, img.bottom - m_third.y);
        if (offset.x == 0 && offset.y == 0)
            return false;
    }
    return Shape::ClampOffset(offset);
}

// A complete dimension line moves its bounds and third point by the same limited offset, so its
// shape is kept. Other cases go to the base class, which knows nothing of m_third.
void Rect::MoveBy(POINT offset, uint32_t flags)
{
    if (!IsThreePointType() || m_pointCount < 3) {
        Shape::MoveBy(offset, flags);
        return;
    }
    if (offset.x == 0 && offset.y == 0)
        return;
    if (InsideImage(m_third, ImageRect()) && !ClampOffset(offset))
        return;
    RECT b = bounds();
    b.left += offset.x;
    b.right += offset.x;
    b.top += offset.y;
    b.bottom += offset.y;
    SetBounds(b);
    m_third.x += offset.x;
    m_third.y += offset.y;
    Changed(flags);
}

void Rect::ShiftOrigin(int32_t dx, int32_t dy)
{
    Shape::ShiftOrigin(dx, dy);
    if (IsThreePointType()) {
        m_third.x -= dx;
        m_third.y -= dy;
    }
}

// ----- records and copies

uint32_t Rect::GetSerializedSize() const
{
    // The difference of 8 bytes is the two 32-bit coordinates of the third point. Both sizes must
    // follow Serialize when its fields change.
    return IsThreePointType() ? 230 : 222;
}

// The type goes first because the reader needs it to know whether a third point follows.
// Coordinates are shifted by dx and dy, the same way as in ShiftOrigin.
bool Rect::Serialize(RecordWriter& w, int32_t dx, int32_t dy) const
{
    if (!Shape::Serialize(w, dx, dy))
        return false;
    w.PutU32(m_type);
    w.PutI32(m_arrow1);
    w.PutI32(m_arrow2);
    if (IsThreePointType()) {
        w.PutI32(m_third.x - dx);
        w.PutI32(m_third.y - dy);
    }
    w.PutU32(m_lineFlags);
    return !w.failed();
}

bool Rect::Deserialize(RecordReader& r, uint32_t recordSize, int32_t version)
{
    if (!Shape::Deserialize(r, recordSize, version))
        return false;
    int32_t a1 = 0, a2 = 0;
    if (!r.GetU32(m_type))
        return false;
    // The layout depends on the version: below 4, 8 bytes are skipped before the arrows; from 4 to
    // 14, 16 bytes after them; the line flags exist from 16 on. Each skip must stay in place, or
    // the fields after it are read from the wrong position.
    if (version < 4 && !r.Skip(8))
        return false;
    if (!r.GetI32(a1) || !r.GetI32(a2))
        return false;
    // Arrow styles are limited to the range of their type, so a value outside it cannot get in
    // from a record. Dimension lines use the first value for both ends.
    if (IsLineType()) {
        m_arrow1 = Clamp(a1, 0, 5);
        m_arrow2 = Clamp(a2, 0, 5);
    } else if (IsThreePointType()) {
        m_arrow1 = m_arrow2 = Clamp(a1, 0, 2);
    } else if (EffectiveType() == RectArrow) {
        m_arrow2 = Clamp(a2, 0, 2);
    } else if (EffectiveType() == RectUnused) {
        // Unknown types are carried through unchanged, so a newer record survives a save.
        m_arrow1 = a1;
        m_arrow2 = a2;
    }
    if (version >= 4 && version < 15 && !r.Skip(16))
        return false;
    if (IsThreePointType()) {
        if (!r.GetI32(m_third.x) || !r.GetI32(m_third.y))
            return false;
        // A stored dimension line is complete, so it skips the two-point creation stage.
        m_pointCount = 3;
    }
    m_lineFlags = 0;
    if (version >= 16 && !r.GetU32(m_lineFlags))
        return false;
    return true;
}

// CopyFrom handles the base part, and the fields of this class are copied one by one. A new field
// has to be added here too, or copies will lose it.
std::unique_ptr<Shape> Rect::Clone() const
{
    std::unique_ptr<Rect> copy(new Rect());
    copy->CopyFrom(*this);
    copy->m_type = m_type;
    copy->m_arrow1 = m_arrow1;
    copy->m_arrow2 = m_arrow2;
    copy->m_pointCount = m_pointCount;
    copy->m_third = m_third;
    copy->m_lineFlags = m_lineFlags;
    return copy;
}
