// The measurement list and layer panes joined to the measurement events, and the deletion log.
#pragma once

// Routes the measurement events, shape changes, unit changes and the change of the active
// controller to the measurement list and the layer pane, and lets deletions reach the
// deletion log. Hooks installed before stay and run first.
void InstallMeasureListPaneHooks();
