// Angle: the two angle kinds, their creation, moves, records, quantities, labels and rows.
#include "measure/shapes/Angle.h"

#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureEvent.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/PropertyRowList.h"
#include "measure/shapes/GeometryMath.h"
#include "measure/shapes/LuaBridge.h"
#include "measure/shapes/ShapeGeometry.h"
#include "measure/shapes/ShapeRecordIo.h"
#include "measure/shapes/ValueFormat.h"
#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Implements an angle shape in two forms: three points with the vertex in the middle, or two
// separate lines given by four points. The first three points sit in m_p and the fourth in
// m_fourth, while m_n counts the points in use, including the one that still follows the pointer
// during creation. TrackCreationPoint moves that last point and AddCreationPoint appends the next,
// until IsComplete holds; hit testing, the angle value and the label anchor depend on that state.
// Handle moves, offsets and property edits change the same points and then invalidate and report
// the change. Records tell the two forms apart by their length.
bool AngleInBox(POINT p, const RECT& r)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// The base record's size in a blob version.
uint32_t BaseSizeOfVersion(int32_t v)
{
    // Deserialize uses this size to tell the record forms apart, so it must match what the base
    // class reads for each version: version 12 gives 198, version 19 gives 206. A wrong size would
    // make a three-point record look like a two-line one.
    return v <= 3 ? 60 : v <= 10 ? 197 : v <= 14 ? 198 : 206;
}

} // namespace

// Uses the law of cosines on squared lengths. The quotient is minus the cosine of the angle at b,
// and subtracting its arc cosine from pi turns it back. With a (1,0), b (0,0), c (0,1), A and B
// are 1 and C is 2, so the quotient is 0 and the result pi/2; with a (-1,0) and c (1,0), C is 4,
// the quotient 1 and the result pi.
double AngleAtVertex(POINT a, POINT b, POINT c)
{
    if (b == a || c == a || c == b)
        return 0;
    auto sq = [](POINT p, POINT q) {
        const double dx = double(p.x) - q.x, dy = double(p.y) - q.y;
        return dx * dx + dy * dy;
    };
    const double A = sq(b, a), B = sq(c, b), C = sq(c, a);
    // Rounding can push the quotient slightly past 1 or -1, where acos would return NaN, hence the
    // clamp. The early return for equal points keeps A * B from being zero.
    return std::numbers::pi -
           std::acos(std::clamp((C - A - B) / (2 * std::sqrt(A * B)), -1.0, 1.0));
}

PointD PointTowards(PointD from, PointD to, double r)
{
    const double dx = to.x - from.x, dy = to.y - from.y;
    // A nearly vertical direction is handled without a division, which also covers equal points:
    // the result then lies r along positive y instead of being NaN.
    if (std::abs(dx) < kLineEpsilon)
        return PointD{from.x, to.y >= from.y ? from.y + r : from.y - r};
    const double len = std::hypot(dx, dy);
    return PointD{from.x + r * dx / len, from.y + r * dy / len};
}

PointD PointTowards(POINT from, POINT to, double r)
{
    if (from.x == to.x)
        return PointD{double(from.x), to.y >= from.y ? from.y + r : from.y - r};
    return PointTowards(PointD{double(from.x), double(from.y)}, PointD{double(to.x), double(to.y)},
                        r);
}

// ----- construction

Angle::Angle() : Shape(ToInt(ShapeGeometryType::Angle))
{
    // This constructor serves records and clones, whose points are filled in afterwards, so the
    // count starts as a finished three-point angle. Deserialize and Clone set the final count.
    m_n = 3;
    SetLabelFlagsField(MeasureDefaults.group(StyleGroupId::ANGLE).labelMix);
}

std::unique_ptr<Shape> MakeAngleForRecord()
{
    return std::unique_ptr<Shape>(new Angle());
}

Angle::Angle(POINT press, bool twoLines)
    : Shape(ToInt(ShapeGeometryType::Angle), RECT{press.x, press.y, press.x, press.y}),
      m_twoLines(twoLines ? 1 : 0)
{
    // m_n keeps its initial 2: the first point is fixed at the press, and the second starts on top
    // of it and follows the pointer.
    m_p[0] = m_p[1] = press;
    const MeasureStyleDefaults& d = MeasureDefaults;
    const StyleGroup& g = d.group(twoLines ? StyleGroupId::ANGLE4P : StyleGroupId::ANGLE);
    SetLabelFlagsField(g.labelMix);
    SetPen(g.logpen);
    m_arrow = twoLines ? std::clamp(int32_t(d.angle4pArrow), 0, 2) : 0;
    if (twoLines ? d.angle4pMarker : d.angleMarker)
        m_options = AngleMarker;
}

// The point still being tracked is included. The fourth point is added only once m_n reaches 4,
// because until then m_fourth holds no placed position.
std::vector<POINT> Angle::Placed() const
{
    std::vector<POINT> out(m_p.begin(), m_p.begin() + std::min(m_n, 3));
    if (m_twoLines && m_n >= 4)
        out.push_back(m_fourth);
    return out;
}

void Angle::Changed(uint32_t flags)
{
    Invalidate();
    OnChanged(!EditDropsCaches(flags), true);
}

void Angle::GetGeometry(ShapeGeometry& g) const
{
    // The type is set first so that an unfinished angle reports None rather than what the caller's
    // structure held before.
    g.type = ShapeGeometryType::None;
    if (!IsComplete())
        return;
    Shape::GetGeometry(g);
    g.type = ShapeGeometryType::Angle;
    for (int i = 0; i < 3; ++i)
        g.points[size_t(i)] = m_p[size_t(i)];
    g.pointCount = 3;
    if (m_twoLines) {
        g.points[3] = m_fourth;
        g.pointCount = 4;
    }
}

// ----- creation and editing

void Angle::TrackCreationPoint(POINT q, uint32_t flags)
{
    // The snapping depends on the point being tracked. Shift makes a line vertical and Ctrl
    // horizontal; for the third point of a three-point angle, Shift snaps to the perpendicular of
    // the first leg and Ctrl to the line through it. The third point of the two-line form starts a
    // new line and is left free.
    const bool shift = flags & EditShift, ctrl = flags & EditCtrl;
    POINT* target = nullptr;
    if (m_n == 2) {
        if (shift)
            q.x = m_p[0].x;
        else if (ctrl)
            q.y = m_p[0].y;
        target = &m_p[1];
    } else if (m_n == 3) {
        if (!m_twoLines) {
            if (shift)
                q = SnapOntoPerpendicular(m_p[0], m_p[1], q);
            else if (ctrl)
                q = SnapOntoLine(m_p[0], m_p[1], q);
        }
        target = &m_p[2];
    } else if (m_n == 4 && m_twoLines) {
        if (ctrl)
            q.y = m_p[2].y;
        else if (shift)
            q.x = m_p[2].x;
        target = &m_fourth;
    }
    // An unchanged position ends here, so pointer events that do not move the point cause no
    // repaint or change report.
    if (!target || *target == q)
        return;
    *target = q;
    Changed(flags);
}

// Appends a point and returns false once the form has all its points. A three-point angle goes
// from 2 to 3, a two-line angle from 2 through 3 to 4. The previous point keeps its last tracked
// position, and the new one is snapped as in TrackCreationPoint so that it does not jump on the
// next move.
bool Angle::AddCreationPoint(POINT q, uint32_t flags)
{
    const bool shift = flags & EditShift, ctrl = flags & EditCtrl;
    if (!m_twoLines) {
        if (m_n != 2)
            return false;
        if (shift)
            q = SnapOntoPerpendicular(m_p[0], m_p[1], q);
        else if (ctrl)
            q = SnapOntoLine(m_p[0], m_p[1], q);
        m_p[2] = q;
        m_n = 3;
        return true;
    }
    if (m_n == 2) {
        m_p[2] = q;
        m_n = 3;
        return true;
    }
    if (m_n == 3) {
        if (shift)
            q.x = m_p[2].x;
        else if (ctrl)
            q.y = m_p[2].y;
        m_fourth = q;
        m_n = 4;
        return true;
    }
    return false;
}

PointD Angle::GetHandlePoint(int32_t handle) const
{
    // Handles count from 1, and a number outside 1..3 means the fourth point. MoveHandle uses the
    // same mapping, and the two must agree.
    const POINT p = handle >= 1 && handle <= 3 ? m_p[size_t(handle - 1)] : m_fourth;
    return PointD{double(p.x), double(p.y)};
}

void Angle::MoveHandle(int32_t handle, POINT q, uint32_t flags)
{
    // std::clamp needs its lower bound not above the upper one, so the rectangle is normalized
    // first. Right and bottom edges count as inside, as in AngleInBox.
    const RECT img = NormalizeRect(ImageRect());
    q.x = std::clamp(q.x, img.left, img.right);
    q.y = std::clamp(q.y, img.top, img.bottom);
    POINT& target = handle >= 1 && handle <= 3 ? m_p[size_t(handle - 1)] : m_fourth;
    if (target == q)
        return;
    target = q;
    Changed(flags);
}

bool Angle::ClampOffset(POINT& offset) const
{
    const RECT img = NormalizeRect(ImageRect());
    const std::vector<POINT> pts = Placed();
    // If a point already lies outside the image, the offset is left unlimited and accepted, so
    // such a shape can still be moved. Otherwise the offset is shortened, and false means that
    // nothing of it remains.
    for (POINT p : pts)
        if (!AngleInBox(p, img))
            return true;
    ClampPointsOffsetInside(offset, pts, img);
    return offset.x != 0 || offset.y != 0;
}

void Angle::MoveBy(POINT offset, uint32_t flags)
{
    if ((offset.x == 0 && offset.y == 0) || !ClampOffset(offset))
        return;
    // All three array points move, even when the third is not placed yet; AddCreationPoint
    // overwrites that one before it is used.
    for (POINT& p : m_p) {
        p.x += offset.x;
        p.y += offset.y;
    }
    if (m_twoLines && m_n >= 4) {
        m_fourth.x += offset.x;
        m_fourth.y += offset.y;
    }
    Changed(flags);
}

// Subtracts the shift, the same sign as in Serialize. Unlike MoveBy it neither limits the offset
// nor reports a change.
void Angle::ShiftOrigin(int32_t dx, int32_t dy)
{
    Shape::ShiftOrigin(dx, dy);
    for (POINT& p : m_p) {
        p.x -= dx;
        p.y -= dy;
    }
    if (m_twoLines && IsComplete()) {
        m_fourth.x -= dx;
        m_fourth.y -= dy;
    }
}

bool Angle::HitTest(POINT q) const
{
    if (!IsComplete())
        return false;
    const PointD qd{double(q.x), double(q.y)};
    const double t = HitToleranceImage();
    const int32_t w = pen().lopnWidth.x;
    if (HitTestSegment(m_p[0], m_p[1], qd, t, w))
        return true;
    // The second segment starts at the shared vertex in the three-point form, but at the third
    // point in the two-line form.
    return m_twoLines ? HitTestSegment(m_p[2], m_fourth, qd, t, w)
                      : HitTestSegment(m_p[1], m_p[2], qd, t, w);
}

bool Angle::IsInsideRect(const RECT& r) const
{
    const RECT n = NormalizeRect(r);
    for (POINT p : Placed())
        if (!AngleInBox(p, n))
            return false;
    return true;
}

// ----- records and copies

bool Angle::Serialize(RecordWriter& w, int32_t dx, int32_t dy) const
{
    if (!Shape::Serialize(w, dx, dy))
        return false;
    for (POINT p : m_p) {
        w.PutI32(p.x - dx);
        w.PutI32(p.y - dy);
    }
    // A three-point record carries no form byte; the reader recognizes it by its length. The
    // points take 24 bytes, this block 10 and the options with padding 4, so on a base of 206 the
    // totals are 234 and 244, as GetSerializedSize reports. Any change to the layout must keep
    // these three places in step.
    if (m_twoLines) {
        w.PutU8(1);
        w.PutI32(m_fourth.x - dx);
        w.PutI32(m_fourth.y - dy);
        w.PutU8(uint8_t(m_arrow));
    }
    w.PutU8(uint8_t(m_options));
    w.PutZeros(3);
    return !w.failed();
}

bool Angle::Deserialize(RecordReader& r, uint32_t recordSize, int32_t version)
{
    if (!Shape::Deserialize(r, recordSize, version))
        return false;
    for (POINT& p : m_p)
        if (!r.GetI32(p.x) || !r.GetI32(p.y))
            return false;
    // The length of a record without the two-line block: version 19 gives 206 + 24 + 4 = 234,
    // version 12 gives 198 + 24 = 222. Any other length is read with the two-line block.
    const uint32_t threePoint = BaseSizeOfVersion(version) + 24 + (version >= 19 ? 4 : 0);
    if (recordSize == threePoint) {
        m_twoLines = 0;
        m_fourth = POINT{};
        m_n = 3;
    } else {
        uint8_t two = 0;
        if (!r.GetU8(two) || !r.GetI32(m_fourth.x) || !r.GetI32(m_fourth.y))
            return false;
        // Any non-zero byte marks the two-line layout the record was read as.
        m_twoLines = two ? 1 : 0;
        // The count must follow the form, or IsComplete would be false for a loaded shape.
        m_n = m_twoLines ? 4 : 3;
        uint8_t arrow = 0;
        // Older records have no arrow byte, so the arrow keeps its initial 0. A stored value above
        // 2 is lowered to 2, the upper limit ApplyProperty uses.
        if (version >= 12) {
            if (!r.GetU8(arrow))
                return false;
            m_arrow = std::min<int32_t>(arrow, 2);
        }
    }
    if (version >= 19) {
        uint8_t options = 0;
        if (!r.GetU8(options) || !r.Skip(3))
            return false;
        // The whole byte is kept, so bits other than AngleMarker survive loading and saving.
        m_options = options;
    }
    return true;
}

std::unique_ptr<Shape> Angle::Clone() const
{
    std::unique_ptr<Angle> copy(new Angle());
    // CopyFrom receives the base part, and the angle's own members follow one by one. A new member
    // has to be added here too, or clones lose it.
    copy->CopyFrom(*this);
    copy->m_p = m_p;
    copy->m_n = m_n;
    copy->m_twoLines = m_twoLines;
    copy->m_fourth = m_fourth;
    copy->m_arrow = m_arrow;
    copy->m_options = m_options;
    return copy;
}

// ----- quantities and labels

bool Angle::Intersection(PointD& x) const
{
    if (!m_twoLines || !IsComplete())
        return false;
    auto d = [](POINT p) { return PointD{double(p.x), double(p.y)}; };
    return LineIntersection(d(m_p[0]), d(m_p[1]), d(m_p[2]), d(m_fourth), x);
}

int32_t Angle::GetPoints(std::vector<PointD>& out) const
{
    const double f = GetQuantityFactor();
    out.clear();
    for (POINT p : Placed())
        out.push_back(PointD{p.x / f, p.y / f});
    return m_n;
}

// The result is in radians from 0 to pi. In the two-line form it depends on the drawing direction,
// since each line counts as a vector from its first to its second point: reversing one line turns
// v into pi - v.
bool Angle::GetAngle(double& v) const
{
    if (!IsComplete())
        return false;
    if (!m_twoLines) {
        v = AngleAtVertex(m_p[0], m_p[1], m_p[2]);
        return true;
    }
    const double x1 = double(m_p[1].x) - m_p[0].x, y1 = double(m_p[1].y) - m_p[0].y;
    const double x2 = double(m_fourth.x) - m_p[2].x, y2 = double(m_fourth.y) - m_p[2].y;
    const double n = std::hypot(x1, y1) * std::hypot(x2, y2);
    // A line of zero length has no direction, so the angle is 0 and the call still succeeds. For
    // vectors (10,0) and (-5,0) the dot product is -50 and n is 50, which gives acos(-1) = pi.
    v = n < kLineEpsilon ? 0 : std::acos(std::clamp((x1 * x2 + y1 * y2) / n, -1.0, 1.0));
    return true;
}

bool Angle::GetEndPoint(PointD& p) const
{
    if (m_twoLines || !IsComplete())
        return false;
    const double f = GetQuantityFactor();
    p = PointD{m_p[0].x / f, m_p[0].y / f};
    return true;
}

bool Angle::GetStartPoint(PointD& p) const
{
    if (m_twoLines || !IsComplete())
        return false;
    const double f = GetQuantityFactor();
    p = PointD{m_p[2].x / f, m_p[2].y / f};
    return true;
}

bool Angle::GetCenter(PointD& p) const
{
    if (m_twoLines || !IsComplete())
        return false;
    const double f = GetQuantityFactor();
    // The mean of the three points, divided by the quantity factor: (0,0), (30,0), (0,30) with
    // factor 2 give (5,5). The cast to double comes before the additions, so large coordinates
    // cannot overflow.
    p = PointD{(double(m_p[0].x) + m_p[1].x + m_p[2].x) / (3 * f),
               (double(m_p[0].y) + m_p[1].y + m_p[2].y) / (3 * f)};
    return true;
}

int32_t Angle::GetLabelAnchor(POINT& anchor) const
{
    if (!IsComplete())
        return LabelAlignNone;
    const POINT off = labelOffset();
    const int32_t num = ZoomNumerator(), den = ZoomDenominator();
    // The label offset is in image pixels and is added before zooming: x 100, offset 5 and zoom
    // 2/1 give 210.
    auto at = [&](double x, double y) {
        anchor = POINT{int32_t(std::lround((x + off.x) * num / den)),
                       int32_t(std::lround((y + off.y) * num / den))};
    };
    if (!m_twoLines) {
        at(m_p[1].x, m_p[1].y);
        return LabelAlignTopLeft;
    }
    PointD x;
    if (!Intersection(x)) {
        at(m_p[0].x, m_p[0].y);
        return LabelAlignAbove;
    }
    const RECT img = NormalizeRect(ImageRect());
    if (x.x >= img.left && x.x <= img.right && x.y >= img.top && x.y <= img.bottom) {
        at(x.x, x.y);
        return LabelAlignAbove;
    }
    // With the crossing outside the image, the label goes to the end of the first line nearer to
    // it; equal distances choose the first point.
    const double d0 = std::hypot(m_p[0].x - x.x, m_p[0].y - x.y);
    const double d1 = std::hypot(m_p[1].x - x.x, m_p[1].y - x.y);
    const POINT nearer = d0 > d1 ? m_p[1] : m_p[0];
    at(nearer.x, nearer.y);
    return LabelAlignAbove;
}

bool Angle::GetValueText(QString& out) const
{
    if (!FormatAngle(out))
        return false;
    AppendAngleSymbol(out);
    return true;
}

// ----- property rows

void Angle::FillPropertyRows(PropertyRowList& rows, bool useCache)
{
    if (rows.Wants(RequestStyle)) {
        AddNameRow(rows);
        AddLabelFlagsRow(rows);
        const StyleGroup& g =
            MeasureDefaults.group(m_twoLines ? StyleGroupId::ANGLE4P : StyleGroupId::ANGLE);
        AddPenRows(rows, g.logpen.lopnColor);
        if (m_twoLines)
            rows.AddTripleRow(PropArrows3, m_arrow, 0, 2);
        rows.AddValueRow(PropAngleMarker, (m_options & AngleMarker) ? 1 : 0);
    }
    if (rows.Wants(RequestResults)) {
        AddAngleRowsOfShape(rows);
        if (m_twoLines && IsComplete()) {
            PointD x;
            const RECT img = NormalizeRect(ImageRect());
            const QString caption = i18n_string(QStringLiteral("ids_intersection"));
            // A crossing outside the image is listed as not available, just like a missing one, so
            // the row exists for every complete two-line angle.
            if (Intersection(x) && x.x >= img.left && x.x <= img.right && x.y >= img.top &&
                x.y <= img.bottom)
                AddPointRowD(rows, caption, x);
            else
                rows.AddResultRow(caption, i18n_string(QStringLiteral("ids_na")), ResultPointD);
        }
        Shape::FillPropertyRows(rows, useCache);
    }
    if (rows.Wants(RequestPoints)) {
        const QString format = i18n_string(QStringLiteral("ids_pointname"));
        int32_t k = 1;
        // The number replaces the text %d in the translated pattern, so other percent signs in it
        // do no harm. replace edits in place, hence the copy for each point. Row order matches the
        // index ApplyPointProperty takes, while the captions count from 1.
        for (POINT p : Placed())
            rows.AddPointRow(QString(format).replace(QLatin1String("%d"), QString::number(k++)), p);
    }
}

bool Angle::ApplyPointProperty(int32_t index, const PointRow& row)
{
    // Only points in use can be edited: index 3 needs the two-line form and a count of 4.
    if (index < 0 || index > 3 || (index == 3 && !m_twoLines) || index >= m_n)
        return false;
    POINT& target = index < 3 ? m_p[size_t(index)] : m_fourth;
    const POINT q{row.x, row.y};
    if (target == q)
        return false;
    target = q;
    Invalidate();
    OnChanged(false, true);
    return true;
}

// Label items and pen rows are offered to the base helpers first, then the angle's own ids are
// tried. False means either an id not handled here, such as the arrow row on a three-point angle,
// or a value that changes nothing; in both cases no repaint or notification follows.
bool Angle::ApplyProperty(const StyleRow& row)
{
    if (row.propertyId == PropLabelItems)
        return ApplyLabelFlagsProperty(row);
    if (ApplyPenProperty(row))
        return true;
    bool changed = false;
    if (row.propertyId == PropArrows3 && m_twoLines) {
        const int32_t v = std::clamp(row.value, 0, 2);
        changed = v != m_arrow;
        m_arrow = v;
    } else if (row.propertyId == PropAngleMarker) {
        const uint32_t next = row.value ? (m_options | AngleMarker) : (m_options & ~AngleMarker);
        changed = next != m_options;
        m_options = next;
    } else {
        return false;
    }
    if (!changed)
        return false;
    Invalidate();
    NotifyPanes(MeasureEvent::ShapeStyleEdited);
    return true;
}

bool Angle::PushLuaTable(lua_State* L) const
{
    // Leaves before anything is pushed, so a caller that gets false finds the Lua stack as it was.
    if (!IsComplete())
        return false;
    LuaNewTable(L);
    PushCommonLuaFields(L);
    LuaSetString(L, "type", QStringLiteral("angle"));
    const std::vector<POINT> pts = Placed();
    LuaSetPoints(L, "pt", pts);
    double v = 0;
    // The angle is handed over in radians, as GetAngle computes it.
    if (GetAngle(v))
        LuaSetNumber(L, "angle", v);
    return true;
}
