// Display texts of record fields under the program-wide date layout and decimal setting.
#pragma once

#include "db/DbColumn.h"
#include "db/OdbcStatement.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The date layout (profile Db\DateFormat, 0..8) and decimals of double columns (Db\Decimal,
// 0..6); the application sets them at start-up and when the options change.
int32_t DbDateLayout();
void SetDbDateLayout(int32_t layout); // limited to 0..8
int32_t DbDecimals();
void SetDbDecimals(int32_t decimals); // limited to 0..6
// "%.<n>f" for the decimals in use.
QString DbDecimalFormat();

// The whole display text of field of the statement's current row for a column's kind; a
// decimal with a known scale (0 or more) shows that many places.
QString FormatDbField(OdbcStatement& stmt, int field, DbValueKind kind, int32_t scale = -1);
// A decimal the database keeps ("12.5", "-0.125", "1.5e3") as the user reads it with scale
// places: "12,50" under a decimal comma. Places beyond the scale are rounded half away from
// zero, as the servers round a value stored into the column; a text that is no number is
// shown as it is.
QString ShownDbDecimalText(const QString& stored, int32_t scale);

// The pieces, on values already read.
QString FormatDbTimestamp(const DbTimestamp& ts, int32_t layout);
QString FormatDbDate(const DbTimestamp& ts, int32_t layout);
QString FormatDbDouble(double value);
// A bit delivered as text ("1", "0", "t", "true" …) or as a number.
QString FormatDbBitField(const std::optional<QString>& text);
// "ids_true" / "ids_false".
QString DbBitText(bool value);

// A local date and time in the date layout, with and without the time; empty when not valid.
QString FormatOleDateTime(const QDateTime& value);
QString FormatOleDate(const QDate& value);

// A field as a 32-bit integer the way the column settings are read: numbers as they are, text
// by its leading decimal digits (atoi), anything else 0.
int32_t GetDbFieldInt(OdbcStatement& stmt, int field);

// The longest base-10 integer prefix (blanks and sign allowed); true when characters remain
// after it. An empty text gives 0 and false.
bool ParseDbInt(const QString& text, int32_t& value);

// A whole text as a 64-bit integer / floating-point number (nothing left over). The number is the
// database's text (a point as the separator), as the server and the column settings keep it.
bool ParseDbInt64Whole(const QString& text, int64_t& value);
bool ParseDbDoubleWhole(const QString& text, double& value);

// A number the user typed for a Decimal or Double field, default or list value, in the user's
// notation (ParseDecimal), as the database's text: "3,75" under a comma separator gives
// "3.75". Empty when it is not a number.
std::optional<QString> TypedDbNumberText(const QString& typed);
// A number text the database keeps (a field, a default, a list value) as the user reads it, for
// the Decimal and Double kinds; other kinds' texts as they are.
QString ShownDbNumberText(DbValueKind kind, const QString& stored);
QStringList ShownDbNumberTexts(DbValueKind kind, const QStringList& stored);
