// Poly quantities in calibrated units, pixel statistics, value texts and label anchors, property
// rows and the Lua table.
#include "measure/shapes/Poly.h"

#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureEvent.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/PropertyRowList.h"
#include "measure/shapes/Angle.h"
#include "measure/shapes/GeometryMath.h"
#include "measure/shapes/LabelFlags.h"
#include "measure/shapes/LuaBridge.h"
#include "measure/shapes/ShapeRows.h"
#include "measure/shapes/ValueFormat.h"
#include "measure/shapes/ValueTextItems.h"
#include "platform/i18n/I18n.h"

#include <lua.hpp>

#include <cmath>
#include <numbers>

namespace {

// Turns a string-table key into its translated text. The key goes through QLatin1String, so it has
// to be plain Latin-1.
QString PolyValueText(const char* key)
{
    return i18n_string(QLatin1String(key));
}

// One operand of each subtraction is widened to double first, so two far apart LONG coordinates
// cannot overflow an integer difference.
double PolyDist(POINT a, POINT b)
{
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

// Averages the vertices, which is not the centroid of the enclosed area: a cluster of close points
// pulls the result towards itself. For (0,0), (4,0), (4,2), (0,2) and f = 2 the sums are 8 and 4,
// the means 2 and 1, and the result (1, 0.5). An empty span would divide by zero, so callers test
// the point count first.
PointD MeanOf(std::span<const POINT> pts, double f)
{
    double sx = 0, sy = 0;
    for (POINT p : pts) {
        sx += p.x;
        sy += p.y;
    }
    const double n = double(pts.size());
    return PointD{sx / n / f, sy / n / f};
}

} // namespace

// The result stays in pixels, and each caller divides by the quantity factor itself. Neither index
// is checked here, so both must already lie within m_points.
double Poly::SegmentLengthPixels(int32_t i, int32_t j) const
{
    return PolyDist(m_points[size_t(i)], m_points[size_t(j)]);
}

// ----- quantities

int32_t Poly::GetPoints(std::vector<PointD>& out) const
{
    // The caller's vector is emptied first, so old contents never mix with the result. Division by
    // the quantity factor turns pixels into units: with f = 2, a point at pixel 10 comes out as 5.
    out.clear();
    const double f = GetQuantityFactor();
    for (POINT p : m_points)
        out.push_back(PointD{p.x / f, p.y / f});
    return int32_t(out.size());
}

// Delivers the outer and the inner area of a hollow shape, in that order and not sorted by size.
// Both outlines need at least three points; otherwise the outputs stay untouched.
bool Poly::GetAreas(double& first, double& second) const
{
    if (type() != PolyHollow || m_points.size() <= 2 || m_inner.size() <= 2)
        return false;
    const double f = GetQuantityFactor();
    first = PolygonArea(m_points) / (f * f);
    second = PolygonArea(m_inner) / (f * f);
    return true;
}

// Areas are worked out in square pixels and divided by the factor squared, since both dimensions
// scale. For the hollow type this is the area of the m_points outline alone; GetAreas supplies the
// pair.
bool Poly::GetArea(double& v) const
{
    const double f = GetQuantityFactor();
    const size_t n = m_points.size();
    switch (type()) {
    case PolyPolygon:
    case PolyHollow:
    case PolyTracedPolygon:
        if (n <= 2)
            return false;
        v = PolygonArea(m_points) / (f * f);
        return true;
    case PolyRect3:
        if (n < 3)
            return false;
        // Three corners define the rectangle, so the two sides meeting at point 1 are enough.
        // Sides of 30 and 20 pixels with f = 10 give 600 / 100 = 6 square units.
        v = SegmentLengthPixels(0, 1) * SegmentLengthPixels(1, 2) / (f * f);
        return true;
    case PolyEllipse:
        // The ellipse depends on its fit and not on the point count, so m_fitValid takes the place
        // of the size test used by the other types.
        if (!m_fitValid)
            return false;
        v = std::numbers::pi * m_fit.semiMajor * m_fit.semiMinor / (f * f);
        return true;
    default:
        return false;
    }
}

// Gives a perimeter for closed types and a path length for open ones. A hollow shape has two
// outlines and gets no single length. The scale is linear, so one division by the factor is enough
// here, unlike in GetArea.
bool Poly::GetLength(double& v) const
{
    const double f = GetQuantityFactor();
    switch (type()) {
    case PolyHollow:
        return false;
    case PolyRect3:
        if (m_points.size() < 3)
            return false;
        v = 2 * (SegmentLengthPixels(0, 1) + SegmentLengthPixels(1, 2)) / f;
        return true;
    case PolyEllipse:
        if (!m_fitValid)
            return false;
        v = RamanujanEllipsePerimeter(m_fit.semiMajor, m_fit.semiMinor) / f;
        return true;
    // This branch reports success whatever the point count, so a true result does not prove that
    // there are two points; HasMeasurement does test that.
    default:
        v = PolylineLength(m_points, type() == PolyPolygon) / f;
        return true;
    }
}

// The meaning depends on the type: the direction of the first segment for the three-point
// rectangle and the multi-segment line, the latest corner for a polygon or clicked curve being
// drawn, and the axis direction for an ellipse. No factor is applied, as angles do not change with
// scale.
bool Poly::GetAngle(double& v) const
{
    const size_t n = m_points.size();
    switch (type()) {
    case PolyRect3:
    case PolyMultiLine:
        if (n < 2)
            return false;
        v = SegmentAngle(m_points[0], m_points[1]);
        return true;
    case PolyPolygon:
    case PolyClickedCurve:
        // A finished polygon or clicked curve has many corners and so no single angle;
        // GetSegmentAngle reads those one by one. While drawing, the corner is the last but one
        // point: with n = 5 the points 2, 3 and 4 are used and the angle is taken at 3.
        if (!UnderConstruction() || n <= 2)
            return false;
        v = AngleAtVertex(m_points[n - 3], m_points[n - 2], m_points[n - 1]);
        return true;
    case PolyEllipse:
        if (!m_fitValid)
            return false;
        // An axis has no front or back, so adding pi names the same line while avoiding a negative
        // value: -0.5 becomes about 2.64 radians.
        v = m_fit.angle < 0 ? m_fit.angle + std::numbers::pi : m_fit.angle;
        return true;
    default:
        return false;
    }
}

// Centre in calibrated units. Point-based types use the vertex average, the rectangle uses its
// diagonal, and the ellipse uses its fit where there is one.
bool Poly::GetCenter(PointD& p) const
{
    const double f = GetQuantityFactor();
    const size_t n = m_points.size();
    switch (type()) {
    case PolyPolygon:
    case PolyClickedCurve:
    case PolyMultiLine:
    case PolyTracedPolygon:
        if (n == 0)
            return false;
        p = MeanOf(m_points, f);
        return true;
    case PolyRect3:
        if (n <= 2)
            return false;
        // Points 0 and 2 are opposite corners, so the middle of that diagonal is the centre.
        // Corners (0,0) and (40,20) with f = 10 give (2, 1). The cast to double comes before the
        // addition, which keeps the halves and avoids integer overflow.
        p = PointD{(double(m_points[0].x) + m_points[2].x) / 2 / f,
                   (double(m_points[0].y) + m_points[2].y) / 2 / f};
        return true;
    case PolyEllipse:
        if (m_fitValid) {
            p = PointD{m_fit.centre.x / f, m_fit.centre.y / f};
            return true;
        }
        // Until a fit exists, the average of the points placed so far stands in for the centre, so
        // a centre can be available while the area and the radii are not.
        if (n == 0)
            return false;
        p = MeanOf(m_points, f);
        return true;
    default:
        return false;
    }
}

bool Poly::GetRadii(double& first, double& second) const
{
    if (type() != PolyEllipse || !m_fitValid)
        return false;
    const double f = GetQuantityFactor();
    first = m_fit.semiMajor / f;
    second = m_fit.semiMinor / f;
    return true;
}

// Width is the side from point 0 to point 1, so two points are enough for it, while GetHeight
// needs the third. Both names follow the order of the points, not the screen axes.
bool Poly::GetWidth(double& v) const
{
    if (type() != PolyRect3 || m_points.size() < 2)
        return false;
    v = SegmentLengthPixels(0, 1) / GetQuantityFactor();
    return true;
}

bool Poly::GetHeight(double& v) const
{
    if (type() != PolyRect3 || m_points.size() < 3)
        return false;
    v = SegmentLengthPixels(1, 2) / GetQuantityFactor();
    return true;
}

// Works on the squared ratio of the axes, so the scale factor cancels out and is not needed.
bool Poly::GetEccentricity(double& v) const
{
    if (type() != PolyEllipse || !m_fitValid)
        return false;
    double k = m_fit.semiMajor * m_fit.semiMajor / (m_fit.semiMinor * m_fit.semiMinor);
    // Inverting a ratio above 1 keeps the square root real whichever axis is longer. For axes 5
    // and 3, k = 25/9 turns into 9/25 = 0.36 and the result is sqrt(0.64) = 0.8.
    if (k > 1)
        k = 1 / k;
    v = std::sqrt(1 - k);
    return true;
}

// An open line has one segment fewer than points; a polygon has as many as points because its last
// edge returns to point 0. Four points make 3 segments in a curve and 4 in a polygon. The count
// must agree with the indexes GetSegmentLength accepts, since the Lua export loops over it.
uint32_t Poly::GetSegmentCount() const
{
    const uint32_t n = uint32_t(m_points.size());
    switch (type()) {
    case PolyClickedCurve:
    case PolyMultiLine:
        return n > 1 ? n - 1 : 0;
    case PolyPolygon:
        return n >= 2 ? n : 0;
    default:
        return 0;
    }
}

bool Poly::GetSegmentLength(int32_t i, double& v) const
{
    const int32_t n = int32_t(m_points.size());
    const double f = GetQuantityFactor();
    const int32_t t = type();
    if (t != PolyClickedCurve && t != PolyMultiLine && t != PolyPolygon)
        return false;
    // Index -1 asks for the segment between the last two placed points, which the result rows show
    // during drawing. For a polygon this is not the closing edge.
    if (i == -1) {
        if (n < 2)
            return false;
        v = SegmentLengthPixels(n - 2, n - 1) / f;
        return true;
    }
    if (i < 0)
        return false;
    // GetSegmentCount reports two edges for a polygon of two points, there and back, so index 1
    // must yield the same length as index 0.
    if (t == PolyPolygon && n == 2) {
        v = SegmentLengthPixels(0, 1) / f;
        return true;
    }
    if (i + 1 < n) {
        v = SegmentLengthPixels(i, i + 1) / f;
        return true;
    }
    // The closing edge runs from the last point back to point 0: with four points, indexes 0 to 2
    // are ordinary edges and index 3 joins point 3 to point 0.
    if (t == PolyPolygon && n >= 3 && i == n - 1) {
        v = SegmentLengthPixels(n - 1, 0) / f;
        return true;
    }
    return false;
}

// The two end points of a curve have no angle, so five points give three; in a polygon each vertex
// has one. The multi-segment line reports zero.
uint32_t Poly::GetSegmentAngleCount() const
{
    const uint32_t n = uint32_t(m_points.size());
    if (type() == PolyClickedCurve)
        return n > 2 ? n - 2 : 0;
    if (type() == PolyPolygon)
        return n >= 3 ? n : 0;
    return 0;
}

// The index counts differently per type. In a clicked curve, angle i lies at point i + 1, as the
// first point has none; in a polygon it lies at point i itself.
bool Poly::GetSegmentAngle(int32_t i, double& v) const
{
    const int32_t n = int32_t(m_points.size());
    if (i < 0)
        return false;
    if (type() == PolyClickedCurve && i < n - 2) {
        v = AngleAtVertex(m_points[size_t(i)], m_points[size_t(i + 1)], m_points[size_t(i + 2)]);
        return true;
    }
    if (type() == PolyPolygon && n > 2 && i < n) {
        // Neighbours wrap around the outline. Adding n before the remainder keeps the index from
        // going negative: for i = 0 and n = 4 the previous point is 3.
        v = AngleAtVertex(m_points[size_t((i + n - 1) % n)], m_points[size_t(i)],
                          m_points[size_t((i + 1) % n)]);
        return true;
    }
    return false;
}

// Each supported type turns its outline into pixel spans, and one shared routine then gathers the
// statistics from them. Without a usable image, a complete shape or a supported type the result is
// false.
bool Poly::ComputePixelStats(PixelStats& out) const
{
    const PackedDib* image = StatsSource();
    if (!image || !IsStatsImage(image))
        return false;
    std::vector<PixelSpan> spans;
    switch (type()) {
    case PolyPolygon:
        if (m_points.size() < 3)
            return false;
        spans = PolygonRegionSpans(image, m_points);
        break;
    case PolyRect3: {
        double a = 0;
        // The angle comes from GetAngle, which for this type is the direction of side 0 to 1, the
        // same side that is handed over as the first two corners.
        if (m_points.size() < 3 || !GetAngle(a))
            return false;
        spans = RotatedRectRegionSpans(image, m_points[0], m_points[1], m_points[2], a);
        break;
    }
    case PolyEllipse:
        if (!m_fitValid)
            return false;
        spans = FociEllipseRegionSpans(image, m_fit.centre, m_fit.semiMajor, m_fit.focus1,
                                       m_fit.focus2);
        break;
    default:
        return false;
    }
    return StatsFromSpans(image, spans, out);
}

// Tells whether the shape has enough points, or a valid fit, to have a size at all. Closed
// outlines need three points, the hollow type three in both outlines, and open lines two.
bool Poly::HasMeasurement() const
{
    const size_t n = m_points.size();
    switch (type()) {
    case PolyEllipse:
        return m_fitValid;
    case PolyPolygon:
    case PolyTracedPolygon:
        return n > 2;
    case PolyHollow:
        return n >= 3 && m_inner.size() >= 3;
    case PolyRect3:
        return n >= 3;
    default:
        return n >= 2;
    }
}

// ----- labels

int32_t Poly::GetLabelAnchor(POINT& anchor) const
{
    // With no points there is nothing to attach the label to, and the caller's anchor is left as
    // it was.
    if (m_points.empty())
        return LabelAlignNone;
    // The offset is added before the conversion to view coordinates, so it is held in image pixels
    // and keeps its place relative to point 0 when the view scale changes.
    const POINT off = labelOffset();
    anchor = ImageToViewPoint(POINT{m_points[0].x + off.x, m_points[0].y + off.y});
    return LabelAlignAbove;
}

// Collects the quantities whose label bits are set, in a fixed order per type family, and skips
// those whose formatter fails. The caption keys differ by type although the values come from the
// same formatters.
bool Poly::GetValueText(QString& out) const
{
    out.clear();
    const bool calibrated = IsShapeCalibrated();
    const uint64_t flags = labelFlags();
    const int32_t t = type();
    // Three separate bits ask for the same quantity, so one of them is enough and the length is
    // not listed twice.
    const bool lengthAsked =
        flags & (LabelBit(LabelPerimeter) | LabelBit(LabelLength) | LabelBit(LabelTotalLength));
    ValueTextItems items(flags);
    QString v;
    if (t == PolyRect3 || t == PolyEllipse || t == PolyPolygon || t == PolyTracedPolygon) {
        if ((flags & LabelBit(LabelArea)) && FormatArea(v)) {
            AppendAreaUnit(v, calibrated);
            items.Add("ids_sheet4", v);
        }
        if (lengthAsked && FormatLength(v)) {
            AppendLengthUnit(v, calibrated);
            items.Add(t == PolyTracedPolygon ? "ids_sheet5" : "ids_perimeter", v);
        }
        if (t == PolyRect3 && (flags & LabelBit(LabelWidthHeight))) {
            if (FormatWidth(v))
                items.Add("ids_width", v);
            if (FormatHeight(v))
                items.Add("ids_height", v);
        }
        if (t == PolyEllipse) {
            if ((flags & LabelBit(LabelAxes)) && FormatDiameter(v)) {
                AppendLengthUnit(v, calibrated);
                items.Add("ids_labelaxis", v);
            }
            if ((flags & LabelBit(LabelEccentricity)) && FormatEccentricity(v))
                items.Add("ids_ecce", v);
        }
        if ((flags & LabelBit(LabelMeanIntensity)) &&
            const_cast<Poly*>(this)->FormatMeanIntensity(v, true))
            items.Add("ids_meanintensity", v);
    } else if (t == PolyTracedCurve || t == PolyClickedCurve || t == PolyMultiLine) {
        if (lengthAsked && FormatLength(v)) {
            AppendLengthUnit(v, calibrated);
            items.Add("ids_ttllength", v);
        }
        if ((flags & LabelBit(LabelAverageLength)) && FormatMeanSegmentLength(v)) {
            AppendLengthUnit(v, calibrated);
            items.Add("ids_avglength", v);
        }
    } else if (t == PolyHollow) {
        // Hollowness bypasses the item list: the bare value becomes the text, with no caption, and
        // the percent sign depends on the unit setting.
        if ((flags & LabelBit(LabelHollowness)) && FormatHollowness(v)) {
            if (MeasureDefaults.DrawSize_Unit)
                v += QLatin1Char('%');
            out = v;
            return true;
        }
        return false;
    }
    return items.Take(out);
}

// ----- property rows

void Poly::FillPropertyRows(PropertyRowList& rows, bool useCache)
{
    const MeasureStyleDefaults& d = MeasureDefaults;
    const int32_t t = type();
    auto colour = [&](StyleGroupId g) { return d.group(g).logpen.lopnColor; };
    // Style, results and points are requested independently, so each block stands alone and must
    // not rely on rows added by another.
    if (rows.Wants(RequestStyle)) {
        AddNameRow(rows);
        AddLabelFlagsRow(rows);
        const uint32_t conn = (m_flags & PolyConnectionPoints) ? 1 : 0;
        switch (t) {
        case PolyPolygon:
            AddPenRows(rows, colour(StyleGroupId::POLY));
            AddFillRows(rows, d.group(StyleGroupId::POLY).logbrush.lbColor);
            rows.AddValueRow(PropConnectionPoints, int32_t(conn));
            break;
        case PolyTracedPolygon:
            AddPenRows(rows, colour(StyleGroupId::POLY2));
            break;
        case PolyRect3:
        case PolyEllipse:
            AddPenRows(rows, colour(StyleGroupId::ELLIPSE));
            AddFillRows(rows, d.group(StyleGroupId::ELLIPSE).logbrush.lbColor);
            break;
        case PolyTracedCurve:
            AddPenRows(rows, colour(StyleGroupId::CURVE1));
            rows.AddValueRow(PropConnectionPoints, int32_t(conn));
            break;
        case PolyClickedCurve:
            rows.AddLabelPositionRow(labelPosition());
            AddPenRows(rows, colour(StyleGroupId::CURVE2));
            rows.AddValueRow(PropConnectionPoints, int32_t(conn));
            break;
        case PolyMultiLine:
            rows.AddLabelPositionRow(labelPosition());
            AddPenRows(rows, colour(StyleGroupId::LINEMULTI));
            break;
        case PolyHollow:
            AddPenRows(rows, colour(StyleGroupId::POLYHOLLOWNESS));
            break;
        default:
            break;
        }
    }
    if (rows.Wants(RequestResults))
        AddRowsForResults(rows, useCache);
    if (rows.Wants(RequestPoints)) {
        // A polygon hands over its whole point list in one row, and the rectangle and ellipse one
        // row per point. ApplyPointProperty takes edits back in the same two forms, so both
        // methods have to change together.
        if (t == PolyPolygon) {
            PointRow row;
            row.kind = 1;
            row.points = m_points;
            rows.pointRows().push_back(std::move(row));
        } else if (t == PolyRect3 || t == PolyEllipse) {
            const QString format = PolyValueText("ids_pointname");
            for (size_t i = 0; i < m_points.size(); ++i)
                rows.AddPointRow(
                    QString(format).replace(QLatin1String("%d"), QString::number(i + 1)),
                    m_points[i]);
        }
    }
}

// Builds the measured rows in the order of the calls below. Quantities that cannot be computed yet
// are either left out by the point and fit tests or shown with the not-available text.
void Poly::AddRowsForResults(PropertyRowList& rows, bool useCache)
{
    const int32_t t = type();
    const size_t n = m_points.size();
    const bool building = UnderConstruction();
    // Takes a pointer to a formatter, so that a failed format still yields a row with its caption
    // and the list keeps its shape while a drawing is incomplete.
    auto formatted = [&](const QString& caption, bool (Shape::*format)(QString&) const,
                         int32_t id) {
        QString v;
        const bool ok = (this->*format)(v);
        rows.AddResultRow(caption, ok ? v : NotAvailableText(), id);
    };
    auto angleSummary = [&] {
        formatted(PolyValueText("ids_avgang"), &Shape::FormatMeanSegmentAngle, ResultMeanAngle);
        formatted(PolyValueText("ids_starddev"), &Shape::FormatSegmentAngleDeviation,
                  ResultDeviation);
    };
    // The statistics rows come before the geometric ones, and only once a rectangle has three
    // points or an ellipse has a fit.
    if ((t == PolyRect3 && n >= 3) || t == PolyPolygon || t == PolyTracedPolygon ||
        (t == PolyEllipse && m_fitValid))
        AddPixelStatRows(rows, useCache);
    switch (t) {
    case PolyRect3:
        AddCenterRow(rows, PolyValueText("ids_sheet2"));
        if (n >= 3) {
            AddLengthRow(rows, PolyValueText("ids_perimeter"));
            AddAreaRow(rows);
            AddAngleRowsOfShape(rows);
        }
        break;
    case PolyEllipse:
        AddCenterRow(rows, PolyValueText("ids_sheet2"));
        if (m_fitValid) {
            QString axes;
            rows.AddResultRow(PolyValueText("ids_axes"),
                              FormatDiameter(axes) ? axes : NotAvailableText(), ResultAxes);
            AddLengthRow(rows, PolyValueText("ids_perimeter"));
            AddAreaRow(rows);
            AddEccentricityRow(rows);
            AddAngleRowsOfShape(rows);
        }
        break;
    case PolyPolygon:
        formatted(PolyValueText("ids_edges"), &Shape::FormatEdgeCount, ResultSegmentCount);
        AddLengthRow(rows, PolyValueText("ids_perimeter"));
        AddAreaRow(rows);
        AddMeanSegmentLengthRow(rows, PolyValueText("ids_avgedge"));
        AddLengthDeviationRow(rows);
        // During drawing, a single row follows the newest edge by way of index -1, and the angle
        // rows show the latest corner. Once finished, the row that covers the separate edges and
        // the angle link replace them.
        if (building) {
            double v = 0;
            rows.AddResultRow(PolyValueText("ids_edgelen"),
                              GetSegmentLength(-1, v) ? FormatSingle(v) : NotAvailableText(),
                              ResultLastSegment);
            angleSummary();
            AddAngleRowsOfShape(rows);
        } else {
            rows.AddSegmentRow(this, PolyValueText("ids_edgelen"), ResultSegmentLengths);
            angleSummary();
            AddAngleLinkRow(rows);
        }
        break;
    case PolyHollow:
        AddAreaRow(rows);
        AddHollownessRow(rows);
        break;
    case PolyTracedPolygon:
        AddLengthRow(rows, PolyValueText("ids_perimeter"));
        AddAreaRow(rows);
        break;
    case PolyTracedCurve:
    case PolyClickedCurve:
    case PolyMultiLine: {
        if (t != PolyTracedCurve)
            formatted(PolyValueText("ids_segts"), &Shape::FormatSegmentCount, ResultSegmentCount);
        if (t == PolyMultiLine && n > 1) {
            // GetAngle describes the first segment for this type, and the slope is fed from the
            // same two points, so both rows refer to one segment.
            AddAngleRowsOfShape(rows);
            AddSlopeRow(rows, double(m_points[0].x) - m_points[1].x,
                        double(m_points[0].y) - m_points[1].y);
        }
        AddLengthRow(rows, PolyValueText(t == PolyTracedCurve ? "ids_sheet5" : "ids_ttllength"));
        if (t != PolyTracedCurve && n > 1) {
            AddMeanSegmentLengthRow(rows, PolyValueText("ids_avglength"));
            AddLengthDeviationRow(rows);
            if (building) {
                double v = 0;
                rows.AddResultRow(PolyValueText("ids_seglength"),
                                  GetSegmentLength(-1, v) ? FormatSingle(v) : NotAvailableText(),
                                  ResultLastSegment);
            } else {
                rows.AddSegmentRow(this, PolyValueText("ids_seglength"), ResultSegmentLengths);
            }
        }
        if (t == PolyClickedCurve) {
            angleSummary();
            if (building)
                AddAngleRowsOfShape(rows);
            else
                AddAngleLinkRow(rows);
        }
        break;
    }
    default:
        break;
    }
    Shape::FillPropertyRows(rows, useCache);
}

// Tries the properties special to this class first, then the pen and last the fill.
bool Poly::ApplyProperty(const StyleRow& row)
{
    const int32_t t = type();
    if (row.propertyId == PropLabelItems)
        return ApplyLabelFlagsProperty(row);
    if (row.propertyId == PropLabelPosition && (t == PolyClickedCurve || t == PolyMultiLine))
        return ApplyLabelPositionProperty(row);
    if (row.propertyId == PropConnectionPoints) {
        if (t == PolyPolygon || t == PolyTracedCurve || t == PolyClickedCurve) {
            const uint32_t next =
                row.value ? (m_flags | PolyConnectionPoints) : (m_flags & ~PolyConnectionPoints);
            // Repaint and notification go out only if the bit really changes, so setting the same
            // value again is silent. The method returns false in both cases, so the result does
            // not show whether the flag changed.
            if (next != m_flags) {
                m_flags = next;
                Invalidate();
                NotifyPanes(MeasureEvent::ShapeStyleEdited);
            }
        }
        return false;
    }
    if (ApplyPenProperty(row))
        return true;
    // The hollow polygon is never filled: it offers no fill rows and takes no fill edits.
    return t != PolyHollow && ApplyFillProperty(row);
}

// Takes an edit from the point rows, and returns false without touching the shape if nothing
// changes or the row does not fit the type.
bool Poly::ApplyPointProperty(int32_t index, const PointRow& row)
{
    const int32_t t = type();
    if (t == PolyPolygon) {
        // The point count has to stay the same: this path moves vertices but neither adds nor
        // removes them.
        if (row.points.size() != m_points.size() || row.points == m_points)
            return false;
        m_points = row.points;
        RecomputeBounds();
    } else if ((t == PolyRect3 || t == PolyEllipse) && index >= 0 &&
               size_t(index) < m_points.size()) {
        // The grid edits one point row as a whole (its X and Y together).
        POINT& p = m_points[size_t(index)];
        const POINT q{row.x, row.y};
        if (p == q)
            return false;
        p = q;
        // Moving one corner can break the right angle at point 1, so the third corner is put back
        // onto the perpendicular. This has to precede Refit and RecomputeBounds, which then see
        // the final points.
        if (t == PolyRect3 && m_points.size() >= 3)
            m_points[2] = SnapOntoPerpendicular(m_points[0], m_points[1], m_points[2]);
        Refit();
        RecomputeBounds();
    } else {
        return false;
    }
    ChangedAtOnce();
    return true;
}

// ----- Lua

bool Poly::PushLuaTable(lua_State* L) const
{
    const int32_t t = type();
    const size_t n = m_points.size();
    // Types and point counts are checked before anything is pushed, so a false result leaves the
    // Lua stack as it was. Past this switch each path returns true with the new table on top.
    switch (t) {
    case PolyPolygon:
        if (n < 3)
            return false;
        break;
    case PolyTracedCurve:
    case PolyClickedCurve:
    case PolyMultiLine:
        if (n < 2)
            return false;
        break;
    case PolyHollow:
        if (n < 3 || m_inner.size() < 3)
            return false;
        break;
    case PolyEllipse:
        if (!m_fitValid)
            return false;
        break;
    default:
        return false;
    }
    LuaNewTable(L);
    PushCommonLuaFields(L);
    double v = 0, w = 0;
    // Builds a Lua array and stores it under the key in the table below it. Index -2 is the table
    // because the value to store sits on top, and Lua slots start at 1, so segment 0 goes to slot
    // 1. A failed value leaves its slot nil.
    auto segmentArray = [&](const char* key, uint32_t count, bool angles) {
        lua_createtable(L, int(count), 0);
        for (uint32_t i = 0; i < count; ++i) {
            double x = 0;
            if (angles ? GetSegmentAngle(int32_t(i), x) : GetSegmentLength(int32_t(i), x)) {
                lua_pushnumber(L, x);
                lua_rawseti(L, -2, int(i + 1));
            }
        }
        lua_setfield(L, -2, key);
    };
    if (t == PolyHollow) {
        LuaSetString(L, "type", QStringLiteral("polyhollowness"));
        lua_createtable(L, 2, 0);
        LuaPushPoints(L, m_points);
        lua_rawseti(L, -2, 1);
        LuaPushPoints(L, m_inner);
        lua_rawseti(L, -2, 2);
        lua_setfield(L, -2, "pt");
        if (GetAreas(v, w)) {
            LuaSetPair(L, "area", v, w);
            // Smaller over larger area, so the order of the outlines does not matter: areas 25 and
            // 100 give 25 percent.
            LuaSetNumber(L, "hollowness", 100 * std::min(v, w) / std::max(v, w));
        }
        return true;
    }
    LuaSetPoints(L, "pt", m_points);
    if (t == PolyTracedCurve) {
        LuaSetString(L, "type", QStringLiteral("curve2"));
        if (GetLength(v))
            LuaSetNumber(L, "length", v);
        return true;
    }
    if (t == PolyEllipse) {
        LuaSetString(L, "type", QLatin1String(IsThreePointEllipse() ? "ellipse3p" : "ellipse5p"));
        if (GetArea(v))
            LuaSetNumber(L, "area", v);
        if (GetLength(v))
            LuaSetNumber(L, "length", v);
        PointD c;
        if (GetCenter(c))
            LuaSetPair(L, "center", c.x, c.y);
        if (GetAngle(v))
            LuaSetNumber(L, "angle", v);
        if (GetEccentricity(v))
            LuaSetNumber(L, "eccentricity", v);
        if (GetRadii(v, w))
            LuaSetPair(L, "radius", v, w);
        // The fit holds its foci in pixels, so they are divided here to match the other exported
        // values. Each becomes a pair {x, y} within an array of two.
        const double f = GetQuantityFactor();
        lua_createtable(L, 2, 0);
        int k = 1;
        for (PointD focus : {m_fit.focus1, m_fit.focus2}) {
            lua_createtable(L, 2, 0);
            lua_pushnumber(L, focus.x / f);
            lua_rawseti(L, -2, 1);
            lua_pushnumber(L, focus.y / f);
            lua_rawseti(L, -2, 2);
            lua_rawseti(L, -2, k++);
        }
        lua_setfield(L, -2, "f");
        return true;
    }
    // The polygon, and the clicked curve and multi-segment line on the common point-list path.
    LuaSetString(L, "type", QLatin1String(t == PolyPolygon ? "poly" : "linemulti"));
    if (t == PolyPolygon) {
        if (GetArea(v))
            LuaSetNumber(L, "area", v);
        PointD c;
        if (GetCenter(c))
            LuaSetPair(L, "center", c.x, c.y);
    }
    if (GetLength(v))
        LuaSetNumber(L, "length", v);
    segmentArray("segmentlength", GetSegmentCount(), false);
    if (GetSegmentLengthDeviation(v))
        LuaSetNumber(L, "lengthdeviation", v);
    // The multi-segment line has no segment angles, so the key is left out instead of being set to
    // an empty array.
    if (t != PolyMultiLine) {
        segmentArray("segmentangle", GetSegmentAngleCount(), true);
        if (GetSegmentAngleDeviation(v))
            LuaSetNumber(L, "angledeviation", v);
    }
    return true;
}
