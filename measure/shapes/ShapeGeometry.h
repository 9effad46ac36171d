// ShapeGeometry: the geometry record of the selected shape that image commands (line profile,
// surface plot) read.
#pragma once

#include "measure/shapes/MeasureKind.h"
#include "measure/shapes/WinRecords.h"

#include <array>
#include <cstdint>
#include <vector>

// A plain record filled by Shape::GetGeometry. The body's meaning depends on type:
//   Point: points[0]. Angle: points[0..2] (a four-point angle adds points[3]).
//   Line, Arrow: points[0], points[1]. Rectangle/Ellipse of a Rect, TextBox: box.
//   Circle: centre, radius. Arc: points[0..2]. Annulus: points[0] and radius.
//   TwoCircles, CircleHollowness: points[0], points[1] (centres) and radius.
//   Two-line constructions: points[0..3] and pointCount 4; Parallel4: points[0..7], pointCount 8.
//   Point-list kinds (every Poly): list; PolyHollowness adds innerList.
// The point lists belong to the record (Clear frees them).
struct ShapeGeometry {
    ShapeGeometryType type = ShapeGeometryType::None;
    std::array<POINT, 8> points{};
    int32_t pointCount = 0;
    RECT box;
    PointD centre;
    double radius = 0;
    std::vector<POINT> list;
    std::vector<POINT> innerList;
    std::array<char16_t, 64> name{}; // the shape's display name, NUL-terminated

    // Frees the point lists, zeroes the counts and clears the name; the type stays.
    void Clear();
};
