// CScopeView: tool mode hands the mouse and the keys to the measurement tools.
#include "view/wnd/ScopeView.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {

uint32_t ToolFlags(Qt::KeyboardModifiers m)
{
    return ((m & Qt::ShiftModifier) ? 0x4u : 0u) | ((m & Qt::ControlModifier) ? 0x8u : 0u);
}

} // namespace

bool CScopeView::ForwardToolMouse(QMouseEvent* event)
{
    if (m_mouseMode != MouseTools || !m_measure.toolMouse || !HasImage())
        return false;
    using M = MeasurementLink::Mouse;
    const QPoint p = event->position().toPoint();
    const uint32_t flags = ToolFlags(event->modifiers());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (event->button() == Qt::LeftButton)
            m_measure.toolMouse(M::LeftDown, flags, p);
        else if (event->button() == Qt::RightButton)
            m_measure.toolMouse(M::RightDown, flags, p);
        else
            return false;
        setFocus(Qt::MouseFocusReason);
        return true;
    case QEvent::MouseButtonRelease:
        if (event->button() == Qt::LeftButton)
            m_measure.toolMouse(M::LeftUp, flags, p);
        else if (event->button() == Qt::RightButton)
            m_measure.toolMouse(M::RightUp, flags, p);
        else
            return false;
        return true;
    case QEvent::MouseMove:
        m_measure.toolMouse(M::Move, flags, p);
        return true;
    default:
        return false;
    }
}

bool CScopeView::ForwardToolKey(QKeyEvent* event)
{
    if (m_mouseMode != MouseTools || !m_measure.toolKey)
        return false;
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
    const uint32_t keyFlags = ((event->modifiers() & Qt::ControlModifier) ? 0x10000u : 0u) |
                              ((event->modifiers() & Qt::ShiftModifier) ? 0x20000u : 0u);
    const uint32_t repeat = uint32_t(std::max(1, event->count()));
    return m_measure.toolKey(key, repeat, keyFlags);
}
