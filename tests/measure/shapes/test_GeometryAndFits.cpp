// Line geometry of the shapes and the ellipse fits, by worked examples.
#include "measure/shapes/EllipseFit.h"
#include "measure/shapes/GeometryMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using std::numbers::pi;

TEST(SegmentAngle, DirectionWithYDownAndEitherOrder)
{
    // A vertical segment has no finite slope, so it needs an answer of its own, pi / 2.
    EXPECT_DOUBLE_EQ(SegmentAngle(POINT{5, 0}, POINT{5, 9}), pi / 2);
    EXPECT_DOUBLE_EQ(SegmentAngle(POINT{0, 5}, POINT{9, 5}), 0);
    // Up and to the right on screen: 45 degrees whichever end comes first.
    EXPECT_DOUBLE_EQ(SegmentAngle(POINT{0, 10}, POINT{10, 0}), pi / 4);
    EXPECT_DOUBLE_EQ(SegmentAngle(POINT{10, 0}, POINT{0, 10}), pi / 4);
    // Down and to the right on screen gives 135 degrees, not 45, because y grows downwards while
    // angles count anticlockwise as seen.
    EXPECT_DOUBLE_EQ(SegmentAngle(POINT{0, 0}, POINT{10, 10}), 3 * pi / 4);
}

TEST(LineAngle, AcuteAngleBetweenLines)
{
    // Points a and b span one line and c and d the other. Only the lines matter, not the direction
    // in which they were drawn.
    struct Case {
        PointD a, b, c, d;
        double degrees;
    };
    const Case cases[] = {
        {{0, 0}, {0, 10}, {0, 0}, {10, 0}, 90},   // one vertical, one horizontal
        {{0, 0}, {0, 10}, {0, 10}, {10, 0}, 45},  // vertical and up-right 45 degrees
        {{0, 10}, {0, 0}, {10, 0}, {0, 10}, 45},  // the same drawn the other way
        {{0, 0}, {10, 0}, {0, 5}, {10, 5}, 0},    // parallel
        {{0, 0}, {0, 3}, {4, 0}, {4, 9}, 0},      // both vertical
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, 90}, // 1 + m1 m2 = 0
    };
    for (const Case& c : cases)
        EXPECT_NEAR(LineAngle(c.a, c.b, c.c, c.d) * 180 / pi, c.degrees, 1e-9);
}

TEST(LineIntersection, CrossingParallelAndOnSegment)
{
    PointD x;
    // The diagonals of a 10 by 10 square meet at (5, 5).
    ASSERT_TRUE(LineIntersection({0, 0}, {10, 10}, {0, 10}, {10, 0}, x));
    EXPECT_DOUBLE_EQ(x.x, 5);
    EXPECT_DOUBLE_EQ(x.y, 5);
    EXPECT_FALSE(LineIntersection({0, 0}, {10, 0}, {0, 5}, {10, 5}, x));
    // Extensions crossing outside both segments.
    ASSERT_TRUE(LineIntersection({0, 0}, {1, 1}, {10, 0}, {9, 1}, x));
    // The lines y = x and y = 10 - x meet at (5, 5), past the end (1, 1). LineIntersection treats
    // its arguments as endless lines, so a caller that wants a hit on the segment must add
    // IsBetween.
    EXPECT_FALSE(IsBetween(x, {0, 0}, {1, 1}));
    // A vertical segment tests its y range.
    EXPECT_TRUE(IsBetween({3, 5}, {3, 0}, {3, 9}));
    // All x values are equal on a vertical segment and cannot decide. Here y = 10 is past the end
    // at 9.
    EXPECT_FALSE(IsBetween({3, 10}, {3, 0}, {3, 9}));
}

TEST(PointLineDistance, AxisParallelAndGeneral)
{
    // Next to a vertical line the distance is the difference in x, 7 - 2, and next to a horizontal
    // one the difference in y, 3 - 1.
    EXPECT_DOUBLE_EQ(PointLineDistance({7, 3}, {2, 0}, {2, 10}), 5);
    EXPECT_DOUBLE_EQ(PointLineDistance({7, 3}, {0, 1}, {10, 1}), 2);
    EXPECT_NEAR(PointLineDistance({0, 10}, {0, 0}, {10, 10}), 10 / std::sqrt(2.0), 1e-12);
}

TEST(ClampOffset, KeepsTheBoundsInTheUnionWithTheImage)
{
    const RECT image{0, 0, 100, 100};
    // The offset is changed in place. The left edge at 10 can move by at most -10 before it
    // reaches the image's edge.
    POINT o{-50, 0};
    EXPECT_TRUE(ClampOffsetToRect(o, RECT{10, 10, 20, 20}, image));
    EXPECT_EQ(o, (POINT{-10, 0}));
    // A line kept unnormalised (first point right of the second) clamps the same way.
    o = POINT{500, 500};
    EXPECT_TRUE(ClampOffsetToRect(o, RECT{90, 90, 80, 80}, image));
    // The larger coordinate limits the move although it is stored first: 100 - 90 = 10.
    EXPECT_EQ(o, (POINT{10, 10}));
}

TEST(EllipseFits, ThreeCorners)
{
    EllipseFitResult r;
    // The points are three corners of the 10 by 4 box around the ellipse. The centre is the
    // midpoint of the first and third, and the half sides 5 and 2 are the semi-axes.
    const POINT flat[3] = {{0, 0}, {10, 0}, {10, 4}};
    ASSERT_TRUE(FitEllipseThreePoints(flat, r));
    EXPECT_DOUBLE_EQ(r.centre.x, 5);
    EXPECT_DOUBLE_EQ(r.centre.y, 2);
    EXPECT_DOUBLE_EQ(r.semiMajor, 5);
    EXPECT_DOUBLE_EQ(r.semiMinor, 2);
    EXPECT_DOUBLE_EQ(r.angle, 0);
    // The foci lie sqrt(25 - 4) from the centre along the major axis.
    EXPECT_NEAR(r.focus1.x, 5 + std::sqrt(21.0), 1e-12);
    EXPECT_NEAR(r.focus2.x, 5 - std::sqrt(21.0), 1e-12);
    EXPECT_DOUBLE_EQ(r.focus1.y, 2);

    // The longer side is now vertical. The major axis stays the longer one and the angle turns to
    // pi / 2, so the semi-axes are not swapped.
    const POINT tall[3] = {{0, 0}, {0, 10}, {4, 10}};
    ASSERT_TRUE(FitEllipseThreePoints(tall, r));
    EXPECT_DOUBLE_EQ(r.angle, pi / 2);
    EXPECT_DOUBLE_EQ(r.semiMajor, 5);
    EXPECT_DOUBLE_EQ(r.semiMinor, 2);

    const POINT repeated[3] = {{0, 0}, {0, 0}, {4, 10}};
    // Two equal corners give a side of length 0, from which no axis direction follows.
    EXPECT_FALSE(FitEllipseThreePoints(repeated, r));
}

TEST(EllipseFits, FivePointsOfAKnownEllipse)
{
    EllipseFitResult r;
    const POINT pts[5] = {{60, 50}, {40, 50}, {50, 55}, {50, 45}, {56, 54}};
    // (56, 54) lies on (x-50)^2/100 + (y-50)^2/25 = 36/100 + 16/25 = 1.
    ASSERT_TRUE(FitEllipseFivePoints(pts, r));
    EXPECT_NEAR(r.centre.x, 50, 1e-6);
    EXPECT_NEAR(r.centre.y, 50, 1e-6);
    EXPECT_NEAR(r.semiMajor, 10, 1e-6);
    EXPECT_NEAR(r.semiMinor, 5, 1e-6);
    // An axis turned by pi is the same axis, so the angle is compared modulo pi.
    EXPECT_NEAR(std::fmod(r.angle + pi, pi), 0, 1e-6);
    // The absolute value accepts either focus as the first. The distance is sqrt(100 - 25).
    EXPECT_NEAR(std::abs(r.focus1.x - 50), std::sqrt(75.0), 1e-6);
    EXPECT_NEAR(r.focus1.y, 50, 1e-6);
}

TEST(EllipseFits, FivePointFailures)
{
    EllipseFitResult r;
    const POINT line[5] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
    EXPECT_FALSE(FitEllipseFivePoints(line, r));
    // Four distinct points are one too few to fix a conic.
    const POINT twice[5] = {{60, 50}, {60, 50}, {50, 55}, {50, 45}, {56, 54}};
    EXPECT_FALSE(FitEllipseFivePoints(twice, r));
    // A hyperbola x y = 12 through five of its points.
    const POINT hyperbola[5] = {{1, 12}, {2, 6}, {3, 4}, {4, 3}, {6, 2}};
    // A conic does pass through these points, but it is no ellipse, so solving for the
    // coefficients is not enough and the type must be checked too.
    EXPECT_FALSE(FitEllipseFivePoints(hyperbola, r));
}

TEST(EllipsePerimeter, RamanujanEndPoints)
{
    EXPECT_DOUBLE_EQ(RamanujanEllipsePerimeter(1, 1), 2 * pi);
    // For a flat ellipse h = 1, and pi * 5 * (1 + 3 / (10 + 1)) = 70 pi / 11, about 19.99. The
    // true limit is 20, so the test fixes the approximation and not the exact perimeter.
    EXPECT_NEAR(RamanujanEllipsePerimeter(5, 0), 70 * pi / 11, 1e-12);
}

} // namespace
