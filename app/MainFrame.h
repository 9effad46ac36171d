// The program's main window: MDI area, menus, toolbar, docking panes, status bar, message hub.
#pragma once

#include "app/BarContextMenu.h"
#include "app/ChildFrameKind.h"
#include "app/DeviceChangeTimers.h"
#include "app/FatalMessage.h"
#include "app/StatusBarLayout.h"
#include "image/PackedDib.h"
#include "platform/win/WindowMessage.h"
#include "ui/ToolbarLayout.h"
#include "video/StreamRecord.h"

#include <QColor>
#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class FrameKeyDispatch;
class GlobalHotKeys;
class MessageWindow;
class CMdiTabStyle;
class CRecentFileListEx;
class CommandTarget;
class CBrowseView;
class CCameraPane;
class CCompareView;
class CFoldersPane;
class ThumbnailService;
class CameraControl;
class CScopeFrame;
class CScopeView;
struct CaptureMetadata;
class CStatusPane;
class ToolbarButtonDrag;
class QAction;
class QComboBox;
class QToolButton;
class QDockWidget;
class QLabel;
class CAutoHidePanes;
class CMdiTabGroups;
class QMdiSubWindow;
class QMimeData;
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
    bool centigrade = true;   // the temperature unit the status bar is sized for
    // The recent-file list of the File menu (owned by the application); may be null.
    CRecentFileListEx* recentFiles = nullptr;
    // The image browser's model (null: no browser).
    ThumbnailService* thumbnails = nullptr;
    // The capture folder of the edition (create: made when missing); empty when none.
    std::function<QString(bool create)> captureFolder;
    // Clear Cache (31258): empties the thumbnail cache.
    std::function<void()> clearThumbnailCache;
    // The observation targets and the current one (astronomy edition's target box, 31456);
    // targetChosen gets the chosen target, "NA" for none.
    QStringList targets;
    QString currentTarget;
    std::function<void(const QString& target)> targetChosen;
    // The program's folder: extra programs of the OEM file lie beside it.
    QString programFolder;
    // Opens the preferences sheet at the page of the command (31107, 30978, 30242).
    std::function<void(uint32_t command)> showPreferences;
    // Commands of the application object (File Open, Paste as New File): handled / enabled
    // state, nothing when the application does not handle the command.
    std::function<bool(uint32_t id)> appCommand;
    std::function<std::optional<bool>(uint32_t id)> appUpdateCommand;
    // The camera list behind the camera menu (commands 31201..31230), in menu order.
    std::function<std::vector<StreamRecord>()> devices;
    // The record folder and the time-lapse capture folder (both created when missing), and
    // the desktop's way of showing a folder (Open Record Folder 30502, Open Image Folder 30501).
    std::function<QString()> recordFolder;
    std::function<QString()> astroCaptureFolder;
    std::function<void(const QString& folder)> openFolder;
    // Whether a live video window exists (dropped video files are refused while one does).
    std::function<bool()> liveWindowExists;
    // A drag of the program's own capture format dropped on the frame: capture a still from
    // the live window.
    std::function<void()> captureFromLiveWindow;
    // The camera interface the camera pane drives for a source the live window opened (SDK
    // camera object or video device), or null when the source has none.
    std::function<std::shared_ptr<CameraControl>(uint64_t captureHandle, void* camera,
                                                 int32_t kind)>
        makeCameraControl;
};

class CMainFrame : public QMainWindow, private TimerDriver {
public:
    explicit CMainFrame(MainFrameConfig config);
    ~CMainFrame() override;

    WindowHandle handle() const;
    CMdiTabGroups* mdiArea() const { return m_mdi; }
    // The strips of auto-hidden panes at the window's edges.
    CAutoHidePanes* autoHidePanes() const { return m_autoHide; }
    QDockWidget* pane(int id) const;
    QAction* command(uint32_t id) const;
    int32_t childKind() const { return m_kinds.kind(); }
    std::vector<uint32_t> statusPaneIds() const;
    DeviceChangeTimers& deviceTimers() { return m_deviceTimers; }
    const GlobalHotKeys* hotKeys() const { return m_hotKeys; }
    FrameKeyDispatch* keyDispatch() const { return m_keys; }
    bool helpFileExists() const { return m_helpExists; }

    // Shows the frame with the saved window placement and panes, or maximised with the default
    // layout when there are none or they cannot be restored (then they are dropped); true when
    // the saved ones were restored.
    bool ShowWorkspace();
    // Creates an MDI child around content and tells the status bar its kind (kindMessage,
    // posted with wParam 1 when the child is activated; 0 for none).
    QMdiSubWindow* OpenChildFrame(QWidget* content, uint32_t kindMessage, bool activate);
    // Closes every child frame but the spared one (null: none spared). Frames whose view
    // needs saving are held back and asked about once, together.
    void CloseImageFrames(QMdiSubWindow* spare);
    // Closes the windows of unsaved camera captures without names of their own (30432).
    void CloseTemporaryImages();

    // The document road: activates the window that shows the path, or opens a new image
    // (or SER) window and has its view load the path; a missing file is reported. Returns
    // the frame, or null. loaded, when given, tells whether the view took the file.
    CScopeFrame* OnOpenPath(const QString& path, bool* loaded = nullptr);
    // A new image (kind 0) or SER (kind 3) window.
    CScopeFrame* OpenImageFrame(int32_t kind, bool activate);
    // Shows an image in a new image window (the window takes the block). Null when no
    // window could be made. name: empty for an automatic name, "*name" for a display name.
    CScopeView* OpenImageDocument(PackedDibPtr image, const CaptureMetadata* metadata,
                                  const QString& name, bool activate, double resolution);
    // ActivateBrowseWindow: shows the browser window, creating it when there is none; false
    // when it cannot be made.
    bool ActivateBrowseWindow();
    CBrowseView* browseView() const;
    QMdiSubWindow* browseFrame() const;
    CFoldersPane* foldersPane() const { return m_foldersPane; }
    // The thumbnails window of the open images (31476): activated, or made when missing.
    bool ActivateThumbnailWindow();
    QMdiSubWindow* thumbnailFrame() const;
    // Browse Containing Folder (31099): the folder of the active image window's file in the
    // folders pane and the browser.
    bool BrowseContainingFolder(const QString& documentPath);
    // The live window's view, when a live window is open.
    CScopeView* liveWindowView() const;
    // A compare window of 2 to 4 image windows of one size; null when none was made.
    CCompareView* OpenCompareWindow(const std::vector<CScopeView*>& views);
    // The compare windows fit their images into their panes again (their room changed).
    void RefitCompareWindows();
    // The image frame of the active MDI child, or null.
    CScopeFrame* activeScopeFrame() const;
    // Runs a command: the active document window first, then the application, then the frame.
    void RouteCommand(uint32_t id);
    // Recording, batch recording, time-lapse and the capture status pane act on the live
    // window, whichever window is active.
    static bool IsLiveWindowCommand(uint32_t id);
    bool RouteLiveWindowCommand(uint32_t id);
    // Whether a command is enabled now: the active document window, the application, then
    // the frame decide.
    bool CommandEnabled(uint32_t id) const;
    // Brings command states up to date once the current event is done.
    void RequestCommandUpdate();
    // The zoom box's text (ShowZoomPercent of the views).
    void ShowZoomPercent(int32_t numerator, int32_t denominator);
    QString zoomText() const { return m_zoomText; }
    QComboBox* zoomBox() const { return m_zoomBox; }
    QComboBox* unitBox() const { return m_unitBox; }
    QComboBox* magnificationBox() const { return m_magnificationBox; }
    // Brings the window to the front (second start of the program).
    void ActivateFromOutside();
    // Refills the target box: the targets, then "ids_na"; the current target selected.
    void FillTargetBox(const QStringList& targets, const QString& current);
    QComboBox* targetBox() const { return m_targetBox; }
    // CountResult\Object: the count result list shows its object rows.
    bool objectRows() const { return m_objectRows; }
    // The toolbar's customise button (31174's place at the end of the main toolbar).
    QToolButton* customizeButton() const { return m_customize; }
    // Opens the toolbar customisation dialog (31174); a second call brings the open one up.
    void OpenToolbarCustomize();
    QDialog* toolbarCustomizeDialog() const { return m_customizeDialog; }
    // While the customisation dialog is open the toolbar's menu buttons do not drop down.
    bool ToolbarCustomising() const { return m_toolbarCustomising; }
    // Places a command on the main toolbar before an action of the bar (null: at the end),
    // as a drop from the customisation dialog does. False when it is there already.
    bool DropCommandOnToolbar(uint32_t id, QAction* before);
    // A button of the main toolbar dragged to another place of the bar (before null: the
    // end), or dragged off it; the arrangement is kept in the profile.
    void MoveToolbarButton(QAction* moved, QAction* before);
    void RemoveToolbarButton(QAction* removed);
    // Asks "ids_resetask" and, on OK, gives the main toolbar its resource's buttons again
    // (Reset Toolbar 30203, and the reset item of the customise button's list).
    bool ConfirmToolbarReset();
    // The bars' context menu as a right click at that place shows it (the caller owns it).
    QMenu* CreateBarContextMenu(BarMenuPlace place);
    // Brings every command's state up to date at once (messages 1145 and 1933).
    void UpdateCommandUi();
    // The image panes of the status bar (path, zoom, size, selection, pixel scale, bit count)
    // from the active image view.
    void UpdateImageStatusPanes();
    // Tells every window inside the frame to abandon what it is in the middle of (message
    // 1144: views close their tool windows and drop a shape being drawn); a modal window
    // opening over the frame does this.
    void CancelMode();
    // The text of a status-bar pane of the current layout; false when the layout has no
    // such pane.
    bool SetPaneText(uint32_t paneId, const QString& text);
    QString paneText(uint32_t paneId) const;
    // The pane of the current layout with that id; null when it has none.
    CStatusPane* statusPane(uint32_t paneId) const;
    // Shows the icon in the pane at that position at the icon's own size; a null icon
    // removes the pane's icon. Every pane icon goes through here.
    void SetPaneIconSized(int paneIndex, const QPixmap& icon);
    // Live stitching's quality state in pane 151 (only while the kind is stitch).
    void ShowStitchStateIcon(uint32_t state);
    // Sends a command to the frame as a menu would, after the current event (with the states
    // brought up to date first, as for a key).
    void PostCommand(uint32_t id);
    // A command from the keyboard: runs it as its menu item would, with the states brought up
    // to date first. False when nobody handles it or it is disabled (nothing runs).
    bool RunKeyCommand(uint32_t id);
    // The program-wide hot keys: the video window key activates the live window, the capture
    // key captures from it; without a live window they do nothing.
    void OnHotKey(int which);

    // Full-screen mode of the live window: the menu bar and the main toolbar hide while
    // docked, and come back when it ends.
    void ShowSidePanes(bool fullScreen);
    // After a UI style change: the MDI background, the panes, the toolbar pictograms, the tab
    // colours and the tab buttons take the active theme's colours.
    void ApplyThemeColors();
    // The black style is active (the tabs take their dark colours).
    bool darkTheme() const;
    // Tooltips of the tab bar's scroll and close buttons in the UI language.
    void LocaliseTabButtons();
    // The colours the MDI tabs are painted in, in turn.
    std::vector<QColor> tabColors() const;
    // The File menu's recent-file popup (filled when it opens).
    QMenu* recentFileMenu() const { return m_recentMenu; }
    // The context menu of a tab (menu 314 for image frames, else 315); the caller owns it.
    QMenu* CreateTabMenu(QMdiSubWindow* frame);
    // The context menu of a status-bar pane (menus 346, 345 and 221); null for a pane without
    // one. The caller owns it.
    QMenu* CreateStatusPaneMenu(uint32_t paneId);
    // A stable number of a child frame, as message 1924 names the frame to spare.
    static uint64_t FrameNumber(const QMdiSubWindow* frame);
    // The live window opened (non-zero handle) or closed its source: the camera pane takes it.
    void NotifyCameraOpened(uint64_t captureHandle, void* camera, int32_t kind,
                            uint32_t vendorFlags, const void* model);
    CCameraPane* cameraPane() const { return m_cameraPane; }
    // The camera menu: one item per camera of the list (31201 on), or "ids_nodevice".
    void BuildCameraMenu();
    QMenu* cameraMenu() const { return m_cameraMenu; }
    // A camera menu item: activates the live window when one exists, else opens one for the
    // camera (message 1427).
    void OnSelectDevice(uint32_t id);
    // A new live window for a camera-menu record (message 1427), the record posted to it.
    CScopeFrame* OpenLiveFrame(StreamRecord record);
    // A new playback window for a video file (message 1428), the path posted to it.
    CScopeFrame* OpenPlaybackFrame(const QString& path);
    // A new live window for a stream URL (message 1428 with the URL flag).
    CScopeFrame* OpenUrlFrame(const QString& url);
    // Open URL (30252): asks for an address and posts it as a stream URL.
    // Open Video (31393): a file dialog; the file chosen is posted as a video file (1428).
    void OnOpenVideo();
    // Open Broadcast (30202): the capture library lets the user choose a broadcast source,
    // which opens in a new live window.
    void OnOpenBroadcast();
    void OnOpenUrl();
    // What Open URL does with the address entered: the web address of an image file is
    // downloaded into downloadFolder and opened (a download that does not open as an image is
    // removed again); a network stream address opens in a live window; any other address
    // (a local file's, another scheme's) is refused with a message.
    void OpenAddress(const QString& address, const QString& downloadFolder);
    // Video overlay sheet (30236) and the live window's watermark (30985).
    void OnVideoOverlay();
    void OnVideoWatermark();
    // Open Record Folder (30502), Open Image Folder (30501), and the go-to-folder button
    // (31457): the folder of what the live camera is doing, else the button's menu.
    void OpenRecordFolder();
    void OpenImageFolder();
    void OnGoToFolder();
    // Start/Stop Broadcast (30201) on the live window; the camera pane's broadcasting bit
    // follows the capture library's state.
    void ToggleBroadcast();
    // A new, empty child window for a live source or a video file.
    CScopeFrame* OpenVideoChild(int32_t viewKind);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool restoreWorkspace();
    // Removes the saved window placement and panes from the profile.
    void dropSavedWorkspace();
    QWidget* buildFoldersPane();
    void updateBrowseStatusPanes();
    std::optional<bool> browseUpdateCommand(uint32_t id) const;
    bool browseCommand(uint32_t id);
    std::optional<bool> compareUpdateCommand(uint32_t id) const;
    bool compareCommand(uint32_t id);
    void updateCompareStatusPanes();
    void updateDbStatusPanes();
    void startTimer(uint32_t id, uint32_t periodMs) override;
    void stopTimer(uint32_t id) override;

    void buildMenus();
    void fillRecentFileMenu(QMenu* menu);
    QAction* action(uint32_t id, const QString& text);
    void hookDatabaseCommands();
    void updateDatabaseCommands();
    void buildToolbar();
    QAction* buildTargetBox();
    QAction* buildZoomBox();
    // The unit and magnification boxes (microscope edition) and their messages 1138 and 1230.
    QAction* placeBox(QComboBox* box, uint32_t id);
    QAction* buildUnitBox();
    QAction* buildMagnificationBox();
    void FillUnitBox();
    void FillMagnificationBox(bool refill);
    void SyncUnitToMagnification();
    void OnMagnificationChosen(int index);
    void registerCalibrationBoxMessages();
    // Message 1324: the context menu of a status-bar pane at a point of the bar.
    void registerStatusPaneMessages();
    // Fills a popup of the grid presets, one item per preset (or "ids_na" without one).
    void fillGridPresetMenu(QMenu* menu);
    const CommandTarget* activeCommandTarget() const;
    std::optional<bool> frameUpdateCommand(uint32_t id) const;
    bool AnyImageViewNeedsSaving() const;
    bool CloseAfterSavePrompt(const std::vector<CScopeView*>& views,
                              const std::vector<QPointer<QMdiSubWindow>>& held);
    void OnZoomText(const QString& text);
    Qt::DropAction DragAction(const QMimeData* data, bool fromInside) const;
    void buildCustomizeButton();
    void buildToolMenuButtons();
    // The Custom button's menu: one item per user measurement type of the active view.
    void buildMeasureObjectMenu();
    void fillMeasureObjectMenu(QMenu* menu);
    void fillCustomizeMenu(QMenu* menu);
    // The main toolbar's arrangement: its buttons in order with their visibility, read from
    // and written to the profile (Workspace\MFCToolBar-1\Buttons, cleared at start-up), or
    // the resource's own.
    std::vector<ToolbarSlot> toolbarLayout() const;
    void applyToolbarLayout(const std::vector<ToolbarSlot>& layout);
    void restoreToolbarLayout();
    void saveToolbarLayout() const;
    void resetToolbarLayout();
    QAction* toolbarAction(uint32_t id);
    void setToolMenuButtonsCustomising(bool customising);
    void installToolbarButtonDrag();
    void showBarContextMenu(BarMenuPlace place, const QPoint& globalPos);
    // The width the left column of panes opens with: wanted, or the camera pane's panels'.
    int LeftPaneWidth(int wanted) const;
    void buildPanes();
    // The measurement property pane (microscope edition), docked on the right.
    void buildPropertyPane();
    void buildMeasurePanes();
    // The commands the measurement list takes while it has the focus (Edit's Copy): its state,
    // nullopt when the list does not take it; run: true when it did.
    std::optional<bool> measureListCommandState(uint32_t id) const;
    bool measureListCommand(uint32_t id);
    void buildStatusBar();
    void layoutStatusBar();
    // Closes the live window, if any, and runs then once the window has gone.
    void CloseLiveWindowThen(std::function<void()> then);
    void registerMessages();
    void registerLiveMessages();
    // Message 1146 of the colour composite and the dye list command.
    void registerCompositeMessages();
    void CloseCompositeWindows();
    std::optional<bool> compositeUpdateCommand(uint32_t id) const;
    // EDF, stitching, HDR and the contact sheet (MainFrameMultiImage.cpp).
    void registerMultiImageMessages();
    std::optional<bool> multiImageUpdateCommand(uint32_t id) const;
    bool RouteMultiImageCommand(uint32_t id);
    bool LiveWindowActive() const;
    void RunEdfCommand();
    void RunEdfFilesCommand();
    void RunStitchCommand();
    // Live stitching: opened over the active live window, stopped by the same command.
    bool LiveStitchRunning() const;
    void StartLiveStitch();
    void StopLiveStitch();
    // The running live stitch's canvas size, zoom and state icon, while its window is the
    // active one; false otherwise.
    bool ShowLiveStitchPanes();
    void RunStitchFilesCommand();
    void RunHdrCommand();
    void RunHdrFilesCommand();
    // The thumbnails window's roads: images it chose, without the image pages.
    void RunStitchOfViews(const std::vector<CScopeView*>& views);
    void RunHdrOfViews(const std::vector<CScopeView*>& views);
    void RunEdfOfViews(const std::vector<CScopeView*>& views);
    void RunMosaicCommand();
    // The same over files the caller names (the browser's selection); each needs two or more.
    void RunEdfFiles(const std::vector<std::u16string>& files);
    void RunStitchFiles(const std::vector<std::u16string>& files);
    void RunHdrFiles(const std::vector<std::u16string>& files);
    // The browser's multi-image commands (MainFrameBrowseMulti.cpp): stitching, HDR and EDF
    // over its files, and the colour composite of its selection opened in image windows.
    void RunBrowseMultiImage(uint32_t id, const QStringList& sources);
    void OpenBrowseComposite(const QStringList& sources);
    QPointer<class CLiveEdfController> m_liveEdf; // the live EDF window while it fuses
    QPointer<class CStitchFrame> m_liveStitch; // the live stitching window while it stitches
    // The camera pane in its dock, and its messages (1524).
    QWidget* buildCameraPane();
    void registerCameraPaneMessages();
    void registerCameraRoutes();
    // Message 1153 for a video device: wParam the packed size, lParam the still flag.
    intptr_t ChangeVideoDeviceResolution(CScopeFrame& live, uint32_t packed, intptr_t still);
    void togglePane(int paneId);
    void showPane(intptr_t paneId);
    // Every tab group's bar takes the frame's filter and a tab style of its own.
    void hookTabBars();
    void applyTabColors();
    // Commands 31435-31438 on the active window's tab group.
    bool tabGroupCommandAllowed(uint32_t id) const;
    void OnTabGroupCommand(uint32_t id);
    void showTabMenu(const QPoint& globalPos, QMdiSubWindow* frame);
    // The accelerator table of the edition, and its keys shown beside the menu items.
    void installKeyboard();
    // Activate Video Window (31477): the live window becomes the active child.
    void ActivateLiveWindow();

    MainFrameConfig m_cfg;
    MessageWindow* m_hub = nullptr;
    CMdiTabGroups* m_mdi = nullptr;
    QToolBar* m_toolbar = nullptr;
    QComboBox* m_targetBox = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QComboBox* m_unitBox = nullptr;
    QComboBox* m_magnificationBox = nullptr;
    QString m_zoomText;
    bool m_updatePending = false;
    // Commands whose check mark a document window has decided.
    std::set<uint32_t> m_windowChecked;
    QMenu* m_recentMenu = nullptr;
    QMenu* m_cameraMenu = nullptr;
    QToolButton* m_customize = nullptr;
    QPointer<QDialog> m_customizeDialog;
    bool m_toolbarCustomising = false;
    ToolbarButtonDrag* m_buttonDrag = nullptr;
    bool m_objectRows = true;
    QStringList m_targets; // the items of the target box before "ids_na"
    std::map<int, QDockWidget*> m_panes;
    CCameraPane* m_cameraPane = nullptr;
    std::map<uint32_t, QAction*> m_actions;
    std::vector<CStatusPane*> m_statusPanes;
    int32_t m_stitchIconShown = 0; // icon resource of the stitch state shown, 0 none
    ChildKindTracker m_kinds;
    CFoldersPane* m_foldersPane = nullptr;
    QPointer<QMdiSubWindow> m_browseFrame;
    QPointer<QMdiSubWindow> m_thumbnailFrame;
    DeviceChangeTimers m_deviceTimers;
    UdevMonitor* m_udev = nullptr;
    GlobalHotKeys* m_hotKeys = nullptr;
    FrameKeyDispatch* m_keys = nullptr;
    bool m_helpExists = false;
    std::vector<QPointer<CMdiTabStyle>> m_tabStyles;
    CAutoHidePanes* m_autoHide = nullptr;
};

// The program-wide main frame; null before it is created and after it is destroyed.
extern CMainFrame* MainFrame;

// True when the view lies in the MDI child that is the current tab of its tab group (views
// that draw only while visible ask this).
bool IsViewFrameActiveTab(const QWidget* view);

// The help document for the language ("<folder>/<lang>.pdf", else en.pdf); empty when none.
QString FindHelpFile(const QString& helpFolder, const QString& language);
