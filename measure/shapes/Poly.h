// Poly: every measurement made of a list of clicked or traced points (polygons, curves, the
// multi-segment line, the three-point rectangle, the point-fitted ellipses, the polygon with a
// hole). The stored type given at construction tells them apart and never changes.
#pragma once

#include "measure/shapes/EllipseFit.h"
#include "measure/shapes/Shape.h"

#include <span>
#include <vector>

// Stored types of the point-list figures.
enum PolyType : int32_t {
    PolyRect3 = 3,
    PolyEllipse = 5,
    PolyPolygon = 6,
    PolyTracedCurve = 16,
    PolyClickedCurve = 17,
    PolyMultiLine = 19,
    PolyHollow = 22,
    PolyTracedPolygon = 26,
};

// Bits of polyFlags.
enum PolyFlagBits : uint32_t {
    PolyConnectionPoints = 0x1, // a marker cross on every vertex
    PolyThreePointEllipse = 0x2,
};

// The stored type and flags a drawing tool makes for a kind; false for kinds that are no Poly.
bool PolyTypeForKind(MeasureKind kind, int32_t& type, uint32_t& flags);

class Poly : public Shape {
public:
    // The reading constructor: everything empty, the record supplies the style.
    explicit Poly(int32_t storedType);
    // A new shape: the style of the type's default group.
    Poly(const RECT& bounds, int32_t storedType, uint32_t flags);

    int32_t type() const { return storedGeometryType(); }
    std::span<const POINT> points() const { return m_points; }
    std::span<const POINT> innerPoints() const { return m_inner; }
    bool drawingInner() const { return m_drawingInner; }
    bool fitValid() const { return m_fitValid; }
    const EllipseFitResult& fit() const { return m_fit; }
    uint32_t polyFlags() const { return m_flags; }

    // Creation steps of the polygon tool.
    bool RemoveLastPoint();
    // Removes vertex index of the outer (ring 0) or inner (ring 1) ring when that ring keeps
    // at least 3 points; false when nothing was removed.
    bool DeleteVertex(int32_t index, int32_t ring);
    // The bounds become the box of all points; true when they changed.
    bool RecomputeBounds();

    MeasureKind GetKind() const override;
    void ClearData() override;
    void GetGeometry(ShapeGeometry& g) const override;
    void DrawD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool intoImage) override;
    void DrawGdi(GdiDeviceContext& dc, bool intoImage) override;
    int32_t GetHandleCount() const override;
    PointD GetHandlePoint(int32_t handle) const override;
    bool HitTest(POINT q) const override;
    bool IsInsideRect(const RECT& r) const override;
    int32_t HitTestPart(POINT q) const override;
    bool ClampOffset(POINT& offset) const override;
    void MoveHandle(int32_t handle, POINT q, uint32_t flags) override;
    void TrackCreationPoint(POINT q, uint32_t flags) override;
    bool AddCreationPoint(POINT q, uint32_t flags) override;
    void MoveBy(POINT offset, uint32_t flags) override;
    void MovePart(int32_t part, POINT offset, uint32_t flags) override;
    Qt::CursorShape GetHandleCursor(int32_t) const override { return Qt::SizeAllCursor; }
    std::unique_ptr<Shape> Clone() const override;
    void ShiftOrigin(int32_t dx, int32_t dy) override;
    bool Serialize(RecordWriter& w, int32_t dx, int32_t dy) const override;
    bool Deserialize(RecordReader& r, uint32_t recordSize, int32_t version) override;
    uint32_t GetSerializedSize() const override;

    int32_t GetPoints(std::vector<PointD>& out) const override;
    bool GetAreas(double& first, double& second) const override;
    bool GetArea(double& v) const override;
    bool GetLength(double& v) const override;
    bool GetAngle(double& v) const override;
    bool GetCenter(PointD& p) const override;
    bool GetRadii(double& first, double& second) const override;
    bool GetWidth(double& v) const override;
    bool GetHeight(double& v) const override;
    bool GetEccentricity(double& v) const override;
    uint32_t GetSegmentCount() const override;
    bool GetSegmentLength(int32_t index, double& v) const override;
    uint32_t GetSegmentAngleCount() const override;
    bool GetSegmentAngle(int32_t index, double& v) const override;
    bool ComputePixelStats(PixelStats& out) const override;

    void FillPropertyRows(PropertyRowList& rows, bool useCache) override;
    bool ApplyPointProperty(int32_t index, const PointRow& row) override;
    bool ApplyProperty(const StyleRow& row) override;
    bool PushLuaTable(lua_State* L) const override;
    void DrawLabelD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool intoImage) override;
    void DrawLabelGdi(GdiDeviceContext& dc, bool intoImage) override;
    int32_t GetLabelAnchor(POINT& anchor) const override;
    bool GetValueText(QString& out) const override;
    bool HasMeasurement() const override;

private:
    bool IsTraced() const { return type() == PolyTracedCurve || type() == PolyTracedPolygon; }
    bool IsThreePointEllipse() const
    {
        return type() == PolyEllipse && (m_flags & PolyThreePointEllipse);
    }
    // The list creation works on: the inner ring of a hollow polygon once the outer is done.
    std::vector<POINT>& ActiveList();
    void Refit();
    void Changed(uint32_t flags);
    // The fourth corner of the three-point rectangle.
    POINT FourthCorner() const;
    bool UnderConstruction() const;
    // Any shifted coordinate outside int16 range makes a traced record store full points.
    bool NeedsWidePoints(int32_t dx, int32_t dy) const;
    double SegmentLengthPixels(int32_t i, int32_t j) const;
    void AddRowsForResults(PropertyRowList& rows, bool useCache);
    void DrawSegmentLabelsD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool intoImage);
    void DrawSegmentLabelsGdi(GdiDeviceContext& dc, bool intoImage);
    bool SegmentLabelsShown() const;

    std::vector<POINT> m_points;
    std::vector<POINT> m_inner;
    bool m_drawingInner = false;
    bool m_fitValid = false;
    EllipseFitResult m_fit;
    uint32_t m_flags = 0;
};

// Shared geometry of point lists.
// The shoelace area of the closed polygon (pixels^2).
double PolygonArea(std::span<const POINT> points);
// The summed segment lengths, plus the closing segment when closed and count >= 2 (pixels).
double PolylineLength(std::span<const POINT> points, bool closed);
// Alternate (even-odd) fill rule: q lies in the polygon region.
bool PolygonRegionContains(std::span<const POINT> points, PointD q);
