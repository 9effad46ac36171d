// The main frame's side of the compare window: the image windows' Compare command (31625)
// picks the images and opens the window; the window's zoom reaches the status bar.
#include "app/MainFrame.h"
#include "app/MdiTabGroups.h"

#include "app/MessageIds.h"
#include "browser/wnd/CompareView.h"
#include "ui/widgets/CompareDlg.h"
#include "view/ViewServices.h"
#include "view/wnd/ImageViewList.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

constexpr uint32_t CompareCommand = 31625;
constexpr uint32_t PaneZoom = 152;
constexpr uint32_t PaneSize = 154;

// Views of these two kinds show their picture through liveFrame() and the others through image(),
// so this test decides which pointer proves that there is something to compare.
bool IsLiveKind(const CScopeView* view)
{
    return view->kind() == ViewLive || view->kind() == ViewPlayback;
}

// What the current view can be compared with: the live window's picture when its size is the
// current one and no compare window shows live video yet, then the still images of that size
// in the image-view list's order.
std::vector<CScopeView*> CompareCandidates(const CScopeView* current, CScopeView* liveView)
{
    std::vector<CScopeView*> out;
    if (!current)
        return out;
    // A view without a measurable picture gives an empty size and so no candidates. Sizes must
    // match exactly: for a 1920 x 1080 current view a 1280 x 720 still is left out.
    const QSize size = ComparePaneImageSize(current);
    if (size.isEmpty())
        return out;
    if (liveView && liveView != current && !CompareHasLivePane() &&
        (IsLiveKind(liveView) ? liveView->liveFrame() != nullptr : liveView->image() != nullptr) &&
        ComparePaneImageSize(liveView) == size)
        out.push_back(liveView);
    for (CScopeView* view : ImageViews())
        if (view != current && !IsLiveKind(view) && view->image() &&
            ComparePaneImageSize(view) == size)
            out.push_back(view);
    return out;
}

} // namespace

std::optional<bool> CMainFrame::compareUpdateCommand(uint32_t id) const
{
    // An empty optional tells frameUpdateCommand to ask its next helper, while false settles that
    // the command is disabled.
    if (id != CompareCommand)
        return std::nullopt;
    const CScopeFrame* scope = activeScopeFrame();
    if (!scope || !scope->view())
        return false;
    // One live comparison at a time.
    if (IsLiveKind(scope->view()) && CompareHasLivePane())
        return false;
    return !CompareCandidates(scope->view(), liveWindowView()).empty();
}

bool CMainFrame::compareCommand(uint32_t id)
{
    // False lets RouteCommand go on with the id. From here on the answer is true even when nothing
    // opens or the dialog is cancelled, because the command has been dealt with.
    if (id != CompareCommand)
        return false;
    const CScopeFrame* scope = activeScopeFrame();
    CScopeView* current = scope ? scope->view() : nullptr;
    // Without an active scope view current is null, which gives an empty list. The return below
    // therefore also guards the use of current further down.
    const std::vector<CScopeView*> candidates = CompareCandidates(current, liveWindowView());
    if (candidates.empty())
        return true;
    std::vector<CompareCandidate> entries;
    for (CScopeView* view : candidates) {
        // Windows without a file (the live window, new images) go by their title.
        QString path = view->DocumentFilePath();
        if (path.isEmpty())
            path = view->documentPath();
        if (path.isEmpty() && view->frame())
            path = view->frame()->windowTitle();
        entries.push_back({view, path, IsLiveKind(view)});
    }
    CCompareDlg dialog(entries, QFileInfo(current->DocumentFilePath()).fileName(), this);
    if (dialog.exec() != QDialog::Accepted || dialog.chosen().empty())
        return true;
    // The current view takes the first pane and the chosen ones follow in the dialog's order. Each
    // choice is matched back to the candidates, so only views from that list reach a pane.
    std::vector<CScopeView*> panes{current};
    for (const CompareCandidate& c : dialog.chosen())
        for (CScopeView* view : candidates)
            if (view == c.view)
                panes.push_back(view);
    OpenCompareWindow(panes);
    return true;
}

CScopeView* CMainFrame::liveWindowView() const
{
    const CScopeFrame* live = LiveFrame();
    return live ? live->view() : nullptr;
}

CCompareView* CMainFrame::OpenCompareWindow(const std::vector<CScopeView*>& views)
{
    // The current view plus one to three others; any other number opens nothing.
    if (views.size() < 2 || views.size() > 4)
        return nullptr;
    CompareHost host;
    // The panes are refreshed even when ShowZoomPercent finds its text unchanged, since the size
    // text can differ at the same zoom.
    host.showZoomPercent = [this](int32_t num, int32_t den) {
        ShowZoomPercent(num, den);
        updateCompareStatusPanes();
    };
    // An image view sits inside a frame, so a window matches when its widget is the view itself or
    // one of the view's ancestors.
    host.activateView = [this](CScopeView* view) {
        for (QMdiSubWindow* sub : m_mdi->subWindowList())
            if (sub->widget() == view || sub->widget()->isAncestorOf(view))
                m_mdi->setActiveSubWindow(sub);
    };
    host.ctrlZoom = [] { return TheViewServices().ctrlZoom; };
    auto* view = new CCompareView(std::move(host));
    QMdiSubWindow* frame = OpenChildFrame(view, Msg::KindCompare, true);
    if (!frame)
        return nullptr;
    frame->setWindowTitle(view->windowTitle());
    frame->showMaximized();
    view->SetPanes(views);
    view->setFocus();
    return view;
}

void CMainFrame::RefitCompareWindows()
{
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (auto* compare = dynamic_cast<CCompareView*>(sub->widget()))
            compare->ZoomToFit(-4);
}

void CMainFrame::updateCompareStatusPanes()
{
    QMdiSubWindow* active = m_mdi->activeSubWindow();
    // A compare window in the background must not overwrite the panes of the active one, so the
    // cast is made on the active window and not on the sender of the zoom.
    auto* view = active ? dynamic_cast<CCompareView*>(active->widget()) : nullptr;
    if (!view)
        return;
    SetPaneText(PaneZoom, view->ZoomText());
    SetPaneText(PaneSize, view->SizeText());
}
