// The word a whole-number field gives for what it refuses.
#include "ui/widgets/FieldRefusal.h"

#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace {

// A button that gives the window up: Cancel (or Close, Abort) of a button box, or one the dialog
// made as its Cancel.
bool CancelsItsWindow(const QWidget* widget)
{
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    if (!button || !button->isEnabled())
        return false;
    if (ControlId(button) == IDCANCEL)
        return true;
    const auto* box = qobject_cast<const QDialogButtonBox*>(button->parentWidget());
    return box &&
           box->buttonRole(const_cast<QAbstractButton*>(button)) == QDialogButtonBox::RejectRole;
}

// The word said once the event that refused the text is over: never from inside a change of
// focus, where a modal box would open halfway through it. When a mouse button is held, the click
// that moved the focus is not carried out: its release is dropped, so a refused entry never lets
// OK close the dialog with the old value. Giving the window up is always carried out: a click on
// Cancel goes through and the word is not said, and a word whose window was closed meanwhile
// (Escape) is dropped, as what was typed no longer matters.
class RefusalWord : public QObject {
public:
    static void Say(QWidget* box, const QString& text)
    {
        if (s_pending)
            return;
        s_pending = true;
        auto* word = new RefusalWord(box, text);
        if (QGuiApplication::mouseButtons() != Qt::NoButton)
            qApp->installEventFilter(word);
        else
            word->Show();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonRelease &&
            event->type() != QEvent::MouseButtonDblClick)
            return false;
        qApp->removeEventFilter(this);
        const QPointF at = static_cast<QMouseEvent*>(event)->globalPosition();
        if (CancelsItsWindow(QApplication::widgetAt(at.toPoint()))) {
            s_pending = false;
            deleteLater();
            return false;
        }
        Show();
        return true;
    }

private:
    RefusalWord(QWidget* box, const QString& text)
        : m_box(box), m_window(box->window()), m_windowShown(box->window()->isVisible()),
          m_text(text)
    {
    }

    void Show()
    {
        QTimer::singleShot(
            0, qApp,
            [box = m_box, window = m_window, text = m_text, shown = m_windowShown, self = this] {
                delete self;
                s_pending = false;
                if (shown && (!window || !window->isVisible()))
                    return;
                ShowDialogMessage(window, MsgIcon::Information, text);
                if (box && box->isVisible()) {
                    box->setFocus(Qt::OtherFocusReason);
                    if (auto* spin = qobject_cast<QAbstractSpinBox*>(box.data()))
                        spin->selectAll();
                    else if (auto* edit = qobject_cast<QLineEdit*>(box.data()))
                        edit->selectAll();
                }
            });
    }

    QPointer<QWidget> m_box;
    QPointer<QWidget> m_window;
    bool m_windowShown = false;
    QString m_text;
    static inline bool s_pending = false;
};

} // namespace

void SayFieldRefusal(QWidget* field, const QString& text)
{
    if (field)
        RefusalWord::Say(field, text);
}

void SayNotAWholeNumber(QWidget* field)
{
    SayFieldRefusal(field, i18n_string(QStringLiteral("ids_integerinvalid")));
}

QString WholeNumberRangeText(qint64 min, qint64 max)
{
    return i18n_string(QStringLiteral("ids_intminmax")).arg(min).arg(max);
}

QString WholeNumberRefusal(QStringView text, qint64 min, qint64 max, const QString& notANumber)
{
    const std::optional<int64_t> v = ParseWholeNumber(text);
    if (v && *v >= min && *v <= max)
        return {};
    // A whole number past an end always gets the range: it is a whole number.
    if (v || notANumber.isEmpty())
        return RefusedWholeNumberText(text, WholeNumberRangeText(min, max));
    return RefusedWholeNumberText(text, notANumber);
}

bool RefuseNotWholeNumber(QWidget* dialog, QLineEdit* edit, MsgIcon icon)
{
    if (!edit || !IsNumberWithSeparatorOrExponent(edit->text()))
        return false;
    edit->setFocus();
    edit->selectAll();
    ShowDialogMessage(dialog, icon, i18n_string(QStringLiteral("ids_integerinvalid")));
    return true;
}

QString SpinBoxNumberPart(const QString& text, const QString& prefix, const QString& suffix)
{
    QString typed = text.trimmed();
    if (!prefix.isEmpty() && typed.startsWith(prefix))
        typed.remove(0, prefix.size());
    if (!suffix.isEmpty() && typed.endsWith(suffix))
        typed.chop(suffix.size());
    return typed.trimmed();
}
