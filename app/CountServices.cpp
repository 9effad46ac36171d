// Installs the automatic counting dialog into the image views.
#include "app/CountServices.h"

#include "count/CountRecords.h"
#include "count/wnd/CountAutoDlg.h"
#include "count/wnd/CountGlobalDlg.h"
#include "count/wnd/CountManualDlg.h"
#include "count/wnd/CountOptionDlg.h"
#include "count/wnd/CountPresetUi.h"
#include "count/wnd/CountResultPane.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeView.h"

// Loads the saved count settings first, then fills the callback slots of two shared objects,
// TheViewServices() and TheCountDialogHooks(). Through these slots an image view opens the
// counting dialogs and reports new results, and the counting code runs its modal option dialogs.
// The callbacks capture nothing: each one finds its view by casting the host widget it is given,
// and the result pane through Instance(), at the time of the call. A host that is not a CScopeView
// is ignored or answered with null.
void InstallCountServices()
{
    LoadCountGlobalSettings();
    if (CCountResultPane* pane = CCountResultPane::Instance())
        pane->ReloadSettings();
    TheViewServices().createCountAutoDialog = [](QWidget* host) -> QWidget* {
        auto* view = dynamic_cast<CScopeView*>(host);
        if (!view)
            return nullptr;
        auto* dialog = new CCountAutoDlg(view);
        // Centred over the view.
        const QPoint centre = view->mapToGlobal(view->rect().center());
        // The size must be settled before the move, since the centring uses it: a 300 by 200
        // dialog over a centre at (800, 500) lands at (650, 400).
        dialog->adjustSize();
        dialog->move(centre - QPoint(dialog->width() / 2, dialog->height() / 2));
        dialog->show();
        return dialog;
    };
    TheViewServices().createCountManualDialog = [](QWidget* host) -> QWidget* {
        auto* view = dynamic_cast<CScopeView*>(host);
        // While a manual dialog exists, a further request gets null instead of a second window.
        if (!view || CCountManualDlg::Instance())
            return nullptr;
        auto* dialog = new CCountManualDlg(view);
        const QPoint centre = view->mapToGlobal(view->rect().center());
        dialog->adjustSize();
        dialog->move(centre - QPoint(dialog->width() / 2, dialog->height() / 2));
        dialog->show();
        return dialog;
    };
    TheCountDialogHooks().runOptionsDialog = [](QWidget* owner, uint32_t& color,
                                                CountOptions& options) {
        CCountOptionDlg dialog(owner, color, options);
        // The caller's colour and options are written only after acceptance, so a cancelled dialog
        // leaves both as they were.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        color = dialog.objectColor();
        options = dialog.options();
        return true;
    };
    TheCountDialogHooks().runGlobalDialog = [](QWidget* owner) {
        CCountGlobalDlg dialog(owner);
        return dialog.exec() == QDialog::Accepted;
    };
    // The result list follows the attached view, and takes up the active one.
    TheViewServices().countResultsChanged = [](QWidget* host) {
        CCountResultPane* pane = CCountResultPane::Instance();
        auto* view = dynamic_cast<CScopeView*>(host);
        if (!pane || !view)
            return;
        // The attached view refreshes its rows. Another view takes the pane over only when it is
        // the active one, so a change in a background view does not replace the list on show.
        if (pane->attachedView() == view)
            pane->UpdateResults();
        else if (view->IsActiveView())
            pane->UpdateForImage(view, true);
    };
}
