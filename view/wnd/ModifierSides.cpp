// The left and right Ctrl and Shift keys told apart by their X11 key symbols.
#include "view/wnd/ModifierSides.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>

namespace {

// X11 key symbols of the modifier keys.
constexpr uint32_t ShiftL = 0xffe1;
constexpr uint32_t ShiftR = 0xffe2;
constexpr uint32_t ControlL = 0xffe3;
constexpr uint32_t ControlR = 0xffe4;

} // namespace

bool NoteModifierKey(HeldModifierSides& held, uint32_t nativeKey, bool press)
{
    uint64_t* key = nullptr;
    switch (nativeKey) {
    case ShiftL:
        key = &held.leftShift;
        break;
    case ShiftR:
        key = &held.rightShift;
        break;
    case ControlL:
        key = &held.leftCtrl;
        break;
    case ControlR:
        key = &held.rightCtrl;
        break;
    default:
        return false;
    }
    // A held key repeats its press: it keeps the time it first went down.
    if (!press)
        *key = 0;
    else if (*key == 0)
        *key = ++held.presses;
    return true;
}

void ForgetReleased(HeldModifierSides& held, Qt::KeyboardModifiers modifiers)
{
    if (!modifiers.testFlag(Qt::ControlModifier))
        held.leftCtrl = held.rightCtrl = 0;
    if (!modifiers.testFlag(Qt::ShiftModifier))
        held.leftShift = held.rightShift = 0;
}

int CalibrationEndOfKeys(Qt::KeyboardModifiers modifiers, const HeldModifierSides& held)
{
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const uint64_t left = std::max(ctrl ? held.leftCtrl : 0, shift ? held.leftShift : 0);
    const uint64_t right = std::max(ctrl ? held.rightCtrl : 0, shift ? held.rightShift : 0);
    if (left != 0 || right != 0)
        return left > right ? 0 : 1;
    if (ctrl)
        return 0;
    if (shift)
        return 1;
    return -1;
}

ModifierSideWatch& ModifierSideWatch::Instance()
{
    // Parented to the application, which deletes it at exit.
    static ModifierSideWatch* watch = new ModifierSideWatch;
    return *watch;
}

ModifierSideWatch::ModifierSideWatch() : QObject(QCoreApplication::instance())
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool ModifierSideWatch::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // A press reaches every widget that passes it on; the state is the same each time.
        if (!NoteModifierKey(m_held, key->nativeVirtualKey(), type == QEvent::KeyPress))
            ForgetReleased(m_held, key->modifiers());
    } else if (type == QEvent::ApplicationDeactivate) {
        // Releases made in another program never arrive here.
        m_held = {};
    }
    return QObject::eventFilter(watched, event);
}
