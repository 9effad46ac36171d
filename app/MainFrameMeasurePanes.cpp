// The main frame's measurement list pane (along the bottom) and layer pane (on the left),
// fed by the measurement pane events.
#include "app/MainFrame.h"

#include "app/DefOptionSheet.h"

#include "measure/panes/LayerPane.h"
#include "measure/panes/MeasurePanes.h"
#include "measure/panes/MeasureListModel.h"
#include "measure/panes/MeasurementPane.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/ScreenDpi.h"
#include "view/ViewCommands.h"

#include <QApplication>

void CMainFrame::buildMeasurePanes()
{
    if (m_cfg.astronomy)
        return;
    auto* sheet = new CMeasurementPane(this);
    sheet->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                       QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::BottomDockWidgetArea, sheet);
    resizeDocks({sheet}, {ScaleDpiX(200)}, Qt::Vertical);
    m_panes[CMeasurementPane::kPaneId] = sheet;
    SetMeasureOptionsOpener(
        [this](int page) { ShowMeasureOptions(this, MeasureOptionsPage(page)); });

    auto* layers = new CLayerPane(this);
    layers->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                        QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::LeftDockWidgetArea, layers);
    // The layers share the column of the camera pane, whose panels keep their width.
    resizeDocks({layers}, {LeftPaneWidth(ScaleDpiX(260))}, Qt::Horizontal);
    m_panes[CLayerPane::kPaneId] = layers;

    const RegistryProfile* profile = m_cfg.profile;
    SetCsvUtf8Source([profile] {
        return profile &&
               profile->getInt(QStringLiteral("Settings"), QStringLiteral("CSVUTF8"), 0) != 0;
    });
    InstallMeasureListPaneHooks();
}

std::optional<bool> CMainFrame::measureListCommandState(uint32_t id) const
{
    if (id != ViewCmd::EditCopy)
        return std::nullopt;
    const CMeasurementPane* pane = MeasurementPane();
    const QWidget* focus = QApplication::focusWidget();
    if (!pane || !focus || !(focus == pane->list() || pane->list()->isAncestorOf(focus)))
        return std::nullopt;
    // Edit's Copy is Ctrl+C's menu item: with the focus in the list it copies the rows, all of
    // them when none is selected, as the key does there.
    return pane->list()->listModel()->rowCount() > 0;
}

bool CMainFrame::measureListCommand(uint32_t id)
{
    if (!measureListCommandState(id).value_or(false))
        return false;
    MeasurementPane()->list()->CopyRows();
    return true;
}
