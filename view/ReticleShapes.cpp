// The reticle shapes of a live view.
#include "view/ReticleShapes.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

// A line drawn from a to b with the end pixel left out (the drawing convention of the shapes),
// as a line with both end pixels included. Lines here are horizontal or vertical.
QLine HalfOpen(const QPoint& a, const QPoint& b)
{
    const int dx = b.x() > a.x() ? 1 : b.x() < a.x() ? -1 : 0;
    const int dy = b.y() > a.y() ? 1 : b.y() < a.y() ? -1 : 0;
    return QLine(a, b - QPoint(dx, dy));
}

void AddRings(ReticleStrokes& s, const QRect& r)
{
    const int shorter = std::min(r.width(), r.height());
    s.radii.push_back(shorter / 16);
    s.radii.push_back(shorter / 12);
}

} // namespace

ReticleStrokes CrosshairsStrokes(const ReticlePlacement& p)
{
    // Four 45-degree lines from the top edge to the bottom edge of the image rectangle:
    // x = cx -/+ g + (y - cy) and x = cx -/+ g - (y - cy).
    const int top = p.imageRect.top();
    const int bottom = p.imageRect.top() + p.imageRect.height() - 1;
    const int cx = p.centre.x(), cy = p.centre.y(), g = p.gapX;
    ReticleStrokes s;
    for (const int offset : {-g, g}) {
        s.lines.emplace_back(cx + offset + (top - cy), top, cx + offset + (bottom - cy), bottom);
        s.lines.emplace_back(cx + offset - (top - cy), top, cx + offset - (bottom - cy), bottom);
    }
    return s;
}

ReticleStrokes CircleReticleStrokes(const ReticlePlacement& p)
{
    const int cx = p.centre.x(), cy = p.centre.y();
    const int qx = p.imageRect.width() / 4, qy = p.imageRect.height() / 4;
    ReticleStrokes s;
    s.lines.push_back(HalfOpen(QPoint(cx - qx, cy), QPoint(cx + qx, cy)));
    s.lines.push_back(HalfOpen(QPoint(cx, cy - qy), QPoint(cx, cy + qy)));
    AddRings(s, p.imageRect);
    return s;
}

ReticleStrokes HoleReticleStrokes(const ReticlePlacement& p)
{
    const int cx = p.centre.x(), cy = p.centre.y();
    const int qx = p.imageRect.width() / 4, qy = p.imageRect.height() / 4;
    ReticleStrokes s;
    s.lines.push_back(HalfOpen(QPoint(cx - qx, cy), QPoint(cx - p.gapX, cy)));
    s.lines.push_back(HalfOpen(QPoint(cx + p.gapX, cy), QPoint(cx + qx, cy)));
    s.lines.push_back(HalfOpen(QPoint(cx, cy - qy), QPoint(cx, cy - p.gapY)));
    s.lines.push_back(HalfOpen(QPoint(cx, cy + p.gapY), QPoint(cx, cy + qy)));
    AddRings(s, p.imageRect);
    return s;
}

void DrawReticleStrokes(QPainter& painter, const ReticleStrokes& strokes, const QPoint& centre,
                        const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(colour, 1, Qt::SolidLine, Qt::SquareCap));
    painter.setBrush(Qt::NoBrush);
    for (const QLine& line : strokes.lines)
        painter.drawLine(line);
    for (const int r : strokes.radii)
        painter.drawEllipse(centre, r, r);
    painter.restore();
}

QColor ColourFromColorRef(uint32_t colorRef)
{
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}
