// The whole-number box: every key kept, a whole number in the range taken, anything else
// refused with a word.
#include "ui/widgets/WholeNumberSpinBox.h"

#include "platform/i18n/NumberText.h"
#include "ui/widgets/FieldRefusal.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

WholeNumberSpinBox::WholeNumberSpinBox(QWidget* parent) : QSpinBox(parent)
{
    // The value is what was typed once it is committed, never a number its first keys happened
    // to spell ("500" on the way to "500,5"), which a refused entry would then leave behind.
    setKeyboardTracking(false);
}

QString WholeNumberSpinBox::numberPart(const QString& text) const
{
    return SpinBoxNumberPart(text, prefix(), suffix());
}

QString WholeNumberSpinBox::textFromValue(int value) const
{
    return QString::number(value);
}

int WholeNumberSpinBox::valueFromText(const QString& text) const
{
    const std::optional<int64_t> v = ParseWholeNumber(numberPart(text));
    return v && *v >= minimum() && *v <= maximum() ? int(*v) : value();
}

QValidator::State WholeNumberSpinBox::validate(QString& text, int&) const
{
    const std::optional<int64_t> v = ParseWholeNumber(numberPart(text));
    if (v && *v >= minimum() && *v <= maximum())
        return QValidator::Acceptable;
    // Every key stays where it was typed: one dropped in silence would make another number of
    // the rest, and a number outside the range made the nearest end would be another number
    // too. Either is refused on commit.
    return QValidator::Intermediate;
}

void WholeNumberSpinBox::fixup(QString&) const
{
    // Nothing is mended: what the box cannot hold is refused with a word, never rewritten.
}

bool WholeNumberSpinBox::HoldsRefusedText() const
{
    const QString typed = numberPart(lineEdit()->text());
    // A box never shown has no text yet: only one the user emptied is refused.
    if (typed.isEmpty() && !lineEdit()->isModified())
        return false;
    const std::optional<int64_t> v = ParseWholeNumber(typed);
    return !v || *v < minimum() || *v > maximum();
}

bool WholeNumberSpinBox::CommitTypedText()
{
    if (HoldsRefusedText()) {
        Refuse();
        return false;
    }
    interpretText();
    return true;
}

void WholeNumberSpinBox::Refuse()
{
    // The value stays; its text comes back.
    const QString typed = numberPart(lineEdit()->text());
    lineEdit()->setText(prefix() + textFromValue(value()) + suffix());
    SayFieldRefusal(this, WholeNumberRefusal(typed, minimum(), maximum()));
}

void WholeNumberSpinBox::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && HoldsRefusedText()) {
        // Taken here: the dialog's default button must not act on the old value.
        Refuse();
        event->accept();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

void WholeNumberSpinBox::focusOutEvent(QFocusEvent* event)
{
    if (HoldsRefusedText()) {
        // Another window or a menu taking the focus commits nothing: the text waits for the
        // user's return (the base would put the value back in silence).
        if (event->reason() == Qt::ActiveWindowFocusReason ||
            event->reason() == Qt::PopupFocusReason) {
            lineEdit()->event(event);
            QWidget::focusOutEvent(event);
            return;
        }
        Refuse();
    }
    QSpinBox::focusOutEvent(event);
}

bool CommitWholeNumberBoxes(QWidget* dialog)
{
    if (!dialog)
        return true;
    // The boxes are told apart from Qt's own by their type: the class has no meta-object.
    for (QSpinBox* spin : dialog->findChildren<QSpinBox*>()) {
        auto* box = dynamic_cast<WholeNumberSpinBox*>(spin);
        if (box && box->isEnabled() && !box->CommitTypedText())
            return false;
    }
    return true;
}
