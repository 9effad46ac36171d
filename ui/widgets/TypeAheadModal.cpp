// A dialog opened by typing: modal input kept out of the rest of the program, typed keys passed on.
#include "ui/widgets/TypeAheadModal.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>

namespace {

class TypeAheadGuard : public QObject {
public:
    explicit TypeAheadGuard(QDialog& dialog) : m_dialog(dialog) { qApp->installEventFilter(this); }
    ~TypeAheadGuard() override { qApp->removeEventFilter(this); }
    TypeAheadGuard(const TypeAheadGuard&) = delete;
    TypeAheadGuard& operator=(const TypeAheadGuard&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType() || InsideDialog(static_cast<QWidget*>(watched)))
            return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Claimed, so no shortcut of the windows behind the dialog fires.
            event->accept();
            return true;
        case QEvent::KeyPress:
            PassOn(static_cast<QKeyEvent*>(event));
            return true;
        case QEvent::KeyRelease:
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            QApplication::beep();
            m_dialog.raise();
            m_dialog.activateWindow();
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TabletPress:
        case QEvent::TouchBegin:
            return true;
        default:
            return false;
        }
    }

private:
    // The dialog's own controls and the popups they open (a combo's list is a window of its
    // own whose parent is the combo).
    bool InsideDialog(const QWidget* w) const
    {
        for (; w; w = w->parentWidget())
            if (w == &m_dialog)
                return true;
        return false;
    }

    void PassOn(const QKeyEvent* key)
    {
        QWidget* target = m_dialog.focusWidget() ? m_dialog.focusWidget() : &m_dialog;
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                       key->nativeVirtualKey(), key->nativeModifiers(), key->text(),
                       key->isAutoRepeat(), quint16(key->count()));
        QApplication::sendEvent(target, &copy);
    }

    QDialog& m_dialog;
};

} // namespace

int ExecKeepingTypeAhead(QDialog& dialog)
{
    // Shown first: exec then finds it visible and adds no blocking of its own.
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    const TypeAheadGuard guard(dialog);
    // The base class's loop: a dialog class may route its own exec here.
    return dialog.QDialog::exec();
}
