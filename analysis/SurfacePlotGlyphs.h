// The glyphs of the surface plot's axis text: digits and the axis letters in its texture.
#pragma once

#include <cstdint>

struct SurfacePlotGlyph {
    char16_t character;
    int32_t number;   // glyph number in the texture
    int32_t width;    // pixels
    int32_t height;   // pixels
    int32_t left;     // offset of the glyph in its cell
    int32_t line;     // line height
    int32_t position; // place in the glyph texture
};

// The glyph of a character ("0".."9", "X", "Y", "Z"); null for any other.
const SurfacePlotGlyph* FindSurfacePlotGlyph(char16_t character);
