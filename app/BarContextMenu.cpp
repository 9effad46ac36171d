// The bars' context menu.
#include "app/BarContextMenu.h"

std::vector<MenuItemDef> BarContextMenuItems(bool astronomy, BarMenuPlace place)
{
    std::vector<MenuItemDef> items = {
        {Cmd::PaneCamera, "ids_camera", {}},
        {Cmd::PaneFolders, "ids_folders", {}},
        {Cmd::PaneUndo, "ids_undoredo", {}},
        {Cmd::PaneHistogram, "ids_histogram", {}},
    };
    if (!astronomy)
        items.push_back({Cmd::PaneCount, "ids_objcount", {}});
    // Customize Toolbar belongs to the bars of the frame's own window only.
    if (place == BarMenuPlace::OtherBar)
        return items;
    items.push_back({});
    items.push_back({Cmd::CustomizeToolbar, "ids_toolbarcustomize", {}});
    if (place == BarMenuPlace::MainToolbar) {
        items.push_back({});
        items.push_back({Cmd::ToolbarReset, "ids_toolbarreset", {}});
    }
    return items;
}
