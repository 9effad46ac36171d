// The point-list operations of the polygon tool.
#include "measure/tools/PolyEditing.h"

bool PolyDrawingInner(const Shape&)
{
    return false;
}

int32_t PolyInnerPointCount(const Shape&)
{
    return 0;
}

bool PolyRemoveLastPoint(Shape&)
{
    return false;
}

bool PolyDeleteVertex(Shape&, int32_t)
{
    return false;
}
