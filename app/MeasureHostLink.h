// The application's side of the measurement module: its start, its exit and the host callback.
#pragma once

#include "measure/layers/MeasureEvent.h"
#include "platform/win/WindowMessage.h"

#include <cstdint>

// What the host callback does with one measurement event: the unit events go to the main frame
// as UnitListChanged (sent, wParam = the event), ShapesAdded and SelectionNotEmpty show the
// measurement pane when the setting asks for it. Nothing else reaches the frame.
struct MeasureHostAction {
    bool sendUnitMessage = false;
    bool showMeasurePane = false;
};
MeasureHostAction MeasureHostActionFor(MeasureEvent event, bool autoMeasurePane);

// The measurement pane's id in the frame's ShowPane message.
inline constexpr uintptr_t kMeasurePaneId = 535;

// Installs the host callback that forwards events to the main frame (before any image opens).
void InstallMeasureHostCallback(WindowHandle mainFrame, bool autoMeasurePane);
