// The controller's layers, image bounds, calibration and announcements.
#include "measure/layers/MeasureController.h"

#include "measure/layers/Layer.h"
#include "measure/layers/MeasureHost.h"
#include "measure/shapes/Shape.h"

#include <algorithm>

MeasureController::MeasureController(WindowHandle view, ModifiedCallback modified)
    : m_modified(std::move(modified))
{
    m_viewState.viewWindow = view;
    m_viewState.owner = this;
    MeasureHost().controllers.push_back(this);
}

MeasureController::~MeasureController()
{
    MeasureHostState& host = MeasureHost();
    if (host.active == this)
        host.active = nullptr;
    m_viewState.selection.clear();
    m_currentLayer = nullptr;
    while (!m_layers.empty())
        m_layers.pop_back();
    std::erase(host.controllers, this);
}

void MeasureController::InvalidateView()
{
    m_redraw = true;
    if (m_repaint)
        m_repaint();
}

void MeasureController::NotifyModified()
{
    if (m_modified)
        m_modified(m_viewState.viewWindow);
}

CLayer* MeasureController::AddLayer(const QString& name)
{
    m_layers.push_back(std::make_unique<CLayer>(this, name));
    CLayer* layer = m_layers.back().get();
    Announce(MeasureEvent::LayerAdded, layer);
    SetCurrentLayer(int32_t(m_layers.size()) - 1);
    return layer;
}

int32_t MeasureController::IndexOfLayer(const CLayer* layer) const
{
    for (size_t i = 0; i < m_layers.size(); ++i)
        if (m_layers[i].get() == layer)
            return int32_t(i);
    return -1;
}

void MeasureController::SetCurrentLayer(int32_t index)
{
    if (index == m_currentLayerIndex)
        return;
    const int32_t old = m_currentLayerIndex;
    m_viewState.selection.clear();
    if (index < 0 || index >= int32_t(m_layers.size())) {
        m_currentLayer = nullptr;
        m_currentLayerIndex = -1;
    } else {
        m_currentLayer = m_layers[size_t(index)].get();
        m_currentLayerIndex = index;
        m_currentLayer->SetVisible(true);
    }
    InvalidateView();
    NotifyModified();
    const int32_t indexes[2] = {old, m_currentLayerIndex};
    Announce(MeasureEvent::CurrentLayerChanged, indexes);
}

void MeasureController::SetImageBounds(const RECT& bounds)
{
    const RECT n = NormalizeRect(bounds);
    if (IsRectEmpty(n))
        return;
    m_imageBounds = n;
    Announce(MeasureEvent::ImageBoundsChanged, &m_imageBounds);
}

void MeasureController::SetResolution(double pixelsPerMetre)
{
    m_resolution = pixelsPerMetre;
    InvalidateView();
    Announce(MeasureEvent::ResolutionChanged, this);
}

void MeasureController::SetPixelSource(const PackedDib* image)
{
    m_pixelSource = image;
    for (const auto& layer : m_layers)
        for (const auto& shape : layer->shapes())
            shape->DropPixelStats();
    Announce(MeasureEvent::PixelSourceChanged);
}

void MeasureController::SetLabelFonts(std::optional<D2DTextFormat> format,
                                      std::optional<GdiFont> font)
{
    m_textFormat = std::move(format);
    m_labelFont = std::move(font);
}

bool MeasureController::CanAnnounce() const
{
    return MeasureAnnouncingAllowed() && bool(m_viewState.viewWindow);
}

void MeasureController::Announce(MeasureEvent event, const void* arg)
{
    if (!CanAnnounce())
        return;
    MeasureHostState& host = MeasureHost();
    if (host.panes.routeEvent)
        host.panes.routeEvent(*this, event, arg);
    if (host.hostCallback)
        host.hostCallback(event, m_viewState.viewWindow, arg);
}
