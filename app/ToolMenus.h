// The drop-down menus of the main toolbar's measurement-tool buttons (microscope edition).
#pragma once

#include <cstdint>
#include <vector>

struct ToolMenuItem {
    uint32_t id;
    const char* caption; // the menu's own text, "&" marking the access key
};

// The items of a tool button's menu; empty for other commands.
std::vector<ToolMenuItem> ToolButtonMenu(uint32_t buttonId);
// The buttons that drop a tool menu down, in toolbar order.
std::vector<uint32_t> ToolMenuButtons();
