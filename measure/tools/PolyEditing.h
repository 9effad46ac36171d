// What the polygon tool asks of a point-list shape beyond the shape interface: its inner ring
// state, dropping the last point and deleting a vertex. Shapes that are no point list answer
// as if they had nothing to give.
#pragma once

#include <cstdint>

class Shape;

bool PolyDrawingInner(const Shape& s);
int32_t PolyInnerPointCount(const Shape& s);
// Drops the last (floating) point; false when too few points remain.
bool PolyRemoveLastPoint(Shape& s);
// Deletes the vertex (0-based over outer then inner ring); false when it may not go.
bool PolyDeleteVertex(Shape& s, int32_t index);
