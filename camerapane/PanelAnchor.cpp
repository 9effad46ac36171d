// Anchored placement of panel controls on a width change.
#include "camerapane/PanelAnchor.h"

// Computes a control's new place from its recorded rectangle, never from its current one, so
// repeated width changes add up no rounding error. The code selects which of position and size are
// filled in.
AnchorPlacement PlaceAnchored(uint32_t code, const AnchorRect& r, const AnchorRect& baseRect,
                              int32_t x0, int32_t w1)
{
    const int32_t w0 = baseRect.width();
    // How far the panel's right edge moved: recorded 0..200, now x0 0 and w1 260, gives 60.
    const int32_t delta = (x0 + w1) - baseRect.right;
    AnchorPlacement p;
    switch (code) {
    case AnchorCode::Stretch:
        p.size = true;
        p.width = r.width() + delta;
        p.height = r.height();
        break;
    case AnchorCode::KeepRight:
        p.move = true;
        p.x = r.left + delta;
        p.y = r.top;
        break;
    case AnchorCode::Centre:
        p.move = true;
        p.x = (w1 - r.width()) / 2;
        p.y = r.top;
        break;
    case AnchorCode::LeftHalf:
        p.size = true;
        // Each width is halved on its own, as in RightHalf, so both controls shift alike and the
        // gap between them stays: 130 - 100 = 30.
        p.width = w1 / 2 - w0 / 2 + r.width();
        p.height = r.height();
        break;
    case AnchorCode::RightHalf:
        p.move = p.size = true;
        p.x = r.left + w1 / 2 - w0 / 2;
        p.y = r.top;
        p.width = r.right + delta - p.x;
        p.height = r.height();
        break;
    case AnchorCode::RightNotLeftOfCentre: {
        const int32_t centre = x0 + w1 / 2;
        p.move = p.size = true;
        p.y = r.top;
        p.height = r.height();
        if (r.left + delta >= centre) {
            p.x = r.left + delta;
            p.width = r.width();
        } else {
            // Shrunk from 200 to 120, a control at 120..190 would start at 40; it starts at centre
            // 60, 50 wide.
            p.x = centre;
            p.width = r.right + delta - centre;
        }
        break;
    }
    case AnchorCode::KeepRightRecordedSize:
        p.move = p.size = true;
        p.x = r.left + delta;
        p.y = r.top;
        p.width = r.width();
        p.height = r.height();
        break;
    default:
        break;
    }
    return p;
}
