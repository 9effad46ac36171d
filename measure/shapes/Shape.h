// Shape: the abstract base of every measurement and annotation shape, with its 75 operations.
#pragma once

#include "measure/shapes/MeasureKind.h"
#include "measure/shapes/PaintTypes.h"
#include "measure/shapes/PixelStats.h"
#include "measure/shapes/WinRecords.h"

#include <QString>
#include <qnamespace.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

#include <boost/any.hpp>

class CLayer;
class D2DRenderTarget;
class GdiDeviceContext;
class MeasureController;
class PropertyRowList;
class RecordReader;
class RecordWriter;
struct PackedDib;
struct MeasureViewState;
struct ShapeGeometry;
struct StyleRow;
struct PointRow;
struct lua_State;
enum class MeasureEvent : int32_t;

// Edit flags of the creation and editing operations: the mouse keys of the window message
// plus two tool bits. Only steps carrying EditEndDrag or EditKeyboard drop the caches.
enum EditFlags : uint32_t {
    EditShift = 0x4,
    EditCtrl = 0x8,
    EditEndDrag = 0x1000,
    EditKeyboard = 0x2000,
};
constexpr bool EditDropsCaches(uint32_t flags)
{
    return (flags & (EditEndDrag | EditKeyboard)) != 0;
}

// Label anchor alignment codes: how the measured text box sits at the anchor.
enum LabelAlign : int32_t {
    LabelAlignNone = 0,
    LabelAlignTopLeft = 1, // box from the anchor down and right
    LabelAlignAbove = 4,   // box above the anchor
    LabelAlignCentred = 7, // box vertically centred on the anchor
};

// One cached Lua value of a list column (Part of the list's Lua evaluation).
struct LuaCacheEntry {
    QString text;
    boost::any result;
};

class Shape {
public:
    explicit Shape(int32_t storedGeometryType);
    Shape(int32_t storedGeometryType, const RECT& bounds);
    virtual ~Shape(); // slot 0
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;

    // --- Identity (slots 1..4)
    virtual ShapeGeometryType GetGeometryType() const; // the stored type
    virtual void ClearData();                          // frees kind data before a copy or a read
    virtual MeasureKind GetKind() const = 0;
    virtual void GetGeometry(ShapeGeometry& g) const; // the name only

    // --- Drawing (slots 5..8); coordinates of the roads are view pixels
    virtual void DrawD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool intoImage) = 0;
    virtual void DrawGdi(GdiDeviceContext& dc, bool intoImage) = 0;
    virtual void DrawHandlesD2D(D2DRenderTarget& target, D2DSolidBrush& brush);
    virtual void DrawHandlesGdi(GdiDeviceContext& dc);

    // --- Handles and hit tests (slots 9..17); points in image pixels unless said otherwise
    virtual int32_t GetHandleCount() const;              // 8 bounding-box handles
    virtual PointD GetHandlePoint(int32_t handle) const; // handle numbers from 1
    virtual QRectF GetHandleRect(int32_t handle) const;  // image pixels
    virtual bool HitTest(POINT q) const;                 // the bounds with tolerance
    virtual bool IsInsideRect(const RECT& r) const;      // normalised bounds inside r
    virtual bool HitTestLabel(POINT viewPoint, int32_t* part) const;
    virtual int32_t HitTestPart(POINT q) const;    // -1: no part
    virtual bool ClampOffset(POINT& offset) const; // keeps the bounds in the image
    virtual int32_t HitTestHandle(POINT q, int32_t mode) const;

    // --- Editing (slots 18..25)
    virtual void BeginHandleDrag(int32_t handle, uint32_t flags);
    virtual void MoveHandle(int32_t handle, POINT q, uint32_t flags);
    virtual void TrackCreationPoint(POINT q, uint32_t flags);
    virtual bool AddCreationPoint(POINT q, uint32_t flags);
    virtual void MoveBy(POINT offset, uint32_t flags);
    virtual void MovePart(int32_t part, POINT offset, uint32_t flags);
    virtual void MoveLabelBy(POINT offset, int32_t flag);
    virtual Qt::CursorShape GetHandleCursor(int32_t handle) const;

    // --- Copy, origin, records (slots 26..31)
    // A copy of every field but the Lua cache; its layer is this shape's until it is added
    // elsewhere (CloneShape adds it to a layer).
    virtual std::unique_ptr<Shape> Clone() const = 0;
    virtual void ShiftOrigin(int32_t dx, int32_t dy); // the image was cropped at (dx, dy)
    // Writes the whole record, coordinates minus (dx, dy); the base writes its 206 bytes.
    virtual bool Serialize(RecordWriter& w, int32_t dx, int32_t dy) const;
    // Reads the record body after the size and type fields for the blob version.
    virtual bool Deserialize(RecordReader& r, uint32_t recordSize, int32_t version);
    virtual uint32_t GetSerializedSize() const = 0;
    virtual bool EditDialog();

    // --- Quantities (slots 32..56): calibrated, angles in radians; false when not available
    virtual int32_t GetPoints(std::vector<PointD>& out) const;
    virtual bool GetAreas(double& first, double& second) const;
    virtual bool GetArea(double& v) const;
    virtual bool GetLength(double& v) const;
    virtual bool GetAngle(double& v) const;
    virtual bool GetEndPoint(PointD& p) const;
    virtual bool GetStartPoint(PointD& p) const;
    virtual bool GetCenter(PointD& p) const;
    virtual bool GetCenters(PointD& first, PointD& second) const;
    virtual bool GetRadius(double& v) const;
    virtual bool GetRadii(double& first, double& second) const;
    virtual bool GetSecondLength(double& v) const;
    virtual bool GetSecondAngle(double& v) const;
    virtual bool GetDistance(double& v) const;
    virtual bool GetWidth(double& v) const;
    virtual bool GetHeight(double& v) const;
    virtual bool GetEccentricity(double& v) const;
    virtual uint32_t GetSegmentCount() const;
    virtual bool GetSegmentLength(int32_t index, double& v) const;
    virtual uint32_t GetSegmentAngleCount() const;
    virtual bool GetSegmentAngle(int32_t index, double& v) const;
    virtual bool GetMeanSegmentLength(double& v) const;
    virtual bool GetMeanSegmentAngle(double& v) const;
    virtual bool GetSegmentLengthDeviation(double& v) const; // sample deviation, n - 1
    virtual bool GetSegmentAngleDeviation(double& v) const;
    virtual bool ComputePixelStats(PixelStats& out) const;

    // --- Properties and Lua (slots 58..61)
    virtual void FillPropertyRows(PropertyRowList& rows, bool useCache);
    virtual bool ApplyPointProperty(int32_t index, const PointRow& row);
    virtual bool ApplyProperty(const StyleRow& row);
    virtual bool PushLuaTable(lua_State* L) const;

    // --- Labels (slots 62..70)
    virtual void DrawLabelD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool intoImage);
    virtual void DrawLabelGdi(GdiDeviceContext& dc, bool intoImage);
    // The anchor in view coordinates and its alignment code (0: no label).
    virtual int32_t GetLabelAnchor(POINT& anchor) const;
    virtual bool GetValueText(QString& out) const;
    virtual bool HasMeasurement() const;
    virtual bool HasValueLabel() const;
    // A null target only lays the extra labels out (measuring mode).
    virtual void DrawExtraLabelsD2D(D2DRenderTarget* target, D2DSolidBrush* brush, bool intoImage);
    virtual void DrawExtraLabelsGdi(GdiDeviceContext& dc, bool intoImage, bool measureOnly);
    virtual void ResetExtraLabelRects();

    // --- Pens (slots 73, 74)
    virtual float GetZoomedPenWidth() const; // max(1, zoom x width)
    virtual GdiPen CreateZoomedPen() const;

    // ===== Non-virtual members =====

    // Fields
    const RECT& bounds() const { return m_bounds; }
    void SetBounds(const RECT& r) { m_bounds = r; }
    CLayer* layer() const { return m_layer; }
    void SetLayer(CLayer* layer) { m_layer = layer; }
    int32_t storedGeometryType() const { return m_storedType; }
    int32_t borderFlag() const { return m_border; }
    void SetBorderFlag(int32_t v) { m_border = v; }
    const LOGPEN& pen() const { return m_pen; }
    void SetPen(const LOGPEN& p) { m_pen = p; }
    int32_t fillFlag() const { return m_fill; }
    void SetFillFlag(int32_t v) { m_fill = v; }
    const LOGBRUSH& brush() const { return m_brush; }
    void SetBrush(const LOGBRUSH& b) { m_brush = b; }
    POINT labelOffset() const { return m_labelOffset; }
    void SetLabelOffset(POINT p) { m_labelOffset = p; }
    uint64_t labelFlags() const { return m_labelFlags; }
    void SetLabelFlagsField(uint64_t flags) { m_labelFlags = flags; }
    uint8_t labelPosition() const { return m_labelPos; }
    void SetLabelPosition(uint8_t v) { m_labelPos = v; }
    // The stored name (empty: the automatic name is used); at most 63 characters kept.
    QString storedName() const;
    void SetStoredName(const QString& name);
    const RECT& labelRect() const { return m_labelRect; }
    bool isFinished() const { return m_finished != 0; }
    void SetFinished(bool f) { m_finished = f ? 1 : 0; }
    const PixelStats& cachedStats() const { return m_stats; }
    std::map<int32_t, LuaCacheEntry>& luaCache() { return m_luaCache; }

    // Owner and view
    MeasureController* Controller() const;
    const MeasureViewState* ViewState() const;
    int32_t ZoomNumerator() const;
    int32_t ZoomDenominator() const;
    double Zoom() const;
    // The hit tolerance and the handle half size in image pixels (screen sizes / zoom).
    double HitToleranceImage() const;
    double HandleHalfSizeImage() const;
    // Image point to view point with MulDiv (the label offset is an image offset).
    POINT ImageToViewPoint(POINT image) const;
    RECT ImageRect() const; // the controller's image bounds (empty without a controller)

    // Naming
    // The stored name, else "%s%d" of the kind's prefix and its rank in the layer when
    // automatic naming is on; false with an empty text otherwise.
    bool GetName(QString& out) const;
    bool GetKindName(QString& out) const;

    // Change handling
    int Invalidate();
    void InvalidateView();
    void OnChanged(bool keepCaches, bool notify);
    // An edit made at once (a point typed in, a vertex deleted or dropped): repaints, drops
    // every value that depended on the old geometry and tells the panes.
    void ChangedAtOnce();
    void NotifyPanes(MeasureEvent event);
    bool IsSelected() const;
    // Drawn by a tool or dragged by the select tool (the tools answer through their hook).
    bool IsBeingEdited() const;
    void CopyFrom(const Shape& source);
    void DropPixelStats() { m_stats.count = -1; }
    void DropCaches(); // Lua cache, pixel statistics and the values of the shape's group
    // The Lua values of the shape and of its group: the scripts see lengths and areas in the
    // calibration and unit of the moment, so a change of either makes them stale.
    void DropLuaValues();

    // Calibration (Part of the label texts)
    double GetQuantityFactor() const;
    bool IsShapeCalibrated() const;

    // Labels
    bool GetLabelText(QString& out) const;
    bool IsLabelVisible() const;
    // Recomputes the label rectangle (view coordinates) by the screen road's text measure.
    void UpdateLabelRect(double deviceDpiY = 96);
    void UpdateLabelRectGdi(GdiDeviceContext& dc, bool intoImage);

    // Format family: false with an empty text when the value is not available
    bool FormatArea(QString& out) const;
    bool FormatFirstArea(QString& out) const;
    bool FormatSecondArea(QString& out) const;
    bool FormatLength(QString& out) const;
    bool FormatAngle(QString& out) const;
    bool FormatEndPoint(QString& out) const;
    bool FormatStartPoint(QString& out) const;
    bool FormatCenter(QString& out) const;
    bool FormatRadius(QString& out) const;
    bool FormatDiameter(QString& out) const;
    bool FormatFirstRadius(QString& out) const;
    bool FormatFirstDiameter(QString& out) const;
    bool FormatSecondRadius(QString& out) const;
    bool FormatSecondDiameter(QString& out) const;
    bool FormatDistance(QString& out) const;
    bool FormatWidth(QString& out) const;
    bool FormatHeight(QString& out) const;
    bool FormatEccentricity(QString& out) const;
    bool FormatMeanSegmentLength(QString& out) const;
    bool FormatSegmentLengthDeviation(QString& out) const;
    bool FormatMeanSegmentAngle(QString& out) const;
    bool FormatSegmentAngleDeviation(QString& out) const;
    bool FormatHollowness(QString& out) const;
    bool FormatProfileDegree(QString& out) const;
    bool FormatFlatnessRatio(QString& out) const;
    bool FormatMeanIntensity(QString& out, bool useCache);
    bool FormatEdgeCount(QString& out) const;
    bool FormatSegmentCount(QString& out) const;
    bool FormatPolylineLength(QString& out) const;
    bool FormatPerimeter(QString& out) const;
    bool GetMeanIntensity(double& out, bool useCache);
    // The cached statistics, computed when not cached or when useCache is false; false (and
    // the cache marked not computed) when the shape has none.
    bool GetPixelStats(PixelStats& out, bool useCache);

    // Property row functions (each appends to rows; "ids_na" where a value is missing)
    void AddNameRow(PropertyRowList& rows) const;
    void AddLabelFlagsRow(PropertyRowList& rows) const;
    void AddPenRows(PropertyRowList& rows, COLORREF defaultColor) const;
    void AddFillRows(PropertyRowList& rows, COLORREF defaultColor) const;
    void AddWidthRow(PropertyRowList& rows) const;
    void AddHeightRow(PropertyRowList& rows) const;
    void AddPointRow(PropertyRowList& rows, const QString& caption, POINT p) const;
    void AddPointRowD(PropertyRowList& rows, const QString& caption, PointD p) const;
    void AddAreaRow(PropertyRowList& rows) const;
    void AddLengthRow(PropertyRowList& rows, const QString& caption) const;
    void AddCenterRow(PropertyRowList& rows, const QString& caption) const;
    void AddRadiusRow(PropertyRowList& rows) const;
    void AddDiameterRow(PropertyRowList& rows) const;
    void AddDistanceRow(PropertyRowList& rows, const QString& caption) const;
    void AddEccentricityRow(PropertyRowList& rows) const;
    void AddHollownessRow(PropertyRowList& rows) const;
    void AddAngleRowsOfShape(PropertyRowList& rows) const;
    void AddMeanSegmentLengthRow(PropertyRowList& rows, const QString& caption) const;
    void AddLengthDeviationRow(PropertyRowList& rows) const;
    void AddPixelStatRows(PropertyRowList& rows, bool useCache);
    void AddAngleLinkRow(PropertyRowList& rows);
    // Lua result rows of the objects that apply to the shape's kind (the base rows).
    void AddLuaRows(PropertyRowList& rows, bool useCache);

    // Apply functions: true when the property is theirs; a change repaints and notifies 13
    bool ApplyPenProperty(const StyleRow& row);
    bool ApplyFillProperty(const StyleRow& row);
    bool ApplyLabelPositionProperty(const StyleRow& row);
    bool ApplyLabelFlagsProperty(const StyleRow& row);

    // The base Lua fields ("name", "group") into the table on the top of the stack.
    void PushCommonLuaFields(lua_State* L) const;

protected:
    // A record's reader sets the type the shape writes back.
    void SetStoredGeometryType(int32_t type) { m_storedType = type; }
    // The image the statistics scan: the controller's pixel source, for a finished shape only
    // (null otherwise, and the statistics then answer false).
    const PackedDib* StatsSource() const;
    // The base handle move of the bounding box (q clamped into the image).
    void MoveBoundsHandle(int32_t handle, POINT q, uint32_t flags);
    // Lays out a text at the shape's anchor into the label rectangle; false when nothing.
    bool LayoutLabelBox(const QString& text, QSize size, int32_t code, POINT anchor);

private:
    RECT m_bounds;
    CLayer* m_layer = nullptr;
    int32_t m_storedType;
    int32_t m_border = 0;
    LOGPEN m_pen;
    int32_t m_fill = 0;
    LOGBRUSH m_brush;
    POINT m_labelOffset;
    uint64_t m_labelFlags = 0;
    uint8_t m_labelPos = 0;
    std::array<char16_t, 64> m_name{};
    RECT m_labelRect;
    uint8_t m_finished = 0;
    PixelStats m_stats;
    std::map<int32_t, LuaCacheEntry> m_luaCache;
    int32_t m_labelAlign = 0; // the code of the last layout
};

// Clone with a target layer: the copy is added on top of the layer, which owns it.
Shape* CloneIntoLayer(const Shape& shape, CLayer& layer);
