// Hit tests, clamped moves and line geometry of the shapes.
#include "measure/shapes/GeometryMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Answers the geometric questions of drawing and dragging: whether a point hits a box or segment,
// how far a move may go, at what angle and where lines meet, and where a pointer snaps to. Segment
// hits combine two tests, HitBox for the extent and NearLine for the distance to the infinite
// line, since neither is enough alone. The functions share no state, and those that divide by a
// coordinate difference or determinant first branch off the cases where it vanishes.
struct BoxD {
    double left, top, right, bottom;
};

bool HitBox(BoxD b, PointD q, double t)
{
    const double w = b.right - b.left;
    // The missing width is split evenly, so the box keeps its centre: a side of 2 with t = 6 grows
    // by 2 at each end.
    if (w < t) {
        b.left -= (t - w) / 2;
        b.right += (t - w) / 2;
    }
    const double h = b.bottom - b.top;
    if (h < t) {
        b.top -= (t - h) / 2;
        b.bottom += (t - h) / 2;
    }
    return b.left <= q.x && q.x <= b.right && b.top <= q.y && q.y <= b.bottom;
}

bool NearLine(PointD a, PointD b, PointD q, double t, int32_t penWidth)
{
    // Integer division comes first, so a pen of width 5 counts as 2 pixels to each side.
    const double half = double(penWidth / 2);
    const double limit = std::max(t * t, half * half);
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // Both ends coincide, so there is no direction to divide by; the distance to the point itself
    // is compared.
    if (len2 == 0) {
        const double ex = q.x - a.x, ey = q.y - a.y;
        return ex * ex + ey * ey <= limit;
    }
    // The cross product is distance times length, so squares can be compared without a root. For
    // (0,0)-(10,0) and q = (5,3), 900 / 100 = 9, a hit with t = 4 since 9 <= 16.
    const double cross = (q.x - a.x) * dy - (q.y - a.y) * dx;
    return cross * cross / len2 <= limit;
}

} // namespace

bool HitTestBounds(const RECT& box, PointD q, double t, int32_t penWidth)
{
    const RECT n = NormalizeRect(box);
    const int32_t grow = penWidth / 2;
    return HitBox(BoxD{double(n.left) - grow, double(n.top) - grow, double(n.right) + grow,
                       double(n.bottom) + grow},
                  q, t);
}

bool HitTestSegment(POINT a, POINT b, PointD q, double t, int32_t penWidth)
{
    // The box test stops hits beyond the ends, where the line test alone would still accept
    // points.
    return HitTestBounds(RECT{a.x, a.y, b.x, b.y}, q, t, penWidth) &&
           NearLine(PointD{double(a.x), double(a.y)}, PointD{double(b.x), double(b.y)}, q, t,
                    penWidth);
}

bool HitTestSegmentD(PointD a, PointD b, PointD q, double t, int32_t penWidth)
{
    // Does the min and max itself because the integer RECT path would lose the fractions.
    const double grow = double(penWidth / 2);
    const BoxD box{std::min(a.x, b.x) - grow, std::min(a.y, b.y) - grow, std::max(a.x, b.x) + grow,
                   std::max(a.y, b.y) + grow};
    return HitBox(box, q, t) && NearLine(a, b, q, t, penWidth);
}

bool HitTestCentredBox(PointD c, double width, double height, PointD q, double t)
{
    const double w = std::max(width, t) / 2, h = std::max(height, t) / 2;
    return c.x - w <= q.x && q.x <= c.x + w && c.y - h <= q.y && q.y <= c.y + h;
}

double SegmentAngle(POINT p, POINT q)
{
    if (p.x == q.x)
        return std::numbers::pi / 2;
    if (p.y == q.y)
        return 0;
    const double a = std::atan2(double(p.y) - q.y, double(p.x) - q.x);
    // Folds both directions of a segment onto one angle: from (0,0) to (10,-10), a is 3 pi / 4 and
    // the result pi / 4; with the points exchanged a is -pi / 4 and the result is again pi / 4.
    return a > 0 ? std::numbers::pi - a : -a;
}

void ClampPointsOffsetInside(POINT& offset, const std::vector<POINT>& points, const RECT& limit)
{
    if (points.empty())
        return;
    // Each point narrows the allowed range. Points at x = 10 and 30 in a limit of 0 to 100 allow
    // offsets from -10 to 70.
    int32_t loX = INT32_MIN, hiX = INT32_MAX, loY = INT32_MIN, hiY = INT32_MAX;
    for (const POINT p : points) {
        loX = std::max(loX, limit.left - p.x);
        hiX = std::min(hiX, limit.right - p.x);
        loY = std::max(loY, limit.top - p.y);
        hiY = std::min(hiY, limit.bottom - p.y);
    }
    // std::clamp needs its upper bound not below the lower one. When the points spread wider than
    // the limit, loX wins and the leftmost point lands on the left edge.
    offset.x = std::clamp(offset.x, loX, std::max(loX, hiX));
    offset.y = std::clamp(offset.y, loY, std::max(loY, hiY));
}

bool ClampOffsetToRect(POINT& offset, const RECT& bounds, const RECT& limit)
{
    // The union lets bounds that already stick out stay where they are: with bounds 90 to 120 and
    // limit 0 to 100 the largest dx is 0, so they can move back in but no further out.
    const RECT u = UnionRect(NormalizeRect(bounds), NormalizeRect(limit));
    // Both edges are tested because bounds may arrive with left and right exchanged; the
    // differences are taken in 64 bits to avoid overflow.
    const int64_t minDx =
        std::max<int64_t>(int64_t(u.left) - bounds.left, int64_t(u.left) - bounds.right);
    const int64_t maxDx =
        std::min<int64_t>(int64_t(u.right) - bounds.right, int64_t(u.right) - bounds.left);
    const int64_t minDy =
        std::max<int64_t>(int64_t(u.top) - bounds.top, int64_t(u.top) - bounds.bottom);
    const int64_t maxDy =
        std::min<int64_t>(int64_t(u.bottom) - bounds.bottom, int64_t(u.bottom) - bounds.top);
    offset.x = int32_t(std::clamp<int64_t>(offset.x, minDx, std::max(minDx, maxDx)));
    offset.y = int32_t(std::clamp<int64_t>(offset.y, minDy, std::max(minDy, maxDy)));
    return offset.x != 0 || offset.y != 0;
}

double LineAngle(PointD p1, PointD p2, PointD p3, PointD p4)
{
    const double dx1 = p2.x - p1.x, dx2 = p4.x - p3.x;
    const bool v1 = std::abs(dx1) < kLineEpsilon, v2 = std::abs(dx2) < kLineEpsilon;
    if (v1 && v2)
        return 0;
    if (v1 || v2) {
        // The direction of the line that is not vertical.
        const double dx = v1 ? dx2 : dx1;
        // A vertical line has no finite slope, so the angle is measured from the vertical: a
        // horizontal partner has dy = 0 and gives pi / 2.
        const double dy = v1 ? p4.y - p3.y : p2.y - p1.y;
        return std::atan2(std::abs(dx), std::abs(dy));
    }
    const double m1 = (p2.y - p1.y) / dx1, m2 = (p4.y - p3.y) / dx2;
    // The slopes of perpendicular lines multiply to -1, which makes this denominator of the
    // tangent formula vanish. Slopes 0 and 1 give atan(1) = pi / 4.
    const double d = 1 + m1 * m2;
    if (std::abs(d) < kLineEpsilon)
        return std::numbers::pi / 2;
    return std::atan(std::abs((m2 - m1) / d));
}

bool LineIntersection(PointD p1, PointD p2, PointD p3, PointD p4, PointD& out)
{
    const double a1 = p2.x - p1.x, b1 = p2.y - p1.y;
    const double a2 = p4.x - p3.x, b2 = p4.y - p3.y;
    const double det = a1 * b2 - b1 * a2;
    if (!(std::abs(det) > kDoubleEpsilon))
        return false;
    // s is the position along p1-p2 and may lie outside 0 to 1. For (0,0)-(10,0) and (4,-2)-(4,2),
    // det is 40, s is 0.4 and the crossing (4,0).
    const double s = ((p3.x - p1.x) * b2 - (p3.y - p1.y) * a2) / det;
    const PointD r{p1.x + s * a1, p1.y + s * b1};
    if (!std::isfinite(r.x) || !std::isfinite(r.y))
        return false;
    out = r;
    return true;
}

bool IsBetween(PointD p, PointD a, PointD b)
{
    // Compares one coordinate alone, so the point must already lie on the line for the answer to
    // mean that it is on the segment.
    if (std::abs(a.x - b.x) < kDoubleEpsilon)
        return std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x);
}

double PointLineDistance(PointD p, PointD q1, PointD q2)
{
    if (std::abs(q2.x - q1.x) < kLineEpsilon)
        return std::abs(p.x - q1.x);
    if (std::abs(q1.y - q2.y) < kLineEpsilon)
        return std::abs(p.y - q1.y);
    // Projects p - q1 onto the line's normal: for q1 = (0,0), q2 = (3,4) and p = (5,0) this is 20
    // / 5 = 4.
    return std::abs((q1.y - q2.y) * (p.x - q1.x) + (q2.x - q1.x) * (p.y - q1.y)) /
           std::sqrt((q2.x - q1.x) * (q2.x - q1.x) + (q1.y - q2.y) * (q1.y - q2.y));
}

namespace {

// Rounded to the nearest integer, halves away from zero on both sides of 0.
int32_t RoundToPixel(double v)
{
    return int32_t(std::lround(v));
}

} // namespace

POINT SnapOntoPerpendicular(POINT a, POINT b, POINT q)
{
    if (a.x == b.x)
        return POINT{q.x, b.y};
    if (a.y == b.y)
        return POINT{b.x, q.y};
    const double ux = a.x - b.x, uy = a.y - b.y;
    // Dividing by the larger difference keeps the factor within 1, so rounding moves the point
    // little. For a = (0,0), b = (10,5) and q = (20,1), x = 0.5 * 4 + 10 gives (12,1).
    if (std::abs(uy) < std::abs(ux))
        return POINT{RoundToPixel(uy / ux * (b.y - q.y) + b.x), q.y};
    return POINT{q.x, RoundToPixel((b.x - q.x) * ux / uy + b.y)};
}

POINT SnapOntoLine(POINT a, POINT b, POINT q)
{
    if (a.y == b.y)
        return POINT{q.x, a.y};
    if (a.x == b.x)
        return POINT{a.x, q.y};
    // A steep line keeps the pointer's y and a flat one its x. The cast to double avoids integer
    // division: a = (0,0), b = (4,10), q = (9,5) gives (2,5).
    if (std::abs(b.x - a.x) < std::abs(b.y - a.y))
        return POINT{RoundToPixel(double(q.y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x), q.y};
    return POINT{q.x, RoundToPixel(double(q.x - a.x) * (b.y - a.y) / (b.x - a.x) + a.y)};
}
