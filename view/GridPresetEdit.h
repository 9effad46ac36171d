// Editing rules of the grid preset list (the manager's buttons, moves, names) and the grid pen's
// line-width choice.
#pragma once

#include "view/GridLines.h"

#include <QString>

#include <vector>

// Which of the manager's row buttons are enabled for a list of that size and the selected row
// (-1 when none).
struct GridManButtonStates {
    bool rename = false;
    bool remove = false;
    bool moveUp = false;
    bool moveDown = false;
};
GridManButtonStates GridManButtons(size_t count, int selected);

// Exchanges the preset with its neighbour above (up) or below; returns the preset's new row,
// or the same row when it cannot move.
int MoveGridPreset(std::vector<GridPreset>& presets, int row, bool up);

// A preset's new name is refused when it is the factory-settings name or another preset's name;
// its own present name is accepted.
bool GridPresetNameAllowed(const std::vector<GridPreset>& presets, int row, const QString& name,
                           const QString& factoryName);

// The line-width combo: row 0 is the one-pixel pen (GridPixel 0), row n the pen GridPixel n + 1.
int GridPixelFromWidthRow(int row);
int GridWidthRowFromPixel(int pixel);
