// Circle: the nine circle measurements (circles by centre, diameter or three points, arc, the
// two annuli, the two two-circle constructions and the circle hollowness).
#pragma once

#include "measure/shapes/Shape.h"

#include <array>

enum CircleSubtype : int32_t {
    CIRCLE1 = 0,
    CIRCLE2 = 1,
    CIRCLE3 = 2,
    ARC = 3,
    ANNULUS = 4,
    TWOCIRCLE1 = 5,
    TWOCIRCLE3 = 6,
    CIRCLEHOLLOWNESS = 7,
    ANNULUS3 = 8,
};
inline constexpr int32_t kCircleSubtypeCount = 9;

enum CircleFlags : uint32_t {
    CircleDiameterLine = 0x1,
    CircleCentreCross = 0x2,
};

// A circle in image pixels.
struct CircleD {
    double cx = 0;
    double cy = 0;
    double r = 0;
};

// The circle through three points; false for collinear points (two equal points included) or
// a result that is not finite.
bool CircleThroughThreePoints(POINT a, POINT b, POINT c, CircleD& out);

// The point count of a complete shape of the subtype (0 for the two-point circles, which never
// count).
int32_t CircleFinalPointCount(int32_t subtype);

// The subtype a drawing tool makes for a kind; -1 for kinds that are not circles.
int32_t CircleSubtypeForKind(MeasureKind kind);

class Circle : public Shape {
public:
    // A new circle at the first click, styled from its group's defaults.
    Circle(POINT first, int32_t subtype);

    int32_t subtype() const { return m_subtype; }
    int32_t pointCount() const { return m_n; }
    // P0..P5 (P2 of a TWOCIRCLE1 stays zero).
    POINT point(int32_t i) const { return m_p[size_t(i)]; }
    uint32_t circleFlags() const { return m_flags; }
    POINT extraLabelOffset(int32_t i) const { return m_extraOffsets[size_t(i)]; }

    bool FirstCircle(CircleD& c) const;
    bool SecondCircle(CircleD& c) const;
    // The arc's start and end angles and its sweep (0 < sweep < 2 pi); false without a circle.
    bool ArcSweep(double& start, double& sweep, int32_t& startPoint, int32_t& endPoint) const;

    ShapeGeometryType GetGeometryType() const override;
    MeasureKind GetKind() const override;
    void GetGeometry(ShapeGeometry& g) const override;
    void DrawD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool intoImage) override;
    void DrawGdi(GdiDeviceContext& dc, bool intoImage) override;
    int32_t GetHandleCount() const override;
    PointD GetHandlePoint(int32_t handle) const override;
    bool HitTest(POINT q) const override;
    bool IsInsideRect(const RECT& r) const override;
    bool HitTestLabel(POINT viewPoint, int32_t* part) const override;
    int32_t HitTestPart(POINT q) const override;
    bool ClampOffset(POINT& offset) const override;
    void MoveHandle(int32_t handle, POINT q, uint32_t flags) override;
    void TrackCreationPoint(POINT q, uint32_t flags) override;
    bool AddCreationPoint(POINT q, uint32_t flags) override;
    void MoveBy(POINT offset, uint32_t flags) override;
    void MovePart(int32_t part, POINT offset, uint32_t flags) override;
    void MoveLabelBy(POINT offset, int32_t flag) override;
    Qt::CursorShape GetHandleCursor(int32_t handle) const override;
    std::unique_ptr<Shape> Clone() const override;
    void ShiftOrigin(int32_t dx, int32_t dy) override;
    bool Serialize(RecordWriter& w, int32_t dx, int32_t dy) const override;
    bool Deserialize(RecordReader& r, uint32_t recordSize, int32_t version) override;
    uint32_t GetSerializedSize() const override { return 282; }

    bool GetAreas(double& first, double& second) const override;
    bool GetArea(double& v) const override;
    bool GetLength(double& v) const override;
    bool GetSecondLength(double& v) const override;
    bool GetAngle(double& v) const override;
    bool GetEndPoint(PointD& p) const override;
    bool GetStartPoint(PointD& p) const override;
    bool GetCenter(PointD& p) const override;
    bool GetCenters(PointD& first, PointD& second) const override;
    bool GetRadius(double& v) const override;
    bool GetRadii(double& first, double& second) const override;
    bool GetDistance(double& v) const override;
    bool ComputePixelStats(PixelStats& out) const override;

    void FillPropertyRows(PropertyRowList& rows, bool useCache) override;
    bool ApplyPointProperty(int32_t index, const PointRow& row) override;
    bool ApplyProperty(const StyleRow& row) override;
    bool PushLuaTable(lua_State* L) const override;
    int32_t GetLabelAnchor(POINT& anchor) const override;
    bool GetValueText(QString& out) const override;
    bool HasMeasurement() const override;
    void ResetExtraLabelRects() override;

private:
    friend std::unique_ptr<Shape> MakeCircleForRecord();
    Circle();
    bool IsTwoCircle() const
    {
        return m_subtype == TWOCIRCLE1 || m_subtype == TWOCIRCLE3 || m_subtype == CIRCLEHOLLOWNESS;
    }
    // The defining points placed so far, as indexes into P0..P5.
    std::vector<int32_t> PlacedIndexes() const;
    // The point indexes of part 0 or 1 of a two-circle subtype.
    std::vector<int32_t> PartIndexes(int32_t part) const;
    // The point behind a point handle, or -1; the centre handles answer -2 (whole shape),
    // -3 (first circle) or -4 (second circle).
    int32_t HandleTarget(int32_t handle) const;
    // The point behind a point row index, or -1.
    int32_t RowTarget(int32_t index) const;
    bool OnCircle(const CircleD& c, PointD q, double t, bool useFill) const;
    bool OnPolyline(const std::vector<int32_t>& indexes, PointD q) const;
    double Tolerance() const;
    bool ClampOver(const std::vector<int32_t>& indexes, POINT& offset) const;
    void MoveIndexes(const std::vector<int32_t>& indexes, POINT offset, uint32_t flags);
    bool SetPoint(int32_t i, POINT q);
    void Changed(uint32_t flags);
    void DrawCircleOrPolyD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool exists,
                             const CircleD& c, const std::vector<int32_t>& poly, float width,
                             const D2DStrokeStyle* st);
    void DrawCircleOrPolyGdi(GdiDeviceContext& dc, bool exists, const CircleD& c,
                             const std::vector<int32_t>& poly);

    int32_t m_subtype = CIRCLE1;
    std::array<POINT, 6> m_p{};
    int32_t m_n = 0;
    std::array<POINT, 2> m_extraOffsets{};
    std::array<RECT, 2> m_extraRects{};
    uint32_t m_flags = 0;
};

// An empty Circle for ReadShape (stored types 10..13 and 21).
std::unique_ptr<Shape> MakeCircleForRecord();
