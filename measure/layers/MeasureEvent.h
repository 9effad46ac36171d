// MeasureEvent codes and the ShapeChange record that measurement changes are announced with.
#pragma once

#include <cstdint>

enum class MeasureEvent : int32_t {
    LayersDeleted = 0,
    StateReset = 1,
    DataLoaded = 2,
    ResolutionChanged = 3,
    ImageBoundsChanged = 4,
    LayerAdded = 5,
    LayerRemoved = 6,
    LayerVisibilityChanged = 7,
    CurrentLayerChanged = 8,
    DrawingOrderChanged = 9,
    ShapesAdded = 10,
    ShapesRemoved = 11,
    ShapesEdited = 12,
    ShapeStyleEdited = 13,
    SelectionChanged = 14,
    SelectionNotEmpty = 15,
    PropertyEdited = 16,
    UnitsChanged = 17,
    CurrentUnitChanged = 18,
    AngleUnitChanged = 19,
    DisplayOptionsChanged = 20,
    AllAnglesToggled = 21,
    PixelSourceChanged = 22,
    ShapesShifted = 24,
    ShapeCompleted = 25,
    MeasureObjectCompleted = 27,
    SubObjectsToggled = 28,
    LayersCleared = 30,
};

// The argument of the shape events: which shapes of which layer changed. The positions are
// borrowed from the announcer for the length of the call.
struct ShapeChange {
    int32_t flags = 0;       // non-zero: cached values were kept, only the shape's own row changed
    int32_t count = 0;       // number of positions
    int32_t layerIndex = -1; // -1 when not given
    int32_t reserved = 0;
    const int32_t* positions = nullptr; // null when not given
};
