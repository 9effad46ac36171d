// The hook table of the shapes.
#include "measure/shapes/ShapeHooks.h"

ShapeHookTable& ShapeHooks()
{
    static ShapeHookTable hooks;
    return hooks;
}
