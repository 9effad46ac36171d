// The host callback of the measurement module.
#include "app/MeasureHostLink.h"

#include "app/MessageIds.h"
#include "measure/layers/MeasureHost.h"
#include "platform/win/WindowMessages.h"

MeasureHostAction MeasureHostActionFor(MeasureEvent event, bool autoMeasurePane)
{
    MeasureHostAction a;
    a.sendUnitMessage =
        event == MeasureEvent::UnitsChanged || event == MeasureEvent::CurrentUnitChanged;
    a.showMeasurePane = autoMeasurePane && (event == MeasureEvent::ShapesAdded ||
                                            event == MeasureEvent::SelectionNotEmpty);
    return a;
}

void InstallMeasureHostCallback(WindowHandle mainFrame, bool autoMeasurePane)
{
    MeasureHost().hostCallback = [mainFrame, autoMeasurePane](MeasureEvent event, WindowHandle,
                                                              const void*) {
        const MeasureHostAction a = MeasureHostActionFor(event, autoMeasurePane);
        if (a.sendUnitMessage) {
            SendMessage(mainFrame, Msg::UnitListChanged, uintptr_t(event), 0);
            return; // the unit events end at the frame
        }
        if (a.showMeasurePane)
            PostMessage(mainFrame, Msg::ShowPane, kMeasurePaneId, 0);
        // Image views join here with their own measurement-event handler.
    };
}
