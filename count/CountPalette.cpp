/*
 * Keeps one fixed table of default colours and looks up category colours in it by a clamped index.
 */
#include "count/CountPalette.h"

#include <algorithm>

const std::vector<COLORREF>& CountColorPalette()
{
    // Built on the first call and kept until exit, so the returned reference stays valid.
    static const std::vector<COLORREF> palette = {
        RGB(255, 0, 0),     RGB(0, 255, 0),     RGB(0, 0, 255),     RGB(128, 0, 0),
        RGB(0, 255, 255),   RGB(0, 128, 0),     RGB(255, 0, 255),   RGB(128, 128, 0),
        RGB(0, 0, 128),     RGB(255, 255, 0),   RGB(128, 0, 128),   RGB(0, 128, 128),
        RGB(192, 220, 192), RGB(166, 202, 240), RGB(192, 128, 128), RGB(192, 128, 0),
        RGB(192, 0, 128),   RGB(0, 192, 128),   RGB(0, 192, 255),   RGB(168, 192, 0)};
    return palette;
}

COLORREF CountPaletteColor(size_t n)
{
    const std::vector<COLORREF>& palette = CountColorPalette();
    // The table is not empty, so size() - 1 cannot wrap.
    return palette[std::min(n, palette.size() - 1)];
}
