/*
 * Paints the manual count's marks category by category through one call, which leaves the
 * painter's state as it found it. Each point is mapped to painter coordinates through the style's
 * placement, then drawn as a filled square, polygon or ellipse. If numbering is on, its one-based
 * position in the category is written beside it. Later categories paint over earlier ones.
 */
#include "count/wnd/ManualMarkPainter.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPolygon>

namespace {

QFont::Weight WeightOf(int32_t choice)
{
    return choice == 1 ? QFont::Bold : choice == 2 ? QFont::Black : QFont::Normal;
}

} // namespace

void DrawManualMarks(QPainter& painter, const std::vector<CountManualCategory>& categories,
                     const ManualMarkStyle& style)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(WeightOf(style.weightChoice));
    // The pixel height now set on the painter, or -1 before a number font was set. Categories of
    // equal height share the font, and no number is drawn until a positive height has been found.
    int32_t fontPixels = -1;
    for (const CountManualCategory& c : categories) {
        if (c.points.empty())
            continue;
        const QColor colour = ToQColor(c.color);
        const int32_t r = ManualMarkRadius(c.size, style.scalePercent, style.dpiX);
        painter.setPen(QPen(colour, 0));
        painter.setBrush(colour);
        if (style.showSequence) {
            const int32_t h = ManualSequenceFontPixels(c.size, style.scalePercent, style.dpiY);
            if (h != fontPixels && h > 0) {
                font.setPixelSize(h);
                painter.setFont(font);
                fontPixels = h;
            }
        }
        for (size_t j = 0; j < c.points.size(); ++j) {
            const QPoint centre = ManualMarkCentre(c.points[j], style.place);
            const QRect box = ManualMarkBox(centre, r);
            if (c.shape == uint8_t(ManualMarkShape::Square)) {
                painter.fillRect(box, colour);
            } else {
                const std::vector<QPoint> corners = ManualMarkPolygon(c.shape, box);
                // An empty corner list stands for a round mark.
                if (corners.empty())
                    painter.drawEllipse(box);
                else
                    painter.drawPolygon(corners.data(), int(corners.size()));
            }
            // With the centre at (100, 100), r = 4 and a font of 12 pixels, the text box starts at
            // (108, 84) and is 384 wide and 32 high. Its middle is at y = 100, level with the
            // mark.
            if (style.showSequence && fontPixels > 0) {
                // Left-aligned beside the mark, centred on it vertically.
                const QRect text(centre.x() + 2 * r, centre.y() - r - fontPixels, 32 * fontPixels,
                                 2 * (r + fontPixels));
                painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                                 QString::number(j + 1));
            }
        }
    }
    painter.restore();
}
