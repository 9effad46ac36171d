// Saving several image views: the save prompt before closing them and the batch save.
#pragma once

#include "view/wnd/CaptureNamingBox.h"

#include <QString>

#include <functional>
#include <vector>

class CScopeView;

// Counts the views that need saving; with more than one asks the prompt-save dialog.
// Closed without an answer or answered Cancel: false (PromptSaveAnswer 3); Batch Save: the
// batch's result; any other answer true. With one or none: PromptSaveAnswer 0 and true.
bool PromptSaveViews(const std::vector<CScopeView*>& views);

// Saves every view that needs saving: views with a file in place, the others (when any)
// through the batch-save dialog into a folder with automatic names. True when afterwards no
// view of the list needs saving.
bool BatchSaveViews(const std::vector<CScopeView*>& views);

// Tests and the application may replace the two dialogs: the prompt returns the dialog's
// accepted state (the answer goes to PromptSaveAnswer); the batch dialog fills folder,
// numbering and start and returns true on OK.
struct SaveViewsDialogs {
    std::function<bool()> prompt;
    std::function<bool(QString& folder, bool& numbering, int& start)> batch;
    // The program's naming of automatic saves, which the batch dialog starts from and hands its
    // choice back to (the application installs it).
    std::function<CaptureNamingSetup()> naming;
};
SaveViewsDialogs& TheSaveViewsDialogs();
