// Marker record values from the overlay pages.
#include "video/MarkerRecords.h"

#include <algorithm>

// Turns list selections into the numbers a marker record holds by clamping them, and tells from a
// marker's kind which of its fields count.
int32_t MarkerKindFromSelection(int32_t selection)
{
    return std::clamp(selection, 0, 5);
}

int32_t TextPositionFromSelection(int32_t selection)
{
    // The list counts from 0 and the corners from 1: selection 2 gives 3, selection 7 gives 4.
    return selection < 0 ? 1 : std::clamp(selection + 1, 1, 4);
}

int32_t ClampSelection(int32_t selection, int32_t maximum)
{
    return std::clamp(selection, 0, maximum);
}

int32_t MarkerSizeCount(int32_t kind)
{
    switch (kind) {
    case 1:
    case 2:
        return 2;
    case 3:
        return 1;
    case 4:
        return 4;
    case 5:
        return 3;
    default:
        return 0;
    }
}

bool MarkerHasRotation(int32_t kind)
{
    return kind == 1 || kind == 2 || kind == 4 || kind == 5;
}
