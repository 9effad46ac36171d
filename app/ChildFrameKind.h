// The kinds of MDI child the status bar follows, and the rules by which kind messages switch them.
#pragma once

#include <cstdint>
#include <optional>

enum ChildFrameKind : int32_t {
    KindNone = 0,
    KindImage = 1,
    KindVideo = 2,
    KindBrowse = 3,
    KindThumbnail = 4,
    KindStitch = 5,
    KindEdf = 6,
    KindCompare = 7,
    KindDatabase = 8,
};

// The kind a kind message announces; nothing for other numbers.
std::optional<int32_t> KindOfMessage(uint32_t message);

// The main frame's child kind and whether its panes must be laid out again.
class ChildKindTracker {
public:
    int32_t kind() const { return m_kind; }
    // While the frame creates a child its kind messages are ignored.
    void setSuppressed(bool on) { m_suppressed = on; }
    bool suppressed() const { return m_suppressed; }

    // A kind message arrived; true when the panes of the (new) kind are laid out now.
    bool onKindMessage(uint32_t message, uintptr_t wParam);
    // A child frame went away; true when the frame fell back to the one-pane layout.
    bool onChildDestroyed(bool childRemains);

private:
    int32_t m_kind = KindNone;
    bool m_suppressed = false;
};
