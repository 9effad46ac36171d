// Statistics lines in narrow windows: a line of "; "-separated parts is broken into rows that
// each fit a width, so that no part is cut off at either end of a graph.
#pragma once

#include <QFontMetrics>
#include <QString>
#include <QStringList>

// The rows of line at that width: parts are kept whole and joined with "; " while they fit; a
// part wider than the width has a row of its own. Always at least one row.
QStringList StatisticsRows(const QString& line, const QFontMetrics& metrics, int width);
