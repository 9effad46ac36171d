// Toolbar resources: the buttons of each toolbar in order and the SVG strip of their images.
#pragma once

#include <QSize>

#include <cstdint>
#include <vector>

struct ToolBarResource {
    uint32_t id = 0;
    std::vector<uint32_t> buttons; // command ids; 0 is a separator
    QSize buttonSize;              // image size at 96 DPI
    uint32_t svgId = 0;            // image strip, one image per button in button order
};

// The resource of that id, or null. Toolbars of later windows add their rows here.
const ToolBarResource* FindToolBarResource(uint32_t id);
// The number of images in a resource's strip (its non-separator buttons).
int ToolBarImageCount(const ToolBarResource& resource);
