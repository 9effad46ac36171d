// Anchors of a panel's controls: how a control follows a change of the panel's width,
// computed from the rectangle recorded when the panel was first measured.
#pragma once

#include <cstdint>

// A rectangle with exclusive right and bottom edges, in panel client coordinates.
struct AnchorRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool operator==(const AnchorRect&) const = default;
};

namespace AnchorCode {
inline constexpr uint32_t Stretch = 1;
inline constexpr uint32_t KeepRight = 2;
inline constexpr uint32_t Centre = 4;
inline constexpr uint32_t LeftHalf = 32;
inline constexpr uint32_t RightHalf = 64;
inline constexpr uint32_t RightNotLeftOfCentre = 128;
inline constexpr uint32_t KeepRightRecordedSize = 256;
} // namespace AnchorCode

struct PanelAnchor {
    uint32_t controlId = 0;
    uint32_t code = 0;
    AnchorRect recorded; // empty until the panel is measured
};

// Where a relayout puts one control: a new position, a new size, or both. A part that is
// not moved or not sized keeps the control's current value.
struct AnchorPlacement {
    bool move = false;
    bool size = false;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The placement of a control with that code and recorded rectangle, for a panel recorded as
// baseRect that now spans left edge x0 and width w1. Halves round toward zero; unknown codes
// leave the control alone.
AnchorPlacement PlaceAnchored(uint32_t code, const AnchorRect& recorded, const AnchorRect& baseRect,
                              int32_t x0, int32_t w1);
