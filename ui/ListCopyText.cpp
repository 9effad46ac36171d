// Clipboard text of list rows.
#include "ui/ListCopyText.h"

// Turns list rows into tab-separated clipboard text, with RowsToCopy choosing the row numbers and
// ToolTipNeedsWideWindow separately sorting tooltip texts by length.
QString RowsToClipboardText(const std::vector<QStringList>& rows)
{
    QString text;
    for (const QStringList& row : rows) {
        if (!text.isEmpty())
            text += QStringLiteral("\r\n");
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                text += QLatin1Char('\t');
            // The limit applies to each cell alone, so a cut cell does not shorten its neighbours.
            text += row[c].left(MaxCopiedCellChars);
        }
    }
    return text;
}

std::vector<int> RowsToCopy(int rowCount, const std::vector<int>& selectedInOrder)
{
    if (!selectedInOrder.empty())
        return selectedInOrder;
    std::vector<int> all;
    for (int i = 0; i < rowCount; ++i)
        all.push_back(i);
    return all;
}

bool ToolTipNeedsWideWindow(const QString& text)
{
    // 80 characters already count as long, 79 do not.
    return text.size() >= ShortToolTipChars;
}
