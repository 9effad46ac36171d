// MeasureController: the measurement data drawn over one image view (layers, image bounds,
// calibration, view state).
#pragma once

#include "measure/layers/MeasureEvent.h"
#include "measure/layers/MeasureViewState.h"
#include "measure/shapes/PaintTypes.h"
#include "measure/shapes/WinRecords.h"
#include "platform/win/WindowMessage.h"

#include <QRectF>
#include <QString>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class CLayer;
class D2DRenderTarget;
class GdiDeviceContext;
class Shape;
class ShapeSpatialIndex;
struct PackedDib;
struct ShapeGeometry;

class MeasureController {
public:
    using ModifiedCallback = std::function<void(WindowHandle)>;

    // A null window makes a detached controller: nothing it does is announced.
    MeasureController(WindowHandle view, ModifiedCallback modified);
    ~MeasureController();
    MeasureController(const MeasureController&) = delete;
    MeasureController& operator=(const MeasureController&) = delete;

    WindowHandle viewWindow() const { return m_viewState.viewWindow; }
    MeasureViewState& viewState() { return m_viewState; }
    const MeasureViewState& viewState() const { return m_viewState; }

    // The view's repaint of its window (set by the view; empty for detached controllers).
    void SetRepaintCallback(std::function<void()> repaint) { m_repaint = std::move(repaint); }
    // Invalidates the view window and sets the redraw flag.
    void InvalidateView();
    // Runs the modified callback with the view window.
    void NotifyModified();
    bool redrawFlag() const { return m_redraw; }
    void ClearRedrawFlag() { m_redraw = false; }

    // No current layer, empty bounds, resolution and stored value 0; announces StateReset.
    void ResetState();

    // Layers
    const std::vector<std::unique_ptr<CLayer>>& layers() const { return m_layers; }
    // Appends a layer (a name of more than 63 characters keeps its first 63) and makes it current.
    CLayer* AddLayer(const QString& name = {});
    // A new layer of this controller that is not in the list yet (blob reading).
    std::unique_ptr<CLayer> CreateLayerObject();
    // Takes a read layer at the end of the list without announcing it.
    void AppendLayerObject(std::unique_ptr<CLayer> layer);
    // Makes the layer at the index current without callbacks (blob reading); out of range: none.
    void RestoreCurrentLayer(int32_t index);
    // Deletes every layer (last first) and empties the selection; announces LayersDeleted.
    void DeleteAllLayers();
    // Empties the layers (objectsOnly: every layer loses its shapes and groups; otherwise every
    // layer goes and no layer is current), empties the selection and runs the modified
    // callback, then announces LayersCleared.
    void ClearLayers(bool objectsOnly);
    // Removes a layer other than the current one; with ask the user confirms it.
    bool RemoveLayer(int32_t index, bool ask);
    int32_t IndexOfLayer(const CLayer* layer) const;
    CLayer* currentLayer() const { return m_currentLayer; }
    int32_t currentLayerIndex() const { return m_currentLayerIndex; }
    // An index outside the layers leaves no current layer; a current layer is made visible.
    void SetCurrentLayer(int32_t index);

    // Image and calibration
    const RECT& imageBounds() const { return m_imageBounds; }
    // An empty rectangle is ignored; otherwise stored normalised.
    void SetImageBounds(const RECT& bounds);
    double resolution() const { return m_resolution; }
    void SetResolution(double pixelsPerMetre);
    // Every shape's and measurement object's Lua values are computed anew when next asked (a
    // change of calibration or length unit).
    void DropLuaValues();
    const PackedDib* pixelSource() const { return m_pixelSource; }
    // Every shape drops its cached pixel statistics.
    void SetPixelSource(const PackedDib* image);
    int32_t storedValue() const { return m_storedValue; }
    void SetStoredValue(int32_t v) { m_storedValue = v; }

    // The controller's own label fonts (null: the global label font is used); the image font
    // exists only while the layers are burned into an image.
    const std::optional<D2DTextFormat>& labelTextFormat() const { return m_textFormat; }
    const std::optional<GdiFont>& labelFont() const { return m_labelFont; }
    const std::optional<GdiFont>& imageFont() const { return m_imageFont; }
    void SetLabelFonts(std::optional<D2DTextFormat> format, std::optional<GdiFont> font);
    void SetImageFont(std::optional<GdiFont> font) { m_imageFont = std::move(font); }

    // Shapes
    int32_t CountShapes() const;
    // Every shape of every layer moves by (dx, dy) (the image was cropped); ShapesShifted.
    void OffsetAllShapes(int32_t dx, int32_t dy);
    // CLayer::AddShape on the current layer (nothing without one), then the modified callback.
    Shape* AddShapeToCurrentLayer(std::unique_ptr<Shape> shape);
    // The geometry of the selected shape at the active selection index; -1 when none.
    int32_t GetActiveShapeGeometry(ShapeGeometry& g) const;
    // The one selected object: a single shape, or the first of a selection that is one group.
    Shape* GetSelectedObject() const;
    // Turns the selection handles on, repainting when something is selected.
    void ShowHandles();
    // Selects a shape of the current layer unless it already is (null: clears the selection).
    void SelectShape(Shape* shape, bool keep, bool wholeGroup);
    bool IsSelected(const Shape* shape) const;
    // The topmost shape of the current layer whose body is at the image point.
    Shape* HitTestShape(POINT imagePoint) const;
    // The topmost visible label at the view point, with the label part it reports.
    Shape* HitTestLabel(POINT viewPoint, int32_t* part) const;
    // The Scale Bar command: asks the length, adds a bar at the image point on the current
    // layer (layer 0 or a new one when there is none) and selects it. Null when cancelled.
    Shape* InsertScaleBar(POINT imagePoint);
    // Moves every selected shape; false without a current layer or a selection.
    bool MoveSelectionBy(POINT offset, uint32_t flags);

    // Drawing: visible layers (every layer when burning into an image), then the handles of
    // the selection while they are shown. clipImage limits the shapes drawn to those whose
    // bounds meet it (image pixels; empty: all).
    void DrawLayersD2D(D2DRenderTarget& target, bool intoImage, const QRectF& clipImage = {});
    // The device road; mode 0 draws the view, other modes burn into an image with a label font
    // of that point size and style (0 normal, 1 bold, 2 heavy).
    void DrawLayers(GdiDeviceContext& dc, int32_t mode, int32_t fontPoints, int32_t fontStyle);

    // The measurement blob (MeasureBlob.h): its size, a version-19 image of the controller,
    // and reading one back (which replaces every layer).
    uint32_t GetBlobSize() const;
    bool WriteBlob(std::span<uint8_t> buffer) const;
    // True when the whole blob was read; cutShort: see ReadBlob in MeasureBlob.h.
    bool ReadBlob(std::span<const uint8_t> blob, bool cutShort = false);
    bool ReadBlobFromStream(std::FILE* file);

    // The spatial index of a layer's shapes, rebuilt after any change.
    const ShapeSpatialIndex& SpatialIndex(const CLayer& layer) const;
    // Every change of shape geometry passes here (through InvalidateView).
    void MarkGeometryChanged() { ++m_geometryGeneration; }

    // Refreshes the panes for the event and calls the host callback, unless loading, the
    // astronomy edition or a detached controller forbids it.
    void Announce(MeasureEvent event, const void* arg = nullptr);
    bool CanAnnounce() const;

private:
    MeasureViewState m_viewState;
    const PackedDib* m_pixelSource = nullptr;
    ModifiedCallback m_modified;
    std::function<void()> m_repaint;
    std::vector<std::unique_ptr<CLayer>> m_layers;
    CLayer* m_currentLayer = nullptr;
    int32_t m_currentLayerIndex = -1;
    RECT m_imageBounds;
    double m_resolution = 0;
    int32_t m_storedValue = 0;
    std::optional<D2DTextFormat> m_textFormat;
    std::optional<GdiFont> m_labelFont;
    std::optional<GdiFont> m_imageFont;
    bool m_redraw = true;
    uint64_t m_geometryGeneration = 1;
    mutable std::vector<std::pair<const CLayer*, std::unique_ptr<ShapeSpatialIndex>>> m_indexes;
    mutable std::map<const CLayer*, size_t> m_indexedCounts;
    mutable uint64_t m_indexGeneration = 0;
};

// The controller of a view window (null for a null window or none), with a one-entry cache.
MeasureController* FindMeasureController(WindowHandle window);
// The controller the panes show, or null.
MeasureController* ActiveMeasureController();
void SetActiveMeasureController(MeasureController* c);
// Flips the visibility of a layer of the active controller (never the current one).
void ToggleLayerVisibility(int32_t index);
