// The record query's WHERE clause: the time range and the find text's grammar per column kind,
// with every value from the user bound as a parameter.
#pragma once

#include "db/DbColumn.h"
#include "db/DbmsKind.h"
#include "db/SqlStatement.h"

#include <QDateTime>
#include <QString>

#include <vector>

struct DbFindSpec {
    QString column;       // database name of the find column (exact)
    QString text;         // as prepared by PrepareDbFindText
    bool escaped = false; // the text escapes LIKE characters with "/"
};

struct DbWhereClause {
    bool ok = true;
    SqlStatement clause; // "WHERE …"
    QString message;     // why the query must not run (ok false)
};

// The whole clause: the time range on CTIME, and the find condition when a find column and text
// are given. dateLayout decides the order of three-part dates.
DbWhereClause BuildDbWhereClause(const std::vector<DbColumn>& columns, DbmsKind dbms,
                                 const DbFindSpec& find, const QDateTime& from, const QDateTime& to,
                                 int32_t dateLayout);

// A partial date as zero, one or two "YYYY-MM-DD" texts: a day, or the first and last day of a
// month or of a year.
std::vector<QString> ParseFindDate(const QString& text, int32_t dateLayout);
// The find text of a date (91) or timestamp (11) column as zero, one or two date or timestamp
// texts ("YYYY-MM-DD" / "YYYY-MM-DD HH:MM:SS").
std::vector<QString> BuildFindDateTexts(const QString& text, DbValueKind kind, int32_t dateLayout);
// Those texts as the server's literals.
std::vector<SqlStatement> BuildFindDateLiterals(const QString& text, DbValueKind kind,
                                                DbmsKind dbms, int32_t dateLayout);

// The end of the time range: a time of 23:59:59 means up to the next day's 00:00:00.
QDateTime DbTimeRangeEnd(const QDateTime& end);

// The find command's preparation of a typed text for a column. Wildcard mode (search mode 0) on
// a text column turns "*" into "%" and escapes "%", "_" and "[" (and "/") with "/", telling so in
// escaped; a backslash in the text also asks for the escape, so it matches itself. The text is
// bound, never spliced, so quotes are left as typed.
struct DbPreparedFind {
    QString text;
    bool escaped = false;
};
DbPreparedFind PrepareDbFindText(const QString& typed, DbValueKind kind, int32_t searchMode);

// A find text typed under the decimal separator from, written as it reads with the same meaning
// under the separator to, for a column of the kind: the decimal marks of numbers follow the
// notation, and so does the comma that parts two values under a point (a ";" under a comma).
// A text column's text is searched as it stands in every notation, and a date keeps its points.
QString DbFindTextInNotation(const QString& text, DbValueKind kind, QChar from, QChar to);
