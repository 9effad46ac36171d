// The panes that show data of the active image, and the counting dialogs tied to image views:
// what a window that is not an image view clears when it becomes active.
#pragma once

class QWidget;

// Empties the undo pane, forgets the current measurement controller (the measurement, layer and
// property panes empty with it) and detaches the count result list.
void ClearViewDependentPanes();
// Closes the automatic counting dialog of every open image view other than keep.
void CloseOtherAutoCountDialogs(const QWidget* keep);
