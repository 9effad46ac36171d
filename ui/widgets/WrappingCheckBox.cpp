// The check box that wraps its text.
#include "ui/widgets/WrappingCheckBox.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <climits>

namespace {

constexpr int TextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;

// The width a text asks for on one line, and at least its widest word.
int WidestWord(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return widest;
}

} // namespace

WrappingCheckBox::WrappingCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappingCheckBox::textIndent() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) +
           style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
}

int WrappingCheckBox::firstLineHeight() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return std::max(style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this),
                    fontMetrics().height());
}

int WrappingCheckBox::textHeight(int textWidth) const
{
    return fontMetrics()
        .boundingRect(QRect(0, 0, std::max(textWidth, 1), INT_MAX / 4), TextFlags, text())
        .height();
}

int WrappingCheckBox::heightForWidth(int width) const
{
    return std::max(firstLineHeight(), textHeight(width - textIndent())) + 2;
}

QSize WrappingCheckBox::sizeHint() const
{
    // Up to some forty characters on a line: wider texts take more lines, not more width.
    const QFontMetrics metrics = fontMetrics();
    const int line = std::min(metrics.horizontalAdvance(text()), 40 * metrics.averageCharWidth());
    const int width = textIndent() + std::max(line, WidestWord(metrics, text())) + 1;
    return {width, heightForWidth(width)};
}

QSize WrappingCheckBox::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const int line = std::min(metrics.horizontalAdvance(text()), 16 * metrics.averageCharWidth());
    const int width = textIndent() + std::max(line, WidestWord(metrics, text())) + 1;
    return {width, heightForWidth(width)};
}

void WrappingCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // The box beside the first line; the text in the rest of the width, on as many lines as it
    // takes.
    option.text.clear();
    option.rect.setHeight(firstLineHeight());
    painter.drawControl(QStyle::CE_CheckBox, option);
    const QRect area = rect().adjusted(textIndent(), 1, 0, 0);
    painter.drawItemText(area, TextFlags, option.palette, isEnabled(), caption,
                         QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = fontMetrics().boundingRect(area, TextFlags, caption).adjusted(-1, 0, 1, 0);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}
