// CMainFrame: the Custom menu of the user measurement types behind toolbar button 31620.
#include "app/MainFrame.h"
#include "app/MeasureViewLink.h"
#include "measure/layers/MeasureController.h"
#include "measure/tools/MeaobjTool.h"
#include "view/wnd/ScopeFrame.h"

#include <QMenu>

namespace {
constexpr uint32_t kMeasureObjectButton = 31620;
}

void CMainFrame::buildMeasureObjectMenu()
{
    QAction* button = command(kMeasureObjectButton);
    QMenu* menu = button ? button->menu() : nullptr;
    if (!menu)
        return;
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillMeasureObjectMenu(menu); });
    fillMeasureObjectMenu(menu);
}

void CMainFrame::fillMeasureObjectMenu(QMenu* menu)
{
    // The catalogue may have changed since the last look: the items are made again, for the
    // active image window (none: all disabled, nothing checked).
    WindowHandle window{};
    if (CScopeFrame* frame = activeScopeFrame())
        if (const MeasureController* c = MeasureControllerOfView(frame->view()))
            window = c->viewWindow();
    const bool withView = window.id != 0;
    menu->clear();
    for (const MeasureObjectMenuItem& item : FillMeasureObjectMenu(window, withView)) {
        QAction* a = nullptr;
        if (item.id == 0) {
            a = menu->addAction(item.text); // a type past the command range: shown, inert
        } else {
            a = action(item.id, item.text);
            a->setText(item.text);
            menu->addAction(a);
        }
        a->setEnabled(item.enabled);
        a->setCheckable(item.checked);
        a->setChecked(item.checked);
    }
}
