// Pane menu and caption tooltips of the program's docking panes.
#include "ui/widgets/DockablePaneEx.h"
#include "ui/MiscSettings.h"

#include "platform/i18n/I18n.h"
#include "ui/widgets/AutoHidePanes.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QMenu>

// Builds the caption menu of a dock widget and keeps its caption-button tooltips in the current
// language. A context-menu event on the caption has CreatePaneMenu fill a new menu, which
// LocalizePaneMenu trims and translates by position before the pane's own items are added. Whether
// the pane is auto-hidden is asked of CAutoHidePanes each time, not stored here.
bool LocalizePaneMenu(QMenu* menu)
{
    if (!menu)
        return true;
    QList<QAction*> items = menu->actions();
    if (items.size() > 2) {
        // For the menu from CreatePaneMenu this is Tabbed Document; Auto Hide then moves from
        // index 3 to 2 and Hide from 4 to 3, in step with the keys below. A second call on the
        // same menu would remove Auto Hide.
        QAction* third = items[2];
        menu->removeAction(third);
        third->deleteLater();
    }
    if (i18n_current().key == QLatin1String("en"))
        return true;
    static const char* const keys[] = {"ids_panefloating", "ids_panedocking", "ids_paneautohide",
                                       "ids_panehide"};
    // Read again because the earlier list still holds the removed action, which would put the
    // later texts on the wrong items.
    items = menu->actions();
    for (int i = 0; i < 4 && i < items.size(); ++i) {
        const std::optional<QString> text = i18n_find(QString::fromLatin1(keys[i]));
        if (text && !text->isEmpty())
            items[i]->setText(*text);
    }
    return true;
}

CDockablePaneEx::CDockablePaneEx(const QString& title, QWidget* parent) : QDockWidget(title, parent)
{
    LocalizeCaptionButtons();
}

void CDockablePaneEx::LocalizeCaptionButtons()
{
    if (auto* close = findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_closebutton")))
        close->setToolTip(i18n_string(QStringLiteral("ids_close")));
    if (auto* pin = findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_floatbutton")))
        pin->setToolTip(StripMnemonic(i18n_string(QStringLiteral("ids_panefloating"))));
}

QMenu* CDockablePaneEx::CreatePaneMenu(QWidget* parent)
{
    CAutoHidePanes* panes = CAutoHidePanes::Of(this);
    const bool autoHidden = panes && panes->IsAutoHidden(this);
    auto* menu = new QMenu(parent);
    QAction* floating = menu->addAction(QStringLiteral("&Floating"));
    floating->setCheckable(true);
    floating->setChecked(isFloating());
    floating->setEnabled(features().testFlag(DockWidgetFloatable) && !autoHidden);
    // Sets a fixed state instead of following the check mark, so choosing the ticked item does not
    // undo it.
    connect(floating, &QAction::triggered, this, [this] { setFloating(true); });
    QAction* docking = menu->addAction(QStringLiteral("&Docking"));
    docking->setCheckable(true);
    docking->setChecked(!isFloating());
    connect(docking, &QAction::triggered, this, [this] { setFloating(false); });
    menu->addAction(QStringLiteral("Tabbed &Document"))->setEnabled(false);
    // Auto Hide sends a docked pane to the strip at its edge of the main window, and docks an
    // auto-hidden one again.
    QAction* autoHide = menu->addAction(QStringLiteral("&Auto Hide"));
    autoHide->setCheckable(true);
    autoHide->setChecked(autoHidden);
    autoHide->setEnabled(panes && (autoHidden || (!isFloating() && isVisible())));
    connect(autoHide, &QAction::triggered, this, [this] {
        if (CAutoHidePanes* owner = CAutoHidePanes::Of(this)) {
            if (owner->IsAutoHidden(this))
                owner->Restore(this);
            else
                owner->AutoHide(this);
        }
    });
    QAction* hide = menu->addAction(QStringLiteral("&Hide"));
    hide->setEnabled(features().testFlag(DockWidgetClosable));
    connect(hide, &QAction::triggered, this, [this] {
        // An auto-hidden pane is hidden from its dock place, so the pane command brings it
        // back there.
        if (CAutoHidePanes* owner = CAutoHidePanes::Of(this); owner && owner->IsAutoHidden(this))
            owner->Restore(this);
        close();
    });
    // Runs before the pane's own items are added, so the work by position cannot touch them.
    LocalizePaneMenu(menu);
    if (m_addItems)
        m_addItems(menu);
    return menu;
}

void CDockablePaneEx::contextMenuEvent(QContextMenuEvent* event)
{
    // Only the caption opens the pane menu; the content has menus of its own.
    const int captionBottom = widget() ? widget()->geometry().top() : height();
    // The content's top edge marks the caption's height: with content starting at y 24, a click at
    // 23 opens the menu and one at 24 goes to the base class. Without a content widget the whole
    // pane counts as caption.
    if (event->pos().y() >= captionBottom) {
        QDockWidget::contextMenuEvent(event);
        return;
    }
    QMenu* menu = CreatePaneMenu(this);
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

bool CDockablePaneEx::event(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        LocalizeCaptionButtons();
    return QDockWidget::event(event);
}
