// Two-shape measurements: what the property grid shows when exactly two shapes are selected.
#pragma once

#include "measure/shapes/MeasureKind.h"

#include <QString>

class PropertyRowList;
class Shape;

// Looks the pair of geometry types up (in either order) in the 79-entry table and lets the
// entry add its result rows. False when no entry matches or a needed value is missing (rows
// added before stay).
bool MeasureShapePair(PropertyRowList& rows, const Shape& first, const Shape& second);

// Angle rows of x radians: all three units with "ShowAllAngle", else the current unit.
void AddAngleRows(PropertyRowList& rows, double radians);
void AddIndexedAngleRows(PropertyRowList& rows, double radians, int index);
// Indexed areas of a and b, their average and ratio; false when either has no area.
bool AddAreaRows(PropertyRowList& rows, const Shape& a, const Shape& b);

// The number of entries of the pair table.
int ShapePairTableSize();
