// Editing rules of the grid preset list.
#include "view/GridPresetEdit.h"

#include <utility>

// Decides what the preset list allows for a selected row, carries out moves by swapping
// neighbours, and maps pen widths to combo rows. Rows outside the list are tolerated: they enable
// no button and move nothing.
GridManButtonStates GridManButtons(size_t count, int selected)
{
    GridManButtonStates s;
    if (selected < 0 || size_t(selected) >= count)
        return s;
    s.rename = true;
    s.remove = true;
    s.moveUp = count >= 2 && selected > 0;
    s.moveDown = count >= 2 && size_t(selected) + 1 < count;
    return s;
}

int MoveGridPreset(std::vector<GridPreset>& presets, int row, bool up)
{
    if (row < 0 || size_t(row) >= presets.size())
        return row;
    const int other = up ? row - 1 : row + 1;
    if (other < 0 || size_t(other) >= presets.size())
        return row;
    std::swap(presets[size_t(row)], presets[size_t(other)]);
    return other;
}

bool GridPresetNameAllowed(const std::vector<GridPreset>& presets, int row, const QString& name,
                           const QString& factoryName)
{
    // Comes before the factory-name test, so a preset already bearing that name can keep it.
    if (row >= 0 && size_t(row) < presets.size() && presets[size_t(row)].name == name)
        return true;
    if (name == factoryName)
        return false;
    for (size_t i = 0; i < presets.size(); ++i)
        if (int(i) != row && presets[i].name == name)
            return false;
    return true;
}

int GridPixelFromWidthRow(int row)
{
    return row <= 0 ? 0 : row + 1;
}

int GridWidthRowFromPixel(int pixel)
{
    // Pixel values 0 and 1 share row 0, 2 is row 1, and 3 or more is row 2, the last row returned.
    return pixel <= 1 ? 0 : pixel > 3 ? 2 : pixel - 1;
}
