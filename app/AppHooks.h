// Entry points the application installs at start-up for modules that have no direct link to
// the views (measurement, segmentation and counting code).
#pragma once

#include "image/PackedDib.h"

#include <cstdint>
#include <functional>

class QWidget;

struct AppHooks {
    // A measurement tool event of a view: unit-list events (17, 18) go to every window of
    // the main frame, tool events 10 and 15 may bring up the measurement pane.
    std::function<void(int32_t event, QWidget* view)> onMeasureToolEvent;
    // Shows a copy of an image block in a new image window; the caller keeps its block.
    std::function<void(const PackedDib* block)> openDibAsNewImage;
    // The undo history of a view: push an image step, re-apply the current step, drop the
    // last step.
    // pushUndoStep: data is the image block, label a const QString* of the step's text.
    std::function<void(QWidget* view, const void* data, const void* label)> pushUndoStep;
    std::function<void(QWidget* view)> reapplyCurrentUndoStep;
    std::function<void(QWidget* view)> dropLastUndoStep;
};

// The program's hooks; a caller tests a hook for presence before calling it.
AppHooks& TheAppHooks();

// The measurement hook of the microscope edition: events 17 and 18 are sent as message 1230
// (wParam the event) to every window inside the main frame and then to the frame; events 10
// and 15 post 1927 for the measurement pane (535) when autoMeasurePane is set.
void OnMeasureToolEvent(int32_t event, QWidget* view, bool autoMeasurePane);
// Message 1230 (wParam the unit event, 17 or 18) to every window inside the main frame, then to
// the frame: the image windows show rulers, labels and counts in the new unit.
void SendUnitListChanged(int32_t event);
