// Text forms of list rows: the clipboard copy of a list and the tooltip hand-over rule.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Longest cell copied; longer cells are cut.
inline constexpr int MaxCopiedCellChars = 4095;

// Rows joined by CR LF, cells by one TAB; no header, no line end after the last row.
QString RowsToClipboardText(const std::vector<QStringList>& rows);

// Rows to copy: the selected ones in list order when any is selected, else all of them.
std::vector<int> RowsToCopy(int rowCount, const std::vector<int>& selectedInOrder);

// A tooltip text of 80 characters or more is handed over whole, wrapped only at line ends;
// a shorter one fits the request's own field.
inline constexpr int ShortToolTipChars = 80;
bool ToolTipNeedsWideWindow(const QString& text);
