// The cursor crosshair of the measurement-tool mode.
#include "view/CrosshairLines.h"

// Builds lines that span the client area to its last pixel, or none when it is empty; gap 3 around
// (100, 50) gives x = 97 and 103, y = 47 and 53.
std::vector<QLine> CrosshairLines(const QPoint& c, const QRect& client, int gap)
{
    if (gap < 0 || client.isEmpty())
        return {};
    const auto vertical = [&](int x) { return QLine(x, client.top(), x, client.bottom()); };
    const auto horizontal = [&](int y) { return QLine(client.left(), y, client.right(), y); };
    if (gap == 0)
        return {vertical(c.x()), horizontal(c.y())};
    return {vertical(c.x() - gap), vertical(c.x() + gap), horizontal(c.y() - gap),
            horizontal(c.y() + gap)};
}
