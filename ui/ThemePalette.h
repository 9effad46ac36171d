// The Qt forms of a theme: the application palette and the style sheet of bars, panes and headers.
#pragma once

#include "ui/ThemeColors.h"

#include <QPalette>
#include <QString>

// Window and buttons in the face colour, lists and edits in the window colour, disabled
// text in the grey-text colour.
QPalette ThemePalette(const ThemeColorTable& colors);

// Style sheet of the frame's bars: toolbars (a gradient, or flat when both ends are equal),
// docking-pane captions, header sections, the status bar and its progress bar.
QString ThemeStyleSheet(const ThemeColorTable& colors);

// "#rrggbb" of a COLORREF, for style sheets.
QString CssColor(COLORREF c);
