// The table of toolbar resources.
#include "app/ui/ToolBarResources.h"

#include <algorithm>

namespace {

const std::vector<ToolBarResource>& Resources()
{
    static const std::vector<ToolBarResource> resources = {
        // The undo/redo pane: backward, forward, open step as image, remove.
        {288, {30913, 30912, 0, 30247, 30246}, QSize(16, 16), 288},
    };
    return resources;
}

} // namespace

const ToolBarResource* FindToolBarResource(uint32_t id)
{
    for (const ToolBarResource& r : Resources()) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

int ToolBarImageCount(const ToolBarResource& resource)
{
    return int(std::count_if(resource.buttons.begin(), resource.buttons.end(),
                             [](uint32_t id) { return id != 0; }));
}
