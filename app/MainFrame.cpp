// Main frame creation, its message hub, status-bar kinds, device-change timers and closing.
#include "app/MainFrame.h"
#include "platform/win/FileNameText.h"
#include "platform/win/FileUriList.h"
#include "view/ViewServices.h"

#include "analysis/widgets/HistogramPane.h"
#include "app/AnalysisServices.h"
#include "app/FrameMenus.h"
#include "app/GlobalHotKeys.h"
#include "app/MdiTabColors.h"
#include "app/MdiTabGroups.h"
#include "multiimage/wnd/StitchServices.h"
#include "app/MessageIds.h"
#include "app/OemConfig.h"
#include "app/RecentFileList.h"
#include "app/StatusPane.h"
#include "app/TargetBox.h"
#include "app/ToolMenus.h"
#include "app/ToolbarIcons.h"
#include "app/UdevMonitor.h"
#include "app/WindowsManagerDlg.h"
#include "camerapane/wnd/CameraPane.h"
#include "count/wnd/CountResultPane.h"
#include "db/DbSession.h"
#include "image/PackedDib.h"
#include "image/SaveState.h"
#include "measure/panes/LayerPane.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/propgrid/PropertyPane.h"
#include "measure/tools/Tool.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/CommandTarget.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/ScreenDpi.h"
#include "platform/win/WindowMessages.h"
#include "ui/ThemeColors.h"
#include "ui/widgets/AutoHidePanes.h"
#include "ui/widgets/DockablePaneEx.h"
#include "ui/widgets/SmallDialogs.h"
#include "ui/widgets/ToolBarEx.h"
#include "ui/widgets/UiStyleSwitch.h"
#include "view/GridLines.h"
#include "view/wnd/GridManDlg.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"
#include "view/wnd/UrImplPane.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWidgetAction>
#include <cstring>

#include <algorithm>
#include <set>

CMainFrame* MainFrame = nullptr;

namespace {

// The object name of the tab style each tab group's bar owns.
const QString CMdiTabStyleName = QStringLiteral("MdiTabStyle");

const char* const FrameNumberProperty = "orbFrameNumber";
const char* const KindMessageProperty = "orbKindMessage";

QString MainFrameText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

} // namespace

QString FindHelpFile(const QString& helpFolder, const QString& language)
{
    if (helpFolder.isEmpty())
        return {};
    if (language != QLatin1String("en")) {
        const QString own = QDir(helpFolder).filePath(language + QStringLiteral(".pdf"));
        if (IsRegularFilePath(own))
            return own;
    }
    const QString en = QDir(helpFolder).filePath(QStringLiteral("en.pdf"));
    return IsRegularFilePath(en) ? en : QString();
}

CMainFrame::CMainFrame(MainFrameConfig config) : m_cfg(std::move(config)), m_deviceTimers(*this)
{
    MainFrame = this;
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(m_cfg.windowTitle);
    setWindowIcon(ApplicationIcon());
    m_hub = new MessageWindow(this);
    if (m_cfg.profile)
        m_objectRows =
            m_cfg.profile->getInt(QStringLiteral("CountResult"), QStringLiteral("Object"), 1) != 0;

    m_mdi = new CMdiTabGroups(this);
    setCentralWidget(m_mdi);
    setAcceptDrops(true);
    m_mdi->onGroupsChanged = [this] {
        hookTabBars();
        LocaliseTabButtons();
        // Every window's room changed: once the groups are laid out, compare windows fit their
        // images into the panes they have now.
        QTimer::singleShot(0, this, [this] { RefitCompareWindows(); });
    };
    m_mdi->onSubWindowActivated = [this](QMdiSubWindow* frame) {
        RequestCommandUpdate();
        // The panes follow the active image view (the undo pane shows none for other windows).
        const auto* scope = frame ? dynamic_cast<CScopeFrame*>(frame->widget()) : nullptr;
        if (scope && scope->view()) {
            scope->view()->OnActivateView(true);
        } else {
            // A shape still being drawn in an image window ends as the user leaves it.
            FinishToolCreationElsewhere(WindowHandle{});
            CUrImplPane::ShowUndoHistory(nullptr);
        }
        if (CCountResultPane* count = CCountResultPane::Instance(); count && frame)
            count->UpdateForImage(scope ? scope->view() : nullptr, true);
        if (!frame)
            return;
        const uint32_t kind = frame->property(KindMessageProperty).toUInt();
        if (kind != 0)
            PostMessage(handle(), kind, 1, 0);
    };
    hookTabBars();

    m_helpExists = !FindHelpFile(m_cfg.helpFolder, i18n_current().key).isEmpty();
    buildMenus();
    buildToolbar();
    restoreToolbarLayout();
    buildPanes();
    buildPropertyPane();
    buildMeasurePanes();
    buildStatusBar();
    registerMessages();

    if (m_cfg.watchDevices)
        m_udev = new UdevMonitor([this](DeviceEvent e) { m_deviceTimers.onDeviceEvent(e); }, this);
    m_hotKeys = new GlobalHotKeys(this, [this](HotKey key) { OnHotKey(int(key)); });
    installKeyboard();

    // The style in use was applied before the frame existed; later switches tell the frame.
    ApplyThemeColors();
    AddThemeListener(this, [this] { ApplyThemeColors(); });

    resize(ScaleDpiX(1280), ScaleDpiY(800));
    // Command states as the application and the clipboard have them once the frame is up.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, [this] { RequestCommandUpdate(); });
    RequestCommandUpdate();
}

CMainFrame::~CMainFrame()
{
    // The panes report their visibility while the base class destroys them; this object is
    // gone by then.
    for (const auto& [id, dock] : m_panes)
        dock->disconnect(this);
    // The zoom box loses the focus while the base class hides the window, and its combo box
    // then reports the text as chosen.
    if (m_zoomBox) {
        m_zoomBox->disconnect(this);
        if (QLineEdit* edit = m_zoomBox->lineEdit())
            edit->disconnect(this);
    }
    // The tab groups report their last activation while the base class destroys them.
    m_mdi->onSubWindowActivated = nullptr;
    m_mdi->onGroupsChanged = nullptr;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->disconnect(this);
    if (MainFrame == this)
        MainFrame = nullptr;
    // Stitching windows closed with the base class stop without this object.
    TheStitchServices() = {};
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
    // Document and application commands go the command road; the frame's own commands are
    // connected where they are built.
    connect(a, &QAction::triggered, this, [this, id] { RouteCommand(id); });
    return a;
}

void CMainFrame::buildMenus()
{
    std::function<void(QMenu*, const std::vector<MenuItemDef>&)> fill =
        [&](QMenu* menu, const std::vector<MenuItemDef>& items) {
            for (const MenuItemDef& item : items) {
                const QString caption = MenuItemCaption(item);
                if (!item.items.empty()) {
                    fill(menu->addMenu(caption), item.items);
                } else if (item.id == 0) {
                    menu->addSeparator();
                } else {
                    menu->addAction(action(item.id, caption));
                }
            }
        };

    const std::vector<MenuItemDef> popups = FrameMenu(m_cfg.astronomy);
    std::vector<QMenu*> menus;
    for (const MenuItemDef& popup : popups) {
        QMenu* menu = menuBar()->addMenu(MainFrameText(popup.key));
        fill(menu, popup.items);
        menus.push_back(menu);
    }

    // The camera menu heads the Capture popup; it is filled from the camera list.
    for (size_t i = 0; i < popups.size(); ++i)
        if (std::strcmp(popups[i].key, "ids_menu_capturepopup") == 0) {
            QMenu* capture = menus[i];
            m_cameraMenu = new QMenu(MainFrameText("ids_camera"), capture);
            m_cameraMenu->setObjectName(QStringLiteral("CameraMenu"));
            QAction* first = capture->actions().value(0);
            capture->insertMenu(first, m_cameraMenu);
            capture->insertSeparator(first);
            BuildCameraMenu();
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
            QAction* extra = action(uint32_t(Cmd::ExtraProgramFirst + i), title);
            setup->addAction(extra);
            connect(extra, &QAction::triggered, this, [this, i] {
                if (!m_cfg.oem || i >= m_cfg.oem->extras.size())
                    return;
                const ExtraEntry& entry = m_cfg.oem->extras[i];
                OpenExtraProgram(
                    ExtraProgramPath(m_cfg.programFolder, entry.x64Path, entry.x86Path));
            });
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
                QDesktopServices::openUrl(QUrl::fromEncoded(FileUri(file)));
        });
    }
    connect(command(Cmd::AppExit), &QAction::triggered, this, &QWidget::close);
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandUi(); });
    // The grid presets' popup lists the preset names afresh whenever it opens.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        if (menu->actions().contains(command(30210)))
            connect(menu, &QMenu::aboutToShow, this, [this, menu] {
                fillGridPresetMenu(menu);
                UpdateCommandUi();
            });
    // The report templates' popup lists the report folder afresh whenever it opens (at most
    // 32, Word templates first).
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        if (menu->actions().contains(command(30650)))
            connect(menu, &QMenu::aboutToShow, this, [this, menu] {
                menu->clear();
                const ViewServices& s = TheViewServices();
                const QStringList names = s.reportTemplates ? s.reportTemplates() : QStringList();
                if (names.isEmpty()) {
                    QAction* none = action(30650, QString());
                    none->setText(MainFrameText("ids_none"));
                    menu->addAction(none);
                }
                for (qsizetype i = 0; i < names.size() && i < 32; ++i) {
                    QString text = names[i];
                    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
                    QAction* a = action(uint32_t(30650 + i), text);
                    a->setText(text);
                    menu->addAction(a);
                }
                UpdateCommandUi();
            });
    // The preferences sheet: Preferences, the grid settings, and the camera pane's settings
    // item.
    action(PrefCmd::CameraPaneMisc, MainFrameText("ids_settings") + QStringLiteral("..."));
    for (uint32_t id : {PrefCmd::Preferences, PrefCmd::GridSettings, PrefCmd::CameraPaneMisc})
        connect(command(id), &QAction::triggered, this, [this, id] {
            if (m_cfg.showPreferences)
                m_cfg.showPreferences(id);
        });
    connect(command(PrefCmd::GridPresetManager), &QAction::triggered, this,
            [this] { ManageGridPresets(this); });

    // The recent files, listed afresh whenever the popup opens.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        if (menu->actions().contains(command(Cmd::RecentFileFirst)))
            m_recentMenu = menu;
    if (m_recentMenu) {
        connect(m_recentMenu, &QMenu::aboutToShow, this,
                [this] { fillRecentFileMenu(m_recentMenu); });
        fillRecentFileMenu(m_recentMenu);
    }

    // Clear Cache has no menu entry: only its key (Ctrl+Shift+Alt+C) reaches it.
    QAction* clearCache = action(Cmd::ClearThumbnailCache, QString());
    connect(clearCache, &QAction::triggered, this, [this] {
        if (m_cfg.clearThumbnailCache)
            m_cfg.clearThumbnailCache();
    });
    hookDatabaseCommands();
    connect(command(Cmd::CloseAll), &QAction::triggered, this,
            [this] { CloseImageFrames(nullptr); });
    connect(command(Cmd::WindowsDialog), &QAction::triggered, this, [this] {
        CMFCWindowsManagerDialogEx dialog(m_mdi, this);
        dialog.exec();
    });
    const std::pair<uint32_t, int> toggles[] = {
        {Cmd::PaneCamera, PaneId::Camera},     {Cmd::PaneFolders, PaneId::Folders},
        {Cmd::PaneUndo, PaneId::Undo},         {Cmd::PaneHistogram, PaneId::Histogram},
        {Cmd::PaneCount, PaneId::ObjectCount}, {Cmd::PaneMeasureProperties, CPropertyPane::kPaneId},
        {Cmd::PaneMeasureSheet, CMeasurementPane::kPaneId}, {Cmd::PaneLayers, CLayerPane::kPaneId},
    };
    for (const auto& [id, paneId] : toggles)
        if (QAction* a = command(id)) {
            a->setCheckable(true);
            connect(a, &QAction::triggered, this, [this, paneId] { togglePane(paneId); });
        }
}

void CMainFrame::fillGridPresetMenu(QMenu* menu)
{
    menu->clear();
    const auto& presets = TheGridPresets();
    if (presets.empty()) {
        QAction* none = action(30210, QString());
        none->setText(MainFrameText("ids_na"));
        menu->addAction(none);
    }
    for (size_t i = 0; i < presets.size() && i < MaxGridPresetCommands; ++i) {
        // A name's ampersands show as themselves, not as mnemonics.
        QString text = presets[i].name;
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* a = action(uint32_t(30210 + i), text);
        a->setText(text);
        menu->addAction(a);
    }
}

void CMainFrame::fillRecentFileMenu(QMenu* menu)
{
    // The first entry's action stands for the empty list (its first text, disabled); the
    // entries of the list are actions of the menu itself.
    QAction* first = command(Cmd::RecentFileFirst);
    for (QAction* a : menu->actions()) {
        if (a == first)
            continue;
        menu->removeAction(a);
        a->deleteLater();
    }
    const int count = m_cfg.recentFiles ? int(m_cfg.recentFiles->paths().size()) : 0;
    first->setVisible(count == 0);
    first->setEnabled(false);
    for (int i = 0; i < count; ++i) {
        const QString path = m_cfg.recentFiles->paths()[i];
        QAction* entry = menu->addAction(m_cfg.recentFiles->MenuText(i, CurrentFolderPath()));
        entry->setData(Cmd::RecentFileFirst + uint32_t(i));
        entry->setToolTip(path);
        connect(entry, &QAction::triggered, this, [this, path] {
            if (m_cfg.openDocument)
                m_cfg.openDocument(path);
        });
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
    // Enabled while there is a connection: checked whenever their menus open (once per menu:
    // a unique connection cannot be made to a lambda).
    std::set<QMenu*> menus;
    for (QAction* a : {drop, disconnect})
        for (QObject* owner : a->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(owner))
                menus.insert(menu);
    for (QMenu* menu : menus)
        connect(menu, &QMenu::aboutToShow, this, [this] { updateDatabaseCommands(); });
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
    auto* bar = new CMFCToolBarEx(MainFrameText("ids_toolbar"), this);
    bar->setObjectName(QStringLiteral("MainToolbar"));
    addToolBar(bar);
    m_toolbar = bar;
    bar->LoadToolBarWithTips(MainToolbarResource(m_cfg.astronomy), false,
                             MainToolbarTips(m_cfg.astronomy), [this](uint32_t id) -> QAction* {
                                 if (id == Cmd::TargetBox)
                                     return buildTargetBox();
                                 if (id == Cmd::ZoomBox)
                                     return buildZoomBox();
                                 if (id == Cmd::UnitBox && !m_cfg.astronomy)
                                     return buildUnitBox();
                                 if (id == Cmd::MagnificationBox && !m_cfg.astronomy)
                                     return buildMagnificationBox();
                                 QAction* a = command(id);
                                 if (!a)
                                     a = action(id, RegisteredToolTip(id).value_or(QString()));
                                 if (a->icon().isNull())
                                     a->setIcon(CommandIcon(id, style()));
                                 return a;
                             });
    if (QAction* a = command(Cmd::PaneHistogramButton)) {
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this] { togglePane(PaneId::Histogram); });
    }
    if (!m_cfg.astronomy)
        buildToolMenuButtons();
    // The go-to-folder button: a click opens the folder of what the live camera does, the
    // arrow (or a click while it does nothing) the two folders to choose from.
    if (QAction* goTo = command(Cmd::GoToFolder)) {
        auto* menu = new QMenu(this);
        menu->addAction(action(Cmd::RecordFolder, MainFrameText("ids_menu_recordfolder")));
        menu->addAction(action(Cmd::ImageFolder, MainFrameText("ids_menu_imagefolder")));
        goTo->setMenu(menu);
        if (auto* tool = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(goTo)))
            tool->setPopupMode(QToolButton::MenuButtonPopup);
    }
    buildCustomizeButton();
    installToolbarButtonDrag();
}

void CMainFrame::buildToolMenuButtons()
{
    // A click on a measurement-tool button drops its menu of tools down.
    for (const uint32_t id : ToolMenuButtons()) {
        QAction* button = command(id);
        if (!button)
            continue;
        auto* menu = new QMenu(this);
        for (const ToolMenuItem& item : ToolButtonMenu(id))
            menu->addAction(action(item.id, QString::fromLatin1(item.caption)));
        button->setMenu(menu);
        if (auto* tool = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(button)))
            tool->setPopupMode(QToolButton::InstantPopup);
    }
    buildMeasureObjectMenu();
}

void CMainFrame::buildCustomizeButton()
{
    // The customise button closes the toolbar: a drop-down with the quick show/hide list of
    // the toolbar's buttons and the Customize command.
    m_customize = new QToolButton(m_toolbar);
    m_customize->setObjectName(QStringLiteral("CustomizeButton"));
    m_customize->setText(MainFrameText("ids_customize"));
    m_customize->setToolTip(MainFrameText("ids_customize"));
    m_customize->setArrowType(Qt::DownArrow);
    m_customize->setAutoRaise(true);
    m_customize->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_customize);
    m_customize->setMenu(menu);
    connect(action(Cmd::CustomizeToolbar, MainFrameText("ids_toolbarcustomize")),
            &QAction::triggered, this, [this] { OpenToolbarCustomize(); });
    connect(action(Cmd::ToolbarReset, MainFrameText("ids_menu_toolbarreset")), &QAction::triggered,
            this, [this] { ConfirmToolbarReset(); });
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillCustomizeMenu(menu); });
    fillCustomizeMenu(menu);
    QAction* placed = m_toolbar->addWidget(m_customize);
    placed->setObjectName(QStringLiteral("CustomizeButtonPlace"));
}

void CMainFrame::fillCustomizeMenu(QMenu* menu)
{
    menu->clear();
    QMenu* buttons = menu->addMenu(MainFrameText("ids_addrbtn"));
    for (QAction* a : m_toolbar->actions()) {
        if (a->isSeparator() || a->objectName() == QLatin1String("CustomizeButtonPlace"))
            continue;
        QString text = a->text();
        if (text.isEmpty())
            text = a->toolTip();
        if (text.isEmpty() && a->data().toUInt() == Cmd::TargetBox)
            text = MainFrameText("ids_target");
        QAction* item = buttons->addAction(a->icon(), text);
        item->setCheckable(true);
        item->setChecked(a->isVisible());
        connect(item, &QAction::toggled, a, &QAction::setVisible);
    }
    buttons->addSeparator();
    QAction* reset = buttons->addAction(MainFrameText("ids_toolbarreset"));
    connect(reset, &QAction::triggered, this, [this] { ConfirmToolbarReset(); });
    menu->addSeparator();
    menu->addAction(action(Cmd::CustomizeToolbar, MainFrameText("ids_toolbarcustomize")));
}

QAction* CMainFrame::buildTargetBox()
{
    // Its tooltip comes from the toolbar's table, its field in the theme colours.
    m_targetBox = new CMFCToolBarComboBoxButtonTooltip(Cmd::TargetBox, m_toolbar);
    m_targetBox->setObjectName(QStringLiteral("TargetBox"));
    m_targetBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* placed = new QWidgetAction(this);
    placed->setDefaultWidget(m_targetBox);
    placed->setData(Cmd::TargetBox);
    m_actions[Cmd::TargetBox] = placed;
    FillTargetBox(m_cfg.targets, m_cfg.currentTarget);
    connect(m_targetBox, &QComboBox::activated, this, [this](int index) {
        if (m_cfg.targetChosen)
            m_cfg.targetChosen(TargetOfBoxIndex(m_targets, index));
        if (QMdiSubWindow* active = m_mdi->activeSubWindow())
            active->setFocus();
    });
    return placed;
}

void CMainFrame::FillTargetBox(const QStringList& targets, const QString& current)
{
    if (!m_targetBox)
        return;
    m_targets = targets;
    const QSignalBlocker quiet(m_targetBox);
    m_targetBox->clear();
    m_targetBox->addItems(targets);
    m_targetBox->addItem(MainFrameText("ids_na"));
    m_targetBox->setCurrentIndex(TargetBoxIndex(targets, current));
    // As wide as the widest entry, and never narrower than 80 pixels at 96 DPI.
    const QFontMetrics metrics(m_targetBox->font());
    int width =
        std::max(ScaleDpiX(80), metrics.horizontalAdvance(MainFrameText("ids_na")) + ScaleDpiX(24));
    for (const QString& name : targets)
        width = std::max(width, metrics.horizontalAdvance(name) + ScaleDpiX(24));
    m_targetBox->setMinimumWidth(width);
    m_targetBox->update();
}

int CMainFrame::LeftPaneWidth(int wanted) const
{
    // The camera pane shows its panels whole at first; the user may make it narrower (it then
    // scrolls sideways) or wider.
    return std::max(wanted, m_cameraPane ? m_cameraPane->sizeHint().width() : 0);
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
    m_autoHide = new CAutoHidePanes(this);
    for (const PaneDef& s : defs) {
        auto* dock = new CDockablePaneEx(MainFrameText(s.key), this);
        dock->setObjectName(QStringLiteral("Pane%1").arg(s.id));
        dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                          QDockWidget::DockWidgetFloatable);
        if (s.id == PaneId::Camera) {
            dock->setWidget(buildCameraPane());
            // The camera pane's own items under the docking items, then the preferences at
            // Misc.
            dock->setPaneMenuItems([this](QMenu* menu) {
                if (m_cameraPane)
                    m_cameraPane->BuildContextMenu(menu);
                menu->addSeparator();
                menu->addAction(command(PrefCmd::CameraPaneMisc));
            });
        } else if (s.id == PaneId::Undo) {
            dock->setWidget(new CUrImplPane(dock));
        } else if (s.id == PaneId::Histogram) {
            dock->setWidget(new CHistogramPane(&RegisterCameraHistogram, dock));
        } else if (s.id == PaneId::Folders) {
            dock->setWidget(buildFoldersPane());
        } else if (s.id == PaneId::ObjectCount) {
            dock->setWidget(new CCountResultPane(dock));
        } else
            dock->setWidget(new QWidget);
        addDockWidget(s.area, dock);
        m_panes[s.id] = dock;
    }
    tabifyDockWidget(pane(PaneId::Camera), pane(PaneId::Folders));
    tabifyDockWidget(pane(PaneId::Folders), pane(PaneId::Undo));
    if (QDockWidget* count = pane(PaneId::ObjectCount))
        tabifyDockWidget(count, pane(PaneId::Histogram));
    resizeDocks({pane(PaneId::Camera)}, {LeftPaneWidth(ScaleDpiX(300))}, Qt::Horizontal);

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
            if (id == PaneId::Histogram) {
                if (QAction* b = command(Cmd::PaneHistogramButton))
                    b->setChecked(shown);
                if (CHistogramPane* histogram = CHistogramPane::Instance())
                    histogram->SetShown(shown);
                // The active image view feeds the pane while it is shown.
                if (const CScopeFrame* scope = activeScopeFrame(); scope && scope->view())
                    scope->view()->UpdateHistogramPane(shown);
            }
        });
    }
}

void CMainFrame::togglePane(int paneId)
{
    QDockWidget* dock = pane(paneId);
    if (!dock)
        return;
    // An auto-hidden pane slides out of its strip, or back.
    if (m_autoHide->IsAutoHidden(dock)) {
        if (m_autoHide->shownPane() == dock)
            m_autoHide->SlideIn();
        else
            m_autoHide->SlideOut(dock);
        return;
    }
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
    if (m_autoHide->IsAutoHidden(dock)) {
        m_autoHide->SlideOut(dock);
    } else if (dock->isHidden() || dock->visibleRegion().isEmpty()) {
        dock->show();
        dock->raise();
    } else {
        // Shown already: nothing changes, the keyboard stays where the user put it (a click
        // in the measurement list that selects a shape asks for its pane).
        return;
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
    for (const CStatusPane* pane : m_statusPanes)
        ids.push_back(pane->id());
    return ids;
}

CStatusPane* CMainFrame::statusPane(uint32_t paneId) const
{
    for (CStatusPane* pane : m_statusPanes)
        if (pane->id() == paneId)
            return pane;
    return nullptr;
}

void CMainFrame::layoutStatusBar()
{
    for (CStatusPane* pane : m_statusPanes) {
        statusBar()->removeWidget(pane);
        delete pane;
    }
    m_statusPanes.clear();

    const int32_t kind = m_kinds.kind();
    const std::vector<StatusPaneDef> panes = StatusBarLayout(kind, m_cfg.astronomy);
    const QFontMetrics metrics(statusBar()->font());
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int maxWidth = screen ? screen->availableGeometry().width() : 1280;
    // The live camera's temperature and the magnification table join with the live window
    // and the calibration; until then their panes are sized for none.
    PaneWidthContext context;
    context.celsius = m_cfg.centigrade;
    const std::vector<int32_t> widths = ComputePaneWidths(
        panes, maxWidth, [&](const QString& text) { return metrics.horizontalAdvance(text); },
        [](int32_t n) { return ScaleDpiX(n); }, context);

    for (size_t i = 0; i < panes.size(); ++i) {
        const StatusPaneDef& def = panes[i];
        auto* pane = new CStatusPane(def.id);
        pane->onDoubleClick = [this](uint32_t id) {
            for (uint32_t command : PaneDoubleClickCommands(id))
                PostCommand(command);
        };
        pane->onRightClick = [this, pane](uint32_t id, const QPoint& at) {
            const QPoint p = pane->mapTo(statusBar(), at);
            PostMessage(handle(), Msg::StatusPaneMenu, id,
                        intptr_t((uint32_t(p.y() & 0xFFFF) << 16) | uint32_t(p.x() & 0xFFFF)));
        };
        if (def.id == 122)
            pane->setText(m_cfg.statusTitle);
        // A stretching pane takes the remaining room of a narrow window.
        // The fixed panes keep their widths while the bar has room and give way to a long
        // text of the stretching one.
        if (def.stretch) {
            pane->setStretching(std::min<int>(widths[i], ScaleDpiX(120)));
            statusBar()->addWidget(pane, 1);
        } else {
            pane->setPreferredWidth(widths[i]);
            statusBar()->addPermanentWidget(pane);
        }
        m_statusPanes.push_back(pane);
    }
    const int iconSize = ScaleDpiX(16);
    for (size_t i = 0; i < panes.size(); ++i) {
        if (panes[i].icon == -1)
            SetPaneIconSized(int(i), windowIcon().pixmap(iconSize, iconSize));
        else if (panes[i].icon > 0)
            SetPaneIconSized(int(i), StatusPaneIcon(panes[i].icon, iconSize));
    }
    if (kind == KindStitch) {
        SetPaneText(151, MainFrameText("ids_quality"));
        m_stitchIconShown = 0;
    }
    statusBar()->update();
}

void CMainFrame::SetPaneIconSized(int paneIndex, const QPixmap& icon)
{
    if (paneIndex < 0 || paneIndex >= int(m_statusPanes.size()))
        return;
    m_statusPanes[size_t(paneIndex)]->setIcon(icon);
}

void CMainFrame::ShowStitchStateIcon(uint32_t state)
{
    if (m_kinds.kind() != KindStitch)
        return;
    const int32_t icon = StitchStateIcon(state);
    if (icon == m_stitchIconShown)
        return;
    int index = -1;
    for (size_t i = 0; i < m_statusPanes.size(); ++i)
        if (m_statusPanes[i]->id() == 151)
            index = int(i);
    if (index < 0)
        return;
    if (icon != 0) {
        SetPaneIconSized(index, StatusPaneIcon(icon, ScaleDpiX(16)));
    } else {
        SetPaneIconSized(index, QPixmap());
        m_statusPanes[size_t(index)]->setText(QString());
    }
    m_stitchIconShown = icon;
}

void CMainFrame::PostCommand(uint32_t id)
{
    // As a key does: the states are those of now, and a command without a menu item of the
    // frame (Resolution, the unit customisation) still reaches the window that handles it.
    QMetaObject::invokeMethod(
        this, [this, id] { RunKeyCommand(id); }, Qt::QueuedConnection);
}

void CMainFrame::registerMessages()
{
    if (!m_cfg.astronomy)
        registerCalibrationBoxMessages();
    registerStatusPaneMessages();
    m_hub->onMessage(Msg::OpenPath, [this](WindowMessage& m) -> intptr_t {
        const auto path = m.takeBlock<QString>();
        if (!path || path->isEmpty())
            return 0;
        if (m_cfg.openDocument)
            m_cfg.openDocument(*path);
        else
            OnOpenPath(*path);
        return 0;
    });
    for (uint32_t kindMessage :
         {Msg::KindImage, Msg::KindVideo, Msg::KindBrowse, Msg::KindThumbnail, Msg::KindStitch,
          Msg::KindEdf, Msg::KindCompare, Msg::KindDatabase}) {
        m_hub->onMessage(kindMessage, [this](WindowMessage& m) -> intptr_t {
            if (m_kinds.onKindMessage(m.message, m.wParam))
                layoutStatusBar();
            // A new layout starts with empty panes: the image view (or the running live stitch)
            // fills its own.
            UpdateImageStatusPanes();
            return 0;
        });
    }
    m_hub->onMessage(Msg::ChildDestroyed, [this](WindowMessage&) -> intptr_t {
        if (m_kinds.onChildDestroyed(!m_mdi->subWindowList().isEmpty()))
            layoutStatusBar();
        return 0;
    });
    // A mosaic page opens in a new image window; without one it is freed.
    m_hub->onMessage(Msg::MosaicImage, [this](WindowMessage& m) -> intptr_t {
        if (auto image = m.takeBlock<PackedDibPtr>(); image && *image)
            OpenImageDocument(std::move(*image), nullptr, QString(), true, 0);
        return 0;
    });
    m_hub->onMessage(Msg::RescanDevices, [this](WindowMessage&) -> intptr_t {
        if (m_cfg.refreshDeviceList && m_cfg.refreshDeviceList())
            PostMessage(handle(), Msg::CameraListChanged, 0, 1);
        return 0;
    });
    m_hub->onMessage(Msg::CameraListChanged, [this](WindowMessage& m) -> intptr_t {
        if (m.lParam != 0) {
            if (m_cameraPane)
                m_cameraPane->FillDeviceList();
            BuildCameraMenu();
        }
        return 0;
    });
    // A video file opens in a new playback window, a stream URL in a new live window, while
    // no live window exists; otherwise the user learns why nothing opens.
    m_hub->onMessage(Msg::OpenVideo, [this](WindowMessage& m) -> intptr_t {
        const auto path = m.takeBlock<QString>();
        if (!path)
            return 0;
        if (LiveFrame()) {
            if (m_cfg.messages)
                m_cfg.messages(MessageIcon::Exclamation,
                               MainFrameText("ids_liveframeopen").arg(*path));
            return 0;
        }
        m.wParam == 0 ? OpenPlaybackFrame(*path) : OpenUrlFrame(*path);
        return 0;
    });
    registerLiveMessages();
    registerCameraPaneMessages();
    registerCompositeMessages();
    registerMultiImageMessages();
    registerCameraRoutes();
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
    m_hub->onMessage(Msg::UpdateCommandUi, [this](WindowMessage&) -> intptr_t {
        UpdateCommandUi();
        return 0;
    });
    // Status of the EDF view and its progress dialog: negative codes are errors.
    m_hub->onMessage(Msg::EdfStatus, [this](WindowMessage& m) -> intptr_t {
        const auto text = m.takeBlock<QString>();
        UpdateCommandUi();
        const auto code = int32_t(intptr_t(m.wParam));
        if (code >= 0 || !m_cfg.messages)
            return 0;
        const QString detail = text ? *text : QString();
        switch (code) {
        case -11:
            m_cfg.messages(MessageIcon::None, MainFrameText("ids_maxedf").arg(512));
            break;
        case -10:
            m_cfg.messages(MessageIcon::Information, MainFrameText("ids_watermarkdlg24bit"));
            break;
        case -9:
            m_cfg.messages(MessageIcon::None, MainFrameText("ids_imagesizenotsame").arg(detail));
            break;
        case -8:
            m_cfg.messages(MessageIcon::Information,
                           QStringLiteral("%1: %2").arg(MainFrameText("ids_erropenfile"), detail));
            break;
        case -4:
            m_cfg.messages(MessageIcon::Exclamation, MainFrameText("ids_actioncanceld"));
            break;
        case -3:
            m_cfg.messages(MessageIcon::Exclamation, MainFrameText("ids_memory"));
            break;
        default:
            m_cfg.messages(MessageIcon::Exclamation, MainFrameText("ids_errgeneric"));
            break;
        }
        return 0;
    });
    // A capture that could not be saved, and why when the save knew.
    m_hub->onMessage(Msg::CaptureSaveFailed, [this](WindowMessage& m) -> intptr_t {
        const auto failure = m.takeBlock<QStringList>();
        QString text =
            MainFrameText("ids_savefilefail2").arg(failure ? failure->value(0) : QString());
        if (failure && !failure->value(1).isEmpty())
            text += QStringLiteral("\n") + failure->value(1);
        if (m_cfg.messages)
            m_cfg.messages(MessageIcon::Exclamation, text);
        return 0;
    });
    // The frame of a SER file or playback being shown: "index/count" in pane 159.
    m_hub->onMessage(Msg::SerFrameIndex, [this](WindowMessage& m) -> intptr_t {
        SetPaneText(159, QStringLiteral("%1/%2").arg(int64_t(m.wParam) + 1).arg(int64_t(m.lParam)));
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

void CMainFrame::UpdateCommandUi()
{
    m_updatePending = false;
    // The active document window decides first, then the application; commands whose
    // windows or dialogs exist are enabled; the pane toggles show whether their pane is
    // visible.
    const CommandTarget* child = activeCommandTarget();
    for (const auto& [id, a] : m_actions) {
        std::optional<bool> state = measureListCommandState(id);
        if (!state && child)
            state = child->OnUpdateCommand(id);
        if (!state && m_cfg.appUpdateCommand)
            state = m_cfg.appUpdateCommand(id);
        if (!state)
            state = frameUpdateCommand(id);
        a->setEnabled(
            state.value_or(IsFrameCommandBuilt(id) || (id == Cmd::HelpContents && m_helpExists)));
        // Commands the document window shows checked; unchecked again when it does not decide.
        const std::optional<bool> checked = child ? child->OnCheckCommand(id) : std::nullopt;
        if (checked) {
            a->setCheckable(true);
            a->setChecked(*checked);
            m_windowChecked.insert(id);
        } else if (m_windowChecked.count(id)) {
            a->setChecked(false);
        }
    }
    const std::pair<uint32_t, int> toggles[] = {
        {Cmd::PaneCamera, PaneId::Camera},
        {Cmd::PaneFolders, PaneId::Folders},
        {Cmd::PaneUndo, PaneId::Undo},
        {Cmd::PaneHistogram, PaneId::Histogram},
        {Cmd::PaneHistogramButton, PaneId::Histogram},
        {Cmd::PaneCount, PaneId::ObjectCount},
        {Cmd::PaneMeasureProperties, CPropertyPane::kPaneId},
        {Cmd::PaneMeasureSheet, CMeasurementPane::kPaneId},
        {Cmd::PaneLayers, CLayerPane::kPaneId},
    };
    for (const auto& [id, paneId] : toggles)
        if (QAction* a = command(id); a && pane(paneId))
            a->setChecked(!pane(paneId)->isHidden());
    // Commands that start something and stop it again say which they will do now.
    const CScopeFrame* live = LiveFrame();
    const TesvikHandle capture = live ? live->captureHandle() : TesvikHandle{};
    const bool astronomy = m_cfg.astronomy;
    const struct {
        uint32_t id;
        bool running;
        const char* stopKey;
        const char* startKey;
    } toggledTexts[] = {
        {Cmd::Broadcast, capture && tesvik_fbroadcasting(capture), "ids_stopbroadcast",
         "ids_startbroadcast"},
        {Cmd::ToggleRecording, capture && tesvik_fcapturing(capture), "ids_videostoprecord",
         "ids_videostartrecord"},
        {Cmd::TimeLapse, live && live->timeLapseRunning(),
         astronomy ? "ids_stopacapture" : "ids_videostoptimelapse",
         astronomy ? "ids_startacapture" : "ids_videostarttimelapse"},
    };
    for (const auto& t : toggledTexts)
        if (QAction* a = command(t.id))
            a->setText(MainFrameText(t.running ? t.stopKey : t.startKey));
    UpdateImageStatusPanes();
}

void CMainFrame::UpdateImageStatusPanes()
{
    updateBrowseStatusPanes();
    updateCompareStatusPanes();
    updateDbStatusPanes();
    const CScopeFrame* scope = activeScopeFrame();
    if (!scope || !scope->view())
        return;
    // A running live stitch shows its canvas and zoom, not the (empty) image of its view.
    if (ShowLiveStitchPanes())
        return;
    for (const uint32_t id : {149u, 152u, 154u, 156u, 158u, 283u})
        if (const std::optional<QString> text = scope->view()->StatusPaneText(id))
            SetPaneText(id, *text);
    SetPaneText(31259, scope->UnitScaleStatusText());
}

bool CMainFrame::CommandEnabled(uint32_t id) const
{
    std::optional<bool> state = measureListCommandState(id);
    if (const CommandTarget* child = activeCommandTarget(); !state && child)
        state = child->OnUpdateCommand(id);
    if (!state && m_cfg.appUpdateCommand)
        state = m_cfg.appUpdateCommand(id);
    if (!state)
        state = frameUpdateCommand(id);
    return state.value_or(IsFrameCommandBuilt(id) || (id == Cmd::HelpContents && m_helpExists));
}

void CMainFrame::CancelMode()
{
    const QList<QObject*> inside = findChildren<QObject*>();
    for (QObject* o : inside) {
        auto* window = dynamic_cast<MessageWindow*>(o);
        if (window && window != m_hub)
            SendMessage(window->handle(), Msg::CancelMode, 0, 0);
    }
}

bool CMainFrame::event(QEvent* event)
{
    if (event->type() == QEvent::WindowBlocked)
        CancelMode();
    return QMainWindow::event(event);
}

bool CMainFrame::SetPaneText(uint32_t paneId, const QString& text)
{
    CStatusPane* pane = statusPane(paneId);
    if (!pane)
        return false;
    pane->setText(text);
    return true;
}

QString CMainFrame::paneText(uint32_t paneId) const
{
    const CStatusPane* pane = statusPane(paneId);
    return pane ? pane->text() : QString();
}

void CMainFrame::startTimer(uint32_t id, uint32_t periodMs)
{
    m_hub->SetTimer(id, periodMs);
}

void CMainFrame::stopTimer(uint32_t id)
{
    m_hub->KillTimer(id);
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
    hookTabBars();
    applyTabColors();
    LocaliseTabButtons();
    return frame;
}

void CMainFrame::ActivateFromOutside()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

namespace {

const QString WorkspaceSection = QStringLiteral("Workspace");
// Set while a saved layout is being put back; a start that finds it set ended on the way.
const QString RestorePendingEntry = QStringLiteral("RestorePending");
// How long a restored layout must have lived through the event loop to count as good.
constexpr int RestoreSettleMs = 1500;

} // namespace

bool CMainFrame::ShowWorkspace()
{
    const bool restored = restoreWorkspace();
    if (!restored)
        showMaximized();
    return restored;
}

void CMainFrame::dropSavedWorkspace()
{
    RegistryStore& store = m_cfg.profile->store();
    const QString key = m_cfg.profile->sectionPath(WorkspaceSection);
    for (const QString& entry : {QStringLiteral("FrameGeometry"), QStringLiteral("FrameState"),
                                 QStringLiteral("AutoHidePanes"), RestorePendingEntry})
        store.deleteValue(key, entry);
}

bool CMainFrame::restoreWorkspace()
{
    if (!m_cfg.profile)
        return false;
    const RegistryProfile& profile = *m_cfg.profile;
    // The last start ended while its saved layout was being put back: that layout is dropped,
    // and this start comes up with the default one.
    if (profile.getInt(WorkspaceSection, RestorePendingEntry, 0) != 0) {
        dropSavedWorkspace();
        return false;
    }
    const auto geometry = profile.getBinary(WorkspaceSection, QStringLiteral("FrameGeometry"));
    const auto state = profile.getBinary(WorkspaceSection, QStringLiteral("FrameState"));
    if (!geometry || !state)
        return false;
    profile.writeInt(WorkspaceSection, RestorePendingEntry, 1);
    if (!restoreGeometry(*geometry)) {
        dropSavedWorkspace();
        return false;
    }
    // The panes go back only once the window is shown: a dock layout restored into a hidden
    // window is first fitted by the layout pass after showing, and that pass shows the tab bars
    // of the layout it replaced from inside itself, which lays the window out again beneath it
    // and frees the pane items it is walking. Into a shown window the layout is fitted at once.
    show();
    if (!restoreState(*state)) {
        // A layout that does not read leaves the default one in place.
        dropSavedWorkspace();
        return false;
    }
    // The panes that were auto-hidden at exit go back to their strips.
    const QStringList autoHidden = profile.getString(WorkspaceSection,
                                                     QStringLiteral("AutoHidePanes"), {})
                                       .split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& name : autoHidden)
        if (auto* dock = findChild<QDockWidget*>(name, Qt::FindDirectChildrenOnly))
            m_autoHide->AutoHide(dock);
    if (QLayout* frameLayout = layout())
        frameLayout->activate();
    QTimer::singleShot(RestoreSettleMs, this, [this] {
        m_cfg.profile->store().deleteValue(m_cfg.profile->sectionPath(WorkspaceSection),
                                           RestorePendingEntry);
    });
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The composite windows go first: they keep their image windows locked.
    CloseCompositeWindows();
    CloseImageFrames(nullptr);
    if (AnyImageViewNeedsSaving()) {
        // Cancelled, or a window refused: the program stays open.
        PromptSaveAnswer = 0;
        event->ignore();
        return;
    }
    PromptSaveAnswer = 0;
    if (m_cfg.profile) {
        // The layout, the camera pane and the toolbar go to the profile in one write.
        const RegistryStore::Batch oneWrite(m_cfg.profile->store());
        // Auto-hidden panes are kept by name; the layout is saved with them docked, where
        // they go back to when pinned again.
        const QStringList autoHidden = m_autoHide->autoHiddenNames();
        for (const QString& name : autoHidden)
            if (auto* dock = findChild<QDockWidget*>(name))
                m_autoHide->Restore(dock);
        m_cfg.profile->store().deleteValue(m_cfg.profile->sectionPath(WorkspaceSection),
                                           RestorePendingEntry);
        m_cfg.profile->writeString(QStringLiteral("Workspace"), QStringLiteral("AutoHidePanes"),
                                   autoHidden.join(QLatin1Char(',')));
        m_cfg.profile->writeBinary(QStringLiteral("Workspace"), QStringLiteral("FrameGeometry"),
                                   saveGeometry());
        m_cfg.profile->writeBinary(QStringLiteral("Workspace"), QStringLiteral("FrameState"),
                                   saveState());
        if (m_cameraPane)
            m_cameraPane->SaveGroupStates();
        saveToolbarLayout();
    }
    event->accept();
}

void CMainFrame::hookTabBars()
{
    std::erase_if(m_tabStyles, [](const QPointer<CMdiTabStyle>& style) { return style.isNull(); });
    bool hooked = false;
    for (int i = 0; i < m_mdi->groupCount(); ++i) {
        QTabBar* bar = m_mdi->group(i)->findChild<QTabBar*>();
        if (!bar || bar->findChild<QObject*>(CMdiTabStyleName, Qt::FindDirectChildrenOnly))
            continue;
        bar->installEventFilter(this);
        bar->setContextMenuPolicy(Qt::DefaultContextMenu);
        // The tabs are painted in colours of their own; the style lives with the bar.
        auto* style = new CMdiTabStyle;
        style->setObjectName(CMdiTabStyleName);
        style->setParent(bar);
        bar->setStyle(style);
        m_tabStyles.emplace_back(style);
        hooked = true;
    }
    if (hooked)
        applyTabColors();
}

void CMainFrame::applyTabColors()
{
    const bool dark = darkTheme();
    const ThemeColorTable& theme = ActiveThemeColors();
    for (const QPointer<CMdiTabStyle>& style : m_tabStyles) {
        if (!style)
            continue;
        style->setColors(NextTabColors(style->colors(), dark), dark, ToQColor(theme.tabText));
        auto* bar = qobject_cast<QTabBar*>(style->parent());
        if (!bar)
            continue;
        // The room beside the tabs in the theme's tab face.
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Window, ToQColor(theme.tabFace));
        bar->setPalette(palette);
        bar->setAutoFillBackground(true);
        // The bar's buttons draw through the same style (light images in the dark theme).
        for (QAbstractButton* button : bar->findChildren<QAbstractButton*>())
            button->setStyle(style);
        bar->update();
    }
}

std::vector<QColor> CMainFrame::tabColors() const
{
    for (const QPointer<CMdiTabStyle>& style : m_tabStyles)
        if (style)
            return style->colors();
    return {};
}

void CMainFrame::LocaliseTabButtons()
{
    for (QTabBar* bar : m_mdi->findChildren<QTabBar*>()) {
        for (int i = 0; i < bar->count(); ++i)
            for (auto side : {QTabBar::LeftSide, QTabBar::RightSide})
                if (QWidget* button = bar->tabButton(i, side))
                    button->setToolTip(MainFrameText("ids_close"));
        for (QToolButton* scroll : bar->findChildren<QToolButton*>()) {
            if (scroll->objectName() == QLatin1String("ScrollLeftButton"))
                scroll->setToolTip(MainFrameText("ids_scrleft"));
            else if (scroll->objectName() == QLatin1String("ScrollRightButton"))
                scroll->setToolTip(MainFrameText("ids_scrright"));
        }
    }
}

bool CMainFrame::darkTheme() const
{
    return IsBlackStyleActive();
}

void CMainFrame::ApplyThemeColors()
{
    m_mdi->setBackground(ToQColor(ActiveThemeColors().mainClientArea));
    // The camera pane's device list takes the Office 2007 manager's text colour while that
    // manager is active, else the program's default text colour.
    if (QDockWidget* camera = pane(PaneId::Camera))
        if (auto* list = camera->findChild<QListWidget*>()) {
            QPalette palette = QApplication::palette();
            if (IsOffice2007ManagerActive())
                palette.setColor(QPalette::Text, ToQColor(GetThemeTextColor()));
            list->setPalette(palette);
        }
    // The drawn pictograms of the toolbar follow the theme's text colour.
    for (QAction* a : m_toolbar->actions()) {
        const uint32_t id = CMFCToolBarEx::CommandId(a);
        if (id == 0)
            continue;
        const QIcon icon = CommandIcon(id, style());
        if (!icon.isNull())
            a->setIcon(icon);
    }
    applyTabColors();
    for (QWidget* w : findChildren<QWidget*>())
        w->update();
    update();
}

void CMainFrame::ShowSidePanes(bool fullScreen)
{
    QWidget* const bars[] = {menuBar(), m_toolbar};
    for (QWidget* bar : bars) {
        const bool docked = bar != m_toolbar || !m_toolbar->isFloating();
        if (!docked)
            continue;
        if (fullScreen && bar->isVisible())
            bar->hide();
        else if (!fullScreen)
            bar->show();
    }
}

bool IsViewFrameActiveTab(const QWidget* view)
{
    if (!MainFrame || !view)
        return false;
    for (const QWidget* w = view; w; w = w->parentWidget())
        if (const auto* frame = qobject_cast<const QMdiSubWindow*>(w))
            return MainFrame->mdiArea()->groupIndexOf(frame) >= 0 &&
                   frame->mdiArea()->currentSubWindow() == frame;
    return false;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    auto* bar = qobject_cast<QTabBar*>(watched);
    if (!bar)
        return QMainWindow::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonDblClick) {
        // A double-click on the tab bar closes the active document window; the bar still
        // gets the click.
        if (QPointer<QMdiSubWindow> active = m_mdi->activeSubWindow())
            QMetaObject::invokeMethod(
                this,
                [active] {
                    if (active)
                        active->close();
                },
                Qt::QueuedConnection);
        return false;
    }
    if (event->type() == QEvent::ContextMenu) {
        auto* e = static_cast<QContextMenuEvent*>(event);
        const int index = bar->tabAt(e->pos());
        if (index >= 0) {
            // Selecting the tab activates its frame (tabs may have been moved), in the tab
            // group the bar belongs to.
            bar->setCurrentIndex(index);
            if (auto* group = qobject_cast<QMdiArea*>(bar->parentWidget()))
                if (QMdiSubWindow* frame = group->currentSubWindow())
                    m_mdi->setActiveSubWindow(frame);
            if (QMdiSubWindow* frame = m_mdi->activeSubWindow())
                showTabMenu(e->globalPos(), frame);
        }
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

QMenu* CMainFrame::CreateTabMenu(QMdiSubWindow* frame)
{
    auto* menu = new QMenu(this);
    const bool image = frame && frame->property(KindMessageProperty).toUInt() == Msg::KindImage;
    const QPointer<QMdiSubWindow> target = frame;
    for (const MenuItemDef& item : TabMenuItems(image)) {
        if (item.id == 0) {
            menu->addSeparator();
            continue;
        }
        if (Cmd::IsTabGroupCommand(item.id) && !tabGroupCommandAllowed(item.id))
            continue;
        QAction* a = menu->addAction(MainFrameText(item.key));
        a->setData(item.id);
        if (item.id == Cmd::Close) {
            connect(a, &QAction::triggered, this, [target] {
                if (target)
                    target->close();
            });
        } else if (item.id == Cmd::CloseAllButThis) {
            connect(a, &QAction::triggered, this, [this, target] {
                if (target)
                    CloseImageFrames(target);
            });
        } else {
            // The other commands act on the tab's window (the active one by now) as the menu
            // bar's do; those whose windows do not exist yet stay disabled.
            const uint32_t id = item.id;
            a->setEnabled(CommandEnabled(id));
            connect(a, &QAction::triggered, this, [this, id] { RouteCommand(id); });
        }
    }
    // No trailing separator when none of the tab-group commands is allowed.
    if (!menu->actions().isEmpty() && menu->actions().back()->isSeparator())
        menu->removeAction(menu->actions().back());
    return menu;
}

void CMainFrame::showTabMenu(const QPoint& globalPos, QMdiSubWindow* frame)
{
    std::unique_ptr<QMenu> menu(CreateTabMenu(frame));
    menu->exec(globalPos);
}
