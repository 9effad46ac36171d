// Geometry shared by the shapes: hit tests with tolerance, clamped moves, segment angles, line
// intersections.
#pragma once

#include "measure/shapes/WinRecords.h"

#include <cstdint>
#include <vector>

// 2^-23 and 2^-52, the tolerances the geometry uses.
inline constexpr double kLineEpsilon = 1.1920928955078125e-7;
inline constexpr double kDoubleEpsilon = 2.220446049250313e-16;

// Tolerance t and pen width in image pixels. The box is normalised and inflated by half the pen
// width (integer division); a side shorter than t is widened to t; edges count as inside.
bool HitTestBounds(const RECT& box, PointD q, double t, int32_t penWidth);
// The segment's box passes HitTestBounds and the squared distance to the line through the two
// points is at most max(t^2, (penWidth / 2)^2).
bool HitTestSegment(POINT a, POINT b, PointD q, double t, int32_t penWidth);
bool HitTestSegmentD(PointD a, PointD b, PointD q, double t, int32_t penWidth);
// A box centred on c with sides of at least t.
bool HitTestCentredBox(PointD c, double width, double height, PointD q, double t);

// The direction of p-q in [0, pi], y growing downwards: pi/2 for equal x, 0 for equal y.
double SegmentAngle(POINT p, POINT q);

// Clamps offset so that the bounds moved by it stay within the union of the bounds and the
// limit; true when the clamped offset is not (0, 0).
bool ClampOffsetToRect(POINT& offset, const RECT& bounds, const RECT& limit);

// Clamps offset so that every point moved by it stays inside limit (edges included); no points
// leave the offset as it is.
void ClampPointsOffsetInside(POINT& offset, const std::vector<POINT>& points, const RECT& limit);

// The acute angle between the lines p1p2 and p3p4 in [0, pi/2].
double LineAngle(PointD p1, PointD p2, PointD p3, PointD p4);
// The crossing of the infinite lines; false when parallel (|det| <= 2^-52) or not finite.
bool LineIntersection(PointD p1, PointD p2, PointD p3, PointD p4, PointD& out);
// The point lies within the segment's x range (ends included), or its y range for a segment
// whose x values differ by less than 2^-52.
bool IsBetween(PointD p, PointD a, PointD b);
// Distance from p to the line through q1 and q2.
double PointLineDistance(PointD p, PointD q1, PointD q2);

// The pointer q moved onto the perpendicular through b of the segment a-b, keeping its dominant
// coordinate; the other is rounded to the nearest pixel.
POINT SnapOntoPerpendicular(POINT a, POINT b, POINT q);
// The pointer q moved onto the line through a and b, the same way.
POINT SnapOntoLine(POINT a, POINT b, POINT q);
