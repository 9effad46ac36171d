// Point: a single marked image position, drawn as a cross.
#pragma once

#include "measure/shapes/Shape.h"

class Point : public Shape {
public:
    // The reading constructor: label flags from the POINT defaults, the rest from the record.
    Point();
    // A new point at p with the POINT style group's pen colour, label flags and mark length.
    explicit Point(POINT p);

    int32_t markHalfLength() const { return m_len; }
    void SetMarkHalfLength(int32_t len) { m_len = len; }
    POINT position() const { return POINT{bounds().left, bounds().top}; }

    MeasureKind GetKind() const override { return MeasureKind::Point; }
    void GetGeometry(ShapeGeometry& g) const override;
    void DrawD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool intoImage) override;
    void DrawGdi(GdiDeviceContext& dc, bool intoImage) override;
    int32_t GetHandleCount() const override { return 1; }
    QRectF GetHandleRect(int32_t handle) const override;
    bool HitTest(POINT q) const override;
    bool IsInsideRect(const RECT& r) const override;
    void MoveHandle(int32_t handle, POINT q, uint32_t flags) override;
    Qt::CursorShape GetHandleCursor(int32_t) const override { return Qt::SizeAllCursor; }
    std::unique_ptr<Shape> Clone() const override;
    bool Serialize(RecordWriter& w, int32_t dx, int32_t dy) const override;
    bool Deserialize(RecordReader& r, uint32_t recordSize, int32_t version) override;
    uint32_t GetSerializedSize() const override { return 210; }
    int32_t GetPoints(std::vector<PointD>& out) const override;
    bool GetCenter(PointD& p) const override;
    void FillPropertyRows(PropertyRowList& rows, bool useCache) override;
    bool ApplyPointProperty(int32_t index, const PointRow& row) override;
    bool ApplyProperty(const StyleRow& row) override;
    bool PushLuaTable(lua_State* L) const override;
    int32_t GetLabelAnchor(POINT& anchor) const override;
    bool GetValueText(QString& out) const override;
    bool HasMeasurement() const override { return true; }

private:
    // Sets the position when it differs; false when unchanged.
    bool SetPosition(POINT p);
    int32_t m_len = 8;
};
