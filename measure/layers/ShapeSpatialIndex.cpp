// Grid filing of shape boxes and the point and rectangle queries.
#include "measure/layers/ShapeSpatialIndex.h"

#include "measure/layers/Layer.h"
#include "measure/shapes/Shape.h"

#include <algorithm>
#include <cmath>

namespace {

// More cells than this for one shape and it goes to the list that every query sees.
constexpr int64_t kMaxCellsPerShape = 64;

// Widens the box to take in p. The first finite point replaces the box, so the default rectangle's
// origin never counts as content, and NaN or infinite coordinates are ignored because they would
// spoil the extent and the cell arithmetic.
void Grow(QRectF& box, bool& any, QPointF p)
{
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
        return;
    if (!any) {
        box = QRectF(p, QSizeF(0, 0));
        any = true;
        return;
    }
    box.setLeft(std::min(box.left(), p.x()));
    box.setRight(std::max(box.right(), p.x()));
    box.setTop(std::min(box.top(), p.y()));
    box.setBottom(std::max(box.bottom(), p.y()));
}

// Touching edges count as meeting. Boxes of zero width or height, such as that of a horizontal
// line, must match too, which QRectF::intersects would deny.
bool Meets(const QRectF& a, const QRectF& b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() &&
           b.top() <= a.bottom();
}

} // namespace

QRectF ShapeSpatialIndex::ShapeBox(const Shape& shape)
{
    QRectF box;
    bool any = false;
    const RECT& b = shape.bounds();
    Grow(box, any, QPointF(b.left, b.top));
    Grow(box, any, QPointF(b.right, b.bottom));
    std::vector<PointD> points;
    shape.GetPoints(points);
    for (const PointD& p : points)
        Grow(box, any, QPointF(p.x, p.y));
    const int32_t handles = shape.GetHandleCount();
    // Handles are numbered from 1, and at most 64 of them are looked at, which bounds the work for
    // shapes with many.
    for (int32_t h = 1; h <= handles && h <= 64; ++h) {
        const QRectF r = shape.GetHandleRect(h);
        if (!r.isNull()) {
            Grow(box, any, r.topLeft());
            Grow(box, any, r.bottomRight());
        }
    }
    return box;
}

// Files each shape's position in every cell its box covers. The index is a snapshot by position:
// after shapes are added, removed, reordered or changed, a new one has to be built.
ShapeSpatialIndex::ShapeSpatialIndex(const CLayer& layer)
{
    const auto& shapes = layer.shapes();
    m_boxes.reserve(shapes.size());
    bool any = false;
    for (const auto& s : shapes) {
        m_boxes.push_back(ShapeBox(*s));
        const QRectF& b = m_boxes.back();
        Grow(m_extent, any, b.topLeft());
        Grow(m_extent, any, b.bottomRight());
    }
    if (shapes.empty())
        return;
    // About one shape per cell, at most 256 cells a side.
    const int side = std::clamp(int(std::sqrt(double(shapes.size()))), 1, 256);
    m_cols = m_rows = side;
    // With 100 shapes over a width of 1000 there are 10 columns of 100 pixels. The minimum of 1
    // keeps CellRange from dividing by zero when all boxes share one coordinate.
    m_cellW = std::max(1.0, m_extent.width() / side);
    m_cellH = std::max(1.0, m_extent.height() / side);
    m_cells.resize(size_t(m_cols) * size_t(m_rows));
    for (int32_t i = 0; i < int32_t(m_boxes.size()); ++i) {
        int x0, y0, x1, y1;
        CellRange(m_boxes[size_t(i)], x0, y0, x1, y1);
        // A box over 8 x 8 cells is still filed in the grid; one over 9 x 9 is 81 cells and goes
        // to m_large.
        if (int64_t(x1 - x0 + 1) * int64_t(y1 - y0 + 1) > kMaxCellsPerShape) {
            m_large.push_back(i);
            continue;
        }
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                m_cells[size_t(y) * size_t(m_cols) + size_t(x)].push_back(i);
    }
}

// Gives the inclusive range of cells a rectangle covers; parts outside the extent fall into the
// border cells. Clamping happens on the double, before the conversion to int, so far-off
// coordinates cannot overflow.
void ShapeSpatialIndex::CellRange(const QRectF& r, int& x0, int& y0, int& x1, int& y1) const
{
    auto cell = [](double v, double origin, double size, int count) {
        const double c = std::floor((v - origin) / size);
        return int(std::clamp(c, 0.0, double(count - 1)));
    };
    x0 = cell(r.left(), m_extent.left(), m_cellW, m_cols);
    x1 = cell(r.right(), m_extent.left(), m_cellW, m_cols);
    y0 = cell(r.top(), m_extent.top(), m_cellH, m_rows);
    y1 = cell(r.bottom(), m_extent.top(), m_cellH, m_rows);
}

std::vector<int32_t> ShapeSpatialIndex::CandidatesIn(const QRectF& r) const
{
    std::vector<int32_t> out;
    if (m_cells.empty() || !Meets(r, m_extent))
        return out;
    int x0, y0, x1, y1;
    CellRange(r, x0, y0, x1, y1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            for (int32_t i : m_cells[size_t(y) * size_t(m_cols) + size_t(x)])
                if (Meets(m_boxes[size_t(i)], r))
                    out.push_back(i);
    for (int32_t i : m_large)
        if (Meets(m_boxes[size_t(i)], r))
            out.push_back(i);
    // A box filed in several cells is found several times. Sorting restores drawing order and puts
    // the duplicates side by side for unique.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<int32_t> ShapeSpatialIndex::CandidatesAt(QPointF p, double reach) const
{
    // A square of half-width reach around the point meets the same boxes as the point would if
    // each box were grown by reach: point 50 with reach 3 searches 47 to 53.
    std::vector<int32_t> out =
        CandidatesIn(QRectF(p.x() - reach, p.y() - reach, 2 * reach, 2 * reach));
    std::reverse(out.begin(), out.end());
    return out;
}
