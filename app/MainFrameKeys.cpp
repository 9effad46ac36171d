// CMainFrame: the keyboard of the frame (accelerator table, Esc in full-screen mode) and the
// program-wide hot keys.
#include "app/FrameKeyDispatch.h"
#include "app/FrameMenus.h"
#include "app/GlobalHotKeys.h"
#include "app/MainFrame.h"
#include "app/MdiTabGroups.h"

#include "measure/tools/Tool.h"
#include "view/ViewCommands.h"
#include "view/wnd/ImageViewList.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include <map>

void CMainFrame::installKeyboard()
{
    const std::span<const AccelKey> table = FrameAccelerators(m_cfg.astronomy);
    FrameKeyHooks hooks;
    hooks.fullScreenView = []() -> QWidget* {
        CScopeFrame* live = LiveFrame();
        return live && LiveFullScreenActive() ? live->view() : nullptr;
    };
    hooks.leaveFullScreen = [] {
        // Posted: the view changes windows, which is not done inside its own key press.
        const QPointer<CScopeFrame> live = LiveFrame();
        if (live)
            QTimer::singleShot(0, live, [live] {
                if (live)
                    live->OnCommand(ViewCmd::FullScreen);
            });
    };
    hooks.runCommand = [this](uint32_t id) { return RunKeyCommand(id); };
    hooks.drawingViewFor = [](const QKeyEvent& key) -> QWidget* {
        const bool plain = (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
        if (key.key() != Qt::Key_Delete || !plain || !Tools().shapeCreationWindow)
            return nullptr;
        return FindViewByWindow(Tools().shapeCreationWindow);
    };
    hooks.drawingView = []() -> QWidget* {
        return Tools().shapeCreationWindow ? FindViewByWindow(Tools().shapeCreationWindow)
                                           : nullptr;
    };
    m_keys = new FrameKeyDispatch(this, table, std::move(hooks));

    // The menus show each command's keys; the dispatch alone acts on them (a shortcut of the
    // menu's own cannot fire: no menu is ever the focused widget).
    std::map<uint32_t, QList<QKeySequence>> keys;
    for (const AccelKey& entry : table)
        keys[entry.command].append(
            QKeySequence(QKeyCombination(entry.modifiers, Qt::Key(entry.key))));
    for (const auto& [id, sequences] : keys)
        if (QAction* a = command(id)) {
            a->setShortcuts(sequences);
            a->setShortcutContext(Qt::WidgetShortcut);
        }
}

bool CMainFrame::RunKeyCommand(uint32_t id)
{
    // The states as a menu opening now would show them.
    UpdateCommandUi();
    if (QAction* a = command(id)) {
        if (!a->isEnabled())
            return false;
        a->trigger();
        return true;
    }
    if (!CommandEnabled(id))
        return false;
    RouteCommand(id);
    return true;
}

void CMainFrame::ActivateLiveWindow()
{
    CScopeFrame* live = LiveFrame();
    if (!live)
        return;
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (FrameOfWidget(sub->widget()) == live)
            m_mdi->setActiveSubWindow(sub);
}

void CMainFrame::OnHotKey(int which)
{
    if (!LiveFrame())
        return;
    if (HotKey(which) == HotKey::VideoWindow)
        ActivateLiveWindow();
    else
        LiveFrame()->Capture();
}
