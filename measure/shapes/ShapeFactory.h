// The one creation entry point of the drawing tools: a new shape of a kind at the first click.
#pragma once

#include "measure/shapes/MeasureKind.h"
#include "measure/shapes/WinRecords.h"

#include <memory>

class Shape;

// A new, unfinished shape of the kind with every defining point at the click, styled from the
// kind's defaults; null for kinds that no shape class draws (none, select, user objects) or
// whose class is not linked.
std::unique_ptr<Shape> CreateShapeForKind(MeasureKind kind, POINT click);
