// The column model of the record table: value kinds, the column record and the fixed columns.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The numbers are the ODBC C data types; TBCFGPZ.CTYPE stores them.
enum class DbValueKind : int16_t {
    Image = -1000, // one TBIMGTX blob: its id and file name joined by "*"
    BigInt = -25,
    Int = -16,
    Text = -8,
    Bit = -7,
    NotSet = 0,
    Decimal = 3,
    SmallInt = 5,
    Double = 8,
    Timestamp = 11,
    Date = 91,
};

struct DbColumn {
    DbValueKind kind = DbValueKind::NotSet;
    QString name;         // the column's name in TBMAINZY
    QString displayName;  // header text (TBCFGPZ.CNAME)
    QString defaultValue; // default for new records; "~" means the value entered last time
    bool indexed = false;
    bool visible = false;
    bool enumerated = false; // values only from the value list
    int32_t width = 0;       // share of the list's usable width, in millionths
    int32_t order = 0;       // list-view column that shows this column
    int32_t scale = 0;       // digits after the point of a decimal column
    QString valueList;       // values joined by ";" (JoinDbValueList)

    bool operator==(const DbColumn&) const = default;
};

// Positions of the fixed columns at the head of every column list.
inline constexpr int DbColumnCid = 0;
inline constexpr int DbColumnTime = 1;
inline constexpr int DbColumnImages = 2;
inline constexpr int DbFirstUserColumn = 3;

// The "~" default: the value entered last time.
inline const QString DbLastInputDefault = QStringLiteral("~");

// Appends CID, CTIME and CIMAGE with their localised display names.
void AddFixedDbColumns(std::vector<DbColumn>& columns);

// The localised label of a kind (the type list and the wizard's column list show it).
QString DbValueKindLabel(DbValueKind kind);

// Kinds that may carry a default and a value list.
bool IsDbListCapableKind(DbValueKind kind);

// The value list's text form: values joined by ";", each ";" inside a value written "$$".
QStringList ParseDbValueList(const QString& text);
QString JoinDbValueList(const QStringList& values);

// The range of the integer kinds that have one (smallint, int); false for the others.
bool DbIntRange(DbValueKind kind, int64_t& low, int64_t& high);
// True when the value fits the kind; otherwise shows "ids_intminmax" with the bounds.
bool CheckDbIntRange(DbValueKind kind, int64_t value);
// The "ids_intminmax" text for the kind's bounds.
QString DbIntRangeMessage(DbValueKind kind);

// Letters A-Z, a-z and digits 0-9 only, not empty and not starting with a digit: the rule for
// database and column names, which therefore never need escaping inside quotes.
bool IsValidDbIdentifier(const QString& text);
