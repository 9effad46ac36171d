// The cursor crosshair of the measurement-tool mode: where its lines fall in the client area.
#pragma once

#include <QLine>
#include <QPoint>
#include <QRect>

#include <vector>

// Gap g of the setting imgMouse\hv: below 0 no crosshair; 0 one vertical and one horizontal
// line through the cursor across the client area; 1..5 two vertical lines at x - g and x + g
// and two horizontal lines at y - g and y + g.
std::vector<QLine> CrosshairLines(const QPoint& cursor, const QRect& client, int gap);
