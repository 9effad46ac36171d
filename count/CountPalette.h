// The 20 default category colours the counting lists share (COLORREF).
#pragma once

#include "platform/win/ColorRef.h"

#include <cstddef>
#include <vector>

const std::vector<COLORREF>& CountColorPalette();
// The default colour of category n: entry n, the last entry for every n past the end.
COLORREF CountPaletteColor(size_t n);
