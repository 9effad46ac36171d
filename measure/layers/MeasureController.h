// MeasureController: the measurement data drawn over one image view (layers, image bounds,
// calibration, view state).
#pragma once

#include "measure/layers/MeasureEvent.h"
#include "measure/layers/MeasureViewState.h"
#include "measure/shapes/PaintTypes.h"
#include "measure/shapes/WinRecords.h"
#include "platform/win/WindowMessage.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CLayer;
class Shape;
struct PackedDib;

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

    // Layers
    const std::vector<std::unique_ptr<CLayer>>& layers() const { return m_layers; }
    // Appends a layer (a name of more than 63 characters keeps its first 63) and makes it current.
    CLayer* AddLayer(const QString& name = {});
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
};
