// Colour palettes of the colour controls, the hue-luminance-saturation model of the custom
// colour page, and the tables that localise the colour dialog's fixed English texts.
#pragma once

#include "platform/win/ColorRef.h"

#include <QString>

#include <vector>

// The 40 colours a colour button offers when its owner gives none (10 columns, 4 rows).
const std::vector<COLORREF>& DefaultColorPalette();

// One cell of the standard page's colour hexagon: axial position (q, r), ring 0..6 from the
// centre, and its colour. 127 cells, centre first, then ring by ring.
struct HexagonCell {
    int q;
    int r;
    int ring;
    COLORREF color;
};
const std::vector<HexagonCell>& StandardHexagonCells();
// The grey ramp under the hexagon, white to black.
const std::vector<COLORREF>& StandardGreyCells();

// Hue, saturation and luminance on 0..255, as the custom page's spin boxes show them.
struct HslValues {
    int hue;
    int saturation;
    int luminance;
};
HslValues ColorToHsl(COLORREF c);
COLORREF HslToColor(const HslValues& hsl);

// English text of a static control → localisation key. A static is localised only when its
// whole text equals the English text.
struct StaticTextKey {
    const char* english;
    const char* key;
};
const std::vector<StaticTextKey>& ColorDialogStaticKeys();
const std::vector<StaticTextKey>& CustomColorsPageStaticKeys();

// The localised text for a static's text, or an empty string when the static keeps its text
// (no entry matches, or the localised text is empty).
QString LocalizedStaticText(const QString& text, const std::vector<StaticTextKey>& table);
