// Dates and timestamps in SQL: the server's conversion of a bound text parameter.
#pragma once

#include "db/DbmsKind.h"
#include "db/SqlStatement.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// text is "YYYY-MM-DD HH:MM:SS"; the result converts it on the server, the text bound.
SqlStatement DbTimestampLiteral(const QString& text, DbmsKind dbms);
// text is "YYYY-MM-DD".
// A decimal value as bound text. Servers keep it at the column's scale themselves; a file
// database keeps any number as given, so the value is rounded to the scale there.
SqlStatement DbDecimalValue(const QString& text, int32_t scale, DbmsKind dbms);
SqlStatement DbDateLiteral(const QString& text, DbmsKind dbms);

// The texts those take, of a local date and time or a date.
QString DbTimestampText(const QDateTime& value);
QString DbDateText(const QDate& value);
