// The decimal box that reads and writes the user's notation.
#include "ui/widgets/DecimalSpinBox.h"

#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "ui/widgets/FieldRefusal.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

DecimalSpinBox::DecimalSpinBox(QWidget* parent) : QDoubleSpinBox(parent)
{
    // The value is what was typed once it is committed (Return, loss of focus), never a number
    // the first keys of it happened to spell ("1.23" on the way to "1.234").
    setKeyboardTracking(false);
}

QString DecimalSpinBox::numberPart(const QString& text) const
{
    return SpinBoxNumberPart(text, prefix(), suffix());
}

QString DecimalSpinBox::textFromValue(double value) const
{
    return FormatDecimal(value, decimals());
}

double DecimalSpinBox::valueFromText(const QString& text) const
{
    return ParseDecimal(numberPart(text)).value_or(value());
}

QValidator::State DecimalSpinBox::validate(QString& text, int&) const
{
    const QString typed = numberPart(text);
    if (const std::optional<double> v = ParseDecimal(typed))
        return *v >= minimum() && *v <= maximum() ? QValidator::Acceptable
                                                  : QValidator::Intermediate;
    // Every key stays where it was typed: a key dropped in silence would make another number of
    // the rest ("2,5" becoming 25). Text that is no number when committed gives the value back.
    return QValidator::Intermediate;
}

void DecimalSpinBox::fixup(QString&) const {}

bool DecimalSpinBox::HoldsRefusedText() const
{
    const QString typed = numberPart(lineEdit()->text());
    return !typed.isEmpty() && !ParseDecimal(typed);
}

void DecimalSpinBox::Refuse()
{
    const QString typed = numberPart(lineEdit()->text());
    lineEdit()->setText(prefix() + textFromValue(value()) + suffix());
    SayFieldRefusal(this, RefusedNumberText(typed, i18n_string(QStringLiteral("ids_inputv"))));
}

void DecimalSpinBox::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && HoldsRefusedText()) {
        // Taken here: the dialog's default button must not act on the old value.
        Refuse();
        event->accept();
        return;
    }
    QDoubleSpinBox::keyPressEvent(event);
}

void DecimalSpinBox::focusOutEvent(QFocusEvent* event)
{
    if (HoldsRefusedText()) {
        // Another window or a menu taking the focus commits nothing.
        if (event->reason() == Qt::ActiveWindowFocusReason ||
            event->reason() == Qt::PopupFocusReason) {
            lineEdit()->event(event);
            QWidget::focusOutEvent(event);
            return;
        }
        Refuse();
    }
    QDoubleSpinBox::focusOutEvent(event);
}
