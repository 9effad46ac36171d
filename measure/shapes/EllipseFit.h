// Ellipse fits of the point-list ellipses (three corners or five points) and the ellipse perimeter.
#pragma once

#include "measure/shapes/WinRecords.h"

#include <span>

// Fit results in image pixels; the angle in radians with y pointing down. Meaningful only
// when the fit succeeded.
struct EllipseFitResult {
    PointD centre;
    double semiMajor = 0; // a >= b
    double semiMinor = 0;
    double angle = 0; // of the major axis
    PointD focus1;
    PointD focus2;
};

// P0, P1, P2 are consecutive corners of the circumscribing rectangle; fails when P1 = P0 or
// P2 = P1 (or with fewer than three points).
bool FitEllipseThreePoints(std::span<const POINT> points, EllipseFitResult& out);
// The conic through P0..P4; fails for singular systems and for conics that are not ellipses.
bool FitEllipseFivePoints(std::span<const POINT> points, EllipseFitResult& out);

// Ramanujan's second approximation: pi (a + b) (1 + 3h / (10 + sqrt(4 - 3h))),
// h = ((a - b) / (a + b))^2.
double RamanujanEllipsePerimeter(double a, double b);
