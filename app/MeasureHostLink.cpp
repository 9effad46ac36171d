// The host callback of the measurement module.
#include "app/MeasureHostLink.h"

#include "app/AppHooks.h"
#include "app/MainFrame.h"
#include "app/MessageIds.h"
#include "measure/layers/MeasureHost.h"
#include "measure/layers/MeasureController.h"
#include "platform/win/WindowMessages.h"
#include "view/wnd/ImageViewList.h"
#include "view/wnd/ScopeView.h"

// Sorts one measurement event into two flags without touching a window; the installed callback
// acts on them. Unit events stop at the frame, while a removed layer or a change of current layer
// goes on to the image view the event names.
MeasureHostAction MeasureHostActionFor(MeasureEvent event, bool autoMeasurePane)
{
    MeasureHostAction a;
    a.sendUnitMessage =
        event == MeasureEvent::UnitsChanged || event == MeasureEvent::CurrentUnitChanged;
    a.showMeasurePane = autoMeasurePane && (event == MeasureEvent::ShapesAdded ||
                                            event == MeasureEvent::SelectionNotEmpty);
    return a;
}

// Both arguments are captured by value, so a later change of the setting takes effect only when
// this is called again, replacing the callback.
void InstallMeasureHostCallback(WindowHandle mainFrame, bool autoMeasurePane)
{
    MeasureHost().hostCallback = [mainFrame, autoMeasurePane](MeasureEvent event,
                                                              WindowHandle window, const void*) {
        const MeasureHostAction a = MeasureHostActionFor(event, autoMeasurePane);
        if (a.sendUnitMessage) {
            // The frame and every window inside it: the image windows' rulers and labels
            // follow the unit.
            if (MainFrame)
                SendUnitListChanged(int32_t(event));
            else
                SendMessage(mainFrame, Msg::UnitListChanged, uintptr_t(event), 0);
            return; // the unit events end at the frame
        }
        // Posted, not sent: the measurement code that raised the event does not wait for the pane.
        if (a.showMeasurePane)
            PostMessage(mainFrame, Msg::ShowPane, kMeasurePaneId, 0);
        if (event != MeasureEvent::LayerRemoved && event != MeasureEvent::CurrentLayerChanged)
            return;
        CScopeView* view = FindViewByWindow(window);
        if (!view || view->kind() == ViewPlayback)
            return;
        const MeasureController* c = FindMeasureController(window);
        // The flag tells the view whether a current layer remains: index 0 gives true, index -1 or
        // a window without a controller gives false.
        view->OnToolChanged(int32_t(event), c && c->currentLayerIndex() >= 0);
    };
}
