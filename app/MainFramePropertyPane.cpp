// The main frame's measurement property pane: docked on the right, hidden until measuring
// shows it, and fed by the measurement pane events.
#include "app/MainFrame.h"

#include "measure/propgrid/PropertyPane.h"
#include "platform/win/ScreenDpi.h"

void CMainFrame::buildPropertyPane()
{
    if (m_cfg.astronomy)
        return;
    auto* dock = new CPropertyPane(this);
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    resizeDocks({dock}, {ScaleDpiX(260)}, Qt::Horizontal);
    dock->hide();
    m_panes[CPropertyPane::kPaneId] = dock;
    InstallPropertyPaneHooks();
}
