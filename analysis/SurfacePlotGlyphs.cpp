// The thirteen glyphs of the surface plot's axis text.
#include "analysis/SurfacePlotGlyphs.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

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

QImage SurfacePlotGlyphImage(char16_t character)
{
    const SurfacePlotGlyph* g = FindSurfacePlotGlyph(character);
    if (!g || g->width <= 0 || g->height <= 0)
        return {};
    QImage box(g->width, g->height, QImage::Format_Grayscale8);
    box.fill(0);
    QFont font;
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(48);
    font.setWeight(QFont::Bold);
    QPainterPath path;
    path.addText(0, 0, font, QString(QChar(character)));
    const QRectF ink = path.boundingRect();
    if (ink.isEmpty())
        return box;
    // The outline mapped onto the whole box: the table's boxes are narrower than the face's
    // glyphs, which drawn at their own size would be cut at both sides.
    QPainter p(&box);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(g->width / ink.width(), g->height / ink.height());
    p.translate(-ink.left(), -ink.top());
    p.fillPath(path, Qt::white);
    return box;
}

float SurfaceLabelScale(int32_t unit)
{
    // The glyphs are 32 or 33 pixels high.
    return float(unit) * 0.3f / 33.0f;
}
