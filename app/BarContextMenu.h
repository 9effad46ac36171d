// The context menu of the frame's bars: the pane toggles and Customize Toolbar, with Reset
// Toolbar on the main toolbar.
#pragma once

#include "app/FrameMenus.h"

#include <vector>

// Where the right click landed: the main toolbar; the menu bar or the free room of the frame's
// toolbar area; or any other bar of the frame (a pane's title, a floating pane).
enum class BarMenuPlace { MainToolbar, FrameBars, OtherBar };

// The items of the menu in order (menu 416, 370 in the astronomy edition, as each place
// shows it).
std::vector<MenuItemDef> BarContextMenuItems(bool astronomy, BarMenuPlace place);
