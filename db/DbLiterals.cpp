// Server conversions of date and timestamp texts.
#include "db/DbLiterals.h"

// Wraps date, time and decimal texts in the SQL each server needs, binding the text as a parameter
// so that only the conversion and its format are part of the statement. The formats match the
// layouts that the two text functions at the end produce, so a change to either side must be made
// on both.
SqlStatement DbTimestampLiteral(const QString& text, DbmsKind dbms)
{
    QString expr;
    switch (dbms) {
    case DbmsKind::SqlServer:
        // Style 20 is the "yyyy-mm-dd hh:mi:ss" layout with a 24-hour clock.
        expr = QStringLiteral("CONVERT(DATETIME, ?, 20)");
        break;
    case DbmsKind::MySql:
        expr = QStringLiteral("STR_TO_DATE(?, '%Y-%m-%d %H:%i:%s')");
        break;
    case DbmsKind::PostgreSql:
        expr = QStringLiteral("TO_TIMESTAMP(?, 'YYYY-MM-DD HH24:MI:SS')");
        break;
    case DbmsKind::Oracle:
        expr = QStringLiteral("TO_DATE(?, 'YYYY-MM-DD HH24:MI:SS')");
        break;
    case DbmsKind::Sqlite:
        // Times are kept as text in this one layout; a CAST would make a number of it.
        expr = QStringLiteral("datetime(?)");
        break;
    default:
        // A bare parameter has no type on these servers; the cast gives it one.
        expr = QStringLiteral("CAST(? AS TIMESTAMP)");
        break;
    }
    return SqlStatement(expr, {DbParam::String(text)});
}

SqlStatement DbDateLiteral(const QString& text, DbmsKind dbms)
{
    QString expr;
    switch (dbms) {
    case DbmsKind::SqlServer:
        expr = QStringLiteral("CONVERT(DATE, ?, 20)");
        break;
    case DbmsKind::MySql:
        expr = QStringLiteral("STR_TO_DATE(?, '%Y-%m-%d')");
        break;
    case DbmsKind::PostgreSql:
    case DbmsKind::Oracle:
        expr = QStringLiteral("TO_DATE(?, 'YYYY-MM-DD')");
        break;
    case DbmsKind::Sqlite:
        // Yields "YYYY-MM-DD" text, whose alphabetical order is also the order of the dates.
        expr = QStringLiteral("date(?)");
        break;
    default:
        expr = QStringLiteral("CAST(? AS DATE)");
        break;
    }
    return SqlStatement(expr, {DbParam::String(text)});
}

SqlStatement DbDecimalValue(const QString& text, int32_t scale, DbmsKind dbms)
{
    // SQLite does not enforce a column's declared scale, so the rounding happens in the statement:
    // scale 2 turns 3.14159 into 3.14. The scale is an integer, so placing it in the SQL cannot
    // bring in foreign text.
    if (dbms == DbmsKind::Sqlite)
        return SqlStatement(QStringLiteral("ROUND(?, %1)").arg(scale),
                            {DbParam::DecimalText(text)});
    return SqlStatement(QStringLiteral("?"), {DbParam::DecimalText(text)});
}

QString DbTimestampText(const QDateTime& value)
{
    // Case matters in this format: MM is the month, mm the minutes and HH the 24-hour clock. An
    // invalid time gives an empty text.
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString DbDateText(const QDate& value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd"));
}
