// CMainFrame: the context menus of the status-bar panes (message 1324): the file pane's
// document commands, the zoom pane's zoom steps, and the unit pane's units and grids.
#include "app/FrameMenus.h"
#include "app/MainFrame.h"
#include "app/MessageIds.h"

#include "platform/i18n/I18n.h"
#include "platform/win/MessageWindow.h"
#include "view/ViewServices.h"
#include "view/wnd/GridContextMenu.h"

#include <QAction>
#include <QMenu>
#include <QStatusBar>

#include <functional>

namespace {

QString MenuText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

} // namespace

QMenu* CMainFrame::CreateStatusPaneMenu(uint32_t paneId)
{
    const std::vector<MenuItemDef> items = StatusPaneMenuItems(paneId, m_cfg.astronomy);
    if (items.empty())
        return nullptr;
    // The items are the frame's own commands, as on its menus: they run the same way and show
    // the states the active window gives them now.
    auto* menu = new QMenu(this);
    const auto add = [this](QMenu* into, uint32_t id, const QString& text) {
        QAction* a = action(id, text);
        a->setText(text);
        into->addAction(a);
    };
    std::function<void(QMenu*, const std::vector<MenuItemDef>&)> fill =
        [&](QMenu* into, const std::vector<MenuItemDef>& list) {
            for (const MenuItemDef& item : list) {
                if (!item.items.empty()) {
                    fill(into->addMenu(MenuText(item.key)), item.items);
                } else if (item.id == 0) {
                    into->addSeparator();
                } else if (item.id == Cmd::LengthUnitFirst) {
                    // The length units in use, as many as the unit commands reach.
                    const ViewServices& s = TheViewServices();
                    const std::vector<ViewLengthUnit> units =
                        s.lengthUnits ? s.lengthUnits() : std::vector<ViewLengthUnit>{};
                    if (units.empty())
                        add(into, item.id, MenuText(item.key));
                    for (size_t k = 0;
                         k < units.size() && Cmd::LengthUnitFirst + k <= Cmd::LengthUnitLast; ++k) {
                        add(into, Cmd::LengthUnitFirst + uint32_t(k),
                            LengthUnitMenuText(units[k], k));
                        // The pixel stands apart from the calibrated units.
                        if (k == 0 && units.size() > 1)
                            into->addSeparator();
                    }
                } else if (item.id == Cmd::GridPresetFirst) {
                    fillGridPresetMenu(into);
                } else {
                    add(into, item.id, MenuText(item.key));
                }
            }
        };
    fill(menu, items);
    UpdateCommandUi();
    return menu;
}

void CMainFrame::registerStatusPaneMessages()
{
    m_hub->onMessage(Msg::StatusPaneMenu, [this](WindowMessage& m) -> intptr_t {
        QMenu* menu = CreateStatusPaneMenu(uint32_t(m.wParam));
        if (!menu)
            return 0;
        // The point is the bar's, x in the low word and y in the high word.
        const auto packed = uint32_t(m.lParam);
        const QPoint at(int16_t(packed & 0xFFFF), int16_t(packed >> 16));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(statusBar()->mapToGlobal(at));
        return 0;
    });
}
