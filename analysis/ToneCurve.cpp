// Tone curves: the spline tables and the editing rules of the curve control.
#include "analysis/ToneCurve.h"

#include "analysis/SplineFlattener.h"

#include <algorithm>
#include <cstdlib>

// Turns the control points of four curves into 256-entry tables and holds the rules by which
// clicks, drags and strokes change them. ComputeCurve lays the spline as a chain of integer points
// and averages it into one table of mirrored levels, which ComputeAllCurves turns back into output
// levels. Point lists must stay sorted by x: adding and dragging keep that order, and hit testing
// depends on it.
CurveEditData::CurveEditData()
{
    ResetPoints();
    ResetTables();
}

void CurveEditData::ResetPoints()
{
    for (auto& p : points)
        p = {{0, 0}, {255, 255}};
}

void CurveEditData::ResetTables()
{
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 256; ++i)
            freehand[size_t(c)][size_t(i)] = curves[size_t(c)][size_t(i)] = i;
}

bool ComputeCurve(const std::vector<CurveControlPoint>& points, std::array<int32_t, 256>& table)
{
    std::vector<CurvePoint> in;
    in.reserve(points.size());
    for (const CurveControlPoint& p : points)
        in.push_back({double(p.x), double(255 - p.y)});
    std::vector<ChainPoint> chain;
    if (!FlattenCurvePoints(in, chain) || chain.empty())
        return false;
    // The spline can swing beyond its control points, and x serves as an array index below.
    for (ChainPoint& p : chain)
        p = {std::clamp(p.x, 0, 255), std::clamp(p.y, 0, 255)};
    const int32_t first = chain.front().x, lastX = chain.back().x;
    const int32_t lo = std::min(first, lastX), hi = std::max(first, lastX);
    std::array<int64_t, 256> sum{};
    std::array<int32_t, 256> count{};
    for (const ChainPoint& p : chain) {
        sum[size_t(p.x)] += p.y;
        ++count[size_t(p.x)];
    }
    std::array<int32_t, 256> out = table;
    int32_t previous = chain.front().y;
    for (int32_t x = lo; x <= hi; ++x) {
        // Where the chain has several points in one column their mean counts, cut to a whole
        // number: 10, 11 and 13 give 11.
        if (count[size_t(x)])
            previous = int32_t(sum[size_t(x)] / count[size_t(x)]);
        out[size_t(x)] = previous;
    }
    const int32_t lowY = count[size_t(lo)] ? out[size_t(lo)] : chain.front().y;
    for (int32_t x = 0; x < lo; ++x)
        out[size_t(x)] = lowY;
    for (int32_t x = hi + 1; x < 256; ++x)
        out[size_t(x)] = out[size_t(hi)];
    table = out;
    return true;
}

bool ComputeAllCurves(CurveEditData& data)
{
    if (data.mode != 0)
        return true;
    for (size_t c = 0; c < 4; ++c) {
        // The failing channel keeps its old table, but the channels before it have already been
        // replaced.
        if (!ComputeCurve(data.points[c], data.curves[c]))
            return false;
        for (int32_t& v : data.curves[c])
            v = 255 - v;
    }
    return true;
}

CurveHit HitTestPoint(const std::vector<CurveControlPoint>& points, int32_t x, int32_t y)
{
    for (size_t i = 0; i < points.size(); ++i) {
        if (std::abs(points[i].x - x) > 4)
            continue;
        // The first point in reach decides even if a later one is nearer: with points at x 100 and
        // 106, a click at 104 tests only the first.
        return {std::abs(points[i].y - y) <= 4 ? int32_t(i) : -1, true};
    }
    return {};
}

int32_t AddOrMovePoint(std::vector<CurveControlPoint>& points, int32_t x, int32_t y)
{
    x = std::clamp(x, 0, 255);
    y = std::clamp(y, 0, 255);
    if (points.empty())
        return -1;
    if (x < points.front().x) {
        points.front() = {x, y};
        return -1;
    }
    if (x > points.back().x) {
        points.back() = {x, y};
        return -1;
    }
    // A new point with the x of an existing one goes after it; the index is taken before the
    // insert, which may invalidate the iterator.
    const auto at = std::find_if(points.begin(), points.end(),
                                 [x](const CurveControlPoint& p) { return p.x > x; });
    const auto index = at - points.begin();
    points.insert(at, {x, y});
    return int32_t(index);
}

bool DeletePoint(std::vector<CurveControlPoint>& points, int32_t selected)
{
    if (selected < 0 || selected >= int32_t(points.size()) || points.size() < 3)
        return false;
    points.erase(points.begin() + selected);
    return true;
}

int32_t DragPoint(std::vector<CurveControlPoint>& points, int32_t selected, int32_t x, int32_t y)
{
    if (selected < 0 || selected >= int32_t(points.size()))
        return -1;
    const size_t s = size_t(selected);
    x = std::clamp(x, 0, 255);
    if (s > 0)
        x = std::max(x, points[s - 1].x);
    if (s + 1 < points.size())
        x = std::min(x, points[s + 1].x);
    y = std::clamp(y, 0, 255);
    for (size_t i = 0; i < points.size(); ++i) {
        // Holding x between the neighbours comes first, so dragging past one lands on its x, at
        // distance 0, and deletes the point.
        if (i != s && std::abs(points[i].x - x) <= 8) {
            // Too close to a neighbour: the dragged point goes, unless only the ends remain.
            return DeletePoint(points, selected) ? -1 : selected;
        }
    }
    points[s] = {x, y};
    return selected;
}

void FreehandStroke(std::array<int32_t, 256>& table, int32_t lastX, int32_t lastY, int32_t& x,
                    int32_t& y)
{
    // A press at the control's edge maps just outside 0..255; it is held inside the table.
    x = std::clamp(x, 0, 255);
    y = std::clamp(y, 0, 255);
    lastX = std::clamp(lastX, 0, 255);
    lastY = std::clamp(lastY, 0, 255);
    if (x == lastX) {
        table[size_t(x)] = 255 - y;
        return;
    }
    // From (10, 100) to (14, 120) the slope is 20 / 4 = 5, so entries 10 to 13 all get 255 - 125 =
    // 130; the right-hand column is left out. Equal columns returned above, so the divisor is not
    // 0.
    const int32_t s = (y - lastY) / std::abs(x - lastX);
    const int32_t value = std::clamp(255 - (y + s), 0, 255);
    for (int32_t i = std::min(x, lastX); i < std::max(x, lastX); ++i)
        table[size_t(i)] = value;
}
