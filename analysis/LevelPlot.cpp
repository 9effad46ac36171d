// The range and threshold plot's geometry and marker drags.
#include "analysis/LevelPlot.h"

#include <algorithm>
#include <cmath>

QRect LevelPlotRect(const QRect& client, double scale)
{
    return QRect(QPoint(client.left() + int(72 * scale), client.top() + int(6 * scale)),
                 QPoint(client.right() - int(16 * scale), client.bottom() - int(20 * scale)));
}

int LevelX(const QRect& plot, int level)
{
    // Dividing the span by 255 puts level 255 exactly on plot.right().
    return plot.left() + int(std::trunc(double(level) * (plot.right() - plot.left()) / 255.0));
}

int LevelAt(const QRect& plot, int x)
{
    // Pixels per level. A plot without width gives 0 and returns early, which avoids dividing by
    // zero. Truncation here and in LevelX means the two are no exact inverses: over a span of 100
    // pixels level 3 lies at offset 1, which reads back as level 2.
    const double scale = (plot.right() - plot.left()) / 255.0;
    if (scale <= 0)
        return 0;
    return std::clamp(int(std::trunc((x - plot.left()) / scale)), 0, 255);
}

std::optional<int> ParseLevelBoxText(const QString& text)
{
    const QString t = text.left(16).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok || v < 0 || v > 255)
        return -1;
    return v;
}

uint32_t MaxHistogramCount(const std::array<uint32_t, 256>& h)
{
    return *std::max_element(h.begin(), h.end());
}

RangeDrag BeginRangeDrag(const QRect& plot, int& low, int& high, int x, int y, int tolerance)
{
    RangeDrag d;
    // Markers are drawn 2 left of their level; the high one a level further while both meet.
    const int lowX = LevelX(plot, low) - 2;
    const int highX = LevelX(plot, low == high ? high + 1 : high) - 2;
    // The low marker is tested first, so it wins where both tolerance zones cover x.
    if (std::abs(x - lowX) <= tolerance) {
        d.state = 1;
        return d;
    }
    if (std::abs(x - highX) <= tolerance) {
        d.state = 2;
        return d;
    }
    if (low > high)
        std::swap(low, high);
    if (x > LevelX(plot, low) && x < LevelX(plot, high) && y >= plot.top() && y <= plot.bottom()) {
        d.state = 3;
        // The press position and both levels are kept because MoveRangeDrag derives each band
        // position from them.
        d.startX = x;
        d.startLow = low;
        d.startHigh = high;
    }
    return d;
}

bool MoveRangeDrag(RangeDrag& drag, const QRect& plot, int& low, int& high, int x)
{
    const int oldLow = low, oldHigh = high;
    const double scale = (plot.right() - plot.left()) / 255.0;
    if (drag.state == 1 || drag.state == 2) {
        const int level = LevelAt(plot, x);
        if (drag.state == 1) {
            low = level;
            // Dragging low from 100 to 130 past a high of 120 gives low 120, high 130, and the
            // drag goes on as state 2.
            if (low > high) {
                std::swap(low, high);
                drag.state = 2;
            }
        } else {
            high = level;
            if (high < low) {
                std::swap(low, high);
                drag.state = 1;
            }
        }
    } else if (drag.state == 3 && scale > 0) {
        // Measured from the press, so truncation does not add up over moves. Each end is clamped
        // alone: a band 10..50 moved by −20 becomes 0..30, and moving back restores its width.
        const int delta = int(std::trunc((x - drag.startX) / scale));
        low = std::clamp(drag.startLow + delta, 0, 255);
        high = std::clamp(drag.startHigh + delta, 0, 255);
    }
    return low != oldLow || high != oldHigh;
}
