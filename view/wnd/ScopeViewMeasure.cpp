// CScopeView: tool mode hands the keys to the measurement tools.
#include "view/wnd/ScopeView.h"

#include <QKeyEvent>

#include <algorithm>

// The letter A counts only together with Ctrl, while the arrows and Escape count with any
// modifiers.
bool CScopeView::FinishesDrawing(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Escape:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        return true;
    case Qt::Key_A:
        return (event.modifiers() & Qt::ControlModifier) != 0;
    default:
        return false;
    }
}

bool CScopeView::ForwardToolKey(QKeyEvent* event)
{
    if (m_mouseMode != MouseTools || !m_measure.toolKey)
        return false;
    // The tools take Windows virtual-key codes, so Qt's key values are translated here. A key
    // without a translation returns false and stays with the caller.
    uint32_t key = 0;
    switch (event->key()) {
    case Qt::Key_Delete:
        key = 0x2E;
        break;
    case Qt::Key_Left:
        key = 0x25;
        break;
    case Qt::Key_Up:
        key = 0x26;
        break;
    case Qt::Key_Right:
        key = 0x27;
        break;
    case Qt::Key_Down:
        key = 0x28;
        break;
    case Qt::Key_A:
        key = 'A';
        break;
    default:
        return false;
    }
    // Ctrl and Shift travel as separate bits above the key code, so both held give 0x30000. Other
    // modifiers are dropped.
    const uint32_t keyFlags = ((event->modifiers() & Qt::ControlModifier) ? 0x10000u : 0u) |
                              ((event->modifiers() & Qt::ShiftModifier) ? 0x20000u : 0u);
    // The tools are told of at least one press, even if the event carries a count of zero.
    const uint32_t repeat = uint32_t(std::max(1, event->count()));
    return m_measure.toolKey(key, repeat, keyFlags);
}
