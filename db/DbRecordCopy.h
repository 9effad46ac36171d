// The text form of records copied from the browser: one line per record, the cells of the shown
// columns in their shown order, a header line first; what a spreadsheet or an editor pastes.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Cells separated by tabs, lines by "\n". A tab or line break inside a cell becomes a space, so
// every record stays one line with every cell in its column.
QString DbRecordsAsText(const QStringList& headers, const std::vector<QStringList>& rows);
