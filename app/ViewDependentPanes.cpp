/*
 * Clears what the undo, measurement and count panes show of an image, and closes the automatic
 * counting dialogs of the image views, sparing one view if asked.
 */
#include "app/ViewDependentPanes.h"

#include "count/wnd/CountResultPane.h"
#include "measure/layers/MeasureController.h"
#include "view/wnd/ImageViewList.h"
#include "view/wnd/ScopeView.h"
#include "view/wnd/UrImplPane.h"

#include <vector>

void ClearViewDependentPanes()
{
    CUrImplPane::ShowUndoHistory(nullptr);
    if (ActiveMeasureController())
        SetActiveMeasureController(nullptr);
    if (CCountResultPane* count = CCountResultPane::Instance())
        count->UpdateForImage(nullptr, true);
}

void CloseOtherAutoCountDialogs(const QWidget* keep)
{
    // A copy: closing a dialog may change which views are open.
    const std::vector<CScopeView*> views = ImageViews();
    for (CScopeView* view : views) {
        if (view == keep)
            continue;
        if (QWidget* dialog = view->countAutoDialog()) {
            // The dialog pointer is fetched before this call, so close() does not depend on the
            // view still holding it.
            view->OnCountAutoDialogGone();
            dialog->close();
        }
    }
}
