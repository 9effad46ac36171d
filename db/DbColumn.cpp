// Fixed columns, kind labels, value-list text, integer ranges and the identifier rule.
#include "db/DbColumn.h"

#include "db/DbUi.h"
#include "platform/i18n/I18n.h"

#include <limits>

namespace {

// Holds the helpers that give the column model its meaning: the fixed columns, the label of each
// kind, the text form of value lists, integer bounds and the identifier rule. Nothing is kept
// between calls, and label keys are looked up again each time. DbIntRange is the one source of
// bounds: both CheckDbIntRange and DbIntRangeMessage ask it, so the check and its message cannot
// disagree.
QString Tr(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

DbColumn Fixed(const char* name, DbValueKind kind, const char* labelKey, bool indexed, int order)
{
    DbColumn c;
    c.kind = kind;
    c.name = QString::fromLatin1(name);
    c.displayName = Tr(labelKey);
    c.defaultValue = DbLastInputDefault;
    c.indexed = indexed;
    c.visible = true;
    c.order = order;
    return c;
}

} // namespace

// The push order must match DbColumnCid, DbColumnTime and DbColumnImages, and the vector must be
// empty on entry, because other code finds these columns by position.
void AddFixedDbColumns(std::vector<DbColumn>& columns)
{
    columns.push_back(Fixed("CID", DbValueKind::Int, "ids_id", true, 0));
    columns.push_back(Fixed("CTIME", DbValueKind::Timestamp, "ids_time", true, 1));
    columns.push_back(Fixed("CIMAGE", DbValueKind::Text, "ids_imag", false, 2));
}

QString DbValueKindLabel(DbValueKind kind)
{
    switch (kind) {
    case DbValueKind::Decimal:
        return Tr("ids_fixn");
    case DbValueKind::SmallInt:
        return Tr("ids_smallint");
    case DbValueKind::Double:
        return Tr("ids_floatn");
    case DbValueKind::Timestamp:
        return Tr("ids_timestamp");
    case DbValueKind::Date:
        return Tr("ids_date");
    case DbValueKind::Image:
        return Tr("ids_file");
    case DbValueKind::BigInt:
        return Tr("ids_bigint");
    case DbValueKind::Int:
        return Tr("ids_int32");
    case DbValueKind::Bit:
        return Tr("ids_bool");
    // Text and NotSet both end here, so a column whose kind is not known is labelled as text.
    default:
        return Tr("ids_text");
    }
}

bool IsDbListCapableKind(DbValueKind kind)
{
    switch (kind) {
    case DbValueKind::Text:
    case DbValueKind::SmallInt:
    case DbValueKind::Int:
    case DbValueKind::BigInt:
    case DbValueKind::Double:
    case DbValueKind::Decimal:
        return true;
    default:
        return false;
    }
}

QStringList ParseDbValueList(const QString& text)
{
    QStringList values;
    // Splitting an empty string would give one empty piece; an empty text must mean no values.
    if (text.isEmpty())
        return values;
    // The split comes before the "$$" replacement, otherwise a restored ";" would cut its value in
    // two. "a;b$$c" gives "a" and "b;c".
    for (QString piece : text.split(QLatin1Char(';')))
        values << piece.replace(QStringLiteral("$$"), QStringLiteral(";"));
    return values;
}

QString JoinDbValueList(const QStringList& values)
{
    QString text;
    for (QString value : values) {
        if (!text.isEmpty())
            text += QLatin1Char(';');
        text += value.replace(QLatin1Char(';'), QStringLiteral("$$"));
    }
    return text;
}

// On false, low and high are left as they were, so callers must look at the result first.
bool DbIntRange(DbValueKind kind, int64_t& low, int64_t& high)
{
    if (kind == DbValueKind::SmallInt) {
        low = std::numeric_limits<int16_t>::min();
        high = std::numeric_limits<int16_t>::max();
        return true;
    }
    if (kind == DbValueKind::Int) {
        low = std::numeric_limits<int32_t>::min();
        high = std::numeric_limits<int32_t>::max();
        return true;
    }
    return false;
}

// Meant for kinds that DbIntRange accepts; for another kind both bounds in the text would be 0.
QString DbIntRangeMessage(DbValueKind kind)
{
    int64_t low = 0, high = 0;
    DbIntRange(kind, low, high);
    return Tr("ids_intminmax").arg(low).arg(high);
}

bool CheckDbIntRange(DbValueKind kind, int64_t value)
{
    int64_t low = 0, high = 0;
    // Kinds without a range pass with no check. A smallint of 40000 exceeds 32767 and gets the
    // message.
    if (!DbIntRange(kind, low, high) || (value >= low && value <= high))
        return true;
    ShowDbMessage(DbIntRangeMessage(kind));
    return false;
}

bool IsValidDbIdentifier(const QString& text)
{
    if (text.isEmpty() || (text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9')))
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Plain ASCII ranges are compared, so accented letters and the underscore are refused:
        // "col1" passes, "my_col" does not.
        const bool ok =
            (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
        if (!ok)
            return false;
    }
    return true;
}
