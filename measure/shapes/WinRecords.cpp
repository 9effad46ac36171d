// Rectangle helpers of the Windows records.
#include "measure/shapes/WinRecords.h"

#include <algorithm>

// Plain min/max arithmetic on rectangles that leaves its inputs unchanged.
RECT NormalizeRect(const RECT& r)
{
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}

bool IsRectEmpty(const RECT& r)
{
    // Reversed edges count as empty too, so a line stored from right to left needs NormalizeRect
    // first.
    return r.right <= r.left || r.bottom <= r.top;
}

RECT UnionRect(const RECT& a, const RECT& b)
{
    // Empty inputs still count: {10, 10, 20, 20} joined with {0, 0, 0, 0} gives {0, 0, 20, 20}.
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}
