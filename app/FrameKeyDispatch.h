// The main frame's keyboard: key presses in the frame's windows become commands through the
// edition's accelerator table, before the focused widget sees them.
#pragma once

#include "ui/AcceleratorTables.h"

#include <QObject>

#include <functional>
#include <span>

class QKeyEvent;
class QWidget;

struct FrameKeyHooks {
    // The live window's view while it is shown full screen (a window of its own), else null.
    std::function<QWidget*()> fullScreenView;
    // Esc in full-screen mode: Full Screen (30234) is posted to the live window.
    std::function<void()> leaveFullScreen;
    // Runs a command as its menu item would; false when no window handles it or its update
    // rule disables it (the key then goes on to the focused widget).
    std::function<bool(uint32_t command)> runCommand;
    // While a shape is being drawn, the view drawing it for a key its tool takes for itself
    // (Delete ends the drawing there, and nothing else); null for every other key and when
    // nothing is being drawn.
    std::function<QWidget*(const QKeyEvent&)> drawingViewFor;
    // The view in which a shape is being drawn, null when none: the keys pressed in it are its
    // own until the drawing ends (Esc and the tool keys end it there).
    std::function<QWidget*()> drawingView;
};

// Watches the application's key presses (an application event filter) and translates those
// meant for the frame: the focused widget is inside the frame or one of its floating bars, or
// is the full-screen live view. Dialogs and menus keep their keys. A focused widget that
// claims a key for itself (an edit field's Del, Ctrl+C, Ctrl+V, Ctrl+A ...) keeps it too.
class FrameKeyDispatch : public QObject {
public:
    FrameKeyDispatch(QWidget* frame, std::span<const AccelKey> table, FrameKeyHooks hooks);
    ~FrameKeyDispatch() override;

    // True when the key was taken (a command ran, or Esc left full screen).
    bool TranslateKey(QWidget* receiver, QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inFrame(const QWidget* widget) const;

    QWidget* m_frame;
    std::span<const AccelKey> m_table;
    FrameKeyHooks m_hooks;
};
