// The measured quantities of the base (none) and the Format family that turns them into texts.
#include "measure/layers/MeasureController.h"
#include "measure/shapes/Shape.h"
#include "measure/shapes/ValueFormat.h"

#include <cmath>

// ----- quantities of the base: none, apart from the means and deviations over segments

int32_t Shape::GetPoints(std::vector<PointD>& out) const
{
    // Clearing before returning 0 keeps a caller that reuses its vector from reading the points of
    // an earlier shape; the pair measurements count lines from the vector's size, not from the
    // return value.
    out.clear();
    return 0;
}

bool Shape::GetAreas(double&, double&) const
{
    // False means the shape has no such quantity and leaves the arguments untouched. The Format
    // methods turn that into an empty text, so a shape class supplies just the getters that make
    // sense for it.
    return false;
}
bool Shape::GetArea(double&) const
{
    return false;
}
bool Shape::GetLength(double&) const
{
    return false;
}
bool Shape::GetAngle(double&) const
{
    return false;
}
bool Shape::GetEndPoint(PointD&) const
{
    return false;
}
bool Shape::GetStartPoint(PointD&) const
{
    return false;
}
bool Shape::GetCenter(PointD&) const
{
    return false;
}
bool Shape::GetCenters(PointD&, PointD&) const
{
    return false;
}
bool Shape::GetRadius(double&) const
{
    return false;
}
bool Shape::GetRadii(double&, double&) const
{
    return false;
}
bool Shape::GetSecondLength(double&) const
{
    return false;
}
bool Shape::GetSecondAngle(double&) const
{
    return false;
}
bool Shape::GetDistance(double&) const
{
    return false;
}
bool Shape::GetWidth(double&) const
{
    return false;
}
bool Shape::GetHeight(double&) const
{
    return false;
}
bool Shape::GetEccentricity(double&) const
{
    return false;
}
uint32_t Shape::GetSegmentCount() const
{
    // With no segments the mean and the deviation below have nothing to collect, so they report
    // false as well.
    return 0;
}
bool Shape::GetSegmentLength(int32_t, double&) const
{
    return false;
}
uint32_t Shape::GetSegmentAngleCount() const
{
    return 0;
}
bool Shape::GetSegmentAngle(int32_t, double&) const
{
    return false;
}
bool Shape::ComputePixelStats(PixelStats&) const
{
    // A false here makes GetPixelStats mark its cache as empty and fail.
    return false;
}

namespace {

// Mean and sample deviation of the values a getter gives for indexes 0..n-1.
template <class Get> bool MeanOf(uint32_t n, Get get, double& mean)
{
    // Indexes whose getter fails are skipped and the divisor is the number of values obtained, not
    // n: for 4, a failure and 8 the mean is 12 / 2 = 6. With no value at all the result is false
    // and mean stays as it was.
    double sum = 0;
    uint32_t used = 0;
    for (uint32_t i = 0; i < n; ++i) {
        double v = 0;
        if (get(int32_t(i), v)) {
            sum += v;
            ++used;
        }
    }
    if (used == 0)
        return false;
    mean = sum / used;
    return true;
}

// Sample deviation, dividing by the count less one, which is why fewer than two obtained values
// give false. For 2, 4 and 6 the mean is 4, the squares add up to 8, and the result is sqrt(8 / 2)
// = 2. The values are stored first because the mean must be known before the squares are summed.
template <class Get> bool SampleDeviationOf(uint32_t n, Get get, double& dev)
{
    std::vector<double> values;
    for (uint32_t i = 0; i < n; ++i) {
        double v = 0;
        if (get(int32_t(i), v))
            values.push_back(v);
    }
    if (values.size() < 2)
        return false;
    double mean = 0;
    for (double v : values)
        mean += v;
    mean /= double(values.size());
    double s = 0;
    for (double v : values)
        s += (v - mean) * (v - mean);
    dev = std::sqrt(s / double(values.size() - 1));
    return true;
}

// Done and Fail let a Format method set its text and its return value in one expression, so a true
// result carries the new text and a false one an empty text.
bool Done(QString& out, const QString& text)
{
    out = text;
    return true;
}

bool Fail(QString& out)
{
    out.clear();
    return false;
}

// For quotients whose divisor may be zero: an infinite or undefined result becomes a failure
// instead of a text.
bool FiniteSingle(QString& out, double v)
{
    return std::isfinite(v) ? Done(out, FormatSingle(v)) : Fail(out);
}

} // namespace

bool Shape::GetMeanSegmentLength(double& v) const
{
    return MeanOf(
        GetSegmentCount(), [this](int32_t i, double& x) { return GetSegmentLength(i, x); }, v);
}

// The mean stays in the unit of GetSegmentAngle; conversion to the display unit is left to
// FormatMeanSegmentAngle, so converting here too would apply the factor twice.
bool Shape::GetMeanSegmentAngle(double& v) const
{
    return MeanOf(
        GetSegmentAngleCount(), [this](int32_t i, double& x) { return GetSegmentAngle(i, x); }, v);
}

bool Shape::GetSegmentLengthDeviation(double& v) const
{
    return SampleDeviationOf(
        GetSegmentCount(), [this](int32_t i, double& x) { return GetSegmentLength(i, x); }, v);
}

bool Shape::GetSegmentAngleDeviation(double& v) const
{
    return SampleDeviationOf(
        GetSegmentAngleCount(), [this](int32_t i, double& x) { return GetSegmentAngle(i, x); }, v);
}

// ----- the Format family

bool Shape::FormatArea(QString& out) const
{
    // The two-area form has priority; the single area is asked for when the shape has no pair.
    double a = 0, b = 0;
    if (GetAreas(a, b))
        return Done(out, FormatPairForm(a, b));
    return GetArea(a) ? Done(out, FormatSingle(a)) : Fail(out);
}

bool Shape::FormatFirstArea(QString& out) const
{
    double a = 0, b = 0;
    // The short-circuit matters: GetArea runs only after GetAreas has failed, so it cannot
    // overwrite the first area of a pair.
    if (GetAreas(a, b) || GetArea(a))
        return Done(out, FormatSingle(a));
    return Fail(out);
}

bool Shape::FormatSecondArea(QString& out) const
{
    double a = 0, b = 0;
    return GetAreas(a, b) ? Done(out, FormatSingle(b)) : Fail(out);
}

bool Shape::FormatLength(QString& out) const
{
    // The first length is required and the second optional: with both the text is a pair, with the
    // first alone a single number. A second length without a first one fails.
    double a = 0, b = 0;
    if (!GetLength(a))
        return Fail(out);
    return Done(out, GetSecondLength(b) ? FormatPairForm(a, b) : FormatSingle(a));
}

bool Shape::FormatAngle(QString& out) const
{
    double a = 0, b = 0;
    if (!GetAngle(a))
        return Fail(out);
    // One factor is read for both angles, so the two halves of the text share a unit.
    const double f = CurrentAngleFactor();
    return Done(out, GetSecondAngle(b) ? FormatPairForm(a * f, b * f) : FormatSingle(a * f));
}

bool Shape::FormatEndPoint(QString& out) const
{
    PointD p;
    return GetEndPoint(p) ? Done(out, FormatPointForm(p.x, p.y)) : Fail(out);
}

bool Shape::FormatStartPoint(QString& out) const
{
    PointD p;
    return GetStartPoint(p) ? Done(out, FormatPointForm(p.x, p.y)) : Fail(out);
}

bool Shape::FormatCenter(QString& out) const
{
    PointD p;
    return GetCenter(p) ? Done(out, FormatPointForm(p.x, p.y)) : Fail(out);
}

bool Shape::FormatRadius(QString& out) const
{
    double a = 0, b = 0;
    if (GetRadii(a, b))
        return Done(out, FormatPairForm(a, b));
    return GetRadius(a) ? Done(out, FormatSingle(a)) : Fail(out);
}

bool Shape::FormatDiameter(QString& out) const
{
    // Diameters are derived from the radii at this point, so a shape class has no diameter getter
    // to supply: radii 3 and 5 are shown as 6 and 10.
    double a = 0, b = 0;
    if (GetRadii(a, b))
        return Done(out, FormatPairForm(2 * a, 2 * b));
    return GetRadius(a) ? Done(out, FormatSingle(2 * a)) : Fail(out);
}

bool Shape::FormatFirstRadius(QString& out) const
{
    double a = 0, b = 0;
    if (GetRadii(a, b) || GetRadius(a))
        return Done(out, FormatSingle(a));
    return Fail(out);
}

bool Shape::FormatFirstDiameter(QString& out) const
{
    double a = 0, b = 0;
    if (GetRadii(a, b) || GetRadius(a))
        return Done(out, FormatSingle(2 * a));
    return Fail(out);
}

bool Shape::FormatSecondRadius(QString& out) const
{
    double a = 0, b = 0;
    // No fallback to GetRadius here, because a shape with a single radius has no second one to
    // show.
    return GetRadii(a, b) ? Done(out, FormatSingle(b)) : Fail(out);
}

bool Shape::FormatSecondDiameter(QString& out) const
{
    double a = 0, b = 0;
    return GetRadii(a, b) ? Done(out, FormatSingle(2 * b)) : Fail(out);
}

bool Shape::FormatDistance(QString& out) const
{
    double v = 0;
    return GetDistance(v) ? Done(out, FormatSingle(v)) : Fail(out);
}

bool Shape::FormatWidth(QString& out) const
{
    double v = 0;
    return GetWidth(v) ? Done(out, FormatSingle(v)) : Fail(out);
}

bool Shape::FormatHeight(QString& out) const
{
    double v = 0;
    return GetHeight(v) ? Done(out, FormatSingle(v)) : Fail(out);
}

bool Shape::FormatEccentricity(QString& out) const
{
    double v = 0;
    return GetEccentricity(v) ? Done(out, FormatSingle(v)) : Fail(out);
}

bool Shape::FormatMeanSegmentLength(QString& out) const
{
    double v = 0;
    return GetMeanSegmentLength(v) ? Done(out, FormatSingle(v)) : Fail(out);
}

bool Shape::FormatSegmentLengthDeviation(QString& out) const
{
    double v = 0;
    return GetSegmentLengthDeviation(v) ? Done(out, FormatSingle(v)) : Fail(out);
}

bool Shape::FormatMeanSegmentAngle(QString& out) const
{
    double v = 0;
    // A mean of angles scales linearly, so applying the unit factor after averaging gives the same
    // value as converting each angle first.
    return GetMeanSegmentAngle(v) ? Done(out, FormatSingle(v * CurrentAngleFactor())) : Fail(out);
}

bool Shape::FormatSegmentAngleDeviation(QString& out) const
{
    double v = 0;
    return GetSegmentAngleDeviation(v) ? Done(out, FormatSingle(v * CurrentAngleFactor()))
                                       : Fail(out);
}

bool Shape::FormatHollowness(QString& out) const
{
    double a = 0, b = 0;
    if (!GetAreas(a, b))
        return Fail(out);
    // Smaller area as a percentage of the larger, so the order in which the shape reports them
    // does not matter: 25 and 100 give 100 * 25 / 100 = 25. Two zero areas divide zero by zero,
    // which FiniteSingle turns into a failure.
    return FiniteSingle(out, 100 * std::min(a, b) / std::max(a, b));
}

bool Shape::FormatProfileDegree(QString& out) const
{
    double a = 0, b = 0;
    if (!GetLength(a) || !GetSecondLength(b))
        return Fail(out);
    // Difference of the two lengths as a percentage of the longer one: 8 and 10 give (10 - 8) *
    // 100 / 10 = 20. Equal lengths give 0, and two zero lengths fail.
    const double hi = std::max(a, b), lo = std::min(a, b);
    return FiniteSingle(out, (hi - lo) * 100 / hi);
}

bool Shape::FormatFlatnessRatio(QString& out) const
{
    double a = 0, b = 0;
    if (!GetLength(a) || !GetSecondLength(b))
        return Fail(out);
    // Unlike the two percentages above, this ratio depends on the order: lengths 6 and 4 give 1.5,
    // while 4 and 6 give about 0.67. A zero second length ends as a failure.
    return FiniteSingle(out, a / b);
}

// A negative count in m_stats marks the cache as empty, so even a call with useCache true computes
// then. Passing false forces a new computation, whose result replaces the cache for later calls.
bool Shape::GetPixelStats(PixelStats& out, bool useCache)
{
    if (!useCache || m_stats.count < 0) {
        // Computing into a local record keeps a half-filled result out of the cache. On failure
        // the cache is marked empty, so old statistics are not served later, and out is left
        // alone.
        PixelStats fresh;
        if (!ComputePixelStats(fresh)) {
            m_stats.count = -1;
            return false;
        }
        m_stats = fresh;
    }
    out = m_stats;
    return true;
}

bool Shape::GetMeanIntensity(double& out, bool useCache)
{
    PixelStats st;
    if (!GetPixelStats(st, useCache))
        return false;
    out = st.mean;
    return true;
}

bool Shape::FormatMeanIntensity(QString& out, bool useCache)
{
    double v = 0;
    return GetMeanIntensity(v, useCache) ? Done(out, FormatSingle(v)) : Fail(out);
}

bool Shape::FormatEdgeCount(QString& out) const
{
    // The type test comes first because other geometry types may have segments too; their count
    // belongs to FormatSegmentCount.
    if (GetGeometryType() != ShapeGeometryType::Polygon)
        return Fail(out);
    return Done(out, QString::number(GetSegmentCount()));
}

bool Shape::FormatSegmentCount(QString& out) const
{
    using G = ShapeGeometryType;
    const G g = GetGeometryType();
    if (g != G::CurveThroughPoints && g != G::MultiLine && g != G::ParallelAny &&
        g != G::PerpendicularAny)
        return Fail(out);
    return Done(out, QString::number(GetSegmentCount()));
}

bool Shape::FormatPolylineLength(QString& out) const
{
    using G = ShapeGeometryType;
    const G g = GetGeometryType();
    if (g != G::Curve && g != G::CurveThroughPoints && g != G::MultiLine)
        return Fail(out);
    // The type test only decides whether the length may be called a polyline length; the text
    // itself, including the pair form, comes from FormatLength.
    return FormatLength(out);
}

bool Shape::FormatPerimeter(QString& out) const
{
    using G = ShapeGeometryType;
    // For these outline types GetLength supplies the perimeter. A type added to the enumeration
    // has no perimeter text until it is listed here.
    switch (GetGeometryType()) {
    case G::Rectangle:
    case G::Ellipse:
    case G::Polygon:
    case G::Circle:
    case G::Annulus:
    case G::TwoCircles:
    case G::CircleHollowness:
    case G::PolyHollowness:
    case G::RandomPolygon:
        return FormatLength(out);
    default:
        return Fail(out);
    }
}
