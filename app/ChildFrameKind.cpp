// Kind messages → child kind, with the suppression and same-kind rules of the status bar.
#include "app/ChildFrameKind.h"

#include "app/MessageIds.h"

std::optional<int32_t> KindOfMessage(uint32_t message)
{
    switch (message) {
    case Msg::KindImage:
        return KindImage;
    case Msg::KindVideo:
        return KindVideo;
    case Msg::KindBrowse:
        return KindBrowse;
    case Msg::KindThumbnail:
        return KindThumbnail;
    case Msg::KindStitch:
        return KindStitch;
    case Msg::KindEdf:
        return KindEdf;
    case Msg::KindCompare:
        return KindCompare;
    case Msg::KindDatabase:
        return KindDatabase;
    default:
        return std::nullopt;
    }
}

bool ChildKindTracker::onKindMessage(uint32_t message, uintptr_t wParam)
{
    const std::optional<int32_t> kind = KindOfMessage(message);
    if (!kind || m_suppressed)
        return false;
    if (*kind == m_kind) {
        // A live window whose source has just opened asks for a fresh video layout.
        return *kind == KindVideo && wParam == 2;
    }
    if (wParam == 0)
        return false;
    m_kind = *kind;
    return true;
}

bool ChildKindTracker::onChildDestroyed(bool childRemains)
{
    if (childRemains)
        return false;
    m_kind = KindNone;
    return true;
}
