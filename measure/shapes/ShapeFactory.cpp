// Creation of new shapes by kind.
#include "measure/shapes/ShapeFactory.h"

#include "measure/shapes/Point.h"

std::unique_ptr<Shape> CreateShapeForKind(MeasureKind kind, POINT click)
{
    if (kind == MeasureKind::Point)
        return std::make_unique<Point>(click);
    return nullptr;
}
