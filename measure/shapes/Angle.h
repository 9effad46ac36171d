// Angle: the three-point angle at a vertex and the angle between two drawn lines, with the
// optional angle marker.
#pragma once

#include "measure/shapes/Shape.h"

#include <array>

class D2DRenderTarget;

enum AngleOptions : uint32_t {
    AngleMarker = 0x1,
};

// The interior angle at b of the polyline a-b-c (0..pi); 0 when two of the points are equal.
double AngleAtVertex(POINT a, POINT b, POINT c);
// The point at distance r from `from` towards `to`.
PointD PointTowards(POINT from, POINT to, double r);
PointD PointTowards(PointD from, PointD to, double r);
// A circular arc (angles in degrees, y axis up) with the brush, width and stroke style.
void DrawArcD2D(D2DRenderTarget& target, PointD centre, double r, double startDegrees,
                double sweepDegrees, const D2DSolidBrush& brush, float width,
                const D2DStrokeStyle* style);

class Angle : public Shape {
public:
    // A new angle at the press point: kind 3 (three points) or 4 (two lines).
    Angle(POINT press, bool twoLines);

    bool twoLines() const { return m_twoLines != 0; }
    int32_t pointCount() const { return m_n; }
    POINT point(int32_t i) const { return i < 3 ? m_p[size_t(i)] : m_fourth; }
    int32_t arrow() const { return m_arrow; }
    uint32_t options() const { return m_options; }
    bool IsComplete() const { return m_n == (m_twoLines ? 4 : 3); }
    // The crossing of the two lines of a two-line angle (image pixels).
    bool Intersection(PointD& x) const;

    MeasureKind GetKind() const override
    {
        return m_twoLines ? MeasureKind::Angle4 : MeasureKind::Angle3;
    }
    void GetGeometry(ShapeGeometry& g) const override;
    void DrawD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool intoImage) override;
    void DrawGdi(GdiDeviceContext& dc, bool intoImage) override;
    int32_t GetHandleCount() const override { return m_n; }
    PointD GetHandlePoint(int32_t handle) const override;
    bool HitTest(POINT q) const override;
    bool IsInsideRect(const RECT& r) const override;
    bool ClampOffset(POINT& offset) const override;
    void MoveHandle(int32_t handle, POINT q, uint32_t flags) override;
    void TrackCreationPoint(POINT q, uint32_t flags) override;
    bool AddCreationPoint(POINT q, uint32_t flags) override;
    void MoveBy(POINT offset, uint32_t flags) override;
    Qt::CursorShape GetHandleCursor(int32_t) const override { return Qt::SizeAllCursor; }
    std::unique_ptr<Shape> Clone() const override;
    void ShiftOrigin(int32_t dx, int32_t dy) override;
    bool Serialize(RecordWriter& w, int32_t dx, int32_t dy) const override;
    bool Deserialize(RecordReader& r, uint32_t recordSize, int32_t version) override;
    uint32_t GetSerializedSize() const override { return m_twoLines ? 244 : 234; }
    int32_t GetPoints(std::vector<PointD>& out) const override;
    bool GetAngle(double& v) const override;
    bool GetEndPoint(PointD& p) const override;
    bool GetStartPoint(PointD& p) const override;
    bool GetCenter(PointD& p) const override;
    void FillPropertyRows(PropertyRowList& rows, bool useCache) override;
    bool ApplyPointProperty(int32_t index, const PointRow& row) override;
    bool ApplyProperty(const StyleRow& row) override;
    bool PushLuaTable(lua_State* L) const override;
    int32_t GetLabelAnchor(POINT& anchor) const override;
    bool GetValueText(QString& out) const override;
    bool HasMeasurement() const override { return IsComplete(); }

private:
    friend std::unique_ptr<Shape> MakeAngleForRecord();
    Angle();
    // The placed points (fourth included for a complete two-line angle).
    std::vector<POINT> Placed() const;
    void Changed(uint32_t flags);
    // One marker description in window coordinates: a square corner (C-A, C-B) or an arc.
    struct Marker {
        bool square = false;
        PointD centre, a, b, c;
        double radius = 0, start = 0, sweep = 0;
    };
    bool ComputeMarker(double zoom, double penWidth, const PointD& x, int32_t s1, int32_t s2,
                       Marker& m) const;
    // The side value of each line and whether the crossing lies inside the image (window
    // coordinates); false when there is no crossing to draw at.
    bool Construction(double zoom, PointD& x, int32_t& s1, int32_t& s2) const;

    std::array<POINT, 3> m_p{};
    int32_t m_n = 2;
    uint8_t m_twoLines = 0;
    POINT m_fourth;
    int32_t m_arrow = 0;
    uint32_t m_options = 0;
};

// An empty Angle for ReadShape (stored type 1).
std::unique_ptr<Shape> MakeAngleForRecord();
