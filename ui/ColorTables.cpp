// Palettes, HSL conversion and localisation tables of the colour controls.
#include "ui/ColorTables.h"

#include "platform/i18n/I18n.h"

#include <algorithm>
#include <cmath>

namespace {

// Supplies the colour controls with fixed colour sets, conversion between COLORREF and 0..255 HSL
// values, and lookup of translated label texts. The tables are function-local statics, built on
// the first call and then shared by const reference for the life of the program. Hexagon cells and
// HslToColor both get their colours through FromHslF, which takes fractions from 0 to 1. The
// static key tables are meant as input for LocalizedStaticText, which turns an English label into
// its translation.
COLORREF FromHslF(double h, double s, double l)
{
    QColor c = QColor::fromHslF(float(h), float(s), float(l));
    return ToColorRef(c);
}

} // namespace

// Stored row by row, so a colour sits at row * 10 + column: pure red is entry 21, row 2, column 1.
// Adding or removing one entry shifts all those after it.
const std::vector<COLORREF>& DefaultColorPalette()
{
    // Ten columns of hues, four rows from dark to light; greys in the first column.
    static const std::vector<COLORREF> colors = {
        RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(153, 51, 0),    RGB(128, 128, 0),
        RGB(51, 102, 0),    RGB(0, 100, 0),     RGB(0, 102, 102),   RGB(0, 0, 128),
        RGB(51, 51, 153),   RGB(102, 0, 102),   RGB(128, 128, 128), RGB(192, 0, 0),
        RGB(255, 102, 0),   RGB(204, 153, 0),   RGB(102, 170, 0),   RGB(0, 153, 0),
        RGB(0, 153, 153),   RGB(0, 102, 204),   RGB(102, 51, 204),  RGB(204, 0, 153),
        RGB(192, 192, 192), RGB(255, 0, 0),     RGB(255, 153, 0),   RGB(255, 255, 0),
        RGB(153, 255, 0),   RGB(0, 255, 0),     RGB(0, 255, 255),   RGB(0, 153, 255),
        RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(255, 255, 255), RGB(255, 153, 153),
        RGB(255, 204, 153), RGB(255, 255, 153), RGB(204, 255, 153), RGB(153, 255, 153),
        RGB(153, 255, 255), RGB(153, 204, 255), RGB(204, 153, 255), RGB(255, 153, 204),
    };
    return colors;
}

// The white centre comes first, then rings 1 to 6 with 6 * ring cells each: 1 + 6 * 21 = 127 cells
// in walking order.
const std::vector<HexagonCell>& StandardHexagonCells()
{
    static const std::vector<HexagonCell> cells = [] {
        std::vector<HexagonCell> out;
        out.push_back({0, 0, 0, RGB(255, 255, 255)});
        // Axial directions, walked around each ring starting from its east corner.
        const int dq[6] = {-1, -1, 0, 1, 1, 0};
        // Pairs with dq by index. The six steps add up to zero, so a walk ends where it began:
        // ring 1 goes (1,-1), (0,-1), (-1,0), (-1,1), (0,1), (1,0).
        const int dr[6] = {0, 1, 1, 0, -1, -1};
        for (int ring = 1; ring <= 6; ++ring) {
            int q = ring, r = -ring;
            int index = 0;
            const int count = 6 * ring;
            for (int side = 0; side < 6; ++side) {
                for (int step = 0; step < ring; ++step, ++index) {
                    // Inner rings are pale, ring 4 holds the pure colours, outer rings darken.
                    const double hue = double(index) / count;
                    // Rings 1 to 4 get 0.875, 0.75, 0.625 and 0.5; rings 5 and 6 get 0.38 and
                    // 0.26. Both formulas give 0.5 at ring 4, so there is no jump between them.
                    const double light = ring <= 4 ? 1.0 - ring * 0.125 : 0.5 - (ring - 4) * 0.12;
                    out.push_back({q, r, ring, FromHslF(hue, 1.0, light)});
                    q += dq[side];
                    r += dr[side];
                }
            }
        }
        return out;
    }();
    return cells;
}

const std::vector<COLORREF>& StandardGreyCells()
{
    static const std::vector<COLORREF> greys = [] {
        std::vector<COLORREF> out;
        for (int i = 0; i < 16; ++i) {
            // Sixteen greys from white to black in equal steps of 17: 255, 238, 221 and so on down
            // to 0.
            const int v = 255 - (i * 255 + 7) / 15;
            out.push_back(RGB(v, v, v));
        }
        return out;
    }();
    return greys;
}

// Scales each part to 0..255 and rounds, so pure green gives hue 85, saturation 255, luminance
// 128. The rounding means a colour taken to HSL and back may change slightly.
HslValues ColorToHsl(COLORREF c)
{
    const QColor q = ToQColor(c);
    float h = 0, s = 0, l = 0;
    q.getHslF(&h, &s, &l);
    // Qt reports hue -1 for greys, which would otherwise leave the 0..255 range.
    if (h < 0) // achromatic
        h = 0;
    return {int(std::lround(h * 255)), int(std::lround(s * 255)), int(std::lround(l * 255))};
}

// Out-of-range parts are clamped, not rejected: 300 counts as 255 and -5 as 0.
COLORREF HslToColor(const HslValues& hsl)
{
    const auto unit = [](int v) { return std::clamp(v, 0, 255) / 255.0; };
    return FromHslF(std::min(unit(hsl.hue), 1.0 - 1e-9), unit(hsl.saturation), unit(hsl.luminance));
}

const std::vector<StaticTextKey>& ColorDialogStaticKeys()
{
    static const std::vector<StaticTextKey> keys = {
        {"New", "ids_new"},
        {"Current", "ids_current"},
    };
    return keys;
}

// The English texts must equal the labels letter for letter, with ampersand, colon and spelling,
// or the lookup misses them.
const std::vector<StaticTextKey>& CustomColorsPageStaticKeys()
{
    static const std::vector<StaticTextKey> keys = {
        {"H&ue:", "ids_colorhue"},
        {"&Saturation:", "ids_colorsaturation"},
        {"&Luminence:", "ids_colorluminence"},
        {"&Red:", "ids_colorred"},
        {"&Green:", "ids_colorgreen"},
        {"&Blue:", "ids_colorblue"},
        {"Colors:", "ids_colorcolorscolon"},
    };
    return keys;
}

// The match is exact and case-sensitive: "&Red:" is found, "Red:" is not. An empty result means
// either no entry or no translation, and the caller cannot tell which.
QString LocalizedStaticText(const QString& text, const std::vector<StaticTextKey>& table)
{
    if (text.isEmpty())
        return {};
    for (const StaticTextKey& entry : table) {
        if (text == QLatin1String(entry.english)) {
            const std::optional<QString> localized = i18n_find(QString::fromLatin1(entry.key));
            return localized ? *localized : QString();
        }
    }
    return {};
}
