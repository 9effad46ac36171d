// The controller's layers, image bounds, calibration and announcements.
#include "measure/layers/MeasureController.h"

#include "measure/layers/Layer.h"
#include "measure/layers/MeasureHost.h"
#include "measure/layers/ShapeSpatialIndex.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/Shape.h"
#include "measure/shapes/ShapeGeometry.h"

#include <algorithm>

// Owns the layers of one image view and keeps the current layer, the selection, the resolution and
// the spatial indexes in step with them. Edits drop pointers to what goes away, change the layers,
// mark the geometry changed so that SpatialIndex rebuilds, and where needed repaint, report the
// modification and announce the event. Announce passes events to the panes and then to the host
// callback, and stays silent without a view window. The constructor and destructor enter and
// remove the controller in the program-wide host state, which FindMeasureController searches.
MeasureController::MeasureController(WindowHandle view, ModifiedCallback modified)
    : m_modified(std::move(modified))
{
    // The window is set before ResetState, whose StateReset announcement needs it. Registration
    // follows later, so FindMeasureController does not yet find this controller during that event.
    m_viewState.viewWindow = view;
    m_viewState.owner = this;
    ResetState();
    MeasureHost().controllers.push_back(this);
}

MeasureController::~MeasureController()
{
    MeasureHostState& host = MeasureHost();
    // Closing an image logs every shape it held while the deletion log is on.
    if (host.deletionLogOn && host.deletionLogOn() && host.appendToDeletionLog) {
        // The log needs living shapes, so it runs before DeleteAllLayers; the list only borrows
        // them.
        std::vector<Shape*> all;
        for (const auto& layer : m_layers)
            for (const auto& s : layer->shapes())
                all.push_back(s.get());
        if (!all.empty())
            host.appendToDeletionLog(all, false);
    }
    // The controller is still registered here, so receivers of LayersDeleted can look it up.
    DeleteAllLayers();
    m_indexes.clear();
    std::erase(host.controllers, this);
    // Left in place, the cached pair would let FindMeasureController return a destroyed
    // controller.
    if (host.cachedController == this) {
        host.cachedController = nullptr;
        host.cachedWindow = WindowHandle{};
    }
    if (host.active == this) {
        host.active = nullptr;
        // The panes show nothing more of an image that is gone (its layers, its commands).
        if (host.panes.activeChanged)
            host.panes.activeChanged();
    }
}

void MeasureController::ResetState()
{
    m_currentLayer = nullptr;
    m_currentLayerIndex = -1;
    m_imageBounds = RECT{};
    m_resolution = 0;
    m_storedValue = 0;
    Announce(MeasureEvent::StateReset, this);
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
    // LayerAdded goes out while the old layer is still current; SetCurrentLayer then repaints,
    // reports the modification and announces the change.
    Announce(MeasureEvent::LayerAdded, layer);
    SetCurrentLayer(int32_t(m_layers.size()) - 1);
    return layer;
}

// The layer knows its controller but belongs to the caller, so ReadBlob can drop a damaged one
// that never joined m_layers.
std::unique_ptr<CLayer> MeasureController::CreateLayerObject()
{
    return std::make_unique<CLayer>(this);
}

void MeasureController::AppendLayerObject(std::unique_ptr<CLayer> layer)
{
    // Nothing is announced and no layer becomes current: ReadBlob appends several and announces
    // once at the end.
    m_layers.push_back(std::move(layer));
    MarkGeometryChanged();
}

void MeasureController::DeleteAllLayers()
{
    MeasureHostState& host = MeasureHost();
    if (host.active == this)
        host.active = nullptr;
    // Receivers are told while the layers still exist. The current layer and the selection are
    // cleared next, before the shapes they point to are destroyed.
    Announce(MeasureEvent::LayersDeleted, this);
    m_currentLayer = nullptr;
    m_currentLayerIndex = -1;
    m_viewState.selection.clear();
    while (!m_layers.empty())
        m_layers.pop_back();
    m_viewState.handlesShown = 0;
    m_viewState.activeSelectionIndex = -1;
    m_viewState.partIndex = -1;
    m_indexes.clear();
    MarkGeometryChanged();
}

// With objectsOnly the layers stay, the current one included, and only lose their shapes;
// otherwise no layer is left. The selection is emptied first in both cases because it holds raw
// shape pointers.
void MeasureController::ClearLayers(bool objectsOnly)
{
    m_viewState.selection.clear();
    m_viewState.activeSelectionIndex = -1;
    if (objectsOnly) {
        for (const auto& l : m_layers)
            l->Clear();
    } else {
        m_currentLayer = nullptr;
        m_currentLayerIndex = -1;
        while (!m_layers.empty())
            m_layers.pop_back();
        m_indexes.clear();
    }
    MarkGeometryChanged();
    NotifyModified();
    Announce(MeasureEvent::LayersCleared);
    InvalidateView();
}

// The current layer cannot be removed, so m_currentLayer stays valid. With ask false there is no
// question, and refusals come without a message.
bool MeasureController::RemoveLayer(int32_t index, bool ask)
{
    if (m_layers.empty()) {
        if (ask)
            MeasureMessage("ids_only1layer", MeasureBox::IconStop);
        return false;
    }
    if (index < 0 || index >= int32_t(m_layers.size()))
        return false;
    if (index == m_currentLayerIndex) {
        if (ask)
            MeasureMessage("ids_removecurrent", MeasureBox::IconStop);
        return false;
    }
    if (ask && MeasureMessage("ids_removelayer", MeasureBox::YesNo | MeasureBox::IconQuestion |
                                                     MeasureBox::DefButton2) != MeasureBox::IdYes)
        return false;
    // Visibility and the key of the spatial index are taken from the layer, so both steps must
    // come before the erase.
    if (m_layers[size_t(index)]->IsVisible())
        InvalidateView();
    std::erase_if(m_indexes,
                  [&](const auto& e) { return e.first == m_layers[size_t(index)].get(); });
    m_layers.erase(m_layers.begin() + index);
    // Layers behind the gap move down: with layer 3 current, removing layer 1 makes it layer 2.
    // Its pointer is unaffected because the vector holds owning pointers.
    if (m_currentLayerIndex > index)
        --m_currentLayerIndex;
    MarkGeometryChanged();
    Announce(MeasureEvent::LayerRemoved, &index);
    NotifyModified();
    return true;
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
    // The selection belongs to the old layer and is cleared while that one is still current.
    if (!m_viewState.selection.empty())
        m_viewState.Select(nullptr, true, false, false);
    if (index < 0 || index >= int32_t(m_layers.size())) {
        m_currentLayer = nullptr;
        m_currentLayerIndex = -1;
    } else {
        m_currentLayer = m_layers[size_t(index)].get();
        m_currentLayerIndex = index;
        // Becoming current shows a hidden layer; ToggleLayerVisibility in turn refuses to touch
        // the current one.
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
    // An empty rectangle is ignored and the earlier bounds stay.
    if (IsRectEmpty(n))
        return;
    m_imageBounds = n;
    Announce(MeasureEvent::ImageBoundsChanged, &m_imageBounds);
}

void MeasureController::SetResolution(double pixelsPerMetre)
{
    m_resolution = pixelsPerMetre;
    // Cached Lua values may rest on the old resolution, so they go before the repaint.
    DropLuaValues();
    InvalidateView();
    Announce(MeasureEvent::ResolutionChanged, this);
}

void MeasureController::DropLuaValues()
{
    for (const auto& layer : m_layers)
        for (const auto& shape : layer->shapes())
            shape->DropLuaValues();
}

void MeasureController::SetPixelSource(const PackedDib* image)
{
    // Only the pointer is kept: the image must stay alive until another source, or null, is set.
    m_pixelSource = image;
    for (const auto& layer : m_layers)
        for (const auto& shape : layer->shapes())
            shape->DropPixelStats();
    // Labels that show a mean intensity are drawn anew from the new pixels.
    InvalidateView();
    Announce(MeasureEvent::PixelSourceChanged);
}

void MeasureController::SetLabelFonts(std::optional<D2DTextFormat> format,
                                      std::optional<GdiFont> font)
{
    m_textFormat = std::move(format);
    m_labelFont = std::move(font);
}

// ----- shapes

int32_t MeasureController::CountShapes() const
{
    int32_t n = 0;
    for (const auto& layer : m_layers)
        n += int32_t(layer->shapes().size());
    return n;
}

void MeasureController::OffsetAllShapes(int32_t dx, int32_t dy)
{
    if (m_layers.empty() || (dx == 0 && dy == 0))
        return;
    for (const auto& layer : m_layers)
        for (const auto& shape : layer->shapes())
            shape->ShiftOrigin(dx, dy);
    MarkGeometryChanged();
    Announce(MeasureEvent::ShapesShifted, this);
}

Shape* MeasureController::AddShapeToCurrentLayer(std::unique_ptr<Shape> shape)
{
    // Without a current layer the passed shape is destroyed on return.
    if (!m_currentLayer)
        return nullptr;
    Shape* s = m_currentLayer->AddShape(std::move(shape));
    NotifyModified();
    return s;
}

int32_t MeasureController::GetActiveShapeGeometry(ShapeGeometry& g) const
{
    g = ShapeGeometry{};
    const int32_t i = m_viewState.activeSelectionIndex;
    if (!m_currentLayer || i < 0 || i >= int32_t(m_viewState.selection.size()))
        return -1;
    m_viewState.selection[size_t(i)]->GetGeometry(g);
    return i;
}

Shape* MeasureController::GetSelectedObject() const
{
    const auto& sel = m_viewState.selection;
    if (!m_currentLayer || sel.empty())
        return nullptr;
    Shape* first = sel.front();
    if (sel.size() == 1)
        return first;
    // Several shapes count as one object when all lie in the first one's group: with A and B
    // grouped and C selected too, the answer is null. If the first has no group, it is returned
    // itself.
    if (const ShapeGroup* g = m_currentLayer->GroupOf(first))
        for (const Shape* s : sel)
            if (!g->Contains(s))
                return nullptr;
    return first;
}

void MeasureController::ShowHandles()
{
    m_viewState.handlesShown = 1;
    if (!m_viewState.selection.empty())
        InvalidateView();
}

void MeasureController::SelectShape(Shape* shape, bool keep, bool wholeGroup)
{
    if (!m_currentLayer)
        return;
    // A shape that is already selected changes nothing, even when others are selected too and keep
    // is false.
    if (shape ? m_viewState.IsSelected(shape) : m_viewState.selection.empty())
        return;
    m_viewState.Select(shape, true, keep, wholeGroup);
}

bool MeasureController::IsSelected(const Shape* shape) const
{
    return m_currentLayer && shape && m_viewState.IsSelected(shape);
}

// Builds a layer's index on first use and keeps it while the generation and the shape count match;
// the count catches shapes added or removed without a new generation. The reference is good only
// until the index is rebuilt or the layers are deleted.
const ShapeSpatialIndex& MeasureController::SpatialIndex(const CLayer& layer) const
{
    // The generation is stored beside the layer pointer in the index's slot.
    for (auto& [l, index] : m_indexes)
        if (l == &layer && index && m_indexGeneration == m_geometryGeneration &&
            m_indexedCounts.count(&layer) && m_indexedCounts.at(&layer) == layer.shapes().size())
            return *index;
    // One generation stands for all layers, so a change drops the indexes of all of them.
    if (m_indexGeneration != m_geometryGeneration) {
        m_indexes.clear();
        m_indexedCounts.clear();
        m_indexGeneration = m_geometryGeneration;
    }
    // With an unchanged generation but another shape count, the outdated index is still listed and
    // must go before its successor is added.
    std::erase_if(m_indexes, [&](const auto& e) { return e.first == &layer; });
    m_indexes.emplace_back(&layer, std::make_unique<ShapeSpatialIndex>(layer));
    m_indexedCounts[&layer] = layer.shapes().size();
    return *m_indexes.back().second;
}

Shape* MeasureController::HitTestShape(POINT q) const
{
    if (!m_currentLayer)
        return nullptr;
    const auto& shapes = m_currentLayer->shapes();
    const double zoom = m_viewState.Zoom() > 0 ? m_viewState.Zoom() : 1.0;
    // Turns screen pixels into image units: with tolerance 4 and half size 3, zoom 0.5 gives 9 /
    // 0.5 + 1 = 19 and zoom 2 gives 5.5. It only picks candidates and HitTest decides, but too
    // small a reach would lose hits.
    const double reach =
        (MeasureDefaults.hitTolerance + MeasureDefaults.handleHalfSize + 2) / zoom + 1;
    for (int32_t i : SpatialIndex(*m_currentLayer).CandidatesAt(QPointF(q.x, q.y), reach))
        if (shapes[size_t(i)]->HitTest(q))
            return shapes[size_t(i)].get();
    return nullptr;
}

Shape* MeasureController::HitTestLabel(POINT viewPoint, int32_t* part) const
{
    if (!m_currentLayer || !m_currentLayer->IsVisible())
        return nullptr;
    // Label rectangles are kept in zoomed image coordinates, without the scroll origin.
    const POINT p{viewPoint.x - m_viewState.originX, viewPoint.y - m_viewState.originY};
    const auto& shapes = m_currentLayer->shapes();
    // Backwards, so of overlapping labels that of the later shape wins.
    for (auto it = shapes.rbegin(); it != shapes.rend(); ++it) {
        const Shape& s = **it;
        if (IsRectEmpty(s.labelRect()) || !s.IsLabelVisible())
            continue;
        if (s.HitTestLabel(p, part))
            return it->get();
    }
    return nullptr;
}

bool MeasureController::MoveSelectionBy(POINT offset, uint32_t flags)
{
    if (!m_currentLayer || m_viewState.selection.empty())
        return false;
    for (Shape* s : m_viewState.selection)
        s->MoveBy(offset, flags);
    // The spatial indexes still hold the old positions, so the next hit test must rebuild them.
    MarkGeometryChanged();
    return true;
}

// ----- announcements and program-wide lookups

bool MeasureController::CanAnnounce() const
{
    return MeasureAnnouncingAllowed() && bool(m_viewState.viewWindow);
}

void MeasureController::Announce(MeasureEvent event, const void* arg)
{
    // Set first, so that receivers of DataLoaded already see this controller as the active one.
    if (event == MeasureEvent::DataLoaded && CanAnnounce())
        MeasureHost().active = this;
    if (!CanAnnounce())
        return;
    MeasureHostState& host = MeasureHost();
    // What arg points to depends on the event. It may be a local variable of the caller, such as
    // the index in RemoveLayer, so receivers must not keep it.
    if (host.panes.routeEvent)
        host.panes.routeEvent(*this, event, arg);
    if (host.hostCallback)
        host.hostCallback(event, m_viewState.viewWindow, arg);
}

MeasureController* FindMeasureController(WindowHandle window)
{
    if (!window)
        return nullptr;
    MeasureHostState& host = MeasureHost();
    // One remembered pair serves repeated lookups of the same window; a miss is not remembered.
    if (host.cachedController && host.cachedWindow == window)
        return host.cachedController;
    host.cachedController = nullptr;
    host.cachedWindow = WindowHandle{};
    for (MeasureController* c : host.controllers)
        if (c->viewWindow() == window) {
            host.cachedWindow = window;
            host.cachedController = c;
            return c;
        }
    return nullptr;
}

MeasureController* ActiveMeasureController()
{
    return MeasureHost().active;
}

void SetActiveMeasureController(MeasureController* c)
{
    if (MeasureHost().active == c)
        return;
    // Set before the callback, which can then ask for the new controller; null means none is
    // active.
    MeasureHost().active = c;
    if (MeasureHost().panes.activeChanged)
        MeasureHost().panes.activeChanged();
}

void ToggleLayerVisibility(int32_t index)
{
    MeasureController* c = ActiveMeasureController();
    if (!c || index < 0 || index == c->currentLayerIndex() || index >= int32_t(c->layers().size()))
        return;
    CLayer& layer = *c->layers()[size_t(index)];
    layer.SetVisible(!layer.IsVisible());
    c->InvalidateView();
    c->NotifyModified();
    c->Announce(MeasureEvent::LayerVisibilityChanged, &index);
}

// Unlike SetCurrentLayer this does not show the layer, clear the selection, repaint or announce,
// so the visibility read from the blob is kept and ReadBlob's DataLoaded stands for the whole
// change.
void MeasureController::RestoreCurrentLayer(int32_t index)
{
    if (index < 0 || index >= int32_t(m_layers.size())) {
        m_currentLayer = nullptr;
        m_currentLayerIndex = -1;
        return;
    }
    m_currentLayer = m_layers[size_t(index)].get();
    m_currentLayerIndex = index;
}
