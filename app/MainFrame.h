// The program's main window: MDI area, menus, toolbar, docking panes, status bar, message hub.
#pragma once

#include "app/ChildFrameKind.h"
#include "app/DeviceChangeTimers.h"
#include "app/FatalMessage.h"
#include "app/StatusBarLayout.h"
#include "platform/win/WindowMessage.h"

#include <QMainWindow>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class GlobalHotKeys;
class MessageWindow;
class QAction;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class RegistryProfile;
class UdevMonitor;
struct OemConfig;

struct MainFrameConfig {
    bool astronomy = false;
    QString windowTitle;                // the title rule with the per-language title
    QString statusTitle;                // the same without it
    RegistryProfile* profile = nullptr; // workspace state; may be null in tests
    const OemConfig* oem = nullptr;
    QString helpFolder; // where "<language>.pdf" help documents are looked for
    MessageSink messages;
    std::function<void(const QString& path)> openDocument;
    // Rescans the capture devices; true when the list changed.
    std::function<bool()> refreshDeviceList;
    // Names of the capture devices now, for the camera pane's list.
    std::function<QStringList()> deviceNames;
    bool watchDevices = true; // udev notifications (tests drive the timers themselves)
};

class CMainFrame : public QMainWindow, private TimerDriver {
public:
    explicit CMainFrame(MainFrameConfig config);
    ~CMainFrame() override;

    WindowHandle handle() const;
    QMdiArea* mdiArea() const { return m_mdi; }
    QDockWidget* pane(int id) const;
    QAction* command(uint32_t id) const;
    int32_t childKind() const { return m_kinds.kind(); }
    std::vector<uint32_t> statusPaneIds() const;
    DeviceChangeTimers& deviceTimers() { return m_deviceTimers; }
    const GlobalHotKeys* hotKeys() const { return m_hotKeys; }
    bool helpFileExists() const { return m_helpExists; }

    // Restores the saved window placement and panes; false when there was none.
    bool RestoreWorkspace();
    // Creates an MDI child around content and tells the status bar its kind (kindMessage,
    // posted with wParam 1 when the child is activated; 0 for none).
    QMdiSubWindow* OpenChildFrame(QWidget* content, uint32_t kindMessage, bool activate);
    // Closes every child frame but the spared one (null: none spared).
    void CloseImageFrames(QMdiSubWindow* spare);
    // Brings the window to the front (second start of the program).
    void ActivateFromOutside();
    // A stable number of a child frame, as message 1924 names the frame to spare.
    static uint64_t FrameNumber(const QMdiSubWindow* frame);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startTimer(uint32_t id, uint32_t periodMs) override;
    void stopTimer(uint32_t id) override;

    void buildMenus();
    QAction* action(uint32_t id, const QString& text);
    void hookDatabaseCommands();
    void updateDatabaseCommands();
    void buildToolbar();
    void buildPanes();
    void buildStatusBar();
    void layoutStatusBar();
    void registerMessages();
    void togglePane(int paneId);
    void showPane(intptr_t paneId);
    void hookTabBar();
    void showTabMenu(const QPoint& globalPos, QMdiSubWindow* frame);
    void onHotKey(int which);

    MainFrameConfig m_cfg;
    MessageWindow* m_hub = nullptr;
    QMdiArea* m_mdi = nullptr;
    QToolBar* m_toolbar = nullptr;
    std::map<int, QDockWidget*> m_panes;
    std::map<uint32_t, QAction*> m_actions;
    std::vector<std::pair<uint32_t, QWidget*>> m_statusPanes;
    ChildKindTracker m_kinds;
    DeviceChangeTimers m_deviceTimers;
    UdevMonitor* m_udev = nullptr;
    GlobalHotKeys* m_hotKeys = nullptr;
    bool m_helpExists = false;
    bool m_tabBarHooked = false;
};

// The program-wide main frame; null before it is created and after it is destroyed.
extern CMainFrame* MainFrame;

// The help document for the language ("<folder>/<lang>.pdf", else en.pdf); empty when none.
QString FindHelpFile(const QString& helpFolder, const QString& language);
