// Cutting message texts to the screen.
#include "ui/MessageFit.h"

#include "platform/i18n/I18n.h"

#include <QRect>
#include <QStringList>

#include <algorithm>
#include <climits>

namespace {

// Measures wrapped message text and cuts it to what a box can show. One FitMessageText overload
// hands WrappedTextHeight as the measuring function to the other, which adds whole lines while
// they fit and then searches for the longest fitting part of the next one. Values quoted in
// messages take another path: FewItemsText passes each item through PlainMessageLine. Both kinds
// of cut are marked with this ellipsis.
const QString kEllipsis = QStringLiteral("\u2026");

} // namespace

int WrappedTextHeight(const QString& text, const QFontMetrics& metrics, int width)
{
    // The huge height leaves the text unbounded downwards, and the division keeps headroom for
    // arithmetic on the rectangle.
    const QRect area(0, 0, std::max(width, 1), INT_MAX / 4);
    // Word wrap leaves a word wider than the line whole, wrapping anywhere fills every line: the
    // label does the one and then the other, so the taller of the two is its height.
    const int words =
        metrics.boundingRect(area, Qt::TextWordWrap | Qt::TextExpandTabs, text).height();
    const int anywhere =
        metrics.boundingRect(area, Qt::TextWrapAnywhere | Qt::TextExpandTabs, text).height();
    return std::max(words, anywhere);
}

QString BreakLongWords(const QString& text, const QFontMetrics& metrics, int width)
{
    // The step is counted in widths of "W", a wide letter, so that a run of step characters
    // normally fits the line. A width of 300 with a "W" of 15 pixels allows 20 characters between
    // breaks.
    const qsizetype step =
        std::max<qsizetype>(1, std::max(width, 1) / std::max(metrics.horizontalAdvance(u'W'), 1));
    QString out;
    out.reserve(text.size() + text.size() / step + 1);
    qsizetype run = 0;
    for (const QChar c : text) {
        if (c.isSpace() || c == QChar(0x200B)) {
            run = 0;
        } else if (run == step) {
            // Reached only when another character of the word follows, so a word of exactly step
            // characters gets no break.
            out += QChar(0x200B);
            run = 0;
        }
        if (!c.isSpace())
            ++run;
        out += c;
    }
    return out;
}

QString FitMessageText(const QString& text, const QFontMetrics& metrics, int width, int maxHeight)
{
    return FitMessageText(
        text, [&](const QString& t) { return WrappedTextHeight(t, metrics, width); }, metrics,
        width, maxHeight);
}

QString FitMessageText(const QString& text, const MessageTextHeight& height,
                       const QFontMetrics& metrics, int width, int maxHeight)
{
    if (height(text) <= maxHeight)
        return text;
    // Room for the "…" line under the part shown.
    const int room = std::max(maxHeight - metrics.lineSpacing(), metrics.lineSpacing());
    const QStringList lines = text.split(u'\n');
    QString shown;
    for (const QString& line : lines) {
        const QString next = shown.isEmpty() ? line : shown + u'\n' + line;
        if (height(next) <= room) {
            shown = next;
            continue;
        }
        // As much of this line as fits: the longest prefix, found by halving.
        const QString head = shown.isEmpty() ? QString() : shown + u'\n';
        // No more characters than the narrowest ones could fill the room with.
        const qsizetype most =
            qsizetype(std::max(width, 1) / std::max(metrics.horizontalAdvance(u'i'), 1) + 1) *
            (room / std::max(metrics.lineSpacing(), 1) + 1);
        // low is a length taken to fit, at first 0, and high is the longest one still possible.
        qsizetype low = 0, high = std::min(line.size(), most);
        while (low < high) {
            // Rounded up so that low = mid makes progress; rounded down, the loop would never end
            // once high is low + 1.
            const qsizetype mid = (low + high + 1) / 2;
            if (height(head + line.left(mid) + kEllipsis) <= room)
                low = mid;
            else
                high = mid - 1;
        }
        if (low > 0)
            return head + line.left(low) + kEllipsis;
        // Not even one character of this line fits, so the ellipsis goes on a line of its own
        // under the lines already taken.
        break;
    }
    return shown.isEmpty() ? kEllipsis : shown + u'\n' + kEllipsis;
}

QString PlainMessageLine(const QString& text, qsizetype maxChars)
{
    QString line;
    line.reserve(std::min(text.size(), maxChars + 1));
    for (const QChar c : text) {
        // One character past the limit is enough to know that a cut is needed, so the rest of a
        // very long value is not read.
        if (line.size() > maxChars)
            break;
        if (c.isSpace()) {
            if (!line.isEmpty() && !line.endsWith(u' '))
                line += u' ';
        } else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
            line += QChar(QChar::ReplacementCharacter);
        } else {
            line += c;
        }
    }
    // Trimming before the ellipsis removes a blank that the cut left at the end.
    if (line.size() > maxChars)
        return line.left(maxChars).trimmed() + kEllipsis;
    return line.trimmed();
}

QString FewItemsText(const QStringList& items, qsizetype shown, qsizetype maxChars)
{
    QStringList lines;
    for (qsizetype i = 0; i < items.size() && i < shown; ++i)
        lines << PlainMessageLine(items[i], maxChars);
    // Seven items with shown = 5 give five lines and then a line with the count 2.
    if (items.size() > shown)
        lines << i18n_string(QStringLiteral("ids_andmore")).arg(items.size() - shown);
    return lines.join(u'\n');
}
