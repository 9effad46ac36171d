// Follows the Space key through the application's key events.
#include "app/SpaceKeyState.h"

#include <QEvent>
#include <QKeyEvent>

SpaceKeyState::SpaceKeyState(QObject* parent) : QObject(parent) {}

bool SpaceKeyState::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space)
            m_held = true;
        break;
    case QEvent::KeyRelease:
        if (const auto* key = static_cast<QKeyEvent*>(event);
            key->key() == Qt::Key_Space && !key->isAutoRepeat())
            m_held = false;
        break;
    case QEvent::ApplicationDeactivate:
        // A release while another program has the keyboard never reaches us.
        m_held = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
