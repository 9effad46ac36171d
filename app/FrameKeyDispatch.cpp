// Accelerator translation of the main frame.
#include "app/FrameKeyDispatch.h"

#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QToolBar>
#include <QWidget>

namespace {

// Whether the widget wants the key for itself, as the toolkit asks before a shortcut: edit
// fields take their editing keys this way.
bool WidgetClaimsKey(QWidget* widget, const QKeyEvent* event)
{
    QKeyEvent probe(QEvent::ShortcutOverride, event->key(), event->modifiers(),
                    event->nativeScanCode(), event->nativeVirtualKey(), event->nativeModifiers(),
                    event->text(), event->isAutoRepeat(), event->count());
    probe.ignore();
    QCoreApplication::sendEvent(widget, &probe);
    return probe.isAccepted();
}

// The widget a key press goes to first: the focused widget of its window, or the window
// itself when nothing in it has the focus. Key presses a widget ignores go on to its parents;
// those later deliveries are not translated again.
bool IsFirstReceiver(const QWidget* widget)
{
    const QWidget* focus = widget->window()->focusWidget();
    return focus ? focus == widget : widget->isWindow();
}

} // namespace

FrameKeyDispatch::FrameKeyDispatch(QWidget* frame, std::span<const AccelKey> table,
                                   FrameKeyHooks hooks)
    : QObject(frame), m_frame(frame), m_table(table), m_hooks(std::move(hooks))
{
    qApp->installEventFilter(this);
}

FrameKeyDispatch::~FrameKeyDispatch()
{
    // The frame may outlive the application object at exit.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool FrameKeyDispatch::inFrame(const QWidget* widget) const
{
    const QWidget* window = widget->window();
    if (window == m_frame)
        return true;
    if (m_hooks.fullScreenView && window == m_hooks.fullScreenView())
        return true;
    // A floating pane or toolbar is a window of its own but still part of the frame.
    if (!qobject_cast<const QDockWidget*>(window) && !qobject_cast<const QToolBar*>(window))
        return false;
    for (const QWidget* w = window->parentWidget(); w; w = w->parentWidget())
        if (w == m_frame)
            return true;
    return false;
}

bool FrameKeyDispatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!IsFirstReceiver(widget))
        return false;
    return TranslateKey(widget, static_cast<QKeyEvent*>(event));
}

bool FrameKeyDispatch::TranslateKey(QWidget* receiver, QKeyEvent* event)
{
    if (!receiver || !inFrame(receiver))
        return false;
    // Esc in full-screen mode always ends it, wherever the focus is.
    const bool plain =
        (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == 0;
    if (event->key() == Qt::Key_Escape && plain && m_hooks.fullScreenView &&
        m_hooks.fullScreenView()) {
        if (m_hooks.leaveFullScreen)
            m_hooks.leaveFullScreen();
        return true;
    }
    // A key pressed in the view being drawn in is that view's: Esc finishes the shape there
    // rather than running its command.
    if (QWidget* drawing = m_hooks.drawingView ? m_hooks.drawingView() : nullptr)
        if (drawing == receiver || drawing->isAncestorOf(receiver))
            return false;
    // A key the drawing tool takes goes to the view being drawn in, never to a command: Delete
    // cancels the polygon being drawn and deletes nothing else.
    if (QWidget* drawing = m_hooks.drawingViewFor ? m_hooks.drawingViewFor(*event) : nullptr) {
        if (receiver == drawing)
            return false;
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                       event->nativeVirtualKey(), event->nativeModifiers(), event->text(),
                       event->isAutoRepeat(), quint16(event->count()));
        QCoreApplication::sendEvent(drawing, &copy);
        return true;
    }
    const std::optional<uint32_t> command =
        MatchAccelerator(m_table, event->key(), event->modifiers());
    if (!command || WidgetClaimsKey(receiver, event))
        return false;
    return m_hooks.runCommand && m_hooks.runCommand(*command);
}
