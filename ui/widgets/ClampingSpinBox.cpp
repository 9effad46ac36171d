// The whole-number box that clamps what was typed to its range.
#include "ui/widgets/ClampingSpinBox.h"

#include <algorithm>

namespace {

// The text typed into the box without its prefix and suffix.
QString TypedPart(const QSpinBox& box, const QString& text)
{
    QString typed = text.trimmed();
    if (!box.prefix().isEmpty() && typed.startsWith(box.prefix()))
        typed.remove(0, box.prefix().size());
    if (!box.suffix().isEmpty() && typed.endsWith(box.suffix()))
        typed.chop(box.suffix().size());
    return typed.trimmed();
}

// A mark between digits that reads as a decimal or a group separator in some notation: a whole
// number with one is never taken, neither with the mark dropped ("500,5" as 5005) nor as another
// value. The box shows it as typed and keeps its value.
bool HasSeparator(const QSpinBox& box, QStringView typed)
{
    const QString group = box.locale().groupSeparator();
    const QString point = box.locale().decimalPoint();
    for (const QChar c : typed) {
        if (c == u',' || c == u'.' || c == u'\'' || c == QChar(0x00A0) || c == QChar(0x202F) ||
            c == u' ' || group.contains(c) || point.contains(c))
            return true;
    }
    return false;
}

} // namespace

QValidator::State ClampingSpinBox::validate(QString& text, int& pos) const
{
    const QString typed = TypedPart(*this, text);
    if (HasSeparator(*this, typed))
        return QValidator::Intermediate;
    // A mark typed after the digits may be the start of "1 000" or "1'000": shown, so that what
    // follows is refused whole rather than read without it.
    QString untrimmed = text;
    if (!suffix().isEmpty() && untrimmed.endsWith(suffix()))
        untrimmed.chop(suffix().size());
    if (!typed.isEmpty() && !untrimmed.isEmpty() &&
        HasSeparator(*this, QStringView(untrimmed).right(1)))
        return QValidator::Intermediate;
    const QValidator::State state = QSpinBox::validate(text, pos);
    if (state != QValidator::Invalid)
        return state;
    // A sign alone is the start of a number.
    if (typed == QLatin1String("-") || typed == QLatin1String("+"))
        return QValidator::Intermediate;
    bool number = false;
    locale().toLongLong(typed, &number);
    return number ? QValidator::Intermediate : state;
}

void ClampingSpinBox::fixup(QString& text) const
{
    const QString typed = TypedPart(*this, text);
    // Left as typed: the box goes back to its value rather than guess one.
    if (HasSeparator(*this, typed))
        return;
    bool number = false;
    const qlonglong v = locale().toLongLong(typed, &number);
    if (number)
        text = prefix() + textFromValue(int(std::clamp<qlonglong>(v, minimum(), maximum()))) +
               suffix();
    else
        QSpinBox::fixup(text);
}
