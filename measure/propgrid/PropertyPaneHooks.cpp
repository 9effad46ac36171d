// The property list's share of the measurement pane events.
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureHost.h"
#include "measure/propgrid/PropertyList.h"
#include "measure/propgrid/PropertyPane.h"
#include "measure/shapes/LuaEvaluations.h"

namespace {

// Works in two stages. Events that replace or clear the measurement data rebuild the list even
// while the pane is hidden; the others are handled only when it can be seen.
void RoutePropertyEvent(MeasureController& c, MeasureEvent event, const void* arg)
{
    CPropertyPane* pane = PropertyPane();
    if (!pane || !MeasureAnnouncingAllowed() || !c.viewWindow())
        return;
    CPropertyList& list = *pane->list();
    using E = MeasureEvent;
    // Done before the rebuild below, so that the list is rebuilt with this controller already
    // active.
    if (event == E::DataLoaded)
        SetActiveMeasureController(&c);
    switch (event) {
    case E::LayersDeleted:
    case E::StateReset:
    case E::DataLoaded:
    case E::LayersCleared:
        list.Rebuild();
        return;
    default:
        break;
    }
    // Nothing is lost by skipping these events, because the pane's body rebuilds the list from
    // fresh rows when it is shown.
    if (!pane->IsPaneVisible())
        return;
    switch (event) {
    case E::ResolutionChanged:
    case E::UnitsChanged:
    case E::CurrentUnitChanged:
    case E::AngleUnitChanged:
    case E::DisplayOptionsChanged:
        list.UpdateMeasuredValues();
        break;
    case E::LayerAdded:
    case E::LayerRemoved:
    case E::CurrentLayerChanged:
    case E::ShapesAdded:
    case E::ShapesRemoved:
    case E::SelectionChanged:
    case E::MeasureObjectCompleted:
        list.Rebuild();
        break;
    case E::ShapesEdited: {
        // The argument may be null. Cached values are used then and when any change flag is set;
        // only a change with flags of 0 has the rows filled without them.
        const auto* change = static_cast<const ShapeChange*>(arg);
        list.OnShapeChanged(change ? change->flags != 0 : true);
        break;
    }
    case E::ShapesShifted:
    case E::ShapeCompleted:
        list.OnShapeChanged(true);
        break;
    case E::ShapeStyleEdited:
    case E::PropertyEdited:
        list.UpdateStyleRows();
        break;
    case E::AllAnglesToggled:
        // Reset first, as when the pane is shown again, so that the unchanged selection is built
        // anew.
        list.ResetShown();
        list.Rebuild();
        break;
    case E::PixelSourceChanged:
        list.UpdateMeasuredValues();
        list.UpdatePixelStatRows();
        break;
    default:
        break;
    }
}

} // namespace

// Call this once. The Lua subscription is a static and is made a single time, but each further
// call would wrap the hooks again and refresh the list twice per event. The handlers look up the
// pane when they run, since it may not exist yet or may be gone.
void InstallPropertyPaneHooks()
{
    // The Lua rows of the shown shape take their values as they arrive from the background.
    static const int luaListener = LuaEvaluations::Subscribe([] {
        CPropertyPane* pane = PropertyPane();
        if (pane && pane->IsPaneVisible())
            pane->list()->OnShapeChanged(true);
    });
    (void)luaListener;
    MeasurePaneHooks& hooks = MeasureHost().panes;
    // The capture copies the earlier handler before the assignment replaces it, which is what
    // keeps the chain intact.
    hooks.routeEvent = [before = hooks.routeEvent](MeasureController& c, MeasureEvent event,
                                                   const void* arg) {
        if (before)
            before(c, event, arg);
        RoutePropertyEvent(c, event, arg);
    };
    hooks.shapeChanged = [before = hooks.shapeChanged](MeasureController& c,
                                                       const ShapeChange& change, bool keepCaches) {
        if (before)
            before(c, change, keepCaches);
        CPropertyPane* pane = PropertyPane();
        if (pane && pane->IsPaneVisible())
            pane->list()->OnShapeChanged(keepCaches);
    };
    hooks.activeChanged = [before = hooks.activeChanged] {
        if (before)
            before();
        // Rebuilds without asking whether the pane is visible, unlike the shape and unit hooks.
        if (CPropertyPane* pane = PropertyPane())
            pane->list()->Rebuild();
    };
    hooks.unitChanged = [before = hooks.unitChanged] {
        if (before)
            before();
        CPropertyPane* pane = PropertyPane();
        if (pane && pane->IsPaneVisible())
            pane->list()->UpdateMeasuredValues();
    };
}
