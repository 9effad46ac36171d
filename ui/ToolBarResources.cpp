// The table of toolbar resources.
#include "ui/ToolBarResources.h"

#include <algorithm>

namespace {

const std::vector<ToolBarResource>& Resources()
{
    static const std::vector<ToolBarResource> resources = {
        // The main toolbar of the microscope edition. The unit (30232), magnification (31075)
        // and zoom (30980) boxes are combo boxes of the frame; the images are the frame's own
        // pictograms.
        {128,
         {57601, 57603, 30248, 30844, 0,     30771, 31476, 0,     30232, 31075, 30980,
          0,     30775, 0,     30864, 30849, 31017, 31475, 31661, 30944, 30854, 30856,
          30927, 30933, 30947, 30932, 30858, 30857, 1261,  31439, 31474, 0,     31620,
          0,     31002, 31399, 0,     30244, 31078, 30261, 0,     31516, 0,     31478},
         QSize(20, 20),
         0},
        // The main toolbar of the astronomy edition: the target box (31456) is a combo box of
        // the frame, as is the zoom box; the image-type box is left out as above.
        {129,
         {57601, 57603, 30844, 0,     30771, 31476, 0, 31456, 0, 31452, 0,     31597,
          0,     31457, 0,     30980, 0,     30775, 0, 31453, 0, 31441, 31447, 31450,
          31458, 0,     31402, 0,     31448, 31446, 0, 30244, 0, 31107},
         QSize(20, 20),
         0},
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
