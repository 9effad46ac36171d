// Draws the marks of the manual count: each a small figure in its category's colour, shape and
// size centred on its image pixel, optionally with its number within the category.
#pragma once

#include "count/ManualCount.h"

#include <vector>

class QPainter;

struct ManualMarkStyle {
    ManualMarkPlacement place; // zoom and the image corner in the painter's coordinates
    bool showSequence = false;
    int32_t weightChoice = 0; // 0 normal, 1 bold, 2 heavy
    int32_t scalePercent = 100;
    int32_t dpiX = 96;
    int32_t dpiY = 96;
};

void DrawManualMarks(QPainter& painter, const std::vector<CountManualCategory>& categories,
                     const ManualMarkStyle& style);
