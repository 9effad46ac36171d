// The glyphs of the surface plot's axis text: digits and the axis letters in its texture.
#pragma once

#include <QImage>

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

// The texture of a glyph: its black box, one grey byte a sample (white ink on black), the
// character drawn in a bold sans-serif face scaled to fill the box. Null image for a character
// without a glyph.
QImage SurfacePlotGlyphImage(char16_t character);

// World units per glyph pixel of the axis labels for the ruler unit T: the labels stand about
// a third of T high, so that they read at any image size as the rulers do.
float SurfaceLabelScale(int32_t unit);
