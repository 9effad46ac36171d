// Records as tab-separated text.
#include "db/DbRecordCopy.h"

namespace {

// Cleans each cell of tabs and line breaks before joining, so the separators in the result come
// only from the joins.
QString Cell(QString text)
{
    // Replaced one for one: a CR LF pair becomes two spaces.
    for (QChar& c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return text;
}

QString Line(const QStringList& cells)
{
    QStringList out;
    out.reserve(cells.size());
    for (const QString& c : cells)
        out << Cell(c);
    return out.join(QLatin1Char('\t'));
}

} // namespace

QString DbRecordsAsText(const QStringList& headers, const std::vector<QStringList>& rows)
{
    QString text = Line(headers) + QLatin1Char('\n');
    for (const QStringList& row : rows)
        text += Line(row) + QLatin1Char('\n');
    return text;
}
