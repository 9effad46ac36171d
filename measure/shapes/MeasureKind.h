// What the user drew (MeasureKind) and what geometry a shape has (ShapeGeometryType), with their
// fixed tables.
#pragma once

#include <QString>

#include <cstdint>

// One per drawing command and tool. Stored and compared as its int32 value; values outside
// 0..43 may arrive from outside and are handled as "no kind" by every table.
enum class MeasureKind : int32_t {
    None = 0,
    Select = 1,
    Point = 2,
    Angle3 = 3,
    Angle4 = 4,
    Line = 5,
    Rect2 = 6,
    Ellipse2P = 7,
    Poly = 8,
    Text = 9,
    Parallel2 = 10,
    Vertical4 = 11,
    Arc = 12,
    Circle1 = 13,
    Circle2 = 14,
    Circle3 = 15,
    Annulus = 16,
    Annulus3 = 17,
    Vertical3 = 18,
    VLine = 19,
    HLine = 20,
    TwoCircle3 = 21,
    TwoCircle1 = 22,
    Parallel4 = 23,
    Curve1 = 24,
    Curve2 = 25,
    Arrow = 26,
    Line3P = 27,
    VLine3P = 28,
    HLine3P = 29,
    LineMulti = 30,
    Ellipse5P = 31,
    Ellipse3P = 32,
    Rect3 = 33,
    Poly2 = 34,
    ProfileDegree = 35,
    CircleHollowness = 36,
    PolyHollowness = 37,
    FlatnessRatio = 38,
    ParallelAny = 39,
    Parallel3 = 40,
    VerticalAny = 41,
    MeaObj = 42,
    Scalebar = 43,
};
inline constexpr int32_t kMeasureKindCount = 44;

// The geometry a shape reports; keys the pair table, the label fields and the records.
enum class ShapeGeometryType : int32_t {
    None = -1,
    Point = 0,
    Angle = 1,
    Line = 2,
    Rectangle = 3,
    Unused4 = 4,
    Ellipse = 5,
    Polygon = 6,
    TextBox = 7,
    Parallel = 8,
    Perpendicular = 9,
    Circle = 10,
    Arc = 11,
    Annulus = 12,
    TwoCircles = 13,
    Parallel4 = 14,
    Scalebar = 15,
    Curve = 16,
    CurveThroughPoints = 17,
    Arrow = 18,
    MultiLine = 19,
    ProfileDegree = 20,
    CircleHollowness = 21,
    PolyHollowness = 22,
    FlatnessRatio = 23,
    Unused24 = 24,
    ParallelAny = 25,
    RandomPolygon = 26,
    Parallel3 = 27,
    PerpendicularAny = 28,
};
inline constexpr int32_t kMaxGeometryType = 28;

constexpr int32_t ToInt(MeasureKind k)
{
    return int32_t(k);
}
constexpr int32_t ToInt(ShapeGeometryType g)
{
    return int32_t(g);
}

// The display text of a kind: the language text of its key, or "%s (%s)" of two texts for the
// polygon and curve kinds (8, 24, 25, 34; composed once and kept). Empty for kinds without a
// key (0, 1, 9, 26, 39, 41, 42, 43 and any value outside 0..43).
QString GetKindDisplayName(MeasureKind kind);

// The automatic-name prefix index of a kind (0..26; 0 for kinds that get no name and for any
// value outside 0..43).
int32_t KindNamePrefixIndex(MeasureKind kind);
