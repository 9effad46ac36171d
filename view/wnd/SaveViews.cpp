// The save prompt of several views and the batch save.
#include "view/wnd/SaveViews.h"

#include "image/SaveState.h"
#include "platform/win/FileNameText.h"
#include "view/ViewServices.h"
#include "view/wnd/BatchSaveDlg.h"
#include "view/wnd/PromptSaveDlg.h"
#include "view/wnd/ScopeView.h"

#include <QApplication>
#include <QDir>

// Settles what happens to modified views before they close. PromptSaveViews asks just when more
// than one needs saving and leaves the answer in the shared PromptSaveAnswer; Batch Save goes
// straight on to BatchSaveViews. That function gathers all its settings before it writes the first
// view. Both look in the one SaveViewsDialogs object for a replacement before they open a real
// dialog.
SaveViewsDialogs& TheSaveViewsDialogs()
{
    static SaveViewsDialogs dialogs;
    return dialogs;
}

bool PromptSaveViews(const std::vector<CScopeView*>& views)
{
    int count = 0;
    for (const CScopeView* view : views)
        if (view && view->NeedsSaving())
            ++count;
    if (count <= 1) {
        PromptSaveAnswer = 0;
        return true;
    }
    bool accepted = false;
    if (TheSaveViewsDialogs().prompt) {
        accepted = TheSaveViewsDialogs().prompt();
    } else {
        CPromptSaveDlg dialog(QApplication::activeWindow());
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted) {
        // Escape and the close box store no answer, so Cancel is written over whatever an earlier
        // prompt left.
        PromptSaveAnswer = 3;
        return false;
    }
    // The Cancel button closes the dialog as accepted, so it needs its own test.
    if (PromptSaveAnswer == 3)
        return false;
    if (PromptSaveAnswer == 6)
        return BatchSaveViews(views);
    return true;
}

bool BatchSaveViews(const std::vector<CScopeView*>& views)
{
    bool needed = false;
    bool unnamed = false;
    for (const CScopeView* view : views) {
        if (!view || !view->NeedsSaving())
            continue;
        needed = true;
        // One view without a file is enough to need the folder dialog; if all have files, none is
        // shown.
        unnamed = unnamed || !view->hasFile();
    }
    if (!needed)
        return true;

    QString folder;
    bool numbering = false;
    int number = 1;
    if (unnamed) {
        CaptureNamingSetup setup;
        if (TheSaveViewsDialogs().naming)
            setup = TheSaveViewsDialogs().naming();
        if (setup.naming.folder.isEmpty())
            setup.naming.folder =
                ViewProfileString(QStringLiteral("Auto"), QStringLiteral("Path"), QString());
        if (setup.naming.folder.isEmpty())
            setup.naming.folder = HomeFolderPath();
        // Read before setup is moved into the dialog below; a replacement dialog starts from this
        // folder and may change it.
        folder = setup.naming.folder;
        bool ok = false;
        if (TheSaveViewsDialogs().batch) {
            ok = TheSaveViewsDialogs().batch(folder, numbering, number);
        } else {
            CBatchSaveDlg dialog(std::move(setup), QApplication::activeWindow());
            ok = dialog.exec() == QDialog::Accepted;
            folder = dialog.folder();
            numbering = dialog.numbering();
            number = int(dialog.start());
        }
        // Nothing has been saved yet, so Cancel also leaves the views that have files untouched.
        if (!ok)
            return false;
    }
    for (CScopeView* view : views) {
        if (!view || !view->NeedsSaving())
            continue;
        if (view->hasFile()) {
            view->Save();
            continue;
        }
        // With numbering from 5, three views without files get 5, 6 and 7; views with files use up
        // no number.
        view->SaveCopyTo(folder, numbering ? uint32_t(number) : view->autoNameNumber());
        if (numbering)
            ++number;
    }
    // The saves above report nothing here, so a failed one shows by its view still needing to be
    // saved.
    for (const CScopeView* view : views)
        if (view && view->NeedsSaving())
            return false;
    return true;
}
