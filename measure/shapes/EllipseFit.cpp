// The three- and five-point ellipse fits.
#include "measure/shapes/EllipseFit.h"

#include "measure/shapes/GeometryMath.h"

#include <boost/qvm/mat.hpp>
#include <boost/qvm/mat_operations.hpp>
#include <boost/qvm/vec.hpp>
#include <boost/qvm/vec_mat_operations.hpp>

#include <cmath>
#include <numbers>
#include <utility>

namespace {

// Fits ellipses to integer image points and yields the centre, semi-axes, major-axis angle and
// foci. The three-point fit reads them off the corners directly, while the five-point fit first
// solves for the coefficients of a conic. Both work on a local result, put the longer half-axis
// first, let SetFoci place the foci from the cosine k and sine s of the major axis, and write out
// just before returning true, so a failed fit leaves it untouched.
void SetFoci(EllipseFitResult& r, double k, double s)
{
    // The clamp keeps the root real; equal half-axes give c = 0 and put both foci on the centre.
    const double c =
        std::sqrt(std::max(0.0, r.semiMajor * r.semiMajor - r.semiMinor * r.semiMinor));
    r.focus1 = PointD{r.centre.x + c * k, r.centre.y + c * s};
    r.focus2 = PointD{r.centre.x - c * k, r.centre.y - c * s};
}

} // namespace

bool FitEllipseThreePoints(std::span<const POINT> pts, EllipseFitResult& out)
{
    if (pts.size() < 3 || pts[1] == pts[0] || pts[2] == pts[1])
        return false;
    const POINT p0 = pts[0], p1 = pts[1], p2 = pts[2];
    EllipseFitResult r;
    // P0 and P2 are opposite corners, so their midpoint is the centre. Corners (0,0), (10,0),
    // (10,6) give centre (5,3), half-axes 5 and 3, angle 0 and foci (9,3) and (1,3).
    r.centre = PointD{(double(p0.x) + p2.x) / 2, (double(p0.y) + p2.y) / 2};
    r.semiMajor = std::hypot(double(p0.x) - p1.x, double(p0.y) - p1.y) / 2;
    r.semiMinor = std::hypot(double(p1.x) - p2.x, double(p1.y) - p2.y) / 2;
    r.angle = p1.x == p0.x ? std::numbers::pi / 2
                           : std::atan((double(p1.y) - p0.y) / (double(p1.x) - p0.x));
    // The angle was taken along P0-P1; when that side is the shorter one, the major axis lies a
    // quarter turn away.
    if (r.semiMinor > r.semiMajor) {
        r.angle += std::numbers::pi / 2;
        std::swap(r.semiMajor, r.semiMinor);
    }
    SetFoci(r, std::cos(r.angle), std::sin(r.angle));
    out = r;
    return true;
}

bool FitEllipseFivePoints(std::span<const POINT> pts, EllipseFitResult& out)
{
    if (pts.size() < 5)
        return false;
    boost::qvm::mat<double, 5, 5> m;
    for (int i = 0; i < 5; ++i) {
        const double x = pts[size_t(i)].x, y = pts[size_t(i)].y;
        // Each row states c0 x^2 + c1 xy + c2 y^2 + c3 x + c4 y = -1 for one point, the conic's
        // constant term being fixed at 1.
        m.a[i][0] = x * x;
        m.a[i][1] = x * y;
        m.a[i][2] = y * y;
        m.a[i][3] = x;
        m.a[i][4] = y;
    }
    const double d = boost::qvm::determinant(m);
    if (!std::isfinite(d) || std::abs(d) <= kDoubleEpsilon)
        return false;
    const boost::qvm::vec<double, 5> minusOne{{-1, -1, -1, -1, -1}};
    const boost::qvm::vec<double, 5> c = boost::qvm::inverse(m) * minusOne;
    for (double v : c.a)
        if (!std::isfinite(v))
            return false;
    const double c0 = c.a[0], c1 = c.a[1], c2 = c.a[2], c3 = c.a[3], c4 = c.a[4];
    const double F = 4 * c0 * c2 - c1 * c1;
    if (!std::isfinite(F) || !(F > 0))
        return false;
    const double G = 2 * c0 * c4 - c1 * c3;
    const double I = c0 - c4 * c4 / 4 - G * G / (4 * F);
    const double J = 2 * c2 * c3 - c1 * c4;
    const double K = c2 - c3 * c3 / 4 - J * J / (4 * F);
    if (!std::isfinite(I) || !std::isfinite(K) || !(I < 0 || K < 0))
        return false;
    EllipseFitResult r;
    r.centre = PointD{(c1 * c4 - 2 * c2 * c3) / F, (c1 * c3 - 2 * c0 * c4) / F};
    const double x0 = r.centre.x, y0 = r.centre.y;
    // Moved to the centre, the conic's quadratic part equals P / 2 and its eigenvalues are (S + R)
    // / 2 and (S - R) / 2, hence the squared half-axes P / (S + R) and P / (S - R). A negative
    // quotient gives NaN, which the finite check below rejects.
    const double P = 2 * (c0 * x0 * x0 + c1 * x0 * y0 + c2 * y0 * y0 - 1);
    const double S = c0 + c2;
    const double R = std::sqrt((c0 - c2) * (c0 - c2) + c1 * c1);
    const double axis1 = std::sqrt(P / (S + R)), axis2 = std::sqrt(P / (S - R));
    r.angle = std::atan(c1 / (c0 - c2)) / 2;
    if (!std::isfinite(axis1) || !std::isfinite(axis2) || !std::isfinite(r.angle))
        return false;
    // Which root is longer depends on the sign of the coefficients, so both orders must be
    // handled.
    r.semiMajor = std::max(axis1, axis2);
    r.semiMinor = std::min(axis1, axis2);
    // The halved arctangent finds one of the two axes without telling which. The quadratic part is
    // larger in size along the shorter axis, so comparing it in both directions decides.
    double s = std::sin(r.angle), k = std::cos(r.angle);
    // When the angle's direction is the minor axis, turn a quarter.
    if (std::abs(c0 * k * k + c1 * s * k + c2 * s * s) >
        std::abs(c0 * s * s - c1 * s * k + c2 * k * k)) {
        r.angle += std::numbers::pi / 2;
        const double nk = -s, ns = k;
        k = nk;
        s = ns;
    }
    SetFoci(r, k, s);
    out = r;
    return true;
}

double RamanujanEllipsePerimeter(double a, double b)
{
    // h is squared, so the order of a and b does not matter. For a = 3, b = 1, h is 0.25 and the
    // result about 13.365.
    const double h = ((a - b) / (a + b)) * ((a - b) / (a + b));
    return std::numbers::pi * (a + b) * (1 + 3 * h / (10 + std::sqrt(4 - 3 * h)));
}
