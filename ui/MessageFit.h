// Message texts cut to what a box on the screen can show; the whole text goes to the box's
// details, where it scrolls.
#pragma once

#include <QFontMetrics>
#include <QString>

#include <functional>

// The height of text wrapped at width as a message box's label wraps it: at blanks, and inside
// a word that is wider than the line; a tab reaches to the next tab stop, as the label draws it.
int WrappedTextHeight(const QString& text, const QFontMetrics& metrics, int width);

// The text with a break opportunity (a zero-width space) inside every word wider than width,
// so that a box wraps it at its usual width instead of growing to the screen's edge.
QString BreakLongWords(const QString& text, const QFontMetrics& metrics, int width);

// The part of text that fits in maxHeight pixels when wrapped at width: its lines while they
// fit, then as much of the next one as fits, and a line "…" after the cut. The text as it is
// when all of it fits.
QString FitMessageText(const QString& text, const QFontMetrics& metrics, int width, int maxHeight);
// The same with the height of a text measured by the caller (the laid-out height of the label
// that shows it); metrics and width only bound how much of one line can fit.
using MessageTextHeight = std::function<int(const QString& text)>;
QString FitMessageText(const QString& text, const MessageTextHeight& height,
                       const QFontMetrics& metrics, int width, int maxHeight);

// One line of plain text for quoting a value from a file that may be damaged: blanks of any kind
// (tabs, line ends) collapse to one space, other control and format characters show as U+FFFD,
// and the line is cut at maxChars characters with "…".
QString PlainMessageLine(const QString& text, qsizetype maxChars = 80);

// The first `shown` items of a list a message names, one a line as PlainMessageLine makes them,
// and a line "and N more" when the list is longer: the sentences after the list stay in view.
QString FewItemsText(const QStringList& items, qsizetype shown = 5, qsizetype maxChars = 80);
