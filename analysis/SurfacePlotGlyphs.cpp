// The thirteen glyphs of the surface plot's axis text.
#include "analysis/SurfacePlotGlyphs.h"

namespace {

constexpr SurfacePlotGlyph Glyphs[] = {
    {u'0', 1, 15, 33, 1, 32, 1152},  {u'1', 2, 5, 32, 6, 32, 1152},
    {u'2', 3, 14, 32, 1, 32, 1152},  {u'3', 4, 13, 33, 2, 32, 1152},
    {u'4', 5, 15, 32, 1, 32, 1152},  {u'5', 6, 13, 33, 2, 32, 1152},
    {u'6', 7, 14, 33, 2, 32, 1152},  {u'7', 8, 14, 33, 2, 32, 1152},
    {u'8', 9, 15, 33, 1, 32, 1152},  {u'9', 10, 14, 32, 2, 32, 1152},
    {u'X', 11, 17, 32, 0, 32, 1088}, {u'Y', 12, 15, 32, 0, 32, 960},
    {u'Z', 13, 14, 32, 0, 32, 896},
};

} // namespace

const SurfacePlotGlyph* FindSurfacePlotGlyph(char16_t character)
{
    for (const SurfacePlotGlyph& g : Glyphs)
        if (g.character == character)
            return &g;
    return nullptr;
}
