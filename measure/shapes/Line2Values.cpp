// Line2: quantities, the value text, the label anchor and the property rows.
#include "measure/shapes/Line2.h"

#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureEvent.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/PropertyRowList.h"
#include "measure/shapes/GeometryMath.h"
#include "measure/shapes/LabelFlags.h"
#include "measure/shapes/ShapeRows.h"
#include "measure/shapes/ValueFormat.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"

#include <cmath>

namespace {

PointD ValuesPointD(POINT p)
{
    return PointD{double(p.x), double(p.y)};
}

QString Line2ValueText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

bool Has(uint64_t flags, LabelItem item)
{
    return (flags & LabelBit(item)) != 0;
}

} // namespace

// Length in calibrated units: each pixel difference is divided by the quantity factor before the
// root is taken. From (0,0) to (30,40) with a factor of 10 this gives 3 and 4, hence 5. Converting
// to double first keeps the subtraction from overflowing.
double Line2::Len(POINT a, POINT b) const
{
    const double f = GetQuantityFactor();
    const double dx = std::abs(double(a.x) - b.x) / f, dy = std::abs(double(a.y) - b.y) / f;
    return std::sqrt(dx * dx + dy * dy);
}

// Line2Vertical4 already counts with its first line, since that has a length. The other fixed
// kinds need all their clicks, and list kinds need one point beyond the base segment.
bool Line2::HasMeasurement() const
{
    switch (m_subtype) {
    case Line2Parallel2:
    case Line2ProfileDegree:
    case Line2FlatnessRatio:
        return m_count >= 4;
    case Line2Vertical4:
        return m_count >= 2;
    case Line2Vertical3:
        return m_count >= 3;
    case Line2Parallel4:
        return m_count >= 8;
    case Line2Parallel3:
        return m_count == 3;
    default:
        return m_list.size() >= 3;
    }
}

// Must name the same kinds that GetValueText and GetLabelAnchor serve. The remaining kinds get no
// text from GetValueText; ExtraLabels supplies theirs.
bool Line2::HasValueLabel() const
{
    return m_subtype == Line2ProfileDegree || m_subtype == Line2FlatnessRatio || IsListKind();
}

// Gives the length of the first line, except for Line2Vertical3, where it is the length of the
// perpendicular. Kinds without a single length return false and leave v alone.
bool Line2::GetLength(double& v) const
{
    switch (m_subtype) {
    case Line2Parallel2:
    case Line2Vertical4:
    case Line2ProfileDegree:
    case Line2FlatnessRatio:
        if (m_count < 2)
            return false;
        v = Len(m_p[0], m_p[1]);
        return true;
    case Line2Vertical3:
        // With three points, slot 3 counts as the foot only if it differs from the third point;
        // otherwise there is no perpendicular to measure yet.
        if (m_count < 3 || (m_count == 3 && m_p[3] == m_p[2]))
            return false;
        v = Len(m_p[2], m_p[3]);
        return true;
    case Line2VerticalAny:
        if (m_list.size() < 2)
            return false;
        v = Len(m_list[0], m_list[1]);
        return true;
    default:
        return false;
    }
}

// Only four-point kinds whose second line is drawn by hand have a second length. The perpendicular
// of Line2Vertical3 is already reported by GetLength.
bool Line2::GetSecondLength(double& v) const
{
    if (m_count != 4 || (m_subtype != Line2Parallel2 && m_subtype != Line2Vertical4 &&
                         m_subtype != Line2ProfileDegree && m_subtype != Line2FlatnessRatio))
        return false;
    v = Len(m_p[2], m_p[3]);
    return true;
}

// What counts as the distance depends on the kind: the gap between two lines, between two centre
// lines, from a point to the base, or a sum over the list. The result is divided by the quantity
// factor. DimensionSegment and the Lua table rely on the return value to tell whether there is
// anything to show.
bool Line2::GetDistance(double& v) const
{
    const double f = GetQuantityFactor();
    switch (m_subtype) {
    case Line2Parallel2:
        // A line whose ends coincide has no direction, so no distance to it is offered.
        if (m_count < 4 || m_p[0] == m_p[1] || m_p[2] == m_p[3])
            return false;
        v = ParallelLineDistance(ValuesPointD(m_p[0]), ValuesPointD(m_p[1]), ValuesPointD(m_p[2]),
                                 ValuesPointD(m_p[3])) /
            f;
        return true;
    case Line2Parallel4: {
        if (m_count < 8)
            return false;
        PointD a, b, c, d;
        CentreLine(0, a, b);
        CentreLine(1, c, d);
        if (a == b || c == d)
            return false;
        // Doubled coordinates keep the half-pixel centre lines exact.
        auto twice = [](PointD p) { return PointD{2 * p.x, 2 * p.y}; };
        // A centre line at x = 10.5 goes in as 21; halving the result undoes the doubling before
        // the quantity factor is applied.
        v = ParallelLineDistance(twice(a), twice(b), twice(c), twice(d)) / 2 / f;
        return true;
    }
    case Line2Parallel3:
        if (m_count != 3)
            return false;
        v = Line2PointLineDistance(ValuesPointD(m_p[2]), ValuesPointD(m_p[0]),
                                   ValuesPointD(m_p[1])) /
            f;
        return true;
    case Line2ParallelAny:
        if (m_list.size() < 3)
            return false;
        // The total for parallels is the direct distance from the last point to the base line, not
        // the sum of the spacings, and it does not depend on the cumulative option.
        v = Line2PointLineDistance(ValuesPointD(m_list.back()), ValuesPointD(m_list[0]),
                                   ValuesPointD(m_list[1])) /
            f;
        return true;
    case Line2VerticalAny: {
        // A sum needs at least two perpendiculars, hence four points. With only one, the spacing
        // itself is the whole answer.
        if (m_list.size() < 4)
            return false;
        double sum = 0, s = 0;
        for (int32_t i = 0; i + 2 < int32_t(m_list.size()); ++i) {
            // The return value can be ignored: the loop limit keeps i in range and the list has at
            // least four points, so the call succeeds.
            GetSegmentLength(i, s);
            sum += s;
        }
        v = sum;
        return true;
    }
    default:
        return false;
    }
}

// The base segment takes two points and each further one makes a spacing: five points give three.
uint32_t Line2::GetSegmentCount() const
{
    return IsListKind() && m_list.size() >= 3 ? uint32_t(m_list.size() - 2) : 0;
}

// The index is zero-based and counts the points after the base segment; -1 asks for the last one.
// An index outside the list returns false.
bool Line2::GetSegmentLength(int32_t index, double& v) const
{
    if (!IsListKind() || m_list.size() < 3)
        return false;
    if (index == -1)
        index = int32_t(m_list.size()) - 3;
    if (index < 0 || index + 2 >= int32_t(m_list.size()))
        return false;
    const double f = GetQuantityFactor();
    const PointD l0 = ValuesPointD(m_list[0]), l1 = ValuesPointD(m_list[1]),
                 p = ValuesPointD(m_list[size_t(index + 2)]);
    // Perpendiculars are measured to the base line in every case. Parallels are too when the
    // option is cumulative, and the first one has no predecessor anyway.
    if (m_subtype == Line2VerticalAny || index == 0 || cumulative()) {
        v = Line2PointLineDistance(p, l0, l1) / f;
        return true;
    }
    // The spacing to the previous parallel: the base segment's copy centred at L(i+1).
    const PointD c = ValuesPointD(m_list[size_t(index + 1)]);
    // For base (0,0)-(10,0), a previous point (4,6) and p at (7,15), m is (5,0), the copy runs
    // from (-1,6) to (9,6) and the spacing is 9 before scaling.
    const PointD m{(l0.x + l1.x) / 2, (l0.y + l1.y) / 2};
    const PointD a{l0.x + c.x - m.x, l0.y + c.y - m.y}, b{l1.x + c.x - m.x, l1.y + c.y - m.y};
    v = Line2PointLineDistance(p, a, b) / f;
    return true;
}

// For fixed kinds this is the mean of the two line lengths, for list kinds the mean of the
// spacings. With the cumulative option those spacings all start at the base, so the mean is that
// of the distances to the base.
bool Line2::GetMeanSegmentLength(double& v) const
{
    if (!IsListKind()) {
        double a = 0, b = 0;
        if (!GetLength(a) || !GetSecondLength(b))
            return false;
        v = (a + b) / 2;
        return true;
    }
    // One spacing alone has no mean, so four points are required; n is then at least 2 and the
    // division is defined.
    if (m_list.size() < 4)
        return false;
    double sum = 0, s = 0;
    const int32_t n = int32_t(m_list.size()) - 2;
    for (int32_t i = 0; i < n; ++i) {
        GetSegmentLength(i, s);
        sum += s;
    }
    v = sum / n;
    return true;
}

// The angle of the first line or of the base segment, taken from raw pixels because dividing both
// coordinates by one factor would not turn it.
bool Line2::GetAngle(double& v) const
{
    if (m_subtype == Line2ProfileDegree || m_subtype == Line2FlatnessRatio)
        return false;
    if (IsListKind()) {
        if (m_list.size() < 2)
            return false;
        v = SegmentAngle(m_list[0], m_list[1]);
        return true;
    }
    if (m_count < 2)
        return false;
    v = SegmentAngle(m_p[0], m_p[1]);
    return true;
}

// Line2Vertical3 answers only when its foot is counted as the fourth point, a stricter test than
// the one in GetLength.
bool Line2::GetSecondAngle(double& v) const
{
    if ((m_subtype != Line2Vertical4 && m_subtype != Line2Vertical3) || m_count < 4)
        return false;
    v = SegmentAngle(m_p[2], m_p[3]);
    return true;
}

// Hands out the defining points in calibrated units and returns how many there are. Kinds not
// handled here give an empty list and 0, since out is cleared first.
int32_t Line2::GetPoints(std::vector<PointD>& out) const
{
    out.clear();
    const double f = GetQuantityFactor();
    auto scaled = [f](PointD p) { return PointD{p.x / f, p.y / f}; };
    if (m_subtype == Line2Parallel2 || m_subtype == Line2Vertical4 || m_subtype == Line2Vertical3) {
        for (int32_t i = 0; i < m_count && i < 4; ++i)
            out.push_back(scaled(ValuesPointD(m_p[size_t(i)])));
    } else if (m_subtype == Line2Parallel4 && m_count == 8) {
        // Line2Parallel4 reports the four ends of its two centre lines and not its eight clicked
        // points, and nothing at all before it has all eight.
        PointD a, b, c, d;
        CentreLine(0, a, b);
        CentreLine(1, c, d);
        out = {scaled(a), scaled(b), scaled(c), scaled(d)};
    }
    return int32_t(out.size());
}

// The perpendicular of Line2Vertical3 is seen as running from the foot to the clicked point, so
// the clicked point is its end.
bool Line2::GetEndPoint(PointD& p) const
{
    if (m_subtype != Line2Vertical3 || m_count < 4)
        return false;
    const double f = GetQuantityFactor();
    p = PointD{m_p[2].x / f, m_p[2].y / f};
    return true;
}

// The foot in slot 3 is the start of the perpendicular; see GetEndPoint for the other end.
bool Line2::GetStartPoint(PointD& p) const
{
    if (m_subtype != Line2Vertical3 || m_count < 4)
        return false;
    const double f = GetQuantityFactor();
    p = PointD{m_p[3].x / f, m_p[3].y / f};
    return true;
}

// ----- labels

int32_t Line2::GetLabelAnchor(POINT& anchor) const
{
    POINT p;
    if ((m_subtype == Line2ProfileDegree || m_subtype == Line2FlatnessRatio) && m_count >= 1)
        p = m_p[0];
    else if (IsListKind() && !m_list.empty())
        p = m_list[0];
    else
        return LabelAlignNone;
    // The offset is in image pixels and is added before the conversion, so it grows and shrinks
    // with the zoom. When the kind has no value label, the function has returned earlier and
    // anchor is untouched.
    anchor = ImageToViewPoint(POINT{p.x + labelOffset().x, p.y + labelOffset().y});
    return LabelAlignAbove;
}

// Builds the text of the main label for the two ratio kinds and the list kinds. A false return
// means there is nothing to show, because the items are switched off or the points do not suffice
// yet.
bool Line2::GetValueText(QString& out) const
{
    out.clear();
    const uint64_t flags = labelFlags();
    if (m_subtype == Line2FlatnessRatio)
        return Has(flags, LabelFlatnessRatio) && FormatFlatnessRatio(out);
    if (m_subtype == Line2ProfileDegree) {
        if (!Has(flags, LabelProfileDegree) || !FormatProfileDegree(out))
            return false;
        // The percent sign follows the same default setting that shows or hides units.
        if (MeasureDefaults.DrawSize_Unit)
            out += QLatin1Char('%');
        return true;
    }
    if (!IsListKind())
        return false;
    // Captions appear only when several items are switched on; a single value stands without one.
    const bool multi = IsMultiItemLabel(flags);
    const bool calibrated = IsShapeCalibrated();
    // Appends one line if the item is switched on and its value exists. Because of the ok test, a
    // v left over from the previous getter is never printed.
    auto item = [&](LabelItem bit, const char* caption, bool ok, double v) {
        if (!Has(flags, bit) || !ok)
            return;
        QString value = FormatSingle(v);
        AppendLengthUnit(value, calibrated);
        // The line break goes in front of a further item, so the text has none at its end
        // whichever items are missing.
        if (!out.isEmpty())
            out += QLatin1Char('\n');
        out += multi ? Line2ValueText(caption) + QStringLiteral(": ") + value : value;
    };
    double v = 0;
    // The getter runs in a statement of its own. Inside the argument list, v could be read before
    // the getter had set it, since C++ does not fix the order in which arguments are evaluated.
    bool ok = GetLength(v);
    item(LabelLength, "ids_sheet5", ok, v);
    ok = GetDistance(v);
    item(LabelTotalDistance, "ids_ttldistance", ok, v);
    ok = GetMeanSegmentLength(v);
    item(LabelAverageDistance, "ids_avgdistance", ok, v);
    return !out.isEmpty();
}

// ----- property rows

void Line2::FillPropertyRows(PropertyRowList& rows, bool useCache)
{
    // Fills the style, result and point rows, each block only if rows asks for it. ApplyProperty
    // and ApplyPointProperty take the edits made in the style and point rows, so a new editable
    // row needs a matching case there.
    const MeasureStyleDefaults& d = MeasureDefaults;
    const auto groupOf = [&]() {
        switch (m_subtype) {
        case Line2Parallel4:
            return StyleGroupId::PARALLEL4;
        case Line2Parallel3:
            return StyleGroupId::PARALLEL3;
        case Line2ParallelAny:
        case Line2VerticalAny:
            return StyleGroupId::PARALLELANY;
        case Line2Vertical4:
        case Line2Vertical3:
            return StyleGroupId::VERTICAL;
        default:
            return StyleGroupId::PARALLEL;
        }
    };
    const StyleGroup& g = d.group(groupOf());
    // These three kinds get no rows for the auxiliary pen.
    const bool withAux = m_subtype != Line2Parallel3 && m_subtype != Line2ProfileDegree &&
                         m_subtype != Line2FlatnessRatio;
    if (rows.Wants(RequestStyle)) {
        AddNameRow(rows);
        AddLabelFlagsRow(rows);
        AddPenRows(rows, g.logpen.lopnColor);
        if (withAux) {
            rows.AddValueRow(PropAuxiliary, m_blogpenx ? 1 : 0);
            rows.AddTripleRow(PropAuxWidth, m_logpenx.lopnWidth.x, 0, 8);
            // The row carries the default colour next to the current one, so the default has to
            // come from the group that fits the kind; the plain parallel group serves the rest.
            COLORREF auxDefault = d.parallelAux.logpenx.lopnColor;
            if (m_subtype == Line2Parallel4)
                auxDefault = d.parallel4Aux.logpenx.lopnColor;
            else if (IsListKind())
                auxDefault = d.parallelAnyAux.logpenx.lopnColor;
            else if (m_subtype == Line2Vertical4 || m_subtype == Line2Vertical3)
                auxDefault = d.verticalAux.logpenx.lopnColor;
            rows.AddPairRow(PropAuxColor, int32_t(m_logpenx.lopnColor), int32_t(auxDefault));
            rows.AddTripleRow(PropAuxStyle, int32_t(m_logpenx.lopnStyle), 0, 4);
        }
        if (m_subtype == Line2ParallelAny)
            rows.AddValueRow(PropCumulative, cumulative() ? 1 : 0);
    }
    if (rows.Wants(RequestResults)) {
        switch (m_subtype) {
        case Line2Vertical4: {
            AddLengthRow(rows, Line2ValueText("ids_sheet5"));
            PointD foot;
            if (GetFoot(foot))
                AddPointRowD(rows, Line2ValueText("ids_foot"), foot);
            break;
        }
        case Line2Parallel4:
            break;
        case Line2Parallel3:
            AddDistanceRow(rows, Line2ValueText("ids_sheet9"));
            break;
        case Line2VerticalAny:
            AddLengthRow(rows, Line2ValueText("ids_sheet5"));
            AddDistanceRow(rows, Line2ValueText("ids_ttldistance"));
            break;
        case Line2ParallelAny:
            AddDistanceRow(rows, Line2ValueText("ids_ttldistance"));
            break;
        default:
            AddLengthRow(rows, Line2ValueText("ids_sheet5"));
            break;
        }
        QString text;
        // A ratio that cannot be computed yet still gets its row, filled with the not-available
        // text, so the row does not come and go while points are set.
        if (m_subtype == Line2FlatnessRatio)
            rows.AddResultRow(Line2ValueText("ids_fratio"),
                              FormatFlatnessRatio(text) ? text : NotAvailableText(), 27);
        if (m_subtype == Line2ProfileDegree)
            rows.AddResultRow(Line2ValueText("ids_pdegree"),
                              FormatProfileDegree(text) ? text : NotAvailableText(), 25);
        if (m_subtype == Line2Parallel2 || m_subtype == Line2Parallel4)
            AddDistanceRow(rows, Line2ValueText("ids_sheet9"));
        if (IsListKind()) {
            AddMeanSegmentLengthRow(rows, Line2ValueText("ids_avgdistance"));
            AddLengthDeviationRow(rows);
            rows.AddSegmentRow(this, Line2ValueText("ids_segdistance"), ResultSegmentLengths);
        }
        if (m_subtype != Line2ProfileDegree && m_subtype != Line2FlatnessRatio) {
            AddAngleRowsOfShape(rows);
            // The fallback to m_p also covers a list with fewer than two points; a and b are then
            // never used, because the branch below tests the list size again.
            const POINT a = IsListKind() && m_list.size() >= 2 ? m_list[0] : m_p[0];
            const POINT b = IsListKind() && m_list.size() >= 2 ? m_list[1] : m_p[1];
            // Only a complete pair of perpendicular lines shows two slopes in one row. Until then
            // the first line alone is reported, like that of the other kinds.
            if ((m_subtype == Line2Vertical4 || m_subtype == Line2Vertical3) && m_count == 4) {
                auto slope = [](POINT p, POINT q, bool list) {
                    // A vertical line has no finite slope. In first position the NA text needs a
                    // separator after it, so that the second value can follow.
                    if (p.x == q.x)
                        return list ? QStringLiteral("NA") + WrittenListSeparator()
                                    : NotAvailableText();
                    // Image y grows downwards, so the sign is turned to make a line that rises to
                    // the right positive: from (0,10) to (10,0) the slope is -10 / -10 = 1.
                    const double s = -double(p.y - q.y) / double(p.x - q.x);
                    return list ? FormatListItem(s) : FormatSingle(s);
                };
                rows.AddResultRow(Line2ValueText("ids_slope"),
                                  slope(m_p[0], m_p[1], true) + slope(m_p[2], m_p[3], false),
                                  ResultSlope);
            } else if (IsListKind() ? m_list.size() >= 2 : m_count >= 2) {
                AddSlopeRow(rows, double(b.x) - a.x, double(b.y) - a.y);
            }
        }
        AddLuaRows(rows, useCache);
    }
    if (rows.Wants(RequestPoints)) {
        if (IsListKind()) {
            for (size_t i = 0; i < m_list.size(); ++i)
                rows.AddPointRow(Line2ValueText("ids_pointname")
                                     .replace(QStringLiteral("%d"), QString::number(i + 1)),
                                 m_list[i]);
        } else if (m_subtype == Line2Parallel4) {
            // Also reaches a line that has only its first point. With three points, k = 0 lists
            // points 0 and 1, and k = 1 lists point 2 and skips its missing partner.
            for (int32_t k = 0; 2 * k + 1 < m_count + 1 && 2 * k < m_count; ++k) {
                rows.AddPointRow(
                    QStringLiteral("%1.%2").arg(Line2ValueText("ids_sheet7")).arg(k + 1),
                    m_p[size_t(2 * k)]);
                if (2 * k + 1 < m_count)
                    rows.AddPointRow(
                        QStringLiteral("%1.%2").arg(Line2ValueText("ids_sheet8")).arg(k + 1),
                        m_p[size_t(2 * k + 1)]);
            }
        } else {
            // The captions follow the slots of m_p: start and end of the first line, then of the
            // second. For Line2Vertical3 the last slot is the computed foot and is named so.
            const QString captions[4] = {
                QStringLiteral("%1.1").arg(Line2ValueText("ids_sheet7")),
                QStringLiteral("%1.1").arg(Line2ValueText("ids_sheet8")),
                QStringLiteral("%1.2").arg(Line2ValueText("ids_sheet7")),
                m_subtype == Line2Vertical3
                    ? Line2ValueText("ids_foot")
                    : QStringLiteral("%1.2").arg(Line2ValueText("ids_sheet8"))};
            for (int32_t i = 0; i < m_count && i < 4; ++i)
                rows.AddPointRow(captions[i], m_p[size_t(i)]);
        }
    }
}

// Returns true when the row belongs to this shape, even if the value was the same as before; false
// leaves the row unhandled. The label and pen handlers get their turn before the auxiliary
// settings below.
bool Line2::ApplyProperty(const StyleRow& row)
{
    if (row.propertyId == PropLabelItems)
        return ApplyLabelFlagsProperty(row);
    if (ApplyPenProperty(row))
        return true;
    if (row.propertyId == PropLabelPosition &&
        (m_subtype == Line2Parallel2 || m_subtype == Line2Parallel4 || IsListKind()))
        return ApplyLabelPositionProperty(row);
    bool changed = false;
    // Notes whether the value really differs, so that an unchanged edit causes neither a redraw
    // nor a notification.
    auto store = [&changed](auto& field, auto value) {
        changed = field != value;
        field = value;
    };
    switch (row.propertyId) {
    case PropAuxiliary:
        store(m_blogpenx, row.value != 0 ? 1 : 0);
        break;
    case PropAuxWidth:
        store(m_logpenx.lopnWidth.x, row.value);
        break;
    case PropAuxColor:
        store(m_logpenx.lopnColor, COLORREF(row.value));
        break;
    case PropAuxStyle:
        store(m_logpenx.lopnStyle, uint32_t(row.value));
        break;
    case PropCumulative:
        if (m_subtype != Line2ParallelAny)
            return false;
        // Only the lowest bit is replaced and the others are kept: options of 6 become 7 when
        // switched on and 6 again when switched off.
        store(m_listOptions, (m_listOptions & ~1u) | (row.value != 0 ? 1u : 0u));
        if (changed) {
            // Handled here and not at the common end, because this option changes the measured
            // spacings as well as the look and sends a second event.
            Invalidate();
            NotifyPanes(MeasureEvent::ShapeStyleEdited);
            NotifyPanes(MeasureEvent(20));
        }
        return true;
    default:
        return false;
    }
    if (changed) {
        Invalidate();
        NotifyPanes(MeasureEvent::ShapeStyleEdited);
    }
    return true;
}

// Moves one point to typed coordinates and then restores the rule of the construction, be it
// parallel, perpendicular or a foot on its line. Index counts the list points or the slots of m_p.
bool Line2::ApplyPointProperty(int32_t index, const PointRow& row)
{
    const POINT q{row.x, row.y};
    if (IsListKind()) {
        if (index < 0 || index >= int32_t(m_list.size()))
            return false;
        // Retyping the same position counts as handled but skips the redraw and the change notice.
        if (m_list[size_t(index)] == q)
            return true;
        m_list[size_t(index)] = q;
    } else {
        const bool parallel3 = m_subtype == Line2Parallel3;
        // Apart from Line2Parallel3, fixed kinds accept edits only when complete, since the
        // corrections below read points of the other line.
        if (index < 0 || index >= m_count || (!parallel3 && !IsComplete()))
            return false;
        if (m_p[size_t(index)] == q)
            return true;
        const POINT before = m_p[size_t(index)];
        switch (m_subtype) {
        case Line2Parallel2:
        case Line2Vertical4:
        case Line2Parallel4: {
            // The edited coordinate stays; the other follows onto the required line.
            const bool editX = q.x != before.x;
            m_p[size_t(index)] = q;
            // Points belong together as (0,1), (2,3) and so on, so index 4 has partner 5 and index
            // 5 has partner 4.
            const int32_t j = index % 2 == 0 ? index + 1 : index - 1;
            const POINT partner = m_p[size_t(j)];
            // The line being edited takes its direction from the other one: the first line follows
            // points 2 and 3, and any later line follows points 0 and 1.
            const POINT r0 = index <= 1 ? m_p[2] : m_p[0], r1 = index <= 1 ? m_p[3] : m_p[1];
            const bool perpendicular = m_subtype == Line2Vertical4;
            // Direction of the required line through the partner.
            const double ux = perpendicular ? -(double(r1.y) - r0.y) : double(r1.x) - r0.x;
            // For the perpendicular kind the direction (dx, dy) is turned into (-dy, dx).
            const double uy = perpendicular ? double(r1.x) - r0.x : double(r1.y) - r0.y;
            POINT& p = m_p[size_t(index)];
            // On a vertical line x cannot be solved for y, so an edited x shifts both ends
            // together and an edited y just slides the point along the line.
            if (std::abs(ux) < kLineEpsilon) {
                if (editX)
                    m_p[size_t(j)].x = p.x; // a vertical line moves with its x
            } else if (std::abs(uy) < kLineEpsilon) {
                if (!editX)
                    m_p[size_t(j)].y = p.y;
            } else if (editX) {
                // t says how many direction vectors the point is away from its partner. With the
                // partner at (0,0), direction (10,5) and x edited to 20, t is 2 and y becomes 10.
                const double t = (p.x - partner.x) / ux;
                // Points are whole pixels, so the result is rounded and the required direction
                // holds only to within that rounding.
                p.y = int32_t(std::floor(partner.y + t * uy + 0.5));
            } else {
                const double t = (p.y - partner.y) / uy;
                p.x = int32_t(std::floor(partner.x + t * ux + 0.5));
            }
            break;
        }
        case Line2Vertical3:
            if (index < 3) {
                m_p[size_t(index)] = q;
                // The foot depends on all three clicked points, so each of their edits has to
                // recompute it.
                UpdateFoot();
            } else {
                const POINT a = m_p[0], b = m_p[1];
                // The foot may move only along the base line. On a vertical or horizontal base one
                // coordinate is pinned to it; on a sloping one the unedited coordinate is
                // computed. For a base (0,0)-(10,20), an x of 4 gives y = 8. The axis-parallel
                // cases come first, which keeps both divisors away from zero.
                POINT foot = q;
                if (a.x == b.x)
                    foot = POINT{a.x, q.y};
                else if (a.y == b.y)
                    foot = POINT{q.x, a.y};
                else if (q.x != before.x)
                    foot.y = int32_t(
                        std::floor(a.y + (q.x - a.x) * double(b.y - a.y) / (b.x - a.x) + 0.5));
                else
                    foot.x = int32_t(
                        std::floor(a.x + (q.y - a.y) * double(b.x - a.x) / (b.y - a.y) + 0.5));
                // The third point moves by the same amount as the foot, so the perpendicular keeps
                // its length and direction. The shift is taken from the corrected foot and not
                // from the typed position.
                m_p[2].x += foot.x - before.x;
                m_p[2].y += foot.y - before.y;
                m_p[3] = foot;
            }
            break;
        default:
            // The remaining kinds have no rule to restore: their lines are independent, or the
            // rest is derived from the points when drawing.
            m_p[size_t(index)] = q;
            break;
        }
    }
    Invalidate();
    OnChanged(false, true);
    return true;
}
