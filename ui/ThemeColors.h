// The active visual manager and the colours it draws with: theme background and text, black style.
#pragma once

#include "platform/win/ColorRef.h"
#include "ui/UiStyle.h"

// The colours of every role one UI style draws, after the style switch has tuned them
// (flat bars for the Office 2007 schemes, the black scheme's own values, the VS managers'
// aligned bar colours). Widgets and the main frame take their colours from here, never
// from constants of their own.
struct ThemeColorTable {
    COLORREF window;     // list and edit background (the system window colour)
    COLORREF windowText; // text on it
    COLORREF face;       // dialog and button face
    COLORREF faceText;   // text on the face
    COLORREF highlight;  // selected items
    COLORREF highlightText;
    COLORREF grayText;        // disabled text
    COLORREF buttonHighlight; // the light edge; also the shadow of disabled owner-drawn text
    COLORREF border;          // frames of bars, panes and headers
    COLORREF barLight;        // bar and toolbar gradient, light end
    COLORREF barDark;         // dark end (equal to the light end when bars are flat)
    COLORREF barText;
    COLORREF toolbarDisabled; // text of disabled toolbar buttons
    COLORREF captionActive;   // docking-pane caption of the active pane
    COLORREF captionText;
    COLORREF captionInactive;
    COLORREF captionInactiveText;
    COLORREF tabFace; // tabs of MDI documents and tabbed panes
    COLORREF tabText;
    COLORREF headerStart; // header controls, normal and pressed state
    COLORREF headerFinish;
    COLORREF headerHighlight; // start colour of the highlighted state
    COLORREF taskPane;        // tasks pane and task-group interior (the camera pane)
    COLORREF statusProgress;  // status-bar progress bar
    COLORREF mainClientArea;  // Office 2007 "MainClientArea": MDI background
    COLORREF menuText;        // Office 2007 "MENUBAR" "TextNormal"
};

// The table of a style code (clamped) as the style switch leaves it.
ThemeColorTable ThemeColorsFor(int32_t code);

// The active manager. Exactly one is active; the style switch installs it. Before the first
// switch the Windows manager (code 0) is active.
int32_t ActiveUiStyle();
void SetActiveUiStyle(int32_t code); // clamps
VisualManagerKind ActiveVisualManager();
bool IsOffice2007ManagerActive();
Office2007Style ActiveOffice2007Style(); // meaningful while the Office 2007 manager is active
const ThemeColorTable& ActiveThemeColors();

// The black (Obsidian) style: the Office 2007 manager with scheme 1.
bool IsBlackStyleActive();

// Office 2007 manager: the scheme's main client area and menu-bar text colour; any other
// manager: the system window and window-text colours. Cheap: called while painting.
COLORREF GetThemeBkColor();
COLORREF GetThemeTextColor();
// 0 (black) while the black style is active, else CLR_NONE.
COLORREF GetBlackStyleBkColor();
// The theme text colour while the black style is active, else CLR_NONE.
COLORREF GetBlackStyleTextColor();

// The managers that paint controls through the desktop's native theme (glyph sizes then come
// from the theme, not from 13 x 13 scaled).
bool ActiveManagerDrawsWithThemes();

// The colour of the status-bar progress bar; in the black style RGB(120, 120, 120).
COLORREF StatusBarProgressColor();

// Group rows of a property grid: in the black style the theme background when the grid sits
// in a docking pane, and the theme text; otherwise the style's face and face text.
COLORREF GetPropertyGridGroupColor(bool gridInDockingPane);
COLORREF GetPropertyGridGroupTextColor();
