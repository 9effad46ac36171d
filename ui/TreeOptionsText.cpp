// Label, check-box and radio rules of the tree-options control.
#include "ui/TreeOptionsText.h"

#include <climits>

// Holds the text and state rules of the tree control as plain functions on values, without
// touching a widget. The label functions split at the first separator, so what TreeSetEditText
// writes is what TreeGetEditText and TreeStripValueText take apart. The others format or read
// single values and work out check-box and radio states from a list of children.
QString TreeGetEditText(const QString& label, const QString& separator)
{
    const qsizetype at = separator.isEmpty() ? -1 : label.indexOf(separator);
    if (at < 0)
        return {};
    return label.mid(at + separator.size());
}

// With ": " as separator, "Size: 10" set to "20" keeps its first 6 characters and becomes "Size:
// 20".
QString TreeSetEditText(const QString& label, const QString& separator, const QString& value)
{
    // An empty separator would be found at position 0 and wipe the caption; counted as absent, it
    // makes the value go at the end of the label.
    const qsizetype at = separator.isEmpty() ? -1 : label.indexOf(separator);
    if (at < 0)
        return label + separator + value;
    return label.left(at + separator.size()) + value;
}

QString TreeStripValueText(const QString& label, const QString& separator)
{
    const qsizetype at = separator.isEmpty() ? -1 : label.indexOf(separator);
    return at < 0 ? label : label.left(at);
}

QString TreeColourValueText(COLORREF colour)
{
    // Each byte is padded to two digits, so the text keeps its length: RGB(5, 0, 255) gives
    // "&0500FF".
    return QStringLiteral("&%1%2%3")
        .arg(int(GetRValue(colour)), 2, 16, QLatin1Char('0'))
        .arg(int(GetGValue(colour)), 2, 16, QLatin1Char('0'))
        .arg(int(GetBValue(colour)), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString TreeIpAddressText(uint32_t a)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(a >> 24)
        .arg((a >> 16) & 0xFF)
        .arg((a >> 8) & 0xFF)
        .arg(a & 0xFF);
}

QString TreeEditDisplayText(const QString& text)
{
    // Only "\r" ends the first line; a text with bare "\n" breaks is returned whole.
    const qsizetype cr = text.indexOf(QLatin1Char('\r'));
    if (cr < 0)
        return text;
    return text.left(cr) + QStringLiteral("...");
}

int32_t TreeParseInt(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Clamping after each digit keeps value far from 64-bit overflow however long the input
        // is. The limit is one above INT_MAX so that -2147483648 can still be produced; without a
        // minus sign the last line brings it down to 2147483647.
        if (value > int64_t(INT_MAX) + 1)
            value = int64_t(INT_MAX) + 1; // saturates, as the conversion does
    }
    if (negative)
        return int32_t(-value);
    return value > INT_MAX ? INT_MAX : int32_t(value);
}

ParentCheck ComputeParentCheck(const std::vector<bool>& childTicks)
{
    size_t ticked = 0;
    for (bool t : childTicks)
        ticked += t ? 1 : 0;
    // Also covers a parent without children, which would otherwise count as fully ticked.
    if (ticked == 0)
        return {false, false};
    return {true, ticked != childTicks.size()};
}

// Children after the first non-radio keep their state, and a negative index clears the leading
// group, as no position matches it.
std::vector<RadioSlot> ApplyRadioIndex(std::vector<RadioSlot> children, int index)
{
    int position = 0;
    for (RadioSlot& child : children) {
        if (!child.isRadio)
            break;
        child.selected = position == index;
        ++position;
    }
    return children;
}

std::optional<int> FindRadioIndex(const std::vector<RadioSlot>& children)
{
    int position = 0;
    for (const RadioSlot& child : children) {
        if (!child.isRadio) {
            // A non-radio child starts a new group: radio, check box, radio, selected radio gives
            // 1, not 2.
            position = 0;
            continue;
        }
        if (child.selected)
            return position;
        ++position;
    }
    return std::nullopt;
}
