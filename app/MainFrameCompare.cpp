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

bool IsLiveKind(const CScopeView* view)
{
    return view->kind() == ViewLive || view->kind() == ViewPlayback;
}

bool SameSize(const PackedDib* a, const PackedDib* b)
{
    return a && b && a->header.biWidth == b->header.biWidth &&
           std::abs(a->header.biHeight) == std::abs(b->header.biHeight);
}

// Still images of the same size as the current one, in the image-view list's order.
std::vector<CScopeView*> CompareCandidates(const CScopeView* current)
{
    std::vector<CScopeView*> out;
    if (!current || !current->image() || IsLiveKind(current))
        return out;
    for (CScopeView* view : ImageViews())
        if (view != current && !IsLiveKind(view) && SameSize(view->image(), current->image()))
            out.push_back(view);
    return out;
}

} // namespace

std::optional<bool> CMainFrame::compareUpdateCommand(uint32_t id) const
{
    if (id != CompareCommand)
        return std::nullopt;
    const CScopeFrame* scope = activeScopeFrame();
    return scope && !CompareCandidates(scope->view()).empty();
}

bool CMainFrame::compareCommand(uint32_t id)
{
    if (id != CompareCommand)
        return false;
    const CScopeFrame* scope = activeScopeFrame();
    CScopeView* current = scope ? scope->view() : nullptr;
    const std::vector<CScopeView*> candidates = CompareCandidates(current);
    if (candidates.empty())
        return true;
    std::vector<CompareCandidate> entries;
    for (CScopeView* view : candidates) {
        const QString path = view->DocumentFilePath();
        entries.push_back({view, path.isEmpty() ? view->windowTitle() : path, false});
    }
    CCompareDlg dialog(entries, QFileInfo(current->DocumentFilePath()).fileName(), this);
    if (dialog.exec() != QDialog::Accepted || dialog.chosen().empty())
        return true;
    std::vector<CScopeView*> panes{current};
    for (const CompareCandidate& c : dialog.chosen())
        for (CScopeView* view : candidates)
            if (view == c.view)
                panes.push_back(view);
    OpenCompareWindow(panes);
    return true;
}

CCompareView* CMainFrame::OpenCompareWindow(const std::vector<CScopeView*>& views)
{
    if (views.size() < 2 || views.size() > 4)
        return nullptr;
    CompareHost host;
    host.showZoomPercent = [this](int32_t num, int32_t den) {
        ShowZoomPercent(num, den);
        updateCompareStatusPanes();
    };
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

void CMainFrame::updateCompareStatusPanes()
{
    QMdiSubWindow* active = m_mdi->activeSubWindow();
    auto* view = active ? dynamic_cast<CCompareView*>(active->widget()) : nullptr;
    if (!view)
        return;
    SetPaneText(PaneZoom, view->ZoomText());
    SetPaneText(PaneSize, view->SizeText());
}
