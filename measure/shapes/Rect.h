// Rect: every measurement two points define (rectangle, two-point ellipse, lines, arrow) and the
// three dimension lines placed by a third click.
#pragma once

#include "measure/shapes/Shape.h"

// What a Rect draws; fixed at construction. Any other value behaves as Unused.
enum RectType : uint32_t {
    RectRectangle = 0,
    RectUnused = 1,
    RectEllipse = 2,
    RectLine = 3,
    RectVLine = 4,
    RectHLine = 5,
    RectArrow = 6,
    RectLine3P = 7,
    RectVLine3P = 8,
    RectHLine3P = 9,
};

// Bits of lineFlags.
enum RectLineFlags : uint32_t {
    RectMidpoint = 0x1,
    RectAuxiliary = 0x2,
};

// The Rect type a drawing tool makes for a kind; -1 for kinds that are not Rects.
int32_t RectTypeForKind(MeasureKind kind);

class Rect : public Shape {
public:
    // The style comes from the type's default style group.
    Rect(uint32_t type, const RECT& bounds);

    uint32_t type() const { return m_type; }
    int32_t arrow1() const { return m_arrow1; }
    int32_t arrow2() const { return m_arrow2; }
    POINT thirdPoint() const { return m_third; }
    int32_t pointCount() const { return m_pointCount; }
    uint32_t lineFlags() const { return m_lineFlags; }
    bool IsLineType() const;
    bool IsThreePointType() const;

    // The dimension points D1 and D2 of a three-point type (image pixels).
    void DimensionPoints(PointD& d1, PointD& d2) const;
    // The ends a value is measured between, in image pixels and in the order they were placed:
    // a dimension line's own ends (D1, the first click's, first), else the two defining points.
    // False for a dimension line not yet given its third point.
    bool MeasuredEnds(PointD& first, PointD& second) const;

    ShapeGeometryType GetGeometryType() const override;
    MeasureKind GetKind() const override;
    void GetGeometry(ShapeGeometry& g) const override;
    void DrawD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool intoImage) override;
    void DrawGdi(GdiDeviceContext& dc, bool intoImage) override;
    int32_t GetHandleCount() const override;
    PointD GetHandlePoint(int32_t handle) const override;
    bool HitTest(POINT q) const override;
    bool IsInsideRect(const RECT& r) const override;
    bool ClampOffset(POINT& offset) const override;
    void MoveHandle(int32_t handle, POINT q, uint32_t flags) override;
    void TrackCreationPoint(POINT q, uint32_t flags) override;
    bool AddCreationPoint(POINT q, uint32_t flags) override;
    void MoveBy(POINT offset, uint32_t flags) override;
    Qt::CursorShape GetHandleCursor(int32_t handle) const override;
    std::unique_ptr<Shape> Clone() const override;
    void ShiftOrigin(int32_t dx, int32_t dy) override;
    bool Serialize(RecordWriter& w, int32_t dx, int32_t dy) const override;
    bool Deserialize(RecordReader& r, uint32_t recordSize, int32_t version) override;
    uint32_t GetSerializedSize() const override;

    int32_t GetPoints(std::vector<PointD>& out) const override;
    bool GetArea(double& v) const override;
    bool GetLength(double& v) const override;
    bool GetAngle(double& v) const override;
    bool GetEndPoint(PointD& p) const override;
    bool GetStartPoint(PointD& p) const override;
    bool GetCenter(PointD& p) const override;
    bool GetRadii(double& first, double& second) const override;
    bool GetWidth(double& v) const override;
    bool GetHeight(double& v) const override;
    bool GetEccentricity(double& v) const override;
    bool ComputePixelStats(PixelStats& out) const override;
    // Slot 75: the difference of the semi-axes of the two-point ellipse.
    virtual bool GetRadiusDifference(double& v) const;

    void FillPropertyRows(PropertyRowList& rows, bool useCache) override;
    bool ApplyPointProperty(int32_t index, const PointRow& row) override;
    bool ApplyProperty(const StyleRow& row) override;
    bool PushLuaTable(lua_State* L) const override;
    int32_t GetLabelAnchor(POINT& anchor) const override;
    bool GetValueText(QString& out) const override;
    bool HasMeasurement() const override { return m_type != RectArrow; }
    bool HasValueLabel() const override;

private:
    // The reading constructor: type and style from the record.
    friend std::unique_ptr<Shape> MakeRectForRecord();
    Rect();
    uint32_t EffectiveType() const { return m_type <= RectHLine3P ? m_type : RectUnused; }
    POINT P1() const { return POINT{bounds().left, bounds().top}; }
    POINT P2() const { return POINT{bounds().right, bounds().bottom}; }
    void SetP1(POINT p);
    void SetP2(POINT p);
    void Changed(uint32_t flags);
    // The segments a complete three-point type draws (image pixels), extension overshoot e.
    int32_t DimensionSegments(double e, PointD (&seg)[3][2]) const;
    void DrawThreePointD2D(D2DRenderTarget& target, D2DSolidBrush& brush, const D2DStrokeStyle* st,
                           float width);
    void DrawThreePointGdi(GdiDeviceContext& dc, const GdiPen& headPen);
    void DrawAuxiliaryD2D(D2DRenderTarget& target, D2DSolidBrush& brush);
    void DrawAuxiliaryGdi(GdiDeviceContext& dc);

    uint32_t m_type = RectUnused;
    int32_t m_arrow1 = 0;
    int32_t m_arrow2 = 0;
    POINT m_third;
    int32_t m_pointCount = 0;
    uint32_t m_lineFlags = 0;
};

// An empty Rect for ReadShape (stored type 3 records not marked "POLY").
std::unique_ptr<Shape> MakeRectForRecord();
