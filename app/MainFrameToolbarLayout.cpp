// The main toolbar's customisation: the dialog of 31174, drops of commands onto the bar, the
// buttons moved and removed with the mouse, the reset, and the arrangement kept in the
// profile for the rest of the session.
#include "app/FrameMenus.h"
#include "app/MainFrame.h"
#include "app/ToolMenus.h"
#include "app/ToolbarButtonDrag.h"
#include "app/ToolbarCustomizeDlg.h"
#include "app/ToolbarIcons.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "ui/ToolBarResources.h"
#include "ui/ToolTipMap.h"
#include "ui/widgets/ToolBarEx.h"

#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolBar>
#include <QToolButton>

#include <map>
#include <set>

namespace {

// The arrangement lives in the toolbar's own workspace key, which the start-up reset deletes:
// a customised bar never outlives the run that made it, so every start shows the resource's
// buttons (a button hidden once, or missing from an older arrangement, comes back).
const QString LayoutSection = QStringLiteral("Workspace\\MFCToolBar-1");
const QString LayoutEntry = QStringLiteral("Buttons");

bool IsCustomizePlace(const QAction* a)
{
    return a->objectName() == QLatin1String("CustomizeButtonPlace");
}

QAction* CustomizePlace(const QToolBar* bar)
{
    for (QAction* a : bar->actions())
        if (IsCustomizePlace(a))
            return a;
    return nullptr;
}

std::vector<ToolbarSlot> ResourceLayout(bool astronomy)
{
    std::vector<ToolbarSlot> layout;
    if (const ToolBarResource* r = FindToolBarResource(MainToolbarResource(astronomy)))
        for (const uint32_t id : r->buttons)
            layout.push_back({id, true});
    return layout;
}

} // namespace

void CMainFrame::OpenToolbarCustomize()
{
    if (m_customizeDialog) {
        m_customizeDialog->raise();
        m_customizeDialog->activateWindow();
        return;
    }
    auto* dialog = new CMFCToolBarsCustomizeDialogEx(
        this, menuBar(), m_toolbar,
        [this](uint32_t id, QAction* before) { DropCommandOnToolbar(id, before); },
        [this](bool on) { setToolMenuButtonsCustomising(on); });
    m_customizeDialog = dialog;
    dialog->show();
}

void CMainFrame::setToolMenuButtonsCustomising(bool customising)
{
    const bool was = m_toolbarCustomising;
    m_toolbarCustomising = customising;
    // While customising the bar's button drag swallows the clicks (a menu button stays
    // closed); the menu buttons drop their menus down at once otherwise, also when rebuilt.
    for (const uint32_t id : ToolMenuButtons()) {
        QAction* button = command(id);
        if (!button || !m_toolbar)
            continue;
        if (auto* tool = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(button)))
            tool->setPopupMode(QToolButton::InstantPopup);
    }
    if (was && !customising)
        saveToolbarLayout();
}

QAction* CMainFrame::toolbarAction(uint32_t id)
{
    QAction* a = command(id);
    if (!a)
        a = action(id, RegisteredToolTip(id).value_or(QString()));
    if (a->icon().isNull())
        a->setIcon(CommandIcon(id, style()));
    return a;
}

bool CMainFrame::DropCommandOnToolbar(uint32_t id, QAction* before)
{
    if (!m_toolbar || id == 0)
        return false;
    for (QAction* a : m_toolbar->actions())
        if (!a->isSeparator() && CMFCToolBarEx::CommandId(a) == id && !IsCustomizePlace(a))
            return false;
    QAction* a = toolbarAction(id);
    // A command without a picture shows its menu text, cleaned of dots and access keys.
    a->setIconText(CleanDroppedButtonText(a->text()));
    a->setVisible(true);
    if (!before || !m_toolbar->actions().contains(before))
        before = CustomizePlace(m_toolbar);
    m_toolbar->insertAction(before, a);
    return true;
}

std::vector<ToolbarSlot> CMainFrame::toolbarLayout() const
{
    std::vector<ToolbarSlot> layout;
    if (!m_toolbar)
        return layout;
    for (const QAction* a : m_toolbar->actions()) {
        if (IsCustomizePlace(a))
            continue;
        if (a->isSeparator())
            layout.push_back({0, true});
        else if (const uint32_t id = CMFCToolBarEx::CommandId(a))
            layout.push_back({id, a->isVisible()});
    }
    return layout;
}

void CMainFrame::applyToolbarLayout(const std::vector<ToolbarSlot>& layout)
{
    if (!m_toolbar)
        return;
    QAction* place = nullptr;
    std::map<uint32_t, QAction*> onBar;
    for (QAction* a : m_toolbar->actions()) {
        if (IsCustomizePlace(a)) {
            place = a;
            continue;
        }
        m_toolbar->removeAction(a);
        if (a->isSeparator() && a->parent() == m_toolbar)
            a->deleteLater();
        else if (const uint32_t id = CMFCToolBarEx::CommandId(a))
            onBar[id] = a;
    }
    std::set<uint32_t> placed;
    for (const ToolbarSlot& slot : layout) {
        if (slot.id == 0) {
            m_toolbar->insertSeparator(place);
            continue;
        }
        if (!placed.insert(slot.id).second)
            continue;
        const auto found = onBar.find(slot.id);
        QAction* a = found != onBar.end() ? found->second : toolbarAction(slot.id);
        m_toolbar->insertAction(place, a);
        a->setVisible(slot.visible);
    }
    // The buttons were made anew: the menu buttons drop their menus down again.
    setToolMenuButtonsCustomising(m_toolbarCustomising);
}

void CMainFrame::restoreToolbarLayout()
{
    if (!m_cfg.profile)
        return;
    const auto layout =
        ParseToolbarLayout(m_cfg.profile->getString(LayoutSection, LayoutEntry, QString()));
    if (layout.empty())
        return;
    std::vector<uint32_t> resource;
    for (const ToolbarSlot& slot : ResourceLayout(m_cfg.astronomy))
        resource.push_back(slot.id);
    // The resource's buttons with one more behind them is no arrangement of the user's: the
    // entry goes and the bar stays as built.
    if (IsResourcePlusOneButton(layout, resource)) {
        m_cfg.profile->store().deleteValue(m_cfg.profile->sectionPath(LayoutSection), LayoutEntry);
        return;
    }
    applyToolbarLayout(layout);
}

void CMainFrame::saveToolbarLayout() const
{
    if (m_cfg.profile && m_toolbar)
        m_cfg.profile->writeString(LayoutSection, LayoutEntry, ToolbarLayoutText(toolbarLayout()));
}

void CMainFrame::MoveToolbarButton(QAction* moved, QAction* before)
{
    if (!m_toolbar || !moved || moved == before || IsCustomizePlace(moved) ||
        !m_toolbar->actions().contains(moved))
        return;
    if (!before || !m_toolbar->actions().contains(before))
        before = CustomizePlace(m_toolbar);
    m_toolbar->removeAction(moved);
    m_toolbar->insertAction(before, moved);
    setToolMenuButtonsCustomising(m_toolbarCustomising);
    saveToolbarLayout();
}

void CMainFrame::RemoveToolbarButton(QAction* removed)
{
    if (!m_toolbar || !removed || IsCustomizePlace(removed) ||
        !m_toolbar->actions().contains(removed))
        return;
    m_toolbar->removeAction(removed);
    saveToolbarLayout();
}

bool CMainFrame::ConfirmToolbarReset()
{
    QMessageBox ask(QMessageBox::Warning, windowTitle(),
                    i18n_string(QStringLiteral("ids_resetask")),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    ask.setObjectName(QStringLiteral("ToolbarResetQuestion"));
    if (ask.exec() != QMessageBox::Ok)
        return false;
    resetToolbarLayout();
    return true;
}

void CMainFrame::installToolbarButtonDrag()
{
    ToolbarButtonDrag::Hooks hooks;
    hooks.customising = [this] { return m_toolbarCustomising; };
    hooks.endPlace = [this] { return CustomizePlace(m_toolbar); };
    hooks.move = [this](QAction* moved, QAction* before) { MoveToolbarButton(moved, before); };
    hooks.remove = [this](QAction* removed) { RemoveToolbarButton(removed); };
    hooks.contextMenu = [this](const QPoint& globalPos) {
        showBarContextMenu(BarMenuPlace::MainToolbar, globalPos);
    };
    m_buttonDrag = new ToolbarButtonDrag(m_toolbar, std::move(hooks));
}

void CMainFrame::resetToolbarLayout()
{
    applyToolbarLayout(ResourceLayout(m_cfg.astronomy));
    saveToolbarLayout();
}
