// The pseudo-colour gradient: colours between two ends interpolated in hue, saturation and
// lightness, and the palette it gives a grey palette image.
#pragma once

#include "image/PackedDib.h"

#include <cstdint>
#include <vector>

struct GradientColour {
    uint8_t red, green, blue;
    bool operator==(const GradientColour&) const = default;
};
// count colours (count − 1 steps; one colour is the start); hue moves without wrapping.
std::vector<GradientColour> BuildGradient(GradientColour start, GradientColour end, int count);
// Palette entries of a palette image: biClrUsed, else 2, 16, 256 for 1, 4, 8 bits, else 0.
int PseudoPaletteSize(const PackedDib* dib);
// Writes the gradient into the first entries of a grey palette image's colour table (held to
// 2..256 entries); false for an image it does not apply to (colour or no palette).
bool ApplyPseudoPalette(PackedDib* dib, GradientColour start, GradientColour end);
