// The spline chain: control points from the data, then each cubic segment rasterised by solving
// for the parameters at which it reaches the next integer of its major coordinate.
#include "analysis/SplineFlattener.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Coefficients up to this size count as zero, which keeps them out of divisions.
constexpr double Eps = 1e-11;

// Halves go up on both sides of zero: 2.5 gives 3 and −2.5 gives −2, so pixel spacing stays even
// across the origin.
int32_t Round(double v)
{
    return int32_t(std::floor(v + 0.5));
}

// One pixel from value in the direction of towards, or value itself when they are equal: 5 towards
// 2 gives 4.
int32_t StepTowards(int32_t value, int32_t towards)
{
    return value + (towards > value ? 1 : towards < value ? -1 : 0);
}

// One coordinate of a segment as a polynomial in t, with t from 0 to 1 along the segment. It is
// not solvable when constant, since it then never reaches another integer.
struct Cubic {
    double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    double at(double t) const { return a0 + t * (a1 + t * (a2 + t * a3)); }
    double slope(double t) const { return a1 + t * (2 * a2 + t * 3 * a3); }
    bool solvable() const { return std::abs(a1) > Eps || std::abs(a2) > Eps || std::abs(a3) > Eps; }
};

// A uniform cubic B-spline piece in powers of t. At t = 0 it is (p0 + 4 p1 + p2) / 6 and at t = 1
// (p1 + 4 p2 + p3) / 6, so a segment ends where the next one, shifted by one control point,
// begins.
Cubic SegmentCubic(double p0, double p1, double p2, double p3)
{
    return {(p0 + 4 * p1 + p2) / 6, (p2 - p0) / 2, (p0 - 2 * p1 + p2) / 2,
            (-p0 + 3 * p1 - 3 * p2 + p3) / 6};
}

// The real roots of a3 t³ + a2 t² + a1 t + c = 0.
std::vector<double> RealRoots(double c, double a1, double a2, double a3)
{
    std::vector<double> roots;
    // Falls back to the quadratic or linear case when leading coefficients vanish. Roots come
    // unsorted and a double root may appear twice; NextCrossing needs only the smallest fitting
    // one.
    if (std::abs(a3) <= Eps) {
        if (std::abs(a2) <= Eps) {
            if (std::abs(a1) > Eps)
                roots.push_back(-c / a1);
            return roots;
        }
        const double d = a1 * a1 - 4 * a2 * c;
        if (d < 0)
            return roots;
        const double s = std::sqrt(d);
        roots.push_back((-a1 - s) / (2 * a2));
        roots.push_back((-a1 + s) / (2 * a2));
        return roots;
    }
    // Depressed cubic u³ + p u + q with t = u − b / 3.
    const double b = a2 / a3, cc = a1 / a3, d = c / a3;
    const double p = cc - b * b / 3;
    const double q = 2 * b * b * b / 27 - b * cc / 3 + d;
    const double disc = q * q / 4 + p * p * p / 27;
    const double shift = -b / 3;
    // A repeated root: for t³ − 3t + 2, p = −3 and q = 2 give disc 0 and u = −1, hence the roots
    // −2 and 1.
    if (std::abs(disc) <= Eps * Eps) {
        const double u = std::cbrt(-q / 2);
        roots.push_back(2 * u + shift);
        roots.push_back(-u + shift);
    } else if (disc > 0) {
        const double s = std::sqrt(disc);
        roots.push_back(std::cbrt(-q / 2 + s) + std::cbrt(-q / 2 - s) + shift);
    } else {
        // Three real roots by the trigonometric method.
        const double r = std::sqrt(-p / 3);
        // p is negative here because disc is. The clamp keeps rounding from pushing the argument
        // outside acos's domain, which would give NaN.
        const double arg = std::clamp(3 * q / (2 * p) * std::sqrt(-3 / p), -1.0, 1.0);
        const double phi = std::acos(arg) / 3;
        for (int k = 0; k < 3; ++k)
            roots.push_back(2 * r * std::cos(phi - 2 * M_PI * k / 3) + shift);
    }
    return roots;
}

// The smallest parameter in (after, 2) where the cubic equals target; 2 when none.
double NextCrossing(const Cubic& c, double target, double after)
{
    // 2 lies past every segment's end at 1, so the caller's comparison with end stops on it
    // without a separate flag.
    double best = 2;
    for (double t : RealRoots(c.a0 - target, c.a1, c.a2, c.a3))
        if (t > after && t < best)
            best = t;
    return best;
}

// Roots in (0, 1) of A t² + 2 B t + C = 0.
void QuadraticSplits(double A, double B, double C, std::vector<double>& out)
{
    auto keep = [&](double t) {
        if (t > 0 && t < 1)
            out.push_back(t);
    };
    if (std::abs(A) > Eps) {
        // B is half the linear coefficient, so the discriminant is B² − AC without the factor 4.
        double disc = B * B - A * C;
        // A slightly negative value is taken as a touching root lost to rounding.
        if (disc < 0 && disc >= -Eps)
            disc = 0;
        if (disc < 0)
            return;
        if (disc == 0) {
            keep(-B / A);
            return;
        }
        const double s = std::sqrt(disc);
        keep((-B - s) / A);
        keep((-B + s) / A);
    } else if (std::abs(B) > Eps) {
        keep(-C / (2 * B));
    }
}

} // namespace

std::vector<CurvePoint> ComputeControlPoints(const std::vector<CurvePoint>& d)
{
    // Unknowns C1..Cn: first row (−1, 1), inner rows (1, 4, 1), last row (1, −1); solved by
    // elimination, which for this diagonally dominant band is exact to double precision.
    const size_t n = d.size();
    // One extra control point at each end. Fewer than three data points return zeros; Flatten
    // handles those counts without calling this.
    std::vector<CurvePoint> c(n + 2);
    if (n < 3)
        return c;
    for (int axis = 0; axis < 2; ++axis) {
        auto D = [&](size_t i) { return axis == 0 ? d[i].x : d[i].y; };
        std::vector<double> lower(n, 0), diag(n, 0), upper(n, 0), rhs(n, 0), x(n, 0);
        // The end rows tie the difference of the two outermost control points to that of the two
        // outermost data points, which fixes the two degrees of freedom the inner rows leave open.
        diag[0] = -1;
        upper[0] = 1;
        rhs[0] = D(1) - D(0);
        for (size_t i = 1; i + 1 < n; ++i) {
            lower[i] = 1;
            diag[i] = 4;
            upper[i] = 1;
            // Says (C[i−1] + 4 C[i] + C[i+1]) / 6 = D[i], so the curve passes through each inner
            // data point.
            rhs[i] = 6 * D(i);
        }
        lower[n - 1] = 1;
        diag[n - 1] = -1;
        rhs[n - 1] = D(n - 2) - D(n - 1);
        // Forward elimination must run upwards, as each row uses the already reduced row before
        // it.
        for (size_t i = 1; i < n; ++i) {
            const double m = lower[i] / diag[i - 1];
            diag[i] -= m * upper[i - 1];
            rhs[i] -= m * rhs[i - 1];
        }
        x[n - 1] = rhs[n - 1] / diag[n - 1];
        // Back substitution from n − 2 down to 0; the test before the decrement keeps the unsigned
        // index from wrapping.
        for (size_t i = n - 1; i-- > 0;)
            x[i] = (rhs[i] - upper[i] * x[i + 1]) / diag[i];
        // The outer control points solve the inner rows' equation at the ends, so the curve starts
        // and stops on the first and last data points. Data 0, 1, 2 give the controls −1, 0, 1, 2,
        // 3.
        auto set = [&](size_t i, double v) { (axis == 0 ? c[i].x : c[i].y) = v; };
        for (size_t i = 0; i < n; ++i)
            set(i + 1, x[i]);
        set(0, 6 * D(0) - 4 * x[0] - x[1]);
        set(n + 1, 6 * D(n - 1) - 4 * x[n - 1] - x[n - 2]);
    }
    return c;
}

bool SplineFlattener::Append(ChainPoint p)
{
    // The buffer never grows. A refused point leaves the chain as it was, and callers turn the
    // refusal into TranslateNoRoom.
    if (size_t(m_count) >= m_capacity)
        return false;
    m_out[m_count++] = p;
    return true;
}

TranslateResult SplineFlattener::Flatten(std::vector<CurvePoint>& points)
{
    m_count = 0;
    // Only neighbouring repeats are dropped; a point the curve returns to later stays. The reduced
    // list goes back to the caller, and its size picks the case below.
    std::vector<CurvePoint> kept;
    for (const CurvePoint& p : points)
        if (kept.empty() || p.x != kept.back().x || p.y != kept.back().y)
            kept.push_back(p);
    points = kept;
    const size_t n = points.size();
    if (n == 0)
        return TranslateDegenerate;
    if (n == 1) {
        const ChainPoint p{int32_t(points[0].x), int32_t(points[0].y)};
        if (!Append(p))
            return TranslateNoRoom;
        minX = p.x - 1, minY = p.y - 1, maxX = p.x + 1, maxY = p.y + 1;
        return TranslateOk;
    }
    if (n == 2) {
        if (const TranslateResult r = RasterizeLine(points[0], points[1]); r != TranslateOk)
            return r;
        // These bounds use truncated coordinates, while the line is drawn with rounded ones. The
        // margin of 1 covers the difference: 2.7 truncates to 2 but is drawn at 3.
        const int32_t x0 = int32_t(points[0].x), y0 = int32_t(points[0].y);
        const int32_t x1 = int32_t(points[1].x), y1 = int32_t(points[1].y);
        minX = std::min(x0, x1) - 1, maxX = std::max(x0, x1) + 1;
        minY = std::min(y0, y1) - 1, maxY = std::max(y0, y1) + 1;
        return TranslateOk;
    }
    if (const TranslateResult r = RasterizeSegments(ComputeControlPoints(points)); r != TranslateOk)
        return r;
    // Success guarantees a first point. These bounds come from the chain itself and need no
    // margin.
    minX = maxX = m_out[0].x;
    minY = maxY = m_out[0].y;
    for (const ChainPoint& p : *this) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    return TranslateOk;
}

TranslateResult SplineFlattener::RasterizeLine(CurvePoint a, CurvePoint b)
{
    ChainPoint cur{Round(a.x), Round(a.y)};
    const ChainPoint target{Round(b.x), Round(b.y)};
    if (!Append(cur))
        return TranslateNoRoom;
    const double dx = b.x - a.x, dy = b.y - a.y;
    // The corner point that keeps the chain 8-connected when the minor coordinate jumps.
    auto step = [&](ChainPoint next, bool yMajor) {
        // From (0,0) to (2,1) the corner (1,0) goes in first, so both moves reach a neighbouring
        // pixel.
        if (yMajor && std::abs(next.x - cur.x) > 1) {
            if (!Append({StepTowards(next.x, cur.x), cur.y}))
                return false;
        } else if (!yMajor && std::abs(next.y - cur.y) > 1) {
            if (!Append({cur.x, StepTowards(next.y, cur.y)}))
                return false;
        }
        cur = next;
        return Append(cur);
    };
    if (std::abs(dy) > std::abs(dx)) {
        const int32_t s = target.y > cur.y ? 1 : -1;
        double x = a.x;
        // Steps the major coordinate by whole pixels; x gathers the unrounded slope from the exact
        // start, so rounding errors do not add up.
        while (cur.y != target.y) {
            x += dx / std::abs(dy);
            if (!step({Round(x), cur.y + s}, true))
                return TranslateNoRoom;
        }
    } else if (std::abs(dx) > Eps) {
        // Lines with equal distances are walked along x; with both distances negligible neither
        // loop runs.
        const int32_t s = target.x > cur.x ? 1 : -1;
        double y = a.y;
        while (cur.x != target.x) {
            y += dy / std::abs(dx);
            if (!step({cur.x + s, Round(y)}, false))
                return TranslateNoRoom;
        }
    }
    // The rounded ends can lie more pixels apart than the true length. From (0,0.4) to (1,1.6) two
    // steps of 0.83 bring x to 2, so one more step returns to the target (1,2).
    if (!(cur == target)) {
        const bool yMajor = std::abs(target.y - cur.y) > std::abs(target.x - cur.x);
        if (!step(target, yMajor))
            return TranslateNoRoom;
    }
    return TranslateOk;
}

TranslateResult SplineFlattener::RasterizeSegments(const std::vector<CurvePoint>& c)
{
    // The number of data points: n of them give n − 1 segments, each using four neighbouring
    // control points.
    const size_t n = c.size() - 2;
    if (!Append(
            {Round((c[0].x + 4 * c[1].x + c[2].x) / 6), Round((c[0].y + 4 * c[1].y + c[2].y) / 6)}))
        return TranslateNoRoom;
    for (size_t i = 0; i + 2 <= n; ++i) {
        const Cubic X = SegmentCubic(c[i].x, c[i + 1].x, c[i + 2].x, c[i + 3].x);
        const Cubic Y = SegmentCubic(c[i].y, c[i + 1].y, c[i + 2].y, c[i + 3].y);
        // Split where the curve runs exactly diagonally: (x + y)' = 0 and (y − x)' = 0.
        std::vector<double> splits;
        // The derivative's linear term is 2 a2 t and the helper takes half of it, hence plain a2.
        // Between splits neither coordinate overtakes the other in steepness.
        QuadraticSplits(3 * (X.a3 + Y.a3), X.a2 + Y.a2, X.a1 + Y.a1, splits);
        QuadraticSplits(3 * (Y.a3 - X.a3), Y.a2 - X.a2, Y.a1 - X.a1, splits);
        // Noted before the closing 1 is added, which is an end and not a split.
        const bool split = !splits.empty();
        splits.push_back(1);
        std::sort(splits.begin(), splits.end());
        if (split && (!X.solvable() || !Y.solvable()))
            return TranslateDegenerate;
        // start bounds the current piece, while last is the parameter of the latest crossing. last
        // carries over between pieces, so a crossing is neither taken twice nor lost at a split.
        double start = 0, last = 0;
        for (double end : splits) {
            // One sample in the middle decides for the whole piece; a tie goes to y.
            const double mid = (start + end) / 2;
            const bool yMajor = std::abs(Y.slope(mid)) >= std::abs(X.slope(mid));
            const Cubic& major = yMajor ? Y : X;
            const Cubic& minor = yMajor ? X : Y;
            if (!major.solvable())
                return TranslateDegenerate;
            const int32_t s = major.slope(mid) > 0 ? 1 : -1;
            for (;;) {
                // Continues from the last pixel placed and not from the curve's own position,
                // which keeps the chain joined across pieces and segments.
                const ChainPoint back = m_out[m_count - 1];
                const int32_t e = yMajor ? back.y : back.x;
                const int32_t lastMinor = yMajor ? back.x : back.y;
                const int32_t target = e + s;
                // With the last pixel at y = 3 and the curve rising, this finds where y reaches 4;
                // the minor coordinate is then read at that parameter.
                const double t = NextCrossing(major, target, last);
                if (t > end)
                    break;
                const int32_t m = Round(minor.at(t));
                if (std::abs(m - lastMinor) > 1) {
                    const int32_t corner = StepTowards(m, lastMinor);
                    if (!Append(yMajor ? ChainPoint{corner, e} : ChainPoint{e, corner}))
                        return TranslateNoRoom;
                }
                if (!Append(yMajor ? ChainPoint{m, target} : ChainPoint{target, m}))
                    return TranslateNoRoom;
                last = t;
            }
            start = end;
        }
        // The segment's end point, with the corner points of a jump.
        ChainPoint back = m_out[m_count - 1];
        // The last crossing can stop short of the rounded end. From (0,0) to an end at (2,2) the
        // code below adds (1,0), (1,1) and (2,2).
        const ChainPoint e{Round(X.at(1)), Round(Y.at(1))};
        if (e == back)
            continue;
        if (std::abs(e.x - back.x) > 1) {
            back = {StepTowards(e.x, back.x), back.y};
            if (!Append(back))
                return TranslateNoRoom;
        }
        if (std::abs(e.y - back.y) > 1) {
            // Starts from the corner just added, if there was one, so the two corners follow each
            // other.
            back = {back.x, StepTowards(e.y, back.y)};
            if (!Append(back))
                return TranslateNoRoom;
        }
        if (!Append(e))
            return TranslateNoRoom;
    }
    return TranslateOk;
}

bool FlattenCurvePoints(std::vector<CurvePoint> points, std::vector<ChainPoint>& out)
{
    // Sized in full beforehand because the flattener writes through the raw pointer. points is a
    // copy, so dropping repeats does not reach the caller.
    out.assign(FlattenCapacity, ChainPoint{0, 0});
    SplineFlattener f(out.data(), out.size());
    if (f.Flatten(points) != TranslateOk) {
        out.clear();
        return false;
    }
    // Cuts the unused tail; on failure out is left empty instead of holding a partial chain.
    out.resize(size_t(f.count()));
    return true;
}
