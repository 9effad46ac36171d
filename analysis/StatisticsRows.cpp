// Rows of a statistics line.
#include "analysis/StatisticsRows.h"

// Fills rows greedily: a part joins the current row while the measured text still fits and
// otherwise starts the next one, and the last row is added after the loop.
QStringList StatisticsRows(const QString& line, const QFontMetrics& metrics, int width)
{
    const QString separator = QStringLiteral("; ");
    QStringList rows;
    QString row;
    for (const QString& part : line.split(separator)) {
        const QString joined = row.isEmpty() ? part : row + separator + part;
        if (row.isEmpty() || metrics.horizontalAdvance(joined) <= width) {
            row = joined;
        } else {
            rows << row;
            row = part;
        }
    }
    rows << row;
    return rows;
}
