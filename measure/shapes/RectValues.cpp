// Rect quantities in calibrated units, value texts and label anchors, property rows and the Lua
// table.
#include "measure/shapes/Rect.h"

#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureEvent.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/PropertyRowList.h"
#include "measure/shapes/EllipseFit.h"
#include "measure/shapes/GeometryMath.h"
#include "measure/shapes/LabelFlags.h"
#include "measure/shapes/LuaBridge.h"
#include "measure/shapes/ShapeRows.h"
#include "measure/shapes/ValueTextItems.h"
#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"

#include <cmath>
#include <numbers>

namespace {

// Turns the two or three stored image points into the shape's quantities, and those into label
// text, property rows and Lua fields. The getters divide pixel distances by the quantity factor
// and return false, leaving their output alone, when the type has no such quantity; the text, row
// and Lua code relies on that to decide what to show. MeasuredEnds hides the difference between
// two-point shapes and dimension lines from the start, end and centre getters. In the other
// direction, the Apply methods write edited rows back into the shape and tell the panes or the
// base class about the change.
QString RectValueText(const char* key)
{
    return i18n_string(QLatin1String(key));
}

} // namespace

// ----- quantities

int32_t Rect::GetPoints(std::vector<PointD>& out) const
{
    // Cleared before any test, so a dimension line without its third point returns 0 together with
    // an empty list instead of stale points.
    out.clear();
    const double f = GetQuantityFactor();
    if (IsThreePointType()) {
        if (m_pointCount < 3)
            return 0;
        PointD d1, d2;
        DimensionPoints(d1, d2);
        // The factor is pixels per unit: with f = 4, a point at x = 100 is reported as 25.
        out = {PointD{d1.x / f, d1.y / f}, PointD{d2.x / f, d2.y / f}};
        return 2;
    }
    out = {PointD{P1().x / f, P1().y / f}, PointD{P2().x / f, P2().y / f}};
    return 2;
}

bool Rect::GetArea(double& v) const
{
    const double f = GetQuantityFactor();
    // One operand is made double before subtracting, so points far apart cannot overflow a 32-bit
    // difference.
    const double w = std::abs(double(P2().x) - P1().x) / f,
                 h = std::abs(double(P2().y) - P1().y) / f;
    switch (EffectiveType()) {
    case RectRectangle:
        v = w * h;
        return true;
    case RectEllipse:
        // The axes are w and h, so the area pi * (w/2) * (h/2) becomes pi/4 * w * h; a 40 by 20
        // ellipse gives about 628.3.
        v = std::abs(std::numbers::pi / 4 * w * h);
        return true;
    default:
        return false;
    }
}

bool Rect::GetLength(double& v) const
{
    const double f = GetQuantityFactor();
    const double dx = double(P2().x) - P1().x, dy = double(P2().y) - P1().y;
    switch (EffectiveType()) {
    case RectRectangle:
        v = 2 * (std::abs(dx) / f + std::abs(dy) / f);
        return true;
    // An ellipse with one zero axis is a flat segment traversed there and back, so its perimeter
    // is twice the other axis: dx 0, dy 30 and f 10 give 6. With both axes non-zero the perimeter
    // formula is given the semi-axes, hence 2 * f.
    case RectEllipse:
        if (dx == 0)
            v = 2 * std::abs(dy) / f;
        else if (dy == 0)
            v = 2 * std::abs(dx) / f;
        else
            v = RamanujanEllipsePerimeter(std::abs(dx) / (2 * f), std::abs(dy) / (2 * f));
        return true;
    case RectArrow:
    case RectUnused:
        return false;
    default:
        // For a line with dx 30, dy 40 and f 10 this is the root of 9 + 16, which is 5 units.
        v = std::sqrt((dx / f) * (dx / f) + (dy / f) * (dy / f));
        return true;
    }
}

bool Rect::GetAngle(double& v) const
{
    if (!IsLineType() && !IsThreePointType())
        return false;
    v = SegmentAngle(P1(), P2());
    return true;
}

// The results stay in image pixels; callers that report them divide by the quantity factor
// themselves. On false neither output is written, so callers must test the result before using the
// points.
bool Rect::MeasuredEnds(PointD& first, PointD& second) const
{
    if (IsThreePointType()) {
        if (m_pointCount < 3)
            return false;
        DimensionPoints(first, second);
        return true;
    }
    first = PointD{double(P1().x), double(P1().y)};
    second = PointD{double(P2().x), double(P2().y)};
    return true;
}

// The list shows GetEndPoint under "Start" and GetStartPoint under "End", as arcs, angles and
// dimension lines fill them with the point they begin at and the one they end at; a line or a
// rectangle does the same, so its first click is listed as its start.
bool Rect::GetEndPoint(PointD& p) const
{
    const uint32_t t = EffectiveType();
    // An ellipse is refused because its two defining points are corners of its bounding box, not
    // ends on the curve.
    if (!IsThreePointType() && (t == RectEllipse || t == RectUnused))
        return false;
    PointD first, second;
    if (!MeasuredEnds(first, second))
        return false;
    const double f = GetQuantityFactor();
    p = PointD{first.x / f, first.y / f};
    return true;
}

bool Rect::GetStartPoint(PointD& p) const
{
    const uint32_t t = EffectiveType();
    if (!IsThreePointType() && (t == RectEllipse || t == RectUnused))
        return false;
    PointD first, second;
    if (!MeasuredEnds(first, second))
        return false;
    const double f = GetQuantityFactor();
    // Mirrors GetEndPoint but takes the second measured end; the two must stay opposite, or the
    // list would show one point twice.
    p = PointD{second.x / f, second.y / f};
    return true;
}

bool Rect::GetCenter(PointD& p) const
{
    PointD first, second;
    if (!MeasuredEnds(first, second))
        return false;
    const double f = GetQuantityFactor();
    // Halving and unit conversion happen in one division: x values 10 and 30 with f 4 give 40 / 8
    // = 5. For a rectangle or ellipse the midpoint of the two corners is the centre of the shape.
    p = PointD{(first.x + second.x) / (2 * f), (first.y + second.y) / (2 * f)};
    return true;
}

bool Rect::GetRadii(double& first, double& second) const
{
    if (EffectiveType() != RectEllipse)
        return false;
    const double f = GetQuantityFactor();
    // The first radius is the horizontal semi-axis and the second the vertical one, whichever is
    // longer, so callers must not take the first as the major axis.
    first = std::abs(double(P2().x) - P1().x) / (2 * f);
    second = std::abs(double(P2().y) - P1().y) / (2 * f);
    return true;
}

bool Rect::GetWidth(double& v) const
{
    if (EffectiveType() != RectRectangle)
        return false;
    v = std::abs(double(P2().x) - P1().x) / GetQuantityFactor();
    return true;
}

bool Rect::GetHeight(double& v) const
{
    if (EffectiveType() != RectRectangle)
        return false;
    v = std::abs(double(P2().y) - P1().y) / GetQuantityFactor();
    return true;
}

bool Rect::GetEccentricity(double& v) const
{
    const double dx = double(P2().x) - P1().x, dy = double(P2().y) - P1().y;
    // A zero axis is refused here, which also protects the division by dy below.
    if (EffectiveType() != RectEllipse || dx == 0 || dy == 0)
        return false;
    // k is the squared ratio of the axes, so the quantity factor would cancel and is not needed.
    // Inverting a k above 1 makes it minor over major in either orientation: 50 by 30 gives 2.78,
    // then 0.36, and the result is 0.8. A circle gives 0.
    double k = dx * dx / (dy * dy);
    if (k > 1)
        k = 1 / k;
    v = std::sqrt(1 - k);
    return true;
}

bool Rect::GetRadiusDifference(double& v) const
{
    double a = 0, b = 0;
    if (!GetRadii(a, b))
        return false;
    v = std::abs(a - b);
    return true;
}

bool Rect::ComputePixelStats(PixelStats& out) const
{
    const uint32_t t = EffectiveType();
    if (t != RectRectangle && t != RectEllipse)
        return false;
    const PackedDib* image = StatsSource();
    // The bounds may be reversed when the second click lies above or left of the first, so they
    // are normalised before the empty test; otherwise such a shape would be rejected as empty.
    const RECT box = NormalizeRect(bounds());
    // The null test comes first because IsStatsImage is given the pointer. A box without width or
    // height covers no pixels and yields no statistics.
    if (!image || !IsStatsImage(image) || box.left >= box.right || box.top >= box.bottom)
        return false;
    // The region is reduced to pixel spans, by box or by ellipse, so that both types share the
    // same statistics code.
    const std::vector<PixelSpan> spans =
        t == RectRectangle ? RectRegionSpans(image, box) : EllipseRegionSpans(image, box);
    return StatsFromSpans(image, spans, out);
}

// ----- labels

bool Rect::HasValueLabel() const
{
    const uint32_t t = EffectiveType();
    return t != RectUnused && t != RectArrow;
}

int32_t Rect::GetLabelAnchor(POINT& anchor) const
{
    const RECT R = NormalizeRect(bounds());
    const int32_t mx = (R.left + R.right) / 2, my = (R.top + R.bottom) / 2;
    const int32_t d = ScaleDpiX(4);
    const POINT off = labelOffset();
    // The user's label offset is added in image pixels before the conversion to view coordinates,
    // so a moved label keeps its place relative to the shape. The returned code tells how the text
    // is aligned to the anchor.
    auto at = [&](POINT p, int32_t code) {
        anchor = ImageToViewPoint(POINT{p.x + off.x, p.y + off.y});
        return code;
    };
    switch (EffectiveType()) {
    case RectLine:
    case RectVLine:
    case RectArrow:
        // Position 1 puts the label at the first click; any other value puts it at the middle of
        // the line, moved right by d so the text does not start on the line itself.
        if (labelPosition() == 1)
            return at(P1(), LabelAlignAbove);
        return at(POINT{mx + d, my}, LabelAlignCentred);
    case RectHLine:
        if (labelPosition() == 1)
            return at(P1(), LabelAlignAbove);
        // No sideways shift is needed for a horizontal line, since the text is aligned above it.
        return at(POINT{mx, my}, LabelAlignAbove);
    case RectEllipse:
        return at(POINT{R.left, my}, LabelAlignAbove);
    case RectLine3P:
    case RectVLine3P:
    case RectHLine3P:
        // With fewer than two points there is no line to label, and anchor is left unwritten;
        // callers must check for LabelAlignNone.
        if (m_pointCount < 2)
            return LabelAlignNone;
        if (m_pointCount == 2)
            return at(POINT{mx + d, my}, LabelAlignCentred);
        {
            PointD d1, d2;
            DimensionPoints(d1, d2);
            // Once complete, the label follows the dimension line instead of the measured points.
            // Ends at x 10 and 21 have their middle at 15.5, which rounds to 16 before d is added.
            const POINT m{int32_t(std::lround((d1.x + d2.x) / 2)) + d,
                          int32_t(std::lround((d1.y + d2.y) / 2))};
            return at(m, LabelAlignCentred);
        }
    default:
        return at(POINT{R.left, R.top}, LabelAlignAbove);
    }
}

bool Rect::GetValueText(QString& out) const
{
    out.clear();
    const bool calibrated = IsShapeCalibrated();
    const uint64_t flags = labelFlags();
    const uint32_t t = EffectiveType();
    // Lines and dimension lines have a single value, so the label flags that select items for
    // closed shapes are not consulted.
    if (IsLineType() || IsThreePointType()) {
        if (!FormatLength(out))
            return false;
        AppendLengthUnit(out, calibrated);
        return true;
    }
    if (t != RectRectangle && t != RectEllipse)
        return false;
    ValueTextItems items(flags);
    QString v;
    // The flag is tested before the value is formatted, here and below, so an item that is
    // switched off costs no calculation. The order of these tests is the order in which items are
    // added.
    if ((flags & LabelBit(LabelArea)) && FormatArea(v)) {
        AppendAreaUnit(v, calibrated);
        items.Add("ids_sheet4", v);
    }
    if ((flags & LabelBit(LabelPerimeter)) && FormatPerimeter(v)) {
        AppendLengthUnit(v, calibrated);
        items.Add("ids_perimeter", v);
    }
    if (t == RectRectangle && (flags & LabelBit(LabelWidthHeight))) {
        if (FormatWidth(v))
            items.Add("ids_width", v);
        if (FormatHeight(v))
            items.Add("ids_height", v);
    }
    if (t == RectEllipse) {
        if ((flags & LabelBit(LabelAxes)) && FormatDiameter(v)) {
            AppendLengthUnit(v, calibrated);
            items.Add("ids_labelaxis", v);
        }
        if ((flags & LabelBit(LabelEccentricity)) && FormatEccentricity(v))
            items.Add("ids_ecce", v);
    }
    // The mean is cached in the shape, so the label asks the caching form.
    if ((flags & LabelBit(LabelMeanIntensity)) &&
        const_cast<Rect*>(this)->FormatMeanIntensity(v, true))
        items.Add("ids_meanintensity", v);
    return items.Take(out);
}

// ----- property rows

void Rect::FillPropertyRows(PropertyRowList& rows, bool useCache)
{
    const uint32_t t = EffectiveType();
    const MeasureStyleDefaults& d = MeasureDefaults;
    // The three requests are independent tests, not alternatives, so one call can fill style,
    // result and point rows together, in this order.
    if (rows.Wants(RequestStyle)) {
        AddNameRow(rows);
        if (t != RectArrow)
            AddLabelFlagsRow(rows);
        if (t == RectRectangle || t == RectEllipse) {
            const StyleGroup& g =
                d.group(t == RectRectangle ? StyleGroupId::RECTANGLE : StyleGroupId::ELLIPSE);
            // The colour passed along comes from the type's default style group, not from the
            // shape, so the row can carry both the current and the default colour.
            AddPenRows(rows, g.logpen.lopnColor);
            AddFillRows(rows, g.logbrush.lbColor);
        } else if (IsLineType()) {
            rows.AddLabelPositionRow(labelPosition());
            AddPenRows(rows, d.group(StyleGroupId::LINE).logpen.lopnColor);
            rows.AddTripleRow(PropArrowStart, m_arrow1, 0, 5);
            rows.AddTripleRow(PropArrowEnd, m_arrow2, 0, 5);
            rows.AddValueRow(PropMidpoint, (m_lineFlags & RectMidpoint) ? 1 : 0);
            rows.AddValueRow(PropAuxiliary, (m_lineFlags & RectAuxiliary) ? 1 : 0);
        } else if (t == RectArrow) {
            rows.AddTripleRow(PropPenWidth, pen().lopnWidth.x, 0, 8);
            rows.AddPairRow(PropPenColor, int32_t(pen().lopnColor),
                            int32_t(d.group(StyleGroupId::ARROW).logpen.lopnColor));
            rows.AddTripleRow(PropArrowHead, m_arrow2, 0, 1);
        } else if (IsThreePointType()) {
            AddPenRows(rows, d.group(StyleGroupId::LINE3P).logpen.lopnColor);
            // One row stands for both ends. Showing m_arrow1 is enough after an edit, because
            // ApplyProperty writes the same value to both arrows.
            rows.AddTripleRow(PropArrows3, m_arrow1, 0, 2);
        }
    }
    if (rows.Wants(RequestResults)) {
        if (t == RectRectangle) {
            AddWidthRow(rows);
            AddHeightRow(rows);
            // For a closed shape GetLength yields the perimeter, so the length row is reused under
            // the perimeter's name.
            AddLengthRow(rows, RectValueText("ids_perimeter"));
            AddAreaRow(rows);
        } else if (t == RectEllipse) {
            AddCenterRow(rows, RectValueText("ids_sheet2"));
            QString axes;
            // The axes row is added even when the value cannot be formatted, with the
            // not-available text in its place.
            rows.AddResultRow(RectValueText("ids_axes"),
                              FormatDiameter(axes) ? axes : NotAvailableText(), ResultAxes);
            AddLengthRow(rows, RectValueText("ids_perimeter"));
            AddAreaRow(rows);
            AddEccentricityRow(rows);
        } else if (IsLineType() || IsThreePointType()) {
            AddPointRow(rows, RectValueText("ids_sheet7"), P1());
            AddPointRow(rows, RectValueText("ids_sheet8"), P2());
            AddLengthRow(rows, RectValueText("ids_sheet5"));
            // Both differences are taken in the same direction, P1 minus P2, so their signs cancel
            // in a ratio.
            AddSlopeRow(rows, double(P1().x) - P2().x, double(P1().y) - P2().y);
            AddAngleRowsOfShape(rows);
        }
        Shape::FillPropertyRows(rows, useCache);
        if (t == RectRectangle || t == RectEllipse)
            AddPixelStatRows(rows, useCache);
    }
    if (rows.Wants(RequestPoints)) {
        if (IsThreePointType()) {
            const QString format = RectValueText("ids_pointname");
            const POINT pts[3] = {P1(), P2(), m_third};
            // Just the points placed so far are listed, and the limit of 3 keeps the index inside
            // pts. The format is copied on each pass because replace changes the string in place,
            // and a changed one would have no %d left for the next point.
            for (int32_t i = 0; i < m_pointCount && i < 3; ++i)
                rows.AddPointRow(
                    QString(format).replace(QLatin1String("%d"), QString::number(i + 1)), pts[i]);
        } else {
            rows.AddPointRow(RectValueText("ids_sheet7"), P1());
            rows.AddPointRow(RectValueText("ids_sheet8"), P2());
        }
    }
}

// The result tells whether the property belongs to this shape, not whether anything changed;
// setting a value the shape already has still returns true.
bool Rect::ApplyProperty(const StyleRow& row)
{
    const uint32_t t = EffectiveType();
    if (row.propertyId == PropLabelItems)
        return ApplyLabelFlagsProperty(row);
    if (t == RectRectangle || t == RectEllipse)
        return ApplyPenProperty(row) || ApplyFillProperty(row);
    bool changed = false;
    if (IsLineType()) {
        switch (row.propertyId) {
        case PropLabelPosition:
            return ApplyLabelPositionProperty(row);
        case PropMidpoint:
        case PropAuxiliary: {
            const uint32_t bit = row.propertyId == PropMidpoint ? RectMidpoint : RectAuxiliary;
            // One bit is set or cleared without touching the other: flags 0x1 with the auxiliary
            // line switched on become 0x3, and switching the midpoint off then leaves 0x2.
            const uint32_t next = row.value ? (m_lineFlags | bit) : (m_lineFlags & ~bit);
            changed = next != m_lineFlags;
            m_lineFlags = next;
            break;
        }
        case PropArrowStart:
            changed = m_arrow1 != row.value;
            m_arrow1 = row.value;
            break;
        case PropArrowEnd:
            changed = m_arrow2 != row.value;
            m_arrow2 = row.value;
            break;
        default:
            return ApplyPenProperty(row);
        }
    } else if (t == RectArrow) {
        if (row.propertyId != PropArrowHead)
            return ApplyPenProperty(row);
        changed = m_arrow2 != row.value;
        m_arrow2 = row.value;
    } else if (IsThreePointType()) {
        if (row.propertyId != PropArrows3)
            return ApplyPenProperty(row);
        // Both arrows are compared, so a shape whose two values differ is still brought to a
        // common value when the new one equals just one of them.
        changed = m_arrow1 != row.value || m_arrow2 != row.value;
        m_arrow1 = m_arrow2 = row.value;
    } else {
        return false;
    }
    // Repainting and telling the panes are skipped when the value is the same, so re-entering it
    // causes no event.
    if (changed) {
        Invalidate();
        NotifyPanes(MeasureEvent::ShapeStyleEdited);
    }
    return true;
}

bool Rect::ApplyPointProperty(int32_t index, const PointRow& row)
{
    const uint32_t t = EffectiveType();
    if (index == 2 && IsThreePointType()) {
        const POINT q{row.x, row.y};
        // An unchanged third point returns false before anything is stored or announced.
        if (q == m_third)
            return false;
        m_third = q;
        ChangedAtOnce();
        return true;
    }
    // The axis-bound types are handled here so that the base class does not write both
    // coordinates. For a RectHLine with P1 at (10,20), a row of (50,99) leads to SetP1 with
    // (50,20).
    if ((index == 0 || index == 1) && (t == RectVLine || t == RectHLine)) {
        POINT p = index == 0 ? P1() : P2();
        // Only the free coordinate of an axis-bound line is edited; the fixed one is ignored.
        if (t == RectHLine)
            p.x = row.x;
        else
            p.y = row.y;
        if (index == 0)
            SetP1(p);
        else
            SetP2(p);
        ChangedAtOnce();
        return true;
    }
    // This refuses a third point for types that have just two. For the remaining types, points 0
    // and 1 are left to the base class.
    if (index > 1)
        return false;
    return Shape::ApplyPointProperty(index, row);
}

// ----- Lua

bool Rect::PushLuaTable(lua_State* L) const
{
    const uint32_t t = EffectiveType();
    // The refusal comes before the table is created, so a false result leaves nothing on the Lua
    // stack for the caller to remove.
    if (t == RectArrow || t == RectUnused || (IsThreePointType() && m_pointCount < 3))
        return false;
    LuaNewTable(L);
    PushCommonLuaFields(L);
    // The script receives the two defining points, also for dimension lines; the third point is
    // not among them.
    const POINT pts[2] = {P1(), P2()};
    LuaSetPoints(L, "pt", std::span<const POINT>(pts, 2));
    double v = 0, w = 0;
    if (t == RectRectangle) {
        LuaSetString(L, "type", QStringLiteral("rect"));
        if (GetWidth(v))
            LuaSetNumber(L, "width", v);
        if (GetHeight(v))
            LuaSetNumber(L, "height", v);
    } else if (t == RectEllipse) {
        LuaSetString(L, "type", QStringLiteral("ellipse2p"));
        // A field is set just when its getter succeeds, so scripts must expect it to be missing:
        // an ellipse with a zero axis has a radius pair but no eccentricity.
        if (GetEccentricity(v))
            LuaSetNumber(L, "eccentricity", v);
        if (GetRadii(v, w))
            LuaSetPair(L, "radius", v, w);
    } else {
        // Lines and completed dimension lines share this type name, so a script cannot tell them
        // apart by it.
        LuaSetString(L, "type", QStringLiteral("line"));
    }
    // Lines have no area, so their tables lack this field. The length field below holds the
    // perimeter for rectangles and ellipses.
    if (GetArea(v))
        LuaSetNumber(L, "area", v);
    if (GetLength(v))
        LuaSetNumber(L, "length", v);
    return true;
}
