// The main window's status panes while the database frame is active.
#include "app/MainFrame.h"
#include "app/MdiTabGroups.h"

#include "db/wnd/DbFrame.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

constexpr uint32_t PaneDbTotal = 563;
constexpr uint32_t PaneDbPage = 566;

} // namespace

void CMainFrame::updateDbStatusPanes()
{
    const CDbFrame* frame = CurrentDbFrame();
    const QMdiSubWindow* active = m_mdi->activeSubWindow();
    if (!frame || !active || active->widget() != frame)
        return;
    SetPaneText(PaneDbTotal, frame->totalPaneText());
    SetPaneText(PaneDbPage, frame->pagePaneText());
}
