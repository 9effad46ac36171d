// Small shapes made by hand for the grid tests: one with given segment lengths, one that hands
// a polygon's vertices as a point list.
#pragma once

#include "measure/props/PropertyRowList.h"
#include "measure/shapes/Shape.h"

#include <vector>

class FakeShapeBase : public Shape {
public:
    FakeShapeBase() : Shape(int32_t(ShapeGeometryType::None)) {}
    MeasureKind GetKind() const override { return MeasureKind::Select; }
    void DrawD2D(D2DRenderTarget&, D2DSolidBrush&, bool) override {}
    void DrawGdi(GdiDeviceContext&, bool) override {}
    std::unique_ptr<Shape> Clone() const override { return nullptr; }
    uint32_t GetSerializedSize() const override { return 0; }
};

class SegmentShape : public FakeShapeBase {
public:
    explicit SegmentShape(std::vector<double> lengths) : m_lengths(std::move(lengths)) {}
    // A segment-length selector as its only result row.
    void FillPropertyRows(PropertyRowList& rows, bool) override
    {
        if (rows.Wants(RequestResults))
            rows.AddSegmentRow(this, QStringLiteral("Segments"), ResultSegmentLengths);
    }
    uint32_t GetSegmentCount() const override { return uint32_t(m_lengths.size()); }
    bool GetSegmentLength(int32_t i, double& v) const override
    {
        if (i < 0 || size_t(i) >= m_lengths.size())
            return false;
        v = m_lengths[size_t(i)];
        return true;
    }

private:
    std::vector<double> m_lengths;
};

// Hands its vertices as one point-list row and records what the grid applies.
class PolygonShape : public FakeShapeBase {
public:
    explicit PolygonShape(std::vector<POINT> vertices) : vertices(std::move(vertices)) {}
    void FillPropertyRows(PropertyRowList& rows, bool) override
    {
        if (rows.Wants(RequestPoints)) {
            PointRow row;
            row.kind = 1;
            row.points = vertices;
            rows.pointRows().push_back(row);
        }
    }
    bool ApplyPointProperty(int32_t index, const PointRow& row) override
    {
        applied.push_back({index, row.points});
        return true;
    }
    std::vector<POINT> vertices;
    std::vector<std::pair<int32_t, std::vector<POINT>>> applied;
};
