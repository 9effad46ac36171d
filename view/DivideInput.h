// The cell size of a divided grid as the user types it: a whole number of pixels or a length
// in a unit, checked and turned into the grid's spacing.
#pragma once

#include "view/GridLines.h"

#include <QString>

#include <cstdint>

enum class DivideInputResult { Ok, Invalid, OutOfRange };

struct DivideInput {
    DivideInputResult result = DivideInputResult::Invalid;
    bool byPixels = true;
    int32_t pixels = 0; // 2..32767 when by pixels
    double length = 0;  // metres otherwise
};

// byPixels: a base-10 integer of 2..32767. Otherwise a real number in a unit of unitsPerMetre
// units to the metre, kept as metres when the length lies strictly between the smallest and
// largest normal single-precision values. White space around the text is ignored; any other
// character left over, or an empty text, is Invalid.
DivideInput ParseDivideInput(const QString& text, bool byPixels, double unitsPerMetre);

// The one line of a divided grid: the spacing in pixels, or the length flag and the length.
GridLine DividedGridLine(const DivideInput& input);
