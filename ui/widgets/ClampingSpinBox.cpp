// The whole-number box that clamps what was typed to its range.
#include "ui/widgets/ClampingSpinBox.h"

#include <algorithm>

QValidator::State ClampingSpinBox::validate(QString& text, int& pos) const
{
    const QValidator::State state = QSpinBox::validate(text, pos);
    if (state != QValidator::Invalid)
        return state;
    QString typed = text.trimmed();
    if (!prefix().isEmpty() && typed.startsWith(prefix()))
        typed.remove(0, prefix().size());
    if (!suffix().isEmpty() && typed.endsWith(suffix()))
        typed.chop(suffix().size());
    typed = typed.trimmed();
    // A sign alone is the start of a number.
    if (typed == QLatin1String("-") || typed == QLatin1String("+"))
        return QValidator::Intermediate;
    bool number = false;
    locale().toLongLong(typed, &number);
    return number ? QValidator::Intermediate : state;
}

void ClampingSpinBox::fixup(QString& text) const
{
    QString typed = text.trimmed();
    if (!prefix().isEmpty() && typed.startsWith(prefix()))
        typed.remove(0, prefix().size());
    if (!suffix().isEmpty() && typed.endsWith(suffix()))
        typed.chop(suffix().size());
    bool number = false;
    const qlonglong v = locale().toLongLong(typed.trimmed(), &number);
    if (number)
        text = prefix() + textFromValue(int(std::clamp<qlonglong>(v, minimum(), maximum()))) +
               suffix();
    else
        QSpinBox::fixup(text);
}
