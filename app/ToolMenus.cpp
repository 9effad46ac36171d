// The drop-down menus of the main toolbar's measurement-tool buttons.
#include "app/ToolMenus.h"

// Looks up the fixed drop-down of a measurement button by its command id and returns fresh items
// in the order they are written; an id without a case gives an empty list. ToolMenuButtons lists
// the same ids, plus 31620, which gets nothing from here.
std::vector<ToolMenuItem> ToolButtonMenu(uint32_t buttonId)
{
    switch (buttonId) {
    case 30927:
        return {{30928, "&Center+Radius"}, {30930, "&2 Points"}, {30931, "&3 Points"}};
    case 30933:
        return {{31589, "&Center+Radius"}, {31590, "&3 Points"}};
    case 30947:
        return {{31434, "&Center+Radius"}, {31433, "&3 Points"}};
    case 30944:
        return {{30924, "&4 Points"}, {30934, "&3 Points"}, {31669, "&Arbitrary"}};
    case 30849:
        return {{30851, "&3 Points"}, {30850, "&4 Points"}};
    case 30856:
        return {{31621, "&2 Points"}, {31626, "&3 Points"}, {31622, "&5 Points"}};
    case 30854:
        return {{31624, "&2 Points"}, {31623, "&3 Points"}};
    case 31661:
        return {{31642, "&3 Points"},
                {30925, "&4 Points"},
                {30936, "&8 Points"},
                {31660, "&Arbitrary"}};
    case 30857:
        return {{31191, "&Multipoint Connection"}, {31192, "&Random Connection"}};
    // Same two captions as 30857, but in the other order and with command ids of their own.
    case 1261:
        return {{31442, "&Random Connection"}, {31443, "&Multipoint Connection"}};
    default:
        return {};
    }
}

// A new button with a fixed menu needs both an id here and a case in ToolButtonMenu.
std::vector<uint32_t> ToolMenuButtons()
{
    // 31620's menu holds the user measurement types, filled each time it opens.
    return {30927, 30933, 30947, 30944, 30849, 30856, 30854, 31661, 30857, 1261, 31620};
}
