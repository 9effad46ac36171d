// Line2: constructions of several straight lines (parallel pairs, perpendiculars, four parallel
// lines, two free lines compared by length, a base line with any number of parallels or
// perpendiculars), one class for nine kinds told apart by the subtype.
#pragma once

#include "measure/shapes/Shape.h"

#include <QSize>

#include <array>
#include <vector>

enum Line2Subtype : int32_t {
    Line2Parallel2 = 0,
    Line2Vertical4 = 1,
    Line2Vertical3 = 2,
    Line2Parallel4 = 3,
    Line2ProfileDegree = 4,
    Line2FlatnessRatio = 5,
    Line2ParallelAny = 6,
    Line2Parallel3 = 7,
    Line2VerticalAny = 8,
};

// The subtype that draws a kind; -1 for kinds of other classes.
int32_t Line2SubtypeForKind(MeasureKind kind);

// Image-pixel helpers of the constructions (doubles; feet rounded half away from zero where the
// construction stores integer points).
PointD PerpendicularFoot(PointD a, PointD b, PointD c);
double Line2PointLineDistance(PointD p, PointD a, PointD b);
double ParallelLineDistance(PointD a, PointD b, PointD c, PointD d);
double SideProduct(PointD a, PointD b, PointD p, PointD q);

class Line2 : public Shape {
public:
    // A new construction at the press point with its group's defaults.
    Line2(int32_t subtype, POINT start);

    int32_t subtype() const { return m_subtype; }
    int32_t pointCount() const { return m_count; }
    // Point i of the fixed kinds (P0..P7 across both arrays).
    POINT point(int32_t i) const { return m_p[size_t(i)]; }
    void SetPoint(int32_t i, POINT p) { m_p[size_t(i)] = p; }
    const std::vector<POINT>& listPoints() const { return m_list; }
    bool cumulative() const { return (m_listOptions & 1) != 0; }
    int32_t auxiliaryFlag() const { return m_blogpenx; }
    const LOGPEN& auxiliaryPen() const { return m_logpenx; }
    POINT dimensionOffset() const { return m_dimensionOffset; }
    bool IsListKind() const
    {
        return m_subtype == Line2ParallelAny || m_subtype == Line2VerticalAny;
    }

    // Drops the floating last point of a list kind (the right press that ends its creation);
    // false when there is none to drop.
    bool DropLastListPoint();

    // The construction rules on the point arrays.
    void KeepParallel(int32_t i);
    void KeepPerpendicular(int32_t i);
    void ConstrainFourthPoint();
    void UpdateFoot();
    bool GetFoot(PointD& f) const;
    // The centre line of lines 1-2 (pair 0) or 3-4 (pair 1) of PARALLEL4, in doubled
    // coordinates when doubled is set.
    void CentreLine(int32_t pair, PointD& a, PointD& b) const;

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
    void BeginHandleDrag(int32_t handle, uint32_t flags) override;
    void MoveHandle(int32_t handle, POINT q, uint32_t flags) override;
    void TrackCreationPoint(POINT q, uint32_t flags) override;
    bool AddCreationPoint(POINT q, uint32_t flags) override;
    void MoveBy(POINT offset, uint32_t flags) override;
    void MovePart(int32_t part, POINT offset, uint32_t flags) override;
    void MoveLabelBy(POINT offset, int32_t part) override;
    Qt::CursorShape GetHandleCursor(int32_t) const override { return Qt::SizeAllCursor; }
    std::unique_ptr<Shape> Clone() const override;
    void ShiftOrigin(int32_t dx, int32_t dy) override;
    bool Serialize(RecordWriter& w, int32_t dx, int32_t dy) const override;
    bool Deserialize(RecordReader& r, uint32_t recordSize, int32_t version) override;
    uint32_t GetSerializedSize() const override;
    int32_t GetPoints(std::vector<PointD>& out) const override;
    bool PushLuaTable(lua_State* L) const override;
    bool GetLength(double& v) const override;
    bool GetAngle(double& v) const override;
    bool GetEndPoint(PointD& p) const override;
    bool GetStartPoint(PointD& p) const override;
    bool GetSecondLength(double& v) const override;
    bool GetSecondAngle(double& v) const override;
    bool GetDistance(double& v) const override;
    uint32_t GetSegmentCount() const override;
    bool GetSegmentLength(int32_t index, double& v) const override;
    bool GetMeanSegmentLength(double& v) const override;
    void FillPropertyRows(PropertyRowList& rows, bool useCache) override;
    bool ApplyPointProperty(int32_t index, const PointRow& row) override;
    bool ApplyProperty(const StyleRow& row) override;
    int32_t GetLabelAnchor(POINT& anchor) const override;
    bool GetValueText(QString& out) const override;
    bool HasMeasurement() const override;
    bool HasValueLabel() const override;
    void DrawExtraLabelsD2D(D2DRenderTarget* target, D2DSolidBrush* brush, bool intoImage) override;
    void DrawExtraLabelsGdi(GdiDeviceContext& dc, bool intoImage, bool measureOnly) override;
    void ResetExtraLabelRects() override { m_extraLabelRect = RECT{}; }

    // One drawn segment in image pixels and the pen that draws it.
    enum class Pen { Main, Auxiliary, Dotted };
    struct Segment {
        PointD a, b;
        Pen pen;
    };
    // Everything the roads draw, in drawing order: main lines, auxiliary lines, dimension lines.
    std::vector<Segment> DrawnSegments() const;
    // The dimension segment of PARALLEL2, PARALLEL4 and PARALLEL3; false without one.
    bool DimensionSegment(PointD& m, PointD& f) const;
    // The spacing labels of the list kinds (label item "segment distance"): the text and its
    // anchor in view pixels; the text starts at the anchor and is centred on it vertically.
    struct SegmentLabel {
        QString text;
        POINT anchor;
    };
    std::vector<SegmentLabel> SegmentLabels() const;
    // Where the last drawing put the spacing labels (view pixels, in SegmentLabels order). A
    // label whose own place would cover the shape's label or an earlier spacing label goes to
    // the nearest free place: the other side of its point, else just below or above what is in
    // the way.
    const std::vector<RECT>& segmentLabelRects() const { return m_segmentLabelRects; }

private:
    friend std::unique_ptr<Shape> MakeLine2ForRecord();
    Line2();
    void Changed(uint32_t flags);
    // The points a move or a clamp looks at.
    std::vector<int32_t> CheckedPoints() const;
    bool IsComplete() const;
    double Len(POINT a, POINT b) const;
    // An extra label: text, anchor (view pixels) and placement code; false when none.
    struct ExtraLabel {
        QString text;
        POINT anchor;
        int32_t code = 0;
        bool second = false;
    };
    std::vector<ExtraLabel> ExtraLabels() const;
    QString WithName(const QString& value) const;
    // The boxes of the spacing labels of these sizes, clear of the shape's label rectangle
    // (laid out first) and of each other; kept for segmentLabelRects.
    void PlaceSegmentLabels(const std::vector<SegmentLabel>& labels,
                            const std::vector<QSize>& sizes);
    void DrawSegmentLabelsD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool intoImage);
    void DrawSegmentLabelsGdi(GdiDeviceContext& dc, bool intoImage);

    std::array<POINT, 8> m_p{};
    int32_t m_count = 0;
    int32_t m_subtype = 0;
    std::vector<POINT> m_list;
    uint32_t m_listOptions = 0;
    int32_t m_blogpenx = 0;
    LOGPEN m_logpenx{};
    POINT m_dimensionOffset{};
    RECT m_extraLabelRect{};
    std::vector<RECT> m_segmentLabelRects;
    std::array<POINT, 8> m_kept{};
    bool m_keptValid = false; // a Control press kept points for the drag
};

// An empty Line2 for ReadShape (stored type 8).
std::unique_ptr<Shape> MakeLine2ForRecord();
