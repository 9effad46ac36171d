// Circle quantities in calibrated units, pixel statistics, value texts and label anchors,
// property rows and the Lua table.
#include "measure/shapes/Circle.h"

#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureEvent.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/PropertyRowList.h"
#include "measure/shapes/LabelFlags.h"
#include "measure/shapes/LuaBridge.h"
#include "measure/shapes/ShapeRows.h"
#include "measure/shapes/ValueFormat.h"
#include "measure/shapes/ValueTextItems.h"
#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Works out a circle shape's measurements from the one or two circles that FirstCircle and
// SecondCircle supply in image pixels, then presents them. The quantity getters divide lengths by
// GetQuantityFactor() and areas by its square, and return false when the subtype or the points
// placed so far give no answer. Label text, property rows and the Lua table are built from these
// getters, from formatters or straight from the two circles. The Apply methods carry edits from
// the property pane back into points and flags.
constexpr double kPi = std::numbers::pi;

QString CircleValueText(const char* key)
{
    return i18n_string(QLatin1String(key));
}

// "%s.%d" of the key's text and the number.
QString Numbered(const char* key, int n)
{
    return CircleValueText(key) + QLatin1Char('.') + QString::number(n);
}

// The translated text carries a "%d" placeholder, which is replaced by hand because the number is
// not passed through a formatting call.
QString PointName(int n)
{
    return CircleValueText("ids_pointname").replace(QLatin1String("%d"), QString::number(n));
}

// The undirected direction of the line through two real points, as SegmentAngle gives it.
double CentreLineAngle(double px, double py, double qx, double qy)
{
    // Also catches coincident points, which therefore report a right angle here.
    if (px == qx)
        return kPi / 2;
    // Horizontal lines give exactly 0 whichever end comes first, so the result stays in [0, pi).
    if (py == qy)
        return 0;
    // Image y grows downwards, so the sign is turned to give a counter-clockwise angle. For
    // p=(10,10), q=(0,0), a is pi/4 and the result 3pi/4; with the points swapped, a is -3pi/4 and
    // the result is again 3pi/4.
    const double a = std::atan2(py - qy, px - qx);
    return a > 0 ? kPi - a : -a;
}

// CIRCLEHOLLOWNESS is not counted here, so code that needs both of its circles reaches it through
// IsTwoCircle().
bool IsAnnulus(int32_t s)
{
    return s == ANNULUS || s == ANNULUS3;
}

} // namespace

// ----- quantities

bool Circle::GetAreas(double& first, double& second) const
{
    CircleD a, b;
    if (!FirstCircle(a) || !SecondCircle(b))
        return false;
    // A filled annulus is one region, and GetArea reports its ring. Refusing the pair here keeps
    // the two readings apart.
    if (IsAnnulus(m_subtype) && fillFlag())
        return false;
    if (!IsAnnulus(m_subtype) && !IsTwoCircle())
        return false;
    // Areas scale with the square of the factor: a radius of 50 pixels at factor 10 gives pi *
    // 2500 / 100, about 78.54.
    const double f = GetQuantityFactor();
    first = kPi * a.r * a.r / (f * f);
    second = kPi * b.r * b.r / (f * f);
    return true;
}

// An arc encloses nothing and has no area. A filled annulus gives the ring between its circles; an
// unfilled one, or one whose second circle is not there yet, gives the first disc, as does a
// two-circle shape.
bool Circle::GetArea(double& v) const
{
    CircleD a, b;
    if (m_subtype == ARC || !FirstCircle(a))
        return false;
    const double f = GetQuantityFactor();
    // The absolute value is needed because either circle may be the larger. Radii 3 and 5 at
    // factor 1 give 16 pi in both orders.
    if (IsAnnulus(m_subtype) && fillFlag() && SecondCircle(b))
        v = kPi * std::abs(a.r * a.r - b.r * b.r) / (f * f);
    else
        v = kPi * a.r * a.r / (f * f);
    return true;
}

// Circumference of the first circle, or the arc's own length. For two-circle shapes the other
// circumference has to be asked for through GetSecondLength.
bool Circle::GetLength(double& v) const
{
    CircleD a;
    if (!FirstCircle(a))
        return false;
    const double f = GetQuantityFactor();
    if (m_subtype == ARC) {
        double start = 0, sweep = 0;
        int32_t sp = 0, ep = 0;
        ArcSweep(start, sweep, sp, ep);
        // The sweep is in radians, so radius times sweep is the length: 100 pixels over pi/2 at
        // factor 10 gives about 15.7.
        v = a.r * sweep / f;
    } else {
        v = 2 * kPi * a.r / f;
    }
    return true;
}

// There is no subtype test, only the need for a second circle, so callers decide whether a second
// length makes sense.
bool Circle::GetSecondLength(double& v) const
{
    CircleD b;
    if (!SecondCircle(b))
        return false;
    v = 2 * kPi * b.r / GetQuantityFactor();
    return true;
}

// An arc answers with its sweep, a two-circle shape with the inclination of the line joining its
// centres. Other subtypes have no angle.
bool Circle::GetAngle(double& v) const
{
    if (m_subtype == ARC) {
        double start = 0;
        int32_t sp = 0, ep = 0;
        return ArcSweep(start, v, sp, ep);
    }
    CircleD a, b;
    if (m_subtype == TWOCIRCLE3) {
        // Both three-point circles must be complete before their centres can define a line.
        if (m_n != 6 || !FirstCircle(a) || !SecondCircle(b))
            return false;
        v = CentreLineAngle(a.cx, a.cy, b.cx, b.cy);
        return true;
    }
    if (m_subtype == TWOCIRCLE1) {
        if (m_n < 4)
            return false;
        // Points 0 and 3 serve as the two centres. Equal y is tested first so that coincident
        // centres give 0, where CentreLineAngle would return pi/2 because it tests x first.
        v = m_p[0].y == m_p[3].y ? 0 : CentreLineAngle(m_p[0].x, m_p[0].y, m_p[3].x, m_p[3].y);
        return true;
    }
    return false;
}

bool Circle::GetEndPoint(PointD& p) const
{
    const double f = GetQuantityFactor();
    if (m_subtype == ARC) {
        double start = 0, sweep = 0;
        int32_t sp = 0, ep = 0;
        if (!ArcSweep(start, sweep, sp, ep))
            return false;
        p = PointD{m_p[size_t(sp)].x / f, m_p[size_t(sp)].y / f};
        return true;
    }
    PointD second;
    if (m_subtype != TWOCIRCLE1 && m_subtype != TWOCIRCLE3)
        return false;
    // GetCenters already divides by the factor, so the centre must not be scaled again here.
    return GetCenters(p, second);
}

bool Circle::GetStartPoint(PointD& p) const
{
    const double f = GetQuantityFactor();
    if (m_subtype == ARC) {
        double start = 0, sweep = 0;
        int32_t sp = 0, ep = 0;
        if (!ArcSweep(start, sweep, sp, ep))
            return false;
        p = PointD{m_p[size_t(ep)].x / f, m_p[size_t(ep)].y / f};
        return true;
    }
    PointD first;
    if (m_subtype != TWOCIRCLE1 && m_subtype != TWOCIRCLE3)
        return false;
    return GetCenters(first, p);
}

// Refuses two-circle shapes, so a caller can't mistake the first centre for the only one; those go
// through GetCenters.
bool Circle::GetCenter(PointD& p) const
{
    CircleD a;
    if (IsTwoCircle() || !FirstCircle(a))
        return false;
    const double f = GetQuantityFactor();
    p = PointD{a.cx / f, a.cy / f};
    return true;
}

bool Circle::GetCenters(PointD& first, PointD& second) const
{
    CircleD a, b;
    if (!IsTwoCircle() || !FirstCircle(a) || !SecondCircle(b))
        return false;
    const double f = GetQuantityFactor();
    first = PointD{a.cx / f, a.cy / f};
    second = PointD{b.cx / f, b.cy / f};
    return true;
}

// Succeeds for any subtype that has a first circle, including those with two. Callers wanting both
// radii must therefore try GetRadii first.
bool Circle::GetRadius(double& v) const
{
    CircleD a;
    if (!FirstCircle(a))
        return false;
    v = a.r / GetQuantityFactor();
    return true;
}

bool Circle::GetRadii(double& first, double& second) const
{
    CircleD a, b;
    if (!(IsAnnulus(m_subtype) || IsTwoCircle()) || !FirstCircle(a) || !SecondCircle(b))
        return false;
    const double f = GetQuantityFactor();
    first = a.r / f;
    second = b.r / f;
    return true;
}

bool Circle::GetDistance(double& v) const
{
    CircleD a, b;
    if ((m_subtype != TWOCIRCLE1 && m_subtype != TWOCIRCLE3) || !FirstCircle(a) || !SecondCircle(b))
        return false;
    // The distance is taken in pixels and scaled once: centres (0,0) and (30,40) at factor 10 give
    // 5.
    v = std::hypot(a.cx - b.cx, a.cy - b.cy) / GetQuantityFactor();
    return true;
}

// Collects the pixels of a disc or ring as row spans and hands them to StatsFromSpans. An annulus
// counts as a ring here whether or not it is filled, and fails until its second circle exists.
bool Circle::ComputePixelStats(PixelStats& out) const
{
    CircleD a, b;
    if (m_subtype == ARC || IsTwoCircle() || !FirstCircle(a))
        return false;
    // A negative inner radius marks a full disc.
    double inner = -1, outer = a.r;
    if (IsAnnulus(m_subtype)) {
        if (!SecondCircle(b))
            return false;
        // The circles may have been placed in either order, so the radii are sorted before they
        // serve as bounds.
        inner = std::min(a.r, b.r);
        outer = std::max(a.r, b.r);
    }
    const PackedDib* image = StatsSource();
    if (!image || !IsStatsImage(image))
        return false;
    // Spans of the disc or ring: per row, the columns whose squared distance lies within
    // [inner^2, outer^2], searched over the box and kept inside the image by the span maker.
    const RECT box{int32_t(a.cx - outer), int32_t(a.cy - outer), int32_t(a.cx + outer + 0.5),
                   int32_t(a.cy + outer + 0.5)};
    const std::vector<PixelSpan> boxSpans = RectRegionSpans(image, box);
    std::vector<PixelSpan> spans;
    // The -1 marker is not squared: as 1 it would drop a pixel lying exactly on the disc's centre.
    const double in2 = inner < 0 ? -1 : inner * inner, out2 = outer * outer;
    for (const PixelSpan& s : boxSpans) {
        const double dy2 = (s.y - a.cy) * (s.y - a.cy);
        // -1 means no run is open. Columns inside the image start at 0, so the marker can't be
        // mistaken for one.
        int32_t run = -1;
        for (int32_t x = s.x0; x < s.x1; ++x) {
            const double d2 = (x - a.cx) * (x - a.cx) + dy2;
            // Both bounds are inclusive, so pixels exactly on either rim count.
            const bool inside = d2 <= out2 && d2 >= in2;
            if (inside && run < 0)
                run = x;
            // The end column is exclusive. With centre (10,10) and radii 3 and 5, row 10 is inside
            // for x = 5, 6 and 7, and x = 8 closes the span as {10, 5, 8}. The far side of the
            // hole then opens a second run.
            if (!inside && run >= 0) {
                spans.push_back(PixelSpan{s.y, run, x});
                run = -1;
            }
        }
        // A run reaching the end of the row meets no outside pixel to close it, so it is closed at
        // the span's own end.
        if (run >= 0)
            spans.push_back(PixelSpan{s.y, run, s.x1});
    }
    return StatsFromSpans(image, spans, out);
}

// ----- labels

int32_t Circle::GetLabelAnchor(POINT& anchor) const
{
    // The offset is added in image pixels before zooming, so the label keeps its place relative to
    // the shape. Offset 10 and point 100 at zoom 2/1 give 220.
    const POINT off = labelOffset();
    const int32_t num = ZoomNumerator(), den = ZoomDenominator();
    CircleD a, b;
    auto at = [&](POINT p) {
        anchor = POINT{MulDiv(off.x + p.x, num, den), MulDiv(off.y + p.y, num, den)};
    };
    // Keeps the fraction of a fitted centre until after zooming: 10.5 at 4/1 lands on 42, while
    // cutting it to 10 first would give 40.
    auto atReal = [&](double x, double y) {
        anchor = POINT{int32_t((off.x + x) * num / den), int32_t((off.y + y) * num / den)};
    };
    switch (m_subtype) {
    case CIRCLE1:
    case ARC:
    case CIRCLEHOLLOWNESS:
        at(m_p[0]);
        return LabelAlignAbove;
    case ANNULUS:
        at(m_p[0]);
        return LabelAlignTopLeft;
    case CIRCLE2:
        // Label position 1 pins the label to the first point; other values put it midway between
        // the two.
        if (labelPosition() == 1)
            at(m_p[0]);
        else
            at(POINT{(m_p[0].x + m_p[1].x) / 2, (m_p[0].y + m_p[1].y) / 2});
        return LabelAlignAbove;
    case CIRCLE3:
        // Without label position 1 the fitted centre is used. When the points define no circle,
        // their average stands in, so there is still an anchor.
        if (labelPosition() == 1)
            at(m_p[0]);
        else if (FirstCircle(a))
            atReal(a.cx, a.cy);
        else
            at(POINT{(m_p[0].x + m_p[1].x + m_p[2].x) / 3, (m_p[0].y + m_p[1].y + m_p[2].y) / 3});
        return LabelAlignAbove;
    case ANNULUS3:
        // Until the circle exists, the value the caller passed in anchor is read as an image point
        // and zoomed, so the caller must set it beforehand.
        if (m_n >= 3 && FirstCircle(a))
            atReal(a.cx, a.cy);
        else
            at(anchor);
        return LabelAlignTopLeft;
    default: // TWOCIRCLE1, TWOCIRCLE3
        // The midpoint of the two centres, cut to whole pixels before zooming. The fallback again
        // reads the caller's anchor.
        if (FirstCircle(a) && SecondCircle(b))
            at(POINT{int32_t((a.cx + b.cx) / 2), int32_t((a.cy + b.cy) / 2)});
        else
            at(anchor);
        return LabelAlignCentred;
    }
}

// Builds the label from the items whose flag bits are set and whose values can be formatted; the
// rest are left out without failing the whole text.
bool Circle::GetValueText(QString& out) const
{
    out.clear();
    const bool cal = IsShapeCalibrated();
    const uint64_t flags = labelFlags();
    auto has = [&](LabelItem item) { return (flags & LabelBit(item)) != 0; };
    ValueTextItems items(flags);
    QString v;
    // Works on the shared v. In calls such as length(FormatLength(v), ...) the argument is
    // evaluated before the body runs, so v already holds the number when the unit is appended.
    auto length = [&](bool ok, const char* key) {
        if (ok) {
            AppendLengthUnit(v, cal);
            items.Add(key, v);
        }
    };
    // The cast is needed because FormatMeanIntensity is not const while this method is.
    auto mean = [&] {
        if (has(LabelMeanIntensity) && const_cast<Circle*>(this)->FormatMeanIntensity(v, true))
            items.Add("ids_meanintensity", v);
    };
    switch (m_subtype) {
    case CIRCLE1:
    case CIRCLE2:
    case CIRCLE3:
        if (has(LabelArea) && FormatArea(v)) {
            AppendAreaUnit(v, cal);
            items.Add("ids_sheet4", v);
        }
        if (has(LabelPerimeter))
            length(FormatLength(v), "ids_perimeter");
        if (has(LabelDiameter))
            length(FormatDiameter(v), "ids_sheet3");
        if (has(LabelRadius))
            length(FormatRadius(v), "ids_radius");
        mean();
        break;
    case ARC:
        if (has(LabelLength))
            length(FormatLength(v), "ids_sheet5");
        if (has(LabelDiameter))
            length(FormatDiameter(v), "ids_sheet3");
        if (has(LabelRadius))
            length(FormatRadius(v), "ids_radius");
        if (has(LabelAngle) && FormatAngle(v)) {
            AppendAngleSymbol(v);
            items.Add("ids_angle", v);
        }
        break;
    case ANNULUS:
    case ANNULUS3: {
        CircleD a, b;
        if (!FirstCircle(a))
            break;
        const bool two = SecondCircle(b);
        const double f = GetQuantityFactor();
        // While the second circle is still to be placed, the label shows the first circle's value
        // alone instead of a pair.
        auto pairOrFirst = [&](double x, double y) {
            return two ? FormatPairForm(x, y) : FormatSingle(x);
        };
        // Follows the same rule as GetArea and GetAreas: filled gives one ring area, unfilled
        // gives the two discs.
        if (has(LabelArea)) {
            if (fillFlag())
                v = FormatSingle(two ? kPi * std::abs(a.r * a.r - b.r * b.r) / (f * f)
                                     : kPi * a.r * a.r / (f * f));
            else
                v = pairOrFirst(kPi * a.r * a.r / (f * f), kPi * b.r * b.r / (f * f));
            AppendAreaUnit(v, cal);
            items.Add("ids_sheet4", v);
        }
        if (has(LabelPerimeter)) {
            v = pairOrFirst(2 * kPi * a.r / f, 2 * kPi * b.r / f);
            // v was filled directly above, so there is no formatter result to test.
            length(true, "ids_perimeter");
        }
        if (has(LabelDiameter)) {
            v = pairOrFirst(2 * a.r / f, 2 * b.r / f);
            length(true, "ids_sheet3");
        }
        if (has(LabelRadius)) {
            v = pairOrFirst(a.r / f, b.r / f);
            length(true, "ids_radius");
        }
        mean();
        break;
    }
    case TWOCIRCLE1:
    case TWOCIRCLE3:
        if (has(LabelDistance))
            length(FormatDistance(v), "ids_sheet9");
        mean();
        break;
    case CIRCLEHOLLOWNESS:
        // The percentage is the whole text, so it bypasses the item list and gets no caption. With
        // its flag off, the shape has no label text.
        if (has(LabelHollowness) && FormatHollowness(v)) {
            if (MeasureDefaults.DrawSize_Unit)
                v += QLatin1Char('%');
            out = v;
            return true;
        }
        return false;
    default:
        break;
    }
    return items.Take(out);
}

// ----- property rows

void Circle::FillPropertyRows(PropertyRowList& rows, bool useCache)
{
    const StyleGroup& g =
        MeasureDefaults.group(m_subtype == ARC                ? StyleGroupId::ARC
                              : m_subtype == CIRCLEHOLLOWNESS ? StyleGroupId::CIRCLEHOLLOWNESS
                              : IsAnnulus(m_subtype)          ? StyleGroupId::ANNULUS
                              : IsTwoCircle()                 ? StyleGroupId::TWOCIRCLE
                                                              : StyleGroupId::CIRCLE);
    // The three sections are independent, and a request may ask for any mix of them.
    if (rows.Wants(RequestStyle)) {
        AddNameRow(rows);
        AddLabelFlagsRow(rows);
        // These two subtypes get no fill rows, which matches ApplyProperty not offering them fill
        // edits.
        if (m_subtype == ARC || m_subtype == CIRCLEHOLLOWNESS) {
            AddPenRows(rows, g.logpen.lopnColor);
        } else if (m_subtype <= CIRCLE3) {
            // The <= CIRCLE3 test relies on the three circle subtypes coming first in the enum.
            rows.AddLabelPositionRow(labelPosition());
            AddPenRows(rows, g.logpen.lopnColor);
            AddFillRows(rows, g.logbrush.lbColor);
            rows.AddValueRow(PropCircleDiameter, (m_flags & CircleDiameterLine) ? 1 : 0);
            rows.AddValueRow(PropCircleCentre, (m_flags & CircleCentreCross) ? 1 : 0);
        } else {
            AddPenRows(rows, g.logpen.lopnColor);
            AddFillRows(rows, g.logbrush.lbColor);
        }
    }
    if (rows.Wants(RequestResults)) {
        if (m_subtype != ARC && m_subtype != CIRCLEHOLLOWNESS)
            AddPixelStatRows(rows, useCache);
        const double f = GetQuantityFactor();
        CircleD a, b;
        // The averages below use the raw pixel circles, so they are meaningful only when this is
        // true.
        const bool both = FirstCircle(a) && SecondCircle(b);
        auto value = [&](bool ok, const QString& text) { return ok ? text : NotAvailableText(); };
        // A failed formatter still produces a row, with the not-available text, so a missing value
        // does not remove its row.
        auto formatted = [&](const QString& caption, bool (Shape::*fmt)(QString&) const,
                             int32_t id) {
            QString t;
            const bool ok = (this->*fmt)(t);
            rows.AddResultRow(caption, value(ok, t), id);
        };
        // The number is formatted even when ok is false, which is why the callers' variables start
        // at 0.
        auto single = [&](const QString& caption, bool ok, double v, int32_t id) {
            rows.AddResultRow(caption, value(ok, FormatSingle(v)), id);
        };
        if (m_subtype <= CIRCLE3 || IsAnnulus(m_subtype) || m_subtype == ARC) {
            formatted(CircleValueText("ids_center"), &Shape::FormatCenter, ResultCentre);
            formatted(CircleValueText("ids_sheet3"), &Shape::FormatDiameter, ResultDiameter);
            formatted(CircleValueText("ids_radius"), &Shape::FormatRadius, ResultRadius);
            formatted(CircleValueText(m_subtype == ARC ? "ids_arclength" : "ids_perimeter"),
                      &Shape::FormatLength, ResultLength);
            // An arc has no area, so its angle rows take that place.
            if (m_subtype == ARC)
                AddAngleRowsOfShape(rows);
            else
                formatted(CircleValueText("ids_sheet4"), &Shape::FormatArea, ResultArea);
        } else if (m_subtype == CIRCLEHOLLOWNESS) {
            double r1 = 0, r2 = 0, a1 = 0, a2 = 0;
            const bool radii = GetRadii(r1, r2), areas = GetAreas(a1, a2);
            single(Numbered("ids_sheet3", 1), radii, 2 * r1, ResultDiameter);
            single(Numbered("ids_sheet3", 2), radii, 2 * r2, ResultDiameter);
            single(Numbered("ids_radius", 1), radii, r1, ResultRadius);
            single(Numbered("ids_radius", 2), radii, r2, ResultRadius);
            single(Numbered("ids_sheet4", 1), areas, a1, ResultArea);
            single(Numbered("ids_sheet4", 2), areas, a2, ResultArea);
            AddHollownessRow(rows);
        } else {
            PointD c1, c2;
            const bool centres = GetCenters(c1, c2);
            rows.AddResultRow(Numbered("ids_center", 1),
                              value(centres, FormatPointForm(c1.x, c1.y)), ResultCentre);
            rows.AddResultRow(Numbered("ids_center", 2),
                              value(centres, FormatPointForm(c2.x, c2.y)), ResultCentre);
            double r1 = 0, r2 = 0, l1 = 0, l2 = 0, a1 = 0, a2 = 0;
            const bool radii = GetRadii(r1, r2);
            single(Numbered("ids_sheet3", 1), radii, 2 * r1, ResultDiameter);
            single(Numbered("ids_sheet3", 2), radii, 2 * r2, ResultDiameter);
            // The mean of two diameters is the sum of the radii: 10 and 14 pixels at factor 2 give
            // 12. This row is left out when a circle is missing.
            if (both)
                single(CircleValueText("ids_avg"), true, (a.r + b.r) / f, 20);
            single(Numbered("ids_radius", 1), radii, r1, ResultRadius);
            single(Numbered("ids_radius", 2), radii, r2, ResultRadius);
            single(CircleValueText("ids_avg"), both, (a.r + b.r) / (2 * f), 21);
            single(Numbered("ids_perimeter", 1), GetLength(l1), l1, ResultLength);
            single(Numbered("ids_perimeter", 2), GetSecondLength(l2), l2, ResultLength);
            single(CircleValueText("ids_avg"), both, kPi * (a.r + b.r) / f, ResultMeanLength);
            const bool areas = GetAreas(a1, a2);
            single(Numbered("ids_sheet4", 1), areas, a1, ResultArea);
            single(Numbered("ids_sheet4", 2), areas, a2, ResultArea);
            // This is the mean of the two areas, not the area of the mean radius. Radii 10 and 14
            // at factor 2 give 37 pi, while the mean radius 6 would give 36 pi.
            single(CircleValueText("ids_avg"), both, kPi * (a.r * a.r + b.r * b.r) / (2 * f * f),
                   ResultAverageArea);
            AddDistanceRow(rows, CircleValueText("ids_sheet9"));
            if (m_subtype == TWOCIRCLE3) {
                // Same condition as GetAngle, so the slope and angle rows are available or missing
                // together.
                if (both && m_n == 6) {
                    AddSlopeRow(rows, a.cx - b.cx, a.cy - b.cy);
                    AddAngleRowsOfShape(rows);
                } else {
                    rows.AddResultRow(CircleValueText("ids_slope"), NotAvailableText(),
                                      ResultSlope);
                    rows.AddResultRow(CircleValueText("ids_angle"), NotAvailableText(),
                                      ResultAngle);
                }
            } else if (m_n == 4) {
                // The cast makes the subtraction run in double. Points 0 and 3 are the same pair
                // GetAngle uses.
                AddSlopeRow(rows, double(m_p[0].x) - m_p[3].x, double(m_p[0].y) - m_p[3].y);
                AddAngleRowsOfShape(rows);
            }
        }
        Shape::FillPropertyRows(rows, useCache);
    }
    if (rows.Wants(RequestPoints)) {
        switch (m_subtype) {
        case CIRCLE1:
            rows.AddPointRow(CircleValueText("ids_center"), m_p[0]);
            rows.AddPointRow(CircleValueText("ids_point"), m_p[1]);
            break;
        case CIRCLE2:
            rows.AddPointRow(PointName(1), m_p[0]);
            rows.AddPointRow(PointName(2), m_p[1]);
            break;
        case ANNULUS:
            rows.AddPointRow(CircleValueText("ids_center"), m_p[0]);
            // Stops at the points placed so far, since an unfinished annulus may lack the second
            // rim point.
            for (int32_t i = 1; i < m_n && i < 3; ++i)
                rows.AddPointRow(PointName(i), m_p[size_t(i)]);
            break;
        default: {
            // Names count up without gaps even if the placed slots are not adjacent. RowTarget
            // walks the same list, so row order and slot lookup must stay in step.
            int32_t k = 1;
            for (int32_t i : PlacedIndexes())
                rows.AddPointRow(PointName(k++), m_p[size_t(i)]);
            break;
        }
        }
    }
}

// Maps a row of the points section back to its slot in m_p, or -1 if there is none.
int32_t Circle::RowTarget(int32_t index) const
{
    if (index < 0)
        return -1;
    // The rows of these subtypes are slots 0 and 1 directly, without going through the placed
    // list.
    if (m_subtype == CIRCLE1 || m_subtype == CIRCLE2)
        return index <= 1 ? index : -1;
    const std::vector<int32_t> placed = PlacedIndexes();
    return index < int32_t(placed.size()) ? placed[size_t(index)] : -1;
}

// Redraw and change notice follow only when SetPoint accepts the move; a bad row or refused
// position changes nothing here.
bool Circle::ApplyPointProperty(int32_t index, const PointRow& row)
{
    const int32_t t = RowTarget(index);
    if (t < 0 || !SetPoint(t, POINT{row.x, row.y}))
        return false;
    Invalidate();
    OnChanged(false, true);
    return true;
}

// Each handler gets its turn until one takes the row. True means the row was recognised, even if
// the value stayed the same.
bool Circle::ApplyProperty(const StyleRow& row)
{
    if (row.propertyId == PropLabelItems)
        return ApplyLabelFlagsProperty(row);
    if (m_subtype <= CIRCLE3 && ApplyLabelPositionProperty(row))
        return true;
    if (ApplyPenProperty(row))
        return true;
    if (m_subtype != ARC && m_subtype != CIRCLEHOLLOWNESS) {
        // Must be read before ApplyFillProperty, which may change it; afterwards there would be
        // nothing to compare with.
        const int32_t fillBefore = fillFlag();
        if (ApplyFillProperty(row)) {
            // The fill flag decides what an annulus's area is.
            if (IsAnnulus(m_subtype) && fillBefore != fillFlag())
                OnChanged(false, true);
            return true;
        }
    }
    if (row.propertyId == PropCircleDiameter || row.propertyId == PropCircleCentre) {
        const uint32_t bit =
            row.propertyId == PropCircleDiameter ? CircleDiameterLine : CircleCentreCross;
        const uint32_t next = row.value ? (m_flags | bit) : (m_flags & ~bit);
        // Setting the value it already has counts as handled but triggers no redraw or event.
        if (next != m_flags) {
            m_flags = next;
            Invalidate();
            NotifyPanes(MeasureEvent::ShapeStyleEdited);
        }
        return true;
    }
    return false;
}

// ----- Lua

bool Circle::PushLuaTable(lua_State* L) const
{
    // Indexed by the subtype's numeric value, so the order must follow the enum and a new subtype
    // needs its entry here.
    static const char* const kTypes[kCircleSubtypeCount] = {
        "circle",    "circle",    "circle",           "arc",    "annulus",
        "twocircle", "twocircle", "circlehollowness", "annulus"};
    CircleD a, b;
    const bool first = FirstCircle(a), second = SecondCircle(b);
    const bool needsSecond = IsAnnulus(m_subtype) || IsTwoCircle();
    // Tested before anything is pushed, so an incomplete shape returns with no half-built table on
    // the Lua stack.
    if (!first || (needsSecond && !second) || m_n < CircleFinalPointCount(m_subtype))
        return false;
    LuaNewTable(L);
    PushCommonLuaFields(L);
    LuaSetString(L, "type", QLatin1String(kTypes[m_subtype]));
    std::vector<POINT> pts;
    for (int32_t i : PlacedIndexes())
        pts.push_back(m_p[size_t(i)]);
    LuaSetPoints(L, "pt", pts);
    double v = 0, w = 0;
    PointD c1, c2;
    // The pair is tried first because GetRadius also succeeds on shapes with two circles and would
    // drop the second radius.
    if (GetRadii(v, w))
        LuaSetPair(L, "radius", v, w);
    else if (GetRadius(v))
        LuaSetNumber(L, "radius", v);
    if (GetCenters(c1, c2)) {
        // Builds {{x1, y1}, {x2, y2}}. Each lua_rawseti pops the value on top and stores it in the
        // table below, so the inner table is back on top when it is stored at i + 1, and
        // lua_setfield finally pops the outer one.
        lua_createtable(L, 2, 0);
        for (int i = 0; i < 2; ++i) {
            const PointD& c = i == 0 ? c1 : c2;
            lua_createtable(L, 2, 0);
            lua_pushnumber(L, c.x);
            lua_rawseti(L, -2, 1);
            lua_pushnumber(L, c.y);
            lua_rawseti(L, -2, 2);
            lua_rawseti(L, -2, i + 1);
        }
        lua_setfield(L, -2, "center");
    } else if (GetCenter(c1)) {
        LuaSetPair(L, "center", c1.x, c1.y);
    }
    if (GetLength(v)) {
        // "length" is a pair for annuli and two-circle shapes and a plain number otherwise, so
        // scripts must expect both forms.
        if (m_subtype != ARC && needsSecond && GetSecondLength(w))
            LuaSetPair(L, "length", v, w);
        else
            LuaSetNumber(L, "length", v);
    }
    if (m_subtype != ARC) {
        // Only two-circle shapes give a pair. An annulus gives one number, the ring if filled and
        // the first disc if not.
        if (IsTwoCircle() && GetAreas(v, w))
            LuaSetPair(L, "area", v, w);
        else if (GetArea(v))
            LuaSetNumber(L, "area", v);
    }
    if ((m_subtype == TWOCIRCLE1 || m_subtype == TWOCIRCLE3) && GetDistance(v))
        LuaSetNumber(L, "distance", v);
    if (m_subtype == CIRCLEHOLLOWNESS && GetAreas(v, w))
        LuaSetNumber(L, "hollowness", 100 * std::min(v, w) / std::max(v, w));
    return true;
}
