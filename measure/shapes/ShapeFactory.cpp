// Creation of new shapes by kind.
#include "measure/shapes/ShapeFactory.h"

#include "measure/shapes/Angle.h"
#include "measure/shapes/Circle.h"
#include "measure/shapes/Line2.h"
#include "measure/shapes/Point.h"
#include "measure/shapes/Poly.h"
#include "measure/shapes/Rect.h"
#include "measure/shapes/Scalebar.h"
#include "measure/shapes/Text.h"

// Tries the shape classes one after another: a lookup that does not know the kind reports a miss
// and control falls to the next test, until one class is built from the click.
std::unique_ptr<Shape> CreateShapeForKind(MeasureKind kind, POINT click)
{
    const RECT at{click.x, click.y, click.x, click.y};
    uint32_t flags = 0;
    if (kind == MeasureKind::Point)
        return std::make_unique<Point>(click);
    // Zero counts as a valid type, so a miss shows as a negative value; the cast to unsigned
    // happens after that check.
    if (const int32_t type = RectTypeForKind(kind); type >= 0)
        return std::make_unique<Rect>(uint32_t(type), at);
    if (kind == MeasureKind::Angle3 || kind == MeasureKind::Angle4)
        return std::make_unique<Angle>(click, kind == MeasureKind::Angle4);
    if (kind == MeasureKind::Scalebar)
        return std::make_unique<Scalebar>(click);
    if (const int32_t subtype = CircleSubtypeForKind(kind); subtype >= 0)
        return std::make_unique<Circle>(click, subtype);
    if (const int32_t subtype = Line2SubtypeForKind(kind); subtype >= 0)
        return std::make_unique<Line2>(subtype, click);
    if (kind == MeasureKind::Text)
        return std::make_unique<Text>(at);
    // The lookup fills both type and flags, and they are used only when it returns true.
    if (int32_t type = 0; PolyTypeForKind(kind, type, flags))
        return std::make_unique<Poly>(at, type, flags);
    return nullptr;
}
