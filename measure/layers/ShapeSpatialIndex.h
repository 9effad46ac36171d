// ShapeSpatialIndex: a uniform grid over the boxes of a layer's shapes, so that a click or a
// repaint looks only at the shapes near it instead of every vertex of every shape.
#pragma once

#include <QRectF>

#include <cstdint>
#include <vector>

class CLayer;
class Shape;

class ShapeSpatialIndex {
public:
    // Boxes of every shape of the layer in image pixels: bounds, points and handles.
    explicit ShapeSpatialIndex(const CLayer& layer);

    // Positions (drawing order) of the shapes whose box, grown by reach, holds the point;
    // topmost first.
    std::vector<int32_t> CandidatesAt(QPointF p, double reach) const;
    // Positions of the shapes whose box meets the rectangle, in drawing order.
    std::vector<int32_t> CandidatesIn(const QRectF& r) const;

    // The box a shape is filed under (image pixels).
    static QRectF ShapeBox(const Shape& shape);

private:
    void CellRange(const QRectF& r, int& x0, int& y0, int& x1, int& y1) const;

    std::vector<QRectF> m_boxes; // by position
    QRectF m_extent;
    double m_cellW = 1, m_cellH = 1;
    int m_cols = 0, m_rows = 0;
    std::vector<std::vector<int32_t>> m_cells; // row-major
    std::vector<int32_t> m_large;              // boxes spanning many cells: always candidates
};
