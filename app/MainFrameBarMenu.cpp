// The context menu of the frame's bars: which bar a right click hit and the menu it shows.
#include "app/MainFrame.h"
#include "app/ToolbarButtonDrag.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/ToolBarEx.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

QMenu* CMainFrame::CreateBarContextMenu(BarMenuPlace place)
{
    UpdateCommandUi();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("BarContextMenu"));
    for (const MenuItemDef& item : BarContextMenuItems(m_cfg.astronomy, place)) {
        if (item.id == 0) {
            menu->addSeparator();
            continue;
        }
        // The menu's own texts; state and effect are those of the frame's command.
        QAction* target = command(item.id);
        QAction* entry = menu->addAction(MenuItemCaption(item));
        entry->setData(item.id);
        if (!target)
            continue;
        entry->setEnabled(target->isEnabled());
        entry->setCheckable(target->isCheckable());
        entry->setChecked(target->isChecked());
        connect(entry, &QAction::triggered, target, [target] { target->trigger(); });
    }
    return menu;
}

void CMainFrame::contextMenuEvent(QContextMenuEvent* event)
{
    event->ignore();
    if (event->reason() != QContextMenuEvent::Mouse)
        return;
    std::optional<BarMenuPlace> place;
    QWidget* child = childAt(event->pos());
    if (!child)
        place = BarMenuPlace::FrameBars; // the free room of the frame's bar area
    for (QWidget* w = child; w && w != this && !place; w = w->parentWidget()) {
        if (w == m_toolbar)
            place = BarMenuPlace::MainToolbar;
        else if (w == menuBar())
            place = BarMenuPlace::FrameBars;
        else if (auto* dock = qobject_cast<QDockWidget*>(w)) {
            // A pane's own contents have menus of their own.
            if (dock->widget() && dock->widget()->isAncestorOf(child))
                return;
            place = BarMenuPlace::OtherBar;
        } else if (qobject_cast<QToolBar*>(w)) {
            place = BarMenuPlace::OtherBar;
        }
    }
    if (!place)
        return;
    event->accept();
    showBarContextMenu(*place, event->globalPos());
}

void CMainFrame::showBarContextMenu(BarMenuPlace place, const QPoint& globalPos)
{
    if (place != BarMenuPlace::OtherBar) {
        // Arranging buttons knows no context menu; a locked bar only beeps.
        if (m_buttonDrag && m_buttonDrag->dragging())
            return;
        if (m_toolbarCustomising) {
            if (const auto* bar = dynamic_cast<const CMFCToolBarEx*>(m_toolbar);
                bar && bar->IsLocked())
                QApplication::beep();
            return;
        }
    }
    QMenu* menu = CreateBarContextMenu(place);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}
