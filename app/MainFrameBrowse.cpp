// The main frame's side of the image browser: the folders pane, the browser window
// (ActivateBrowseWindow, command 30771), Browse Containing Folder (31099) and the browser's
// status-bar panes.
#include "app/MainFrame.h"
#include "app/MdiTabGroups.h"

#include "app/FrameMenus.h"
#include "app/MessageIds.h"
#include "app/ViewDependentPanes.h"
#include "browser/wnd/BrowseView.h"
#include "browser/wnd/FoldersPane.h"
#include "browser/wnd/ThumbnailView.h"
#include "platform/i18n/I18n.h"
#include "platform/win/FileNameText.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/ScreenDpi.h"
#include "platform/win/WindowMessages.h"
#include "view/wnd/FileProperties.h"
#include "view/wnd/ImageViewList.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include <QDockWidget>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// Ties the folders pane, the browser and the thumbnail window to the frame. Each window is built
// on its first activation around a host struct of callbacks, through which the view reaches the
// frame; later activations only bring the remembered sub-window forward. A folder change in the
// pane reaches an open browser as a queued reload, while a new browser asks the pane for its
// selection. Command state, command execution and status texts all start from the two remembered
// frames or the active image window.
constexpr uint32_t BrowseCommand = 30771;
constexpr uint32_t BrowseFolderCommand = 31099;
constexpr uint32_t ThumbnailCommand = 31476;
constexpr uint32_t PaneThumbnailCount = 169;
constexpr uint32_t PaneSelectedPath = 141;
constexpr uint32_t PaneSelectionCount = 142;
constexpr uint32_t PaneSelectionSize = 144;

} // namespace

// Sets m_foldersPane, which the browser's selectedFolder callback and BrowseContainingFolder test
// for null before use.
QWidget* CMainFrame::buildFoldersPane()
{
    FoldersPaneHost host;
    host.profile = m_cfg.profile;
    host.activateBrowser = [this] { ActivateBrowseWindow(); };
    // The reload is queued, so it runs from the event loop after the current handler has returned.
    // With the view as context object, Qt drops the call if the view is destroyed first.
    host.folderChanged = [this] {
        // Only an open browser reloads; a browser opened later loads the folder selected then.
        if (CBrowseView* view = browseView())
            QMetaObject::invokeMethod(
                view, [view] { view->ChangeCurrentFolder(); }, Qt::QueuedConnection);
    };
    host.captureFolder = m_cfg.captureFolder;
    host.recordingFolder = m_cfg.recordFolder;
    host.openFolder = m_cfg.openFolder;
    m_foldersPane = new CFoldersPane(std::move(host));
    // Without a profile the pane keeps its own setting; with one, the fallback 1 makes double
    // click open the browser.
    if (m_cfg.profile)
        m_foldersPane->setDoubleClickOpensBrowser(
            m_cfg.profile->getInt(QStringLiteral("Settings"), QStringLiteral("DblclickFolders"),
                                  1) != 0);
    return m_foldersPane;
}

CBrowseView* CMainFrame::browseView() const
{
    return m_browseFrame ? dynamic_cast<CBrowseView*>(m_browseFrame->widget()) : nullptr;
}

QMdiSubWindow* CMainFrame::browseFrame() const
{
    return m_browseFrame;
}

// True when a browser frame exists or was made; false without a thumbnail service or when no child
// frame came back. An existing frame is activated without asking for the service.
bool CMainFrame::ActivateBrowseWindow()
{
    if (m_browseFrame) {
        if (m_mdi->activeSubWindow() != m_browseFrame)
            m_mdi->setActiveSubWindow(m_browseFrame);
        return true;
    }
    if (!m_cfg.thumbnails)
        return false;
    BrowseHost host;
    host.service = m_cfg.thumbnails;
    // Evaluated at each call, so the browser sees the pane's present selection; an empty string
    // stands for no pane.
    host.selectedFolder = [this] {
        return m_foldersPane ? m_foldersPane->GetSelectedFolder() : QString();
    };
    // Posted rather than called, so the browser's handler returns before the file opens. The path
    // is copied to the heap because the reference may be gone when the message arrives.
    host.openPath = [this](const QString& path) {
        PostMessage(handle(), Msg::OpenPath, 0, MessageBlock(std::make_unique<QString>(path)));
    };
    host.selectionChanged = [this] { RequestCommandUpdate(); };
    // The browser shows no image of its own: what the panes showed of the last image goes.
    host.activated = [] {
        CloseOtherAutoCountDialogs(nullptr);
        ClearViewDependentPanes();
    };
    host.multiImage = [this](uint32_t id, const QStringList& sources) {
        RunBrowseMultiImage(id, sources);
    };
    host.scale = [](int v) { return ScaleDpiX(v); };
    auto* view = new CBrowseView(std::move(host));
    view->setWindowTitle(i18n_string(QStringLiteral("ids_browse")));
    QMdiSubWindow* frame = OpenChildFrame(view, Msg::KindBrowse, true);
    if (!frame)
        return false;
    frame->setWindowTitle(i18n_string(QStringLiteral("ids_browse")));
    // Stored only after success, so the next call after a failure tries to build the window again.
    m_browseFrame = frame;
    view->setFocus();
    return true;
}

QMdiSubWindow* CMainFrame::thumbnailFrame() const
{
    return m_thumbnailFrame;
}

// Reuses its window as ActivateBrowseWindow does but needs no thumbnail service, hence the
// unconditional true in browseUpdateCommand.
bool CMainFrame::ActivateThumbnailWindow()
{
    if (m_thumbnailFrame) {
        if (m_mdi->activeSubWindow() != m_thumbnailFrame)
            m_mdi->setActiveSubWindow(m_thumbnailFrame);
        return true;
    }
    ThumbnailHost host;
    // Collected afresh at each call, and limited to still images: a view of another kind never
    // gets a thumbnail here.
    host.views = [] {
        std::vector<CScopeView*> out;
        for (CScopeView* view : ImageViews())
            if (view->kind() == ViewStill)
                out.push_back(view);
        return out;
    };
    // The view may be the sub-window's widget itself or lie deeper inside it. Both tests are
    // needed, since isAncestorOf is false for the widget itself.
    auto frameOf = [this](CScopeView* view) -> QMdiSubWindow* {
        for (QMdiSubWindow* sub : m_mdi->subWindowList())
            if (sub->widget() == view || sub->widget()->isAncestorOf(view))
                return sub;
        return nullptr;
    };
    host.activateView = [this, frameOf](CScopeView* view) {
        if (QMdiSubWindow* sub = frameOf(view))
            m_mdi->setActiveSubWindow(sub);
    };
    // Closing is queued so that the thumbnail view can finish its handler before the image window
    // goes. frameOf is captured by value because these callbacks outlive this function.
    host.closeView = [frameOf](CScopeView* view) {
        if (QMdiSubWindow* sub = frameOf(view))
            QMetaObject::invokeMethod(
                sub, [sub] { sub->close(); }, Qt::QueuedConnection);
    };
    host.browseContainingFolder = [this](const QString& path) { BrowseContainingFolder(path); };
    host.openFolder = m_cfg.openFolder;
    host.showProperties = [](const QString& path) { ShowFileProperties(path); };
    host.compare = [this](const std::vector<CScopeView*>& views) { OpenCompareWindow(views); };
    host.stitch = [this](const std::vector<CScopeView*>& views) { RunStitchOfViews(views); };
    host.hdr = [this](const std::vector<CScopeView*>& views) { RunHdrOfViews(views); };
    host.edf = [this](const std::vector<CScopeView*>& views) { RunEdfOfViews(views); };
    host.scale = [](int v) { return ScaleDpiX(v); };
    auto* view = new CThumbnailView(std::move(host));
    QMdiSubWindow* frame = OpenChildFrame(view, Msg::KindThumbnail, true);
    if (!frame)
        return false;
    frame->setWindowTitle(view->windowTitle());
    m_thumbnailFrame = frame;
    view->setFocus();
    return true;
}

bool CMainFrame::BrowseContainingFolder(const QString& documentPath)
{
    // A document named just Image1, with no slash, has no folder to select.
    if (documentPath.isEmpty() || !documentPath.contains(u'/') || !m_foldersPane)
        return false;
    const QString folder = ParentFolderPath(documentPath);
    if (QDockWidget* dock = pane(PaneId::Folders); dock && dock->isHidden())
        dock->show();
    // The selection comes before the activation, because a browser created by the next call loads
    // the folder selected at that time.
    m_foldersPane->SelectFolder(folder);
    ActivateBrowseWindow();
    if (m_cfg.profile &&
        m_cfg.profile->getInt(QStringLiteral("Settings"), QStringLiteral("AutoFoldersPane"), 1))
        PostMessage(handle(), Msg::ShowPane, PaneId::Folders, 0);
    return true;
}

// An empty optional means that the id belongs to someone else, as distinct from false, which
// disables the command.
std::optional<bool> CMainFrame::browseUpdateCommand(uint32_t id) const
{
    if (id == BrowseCommand)
        return m_cfg.thumbnails != nullptr;
    if (id == ThumbnailCommand)
        return true;
    if (id == BrowseFolderCommand) {
        const CScopeFrame* scope = activeScopeFrame();
        // The same slash test as in BrowseContainingFolder, so the command is disabled for a path
        // which that method would refuse.
        return scope && scope->view() && scope->view()->DocumentFilePath().contains(u'/');
    }
    return std::nullopt;
}

// True means that the id was recognised, not that a window opened: the activation results are
// dropped.
bool CMainFrame::browseCommand(uint32_t id)
{
    if (id == BrowseCommand) {
        ActivateBrowseWindow();
        return true;
    }
    if (id == ThumbnailCommand) {
        ActivateThumbnailWindow();
        return true;
    }
    if (id == BrowseFolderCommand) {
        if (const CScopeFrame* scope = activeScopeFrame(); scope && scope->view())
            BrowseContainingFolder(scope->view()->DocumentFilePath());
        return true;
    }
    return false;
}

void CMainFrame::updateBrowseStatusPanes()
{
    // The null test matters: with no active window activeSubWindow() is null too and would equal
    // an unset frame.
    if (m_thumbnailFrame && m_mdi->activeSubWindow() == m_thumbnailFrame)
        if (auto* thumbs = dynamic_cast<CThumbnailView*>(m_thumbnailFrame->widget()))
            SetPaneText(PaneThumbnailCount, thumbs->StatusText());
    CBrowseView* view = browseView();
    if (!view || m_mdi->activeSubWindow() != m_browseFrame)
        return;
    SetPaneText(PaneSelectedPath, view->SelectedPathText());
    SetPaneText(PaneSelectionCount, view->SelectionCountText());
    SetPaneText(PaneSelectionSize, view->SelectionSizeText());
}
