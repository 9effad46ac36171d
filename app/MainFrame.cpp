// Main frame creation, its message hub, status-bar kinds, device-change timers and closing.
#include "app/MainFrame.h"

#include "app/FrameMenus.h"
#include "app/GlobalHotKeys.h"
#include "app/MessageIds.h"
#include "app/OemConfig.h"
#include "app/ToolbarIcons.h"
#include "app/UdevMonitor.h"
#include "app/ui/ScreenDpi.h"
#include "db/DbSession.h"
#include "platform/i18n/I18n.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/WindowMessages.h"
#include "view/PackedDib.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QUrl>

CMainFrame* MainFrame = nullptr;

namespace {

const char* const FrameNumberProperty = "orbFrameNumber";
const char* const KindMessageProperty = "orbKindMessage";

QString Tr(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// The camera pane's placeholder: the device list the camera pane will be built around.
class CameraListPlaceholder : public QWidget {
public:
    CameraListPlaceholder()
    {
        auto* stack = new QStackedLayout(this);
        m_list = new QListWidget;
        m_empty = new QLabel(Tr("ids_nocamera"));
        m_empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_empty->setContentsMargins(8, 16, 8, 8);
        m_empty->setEnabled(false);
        stack->addWidget(m_empty);
        stack->addWidget(m_list);
        m_stack = stack;
    }
    void fill(const QStringList& names)
    {
        m_list->clear();
        m_list->addItems(names);
        m_stack->setCurrentIndex(names.isEmpty() ? 0 : 1);
    }

private:
    QStackedLayout* m_stack;
    QListWidget* m_list;
    QLabel* m_empty;
};

} // namespace

QString FindHelpFile(const QString& helpFolder, const QString& language)
{
    if (helpFolder.isEmpty())
        return {};
    const QDir dir(helpFolder);
    if (language != QLatin1String("en")) {
        const QString own = dir.filePath(language + QStringLiteral(".pdf"));
        if (QFileInfo(own).isFile())
            return own;
    }
    const QString en = dir.filePath(QStringLiteral("en.pdf"));
    return QFileInfo(en).isFile() ? en : QString();
}

CMainFrame::CMainFrame(MainFrameConfig config) : m_cfg(std::move(config)), m_deviceTimers(*this)
{
    MainFrame = this;
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(m_cfg.windowTitle);
    setWindowIcon(ApplicationIcon());
    m_hub = new MessageWindow(this);

    m_mdi = new QMdiArea(this);
    m_mdi->setViewMode(QMdiArea::TabbedView);
    m_mdi->setTabsClosable(true);
    m_mdi->setTabsMovable(true);
    m_mdi->setDocumentMode(true);
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* frame) {
        if (!frame)
            return;
        const uint32_t kind = frame->property(KindMessageProperty).toUInt();
        if (kind != 0)
            PostMessage(handle(), kind, 1, 0);
    });
    hookTabBar();

    m_helpExists = !FindHelpFile(m_cfg.helpFolder, i18n_current().key).isEmpty();
    buildMenus();
    buildToolbar();
    buildPanes();
    buildStatusBar();
    registerMessages();

    if (m_cfg.watchDevices)
        m_udev = new UdevMonitor([this](DeviceEvent e) { m_deviceTimers.onDeviceEvent(e); }, this);
    m_hotKeys = new GlobalHotKeys(this, [this](HotKey key) { onHotKey(int(key)); });

    resize(ScaleDpiX(1280), ScaleDpiY(800));
}

CMainFrame::~CMainFrame()
{
    // The panes report their visibility while the base class destroys them; this object is
    // gone by then.
    for (const auto& [id, dock] : m_panes)
        dock->disconnect(this);
    if (MainFrame == this)
        MainFrame = nullptr;
}

WindowHandle CMainFrame::handle() const
{
    return m_hub->handle();
}

QDockWidget* CMainFrame::pane(int id) const
{
    const auto it = m_panes.find(id);
    return it == m_panes.end() ? nullptr : it->second;
}

QAction* CMainFrame::command(uint32_t id) const
{
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QAction* CMainFrame::action(uint32_t id, const QString& text)
{
    if (QAction* existing = command(id))
        return existing;
    auto* a = new QAction(text, this);
    a->setData(id);
    a->setEnabled(IsFrameCommandBuilt(id));
    m_actions[id] = a;
    return a;
}

void CMainFrame::buildMenus()
{
    std::function<void(QMenu*, const std::vector<MenuItemDef>&)> fill =
        [&](QMenu* menu, const std::vector<MenuItemDef>& items) {
            for (const MenuItemDef& item : items) {
                if (!item.items.empty()) {
                    fill(menu->addMenu(Tr(item.key)), item.items);
                } else if (item.id == 0) {
                    menu->addSeparator();
                } else {
                    menu->addAction(action(item.id, Tr(item.key)));
                }
            }
        };

    const std::vector<MenuItemDef> popups = FrameMenu(m_cfg.astronomy);
    std::vector<QMenu*> menus;
    for (const MenuItemDef& popup : popups) {
        QMenu* menu = menuBar()->addMenu(Tr(popup.key));
        fill(menu, popup.items);
        menus.push_back(menu);
    }

    // Extra programs of the OEM file under the Setup popup (microscope edition).
    if (!m_cfg.astronomy && m_cfg.oem && !m_cfg.oem->extras.empty()) {
        QMenu* setup = menus[SetupMenuIndex];
        setup->addSeparator();
        const QString lang = i18n_current().key;
        for (size_t i = 0; i < m_cfg.oem->extras.size(); ++i) {
            const auto& titles = m_cfg.oem->extras[i].titles;
            auto it = titles.find(lang);
            if (it == titles.end())
                it = titles.find(QStringLiteral("en"));
            const QString title = it == titles.end() ? QString() : it->second;
            // Running them joins with the program-launch service; shown until then.
            setup->addAction(action(uint32_t(Cmd::ExtraProgramFirst + i), title));
        }
    }

    // Without a help document the Help popup becomes a single About item.
    if (!m_helpExists) {
        QMenu* help = menus.back();
        QString about = command(Cmd::AppAbout)->text();
        while (about.endsWith(QLatin1Char('.')))
            about.chop(1);
        menuBar()->removeAction(help->menuAction());
        m_actions.erase(Cmd::HelpContents);
        QAction* item = command(Cmd::AppAbout);
        item->setText(about);
        menuBar()->addAction(item);
    }

    if (m_helpExists) {
        QAction* help = command(Cmd::HelpContents);
        help->setEnabled(true);
        connect(help, &QAction::triggered, this, [this] {
            const QString file = FindHelpFile(m_cfg.helpFolder, i18n_current().key);
            if (!file.isEmpty())
                QDesktopServices::openUrl(QUrl::fromLocalFile(file));
        });
    }
    connect(command(Cmd::AppExit), &QAction::triggered, this, &QWidget::close);
    hookDatabaseCommands();
    connect(command(Cmd::CloseAll), &QAction::triggered, this,
            [this] { CloseImageFrames(nullptr); });
    const std::pair<uint32_t, int> toggles[] = {
        {Cmd::PaneCamera, PaneId::Camera},     {Cmd::PaneFolders, PaneId::Folders},
        {Cmd::PaneUndo, PaneId::Undo},         {Cmd::PaneHistogram, PaneId::Histogram},
        {Cmd::PaneCount, PaneId::ObjectCount},
    };
    for (const auto& [id, paneId] : toggles)
        if (QAction* a = command(id)) {
            a->setCheckable(true);
            connect(a, &QAction::triggered, this, [this, paneId] { togglePane(paneId); });
        }
}

void CMainFrame::hookDatabaseCommands()
{
    QAction* drop = command(Cmd::DbDrop);
    QAction* disconnect = command(Cmd::DbDisconnect);
    if (!drop || !disconnect)
        return;
    connect(drop, &QAction::triggered, this, [] { OnDbDrop(); });
    connect(disconnect, &QAction::triggered, this, [] { OnDbDisconnect(); });
    // Enabled while there is a connection: checked whenever their menus open.
    for (QAction* a : {drop, disconnect})
        for (QObject* owner : a->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(owner))
                connect(
                    menu, &QMenu::aboutToShow, this, [this] { updateDatabaseCommands(); },
                    Qt::UniqueConnection);
    updateDatabaseCommands();
}

void CMainFrame::updateDatabaseCommands()
{
    const CDb* db = CurrentDb();
    if (QAction* drop = command(Cmd::DbDrop))
        drop->setEnabled(db && db->IsOpen());
    if (QAction* disconnect = command(Cmd::DbDisconnect))
        disconnect->setEnabled(db != nullptr);
}

void CMainFrame::buildToolbar()
{
    m_toolbar = addToolBar(Tr("ids_toolbar"));
    m_toolbar->setObjectName(QStringLiteral("MainToolbar"));
    m_toolbar->setIconSize(QSize(ScaleDpiX(20), ScaleDpiY(20)));
    for (uint32_t id : MainToolbarButtons(m_cfg.astronomy)) {
        if (id == 0) {
            m_toolbar->addSeparator();
            continue;
        }
        const QString tipKey = ToolbarTipKey(id, m_cfg.astronomy);
        const QString tip = tipKey.isEmpty() ? QString() : i18n_string(tipKey);
        QAction* a = command(id);
        if (!a)
            a = action(id, tip);
        if (a->icon().isNull())
            a->setIcon(CommandIcon(id, style()));
        if (!tip.isEmpty())
            a->setToolTip(tip);
        m_toolbar->addAction(a);
    }
    if (QAction* a = command(Cmd::PaneHistogramButton)) {
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this] { togglePane(PaneId::Histogram); });
    }
}

void CMainFrame::buildPanes()
{
    struct PaneDef {
        int id;
        const char* key;
        Qt::DockWidgetArea area;
    };
    std::vector<PaneDef> defs = {{PaneId::Camera, "ids_camera", Qt::LeftDockWidgetArea},
                                 {PaneId::Folders, "ids_folders", Qt::LeftDockWidgetArea},
                                 {PaneId::Undo, "ids_undoredo", Qt::LeftDockWidgetArea}};
    if (!m_cfg.astronomy)
        defs.push_back({PaneId::ObjectCount, "ids_objcount", Qt::BottomDockWidgetArea});
    defs.push_back({PaneId::Histogram, "ids_histogram", Qt::BottomDockWidgetArea});

    setDockOptions(AnimatedDocks | AllowTabbedDocks | AllowNestedDocks);
    for (const PaneDef& s : defs) {
        auto* dock = new QDockWidget(Tr(s.key), this);
        dock->setObjectName(QStringLiteral("Pane%1").arg(s.id));
        dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                          QDockWidget::DockWidgetFloatable);
        if (s.id == PaneId::Camera)
            dock->setWidget(new CameraListPlaceholder);
        else
            dock->setWidget(new QWidget);
        addDockWidget(s.area, dock);
        m_panes[s.id] = dock;
    }
    tabifyDockWidget(pane(PaneId::Camera), pane(PaneId::Folders));
    tabifyDockWidget(pane(PaneId::Folders), pane(PaneId::Undo));
    if (QDockWidget* count = pane(PaneId::ObjectCount))
        tabifyDockWidget(count, pane(PaneId::Histogram));
    resizeDocks({pane(PaneId::Camera)}, {ScaleDpiX(300)}, Qt::Horizontal);

    // First start: the camera pane in front, the bottom panes out of the way.
    if (QDockWidget* count = pane(PaneId::ObjectCount))
        count->hide();
    pane(PaneId::Histogram)->hide();
    pane(PaneId::Camera)->raise();

    for (const auto& [id, dock] : m_panes) {
        const uint32_t cmd = id == PaneId::Camera      ? Cmd::PaneCamera
                             : id == PaneId::Folders   ? Cmd::PaneFolders
                             : id == PaneId::Undo      ? Cmd::PaneUndo
                             : id == PaneId::Histogram ? Cmd::PaneHistogram
                                                       : Cmd::PaneCount;
        connect(dock, &QDockWidget::visibilityChanged, this, [this, cmd, id](bool) {
            const bool shown = !pane(id)->isHidden();
            if (QAction* a = command(cmd))
                a->setChecked(shown);
            if (id == PaneId::Histogram)
                if (QAction* b = command(Cmd::PaneHistogramButton))
                    b->setChecked(shown);
        });
    }
}

void CMainFrame::togglePane(int paneId)
{
    if (QDockWidget* dock = pane(paneId))
        dock->setVisible(dock->isHidden());
}

void CMainFrame::showPane(intptr_t paneId)
{
    if (paneId == -1) {
        menuBar()->show();
        m_toolbar->show();
        return;
    }
    QDockWidget* dock = pane(int(paneId));
    if (!dock)
        return;
    if (dock->isHidden() || dock->visibleRegion().isEmpty()) {
        dock->show();
        dock->raise();
    }
    if (QMdiSubWindow* active = m_mdi->activeSubWindow())
        active->setFocus();
}

void CMainFrame::buildStatusBar()
{
    statusBar()->setSizeGripEnabled(true);
    layoutStatusBar();
}

std::vector<uint32_t> CMainFrame::statusPaneIds() const
{
    std::vector<uint32_t> ids;
    for (const auto& [id, widget] : m_statusPanes)
        ids.push_back(id);
    return ids;
}

void CMainFrame::layoutStatusBar()
{
    for (auto& [id, widget] : m_statusPanes) {
        statusBar()->removeWidget(widget);
        delete widget;
    }
    m_statusPanes.clear();

    const std::vector<StatusPaneDef> panes = StatusBarLayout(m_kinds.kind(), m_cfg.astronomy);
    const QFontMetrics metrics(statusBar()->font());
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int maxWidth = screen ? screen->availableGeometry().width() : 1280;
    const std::vector<int32_t> widths = ComputePaneWidths(
        panes, maxWidth, [&](const QString& text) { return metrics.horizontalAdvance(text); },
        [](int32_t n) { return ScaleDpiX(n); });

    for (size_t i = 0; i < panes.size(); ++i) {
        const StatusPaneDef& pane = panes[i];
        auto* box = new QFrame;
        box->setObjectName(QStringLiteral("pane%1").arg(pane.id));
        box->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(4, 0, 4, 0);
        row->setSpacing(4);
        if (pane.icon == -1) {
            auto* icon = new QLabel;
            const int s = ScaleDpiX(16);
            icon->setPixmap(windowIcon().pixmap(s, s));
            row->addWidget(icon);
        }
        auto* text = new QLabel;
        text->setObjectName(QStringLiteral("text"));
        if (pane.id == 122)
            text->setText(m_cfg.statusTitle);
        row->addWidget(text, 1);
        // A stretching pane takes the remaining room of a narrow window.
        if (pane.stretch) {
            box->setMinimumWidth(std::min<int>(widths[i], ScaleDpiX(120)));
            statusBar()->addWidget(box, 1);
        } else {
            box->setFixedWidth(widths[i]);
            statusBar()->addPermanentWidget(box);
        }
        m_statusPanes.emplace_back(pane.id, box);
    }
    statusBar()->update();
}

void CMainFrame::registerMessages()
{
    m_hub->onMessage(Msg::OpenPath, [this](WindowMessage& m) -> intptr_t {
        if (auto path = m.takeBlock<QString>(); path && m_cfg.openDocument)
            m_cfg.openDocument(*path);
        return 0;
    });
    for (uint32_t kindMessage :
         {Msg::KindImage, Msg::KindVideo, Msg::KindBrowse, Msg::KindThumbnail, Msg::KindStitch,
          Msg::KindEdf, Msg::KindCompare, Msg::KindDatabase}) {
        m_hub->onMessage(kindMessage, [this](WindowMessage& m) -> intptr_t {
            if (m_kinds.onKindMessage(m.message, m.wParam))
                layoutStatusBar();
            return 0;
        });
    }
    m_hub->onMessage(Msg::ChildDestroyed, [this](WindowMessage&) -> intptr_t {
        if (m_kinds.onChildDestroyed(!m_mdi->subWindowList().isEmpty()))
            layoutStatusBar();
        return 0;
    });
    // Image results with no image window to show them in yet: the image is freed here.
    for (uint32_t imageMessage : {Msg::MosaicImage, Msg::EdfResult}) {
        m_hub->onMessage(imageMessage, [](WindowMessage& m) -> intptr_t {
            m.takeBlock<PackedDibPtr>().reset();
            return 0;
        });
    }
    m_hub->onMessage(Msg::RescanDevices, [this](WindowMessage&) -> intptr_t {
        if (m_cfg.refreshDeviceList && m_cfg.refreshDeviceList())
            PostMessage(handle(), Msg::CameraListChanged, 0, 1);
        return 0;
    });
    m_hub->onMessage(Msg::CameraListChanged, [this](WindowMessage& m) -> intptr_t {
        if (m.lParam != 0) {
            auto* list = static_cast<CameraListPlaceholder*>(pane(PaneId::Camera)->widget());
            list->fill(m_cfg.deviceNames ? m_cfg.deviceNames() : QStringList());
        }
        return 0;
    });
    // Live and playback windows come with the capture road; until then a stream record or a
    // path handed over for one finds no window and is freed.
    for (uint32_t liveMessage : {Msg::OpenStream, Msg::OpenVideo}) {
        m_hub->onMessage(liveMessage, [](WindowMessage& m) -> intptr_t {
            m.block.reset();
            return 0;
        });
    }
    m_hub->onMessage(Msg::VideoOpenFailed, [this](WindowMessage& m) -> intptr_t {
        const auto path = m.takeBlock<QString>();
        const uint32_t code = uint32_t(m.wParam);
        const char* key = "ids_videofilestartfail";
        if (code == 0x80040216u)
            key = "ids_filenofound";
        else if (code == 0x8004022Fu || code == 0x80040240u || code == 0x80040265u)
            key = "ids_videofileformat";
        if (m_cfg.messages)
            m_cfg.messages(MessageIcon::Exclamation,
                           QStringLiteral("%1\n%2").arg(Tr(key), path ? *path : QString()));
        return 0;
    });
    m_hub->onMessage(Msg::CloseImageFrames, [this](WindowMessage& m) -> intptr_t {
        QMdiSubWindow* spare = nullptr;
        for (QMdiSubWindow* frame : m_mdi->subWindowList())
            if (m.wParam != 0 && FrameNumber(frame) == m.wParam)
                spare = frame;
        CloseImageFrames(spare);
        return 0;
    });
    m_hub->onMessage(Msg::ShowPane, [this](WindowMessage& m) -> intptr_t {
        showPane(intptr_t(m.wParam) == -1 ? -1 : intptr_t(m.wParam));
        return 0;
    });
    // The start-up connection to the saved database; the browser opens only on Connect.
    m_hub->onMessage(Msg::DatabaseAutoConnect, [this](WindowMessage&) -> intptr_t {
        OnAutoConnectDb();
        updateDatabaseCommands();
        return 0;
    });
    // The downloaded-update runner exists only inside the program: nothing outside can post
    // window messages, and the single-instance socket carries a path and nothing else.
    m_hub->onMessage(Msg::RunDownloadedUpdate, [](WindowMessage&) -> intptr_t { return 0; });

    m_hub->onTimer([this](uint32_t id) {
        if (m_deviceTimers.onTimer(id))
            PostMessage(handle(), Msg::RescanDevices, 0, 0);
    });
}

void CMainFrame::startTimer(uint32_t id, uint32_t periodMs)
{
    m_hub->SetTimer(id, periodMs);
}

void CMainFrame::stopTimer(uint32_t id)
{
    m_hub->KillTimer(id);
}

void CMainFrame::onHotKey(int)
{
    // Both keys act on the live window (activate it, capture from it); without one they do
    // nothing.
}

uint64_t CMainFrame::FrameNumber(const QMdiSubWindow* frame)
{
    return frame ? frame->property(FrameNumberProperty).toULongLong() : 0;
}

QMdiSubWindow* CMainFrame::OpenChildFrame(QWidget* content, uint32_t kindMessage, bool activate)
{
    static uint64_t nextNumber = 1;
    m_kinds.setSuppressed(true);
    QMdiSubWindow* frame = m_mdi->addSubWindow(content);
    if (frame) {
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->setProperty(FrameNumberProperty, QVariant::fromValue<qulonglong>(nextNumber++));
        frame->setProperty(KindMessageProperty, kindMessage);
        connect(frame, &QObject::destroyed, this,
                [hub = handle()] { PostMessage(hub, Msg::ChildDestroyed, 0, 0); });
        frame->show();
    }
    m_kinds.setSuppressed(false);
    if (!frame)
        return nullptr;
    if (activate) {
        m_mdi->setActiveSubWindow(frame);
        if (kindMessage != 0)
            PostMessage(handle(), kindMessage, 1, 0);
    }
    hookTabBar();
    return frame;
}

void CMainFrame::CloseImageFrames(QMdiSubWindow* spare)
{
    // Image views that need saving are asked about once, together, when image frames exist;
    // every other child closes at once.
    for (QMdiSubWindow* frame : m_mdi->subWindowList())
        if (frame != spare)
            frame->close();
}

void CMainFrame::ActivateFromOutside()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

bool CMainFrame::RestoreWorkspace()
{
    if (!m_cfg.profile)
        return false;
    const auto geometry =
        m_cfg.profile->getBinary(QStringLiteral("Workspace"), QStringLiteral("FrameGeometry"));
    const auto state =
        m_cfg.profile->getBinary(QStringLiteral("Workspace"), QStringLiteral("FrameState"));
    if (!geometry || !state)
        return false;
    return restoreGeometry(*geometry) && restoreState(*state);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    CloseImageFrames(nullptr);
    if (!m_mdi->subWindowList().isEmpty()) {
        // A child refused to close: the program stays open.
        event->ignore();
        return;
    }
    if (m_cfg.profile) {
        m_cfg.profile->writeBinary(QStringLiteral("Workspace"), QStringLiteral("FrameGeometry"),
                                   saveGeometry());
        m_cfg.profile->writeBinary(QStringLiteral("Workspace"), QStringLiteral("FrameState"),
                                   saveState());
    }
    event->accept();
}

void CMainFrame::hookTabBar()
{
    if (m_tabBarHooked)
        return;
    QTabBar* bar = m_mdi->findChild<QTabBar*>();
    if (!bar)
        return;
    bar->installEventFilter(this);
    bar->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_tabBarHooked = true;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    auto* bar = qobject_cast<QTabBar*>(watched);
    if (!bar)
        return QMainWindow::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonDblClick) {
        // A double-click on the tab bar closes the active document window.
        if (QMdiSubWindow* active = m_mdi->activeSubWindow())
            active->close();
        return true;
    }
    if (event->type() == QEvent::ContextMenu) {
        auto* e = static_cast<QContextMenuEvent*>(event);
        const int index = bar->tabAt(e->pos());
        if (index >= 0) {
            // Selecting the tab activates its frame (tabs may have been moved).
            bar->setCurrentIndex(index);
            if (QMdiSubWindow* frame = m_mdi->activeSubWindow())
                showTabMenu(e->globalPos(), frame);
        }
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::showTabMenu(const QPoint& globalPos, QMdiSubWindow* frame)
{
    // Menu of non-image windows; the image windows' own menu joins with them. Tab groups do
    // not exist on this MDI area, so their four commands are not offered.
    QMenu menu(this);
    QAction* close = menu.addAction(Tr("ids_menu_close"));
    QAction* allButThis = menu.addAction(Tr("ids_menu_closeallbutthis"));
    QAction* video = menu.addAction(Tr("ids_menu_activatevideo"));
    video->setEnabled(false);
    QAction* chosen = menu.exec(globalPos);
    if (chosen == close)
        frame->close();
    else if (chosen == allButThis)
        CloseImageFrames(frame);
}
