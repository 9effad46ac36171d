// Installs the automatic counting dialog into the image views.
#include "app/CountServices.h"

#include "count/CountRecords.h"
#include "count/wnd/CountAutoDlg.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeView.h"

void InstallCountServices()
{
    LoadCountGlobalSettings();
    TheViewServices().createCountAutoDialog = [](QWidget* host) -> QWidget* {
        auto* view = dynamic_cast<CScopeView*>(host);
        if (!view)
            return nullptr;
        auto* dialog = new CCountAutoDlg(view);
        // Centred over the view.
        const QPoint centre = view->mapToGlobal(view->rect().center());
        dialog->adjustSize();
        dialog->move(centre - QPoint(dialog->width() / 2, dialog->height() / 2));
        dialog->show();
        return dialog;
    };
}
