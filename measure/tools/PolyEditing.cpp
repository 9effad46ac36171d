// The point-list operations of the polygon tool.
#include "measure/tools/PolyEditing.h"

#include "measure/shapes/Poly.h"

// Casts the shape to Poly and forwards the call, so a shape of another class yields false or zero.
bool PolyDrawingInner(const Shape& s)
{
    const auto* poly = dynamic_cast<const Poly*>(&s);
    return poly && poly->drawingInner();
}

int32_t PolyInnerPointCount(const Shape& s)
{
    const auto* poly = dynamic_cast<const Poly*>(&s);
    return poly ? int32_t(poly->innerPoints().size()) : 0;
}

bool PolyRemoveLastPoint(Shape& s)
{
    auto* poly = dynamic_cast<Poly*>(&s);
    return poly && poly->RemoveLastPoint();
}

bool PolyDeleteVertex(Shape& s, int32_t index)
{
    auto* poly = dynamic_cast<Poly*>(&s);
    if (!poly || index < 0)
        return false;
    const int32_t outer = int32_t(poly->points().size());
    // With 5 outer points, index 4 is vertex 4 of ring 0 and index 6 is vertex 1 of ring 1.
    return index < outer ? poly->DeleteVertex(index, 0) : poly->DeleteVertex(index - outer, 1);
}
