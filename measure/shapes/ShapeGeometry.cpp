// Clearing the geometry record.
#include "measure/shapes/ShapeGeometry.h"

void ShapeGeometry::Clear()
{
    std::vector<POINT>().swap(list);
    std::vector<POINT>().swap(innerList);
    pointCount = 0;
    name.fill(0);
}
