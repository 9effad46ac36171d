// Message texts cut to what a box on the screen can show; the whole text goes to the box's
// details, where it scrolls.
#pragma once

#include <QFontMetrics>
#include <QString>

// The height of text wrapped at width as a message box's label wraps it: at blanks, and inside
// a word that is wider than the line.
int WrappedTextHeight(const QString& text, const QFontMetrics& metrics, int width);

// The text with a break opportunity (a zero-width space) inside every word wider than width,
// so that a box wraps it at its usual width instead of growing to the screen's edge.
QString BreakLongWords(const QString& text, const QFontMetrics& metrics, int width);

// The part of text that fits in maxHeight pixels when wrapped at width: its lines while they
// fit, then as much of the next one as fits, and a line "…" after the cut. The text as it is
// when all of it fits.
QString FitMessageText(const QString& text, const QFontMetrics& metrics, int width, int maxHeight);
