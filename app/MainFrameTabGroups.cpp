// The main frame's tab-group commands: a new group below or beside the others with the active
// window, and the active window moved to the next or the previous group.
#include "app/FrameMenus.h"
#include "app/MainFrame.h"
#include "app/MdiTabGroups.h"

bool CMainFrame::tabGroupCommandAllowed(uint32_t id) const
{
    switch (id) {
    case Cmd::NewHorzTabGroup:
        return m_mdi->CanCreateGroup(CMdiTabGroups::Place::Below);
    case Cmd::NewVertTabGroup:
        return m_mdi->CanCreateGroup(CMdiTabGroups::Place::Beside);
    case Cmd::MoveToNextTabGroup:
        return m_mdi->CanMoveToGroup(+1);
    case Cmd::MoveToPrevTabGroup:
        return m_mdi->CanMoveToGroup(-1);
    default:
        return false;
    }
}

void CMainFrame::OnTabGroupCommand(uint32_t id)
{
    // The groups announce the change; the frame then hooks the new bars and localises them.
    switch (id) {
    case Cmd::NewHorzTabGroup:
        m_mdi->CreateGroup(CMdiTabGroups::Place::Below);
        break;
    case Cmd::NewVertTabGroup:
        m_mdi->CreateGroup(CMdiTabGroups::Place::Beside);
        break;
    case Cmd::MoveToNextTabGroup:
        m_mdi->MoveToGroup(+1);
        break;
    case Cmd::MoveToPrevTabGroup:
        m_mdi->MoveToGroup(-1);
        break;
    default:
        break;
    }
}
