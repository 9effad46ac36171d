// The record-entry dialog's logic.
#include "db/DbRecordEntry.h"

#include "db/DbFieldFormat.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/RegistryProfile.h"

#include <QDateTime>

namespace {

// Prepares and checks the values of a new record's user columns. An opening value comes from the
// column's default or, when the default asks for the last input, from the profile. Typed numbers
// are turned into the text to store or refused with a message. Remembered values are written under
// the same section and column name they are read from, so both sides must keep the same keys.
const QString DefSection = QStringLiteral("DbDef");

// Without a profile nothing is remembered and the text is empty.
QString Remembered(const DbColumn& column, const RegistryProfile* profile)
{
    return profile ? profile->getString(DefSection, column.name, QString()) : QString();
}

} // namespace

QVariant InitialDbFieldValue(const DbColumn& column, const RegistryProfile* profile,
                             const QDateTime& now)
{
    const bool lastInput = column.defaultValue == DbLastInputDefault;
    switch (column.kind) {
    case DbValueKind::Timestamp:
    case DbValueKind::Date: {
        QDateTime t = now;
        // A time rebuilt from hour, minute and second drops the milliseconds: 10:20:30.456 becomes
        // 10:20:30.000.
        t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
        return t;
    }
    case DbValueKind::Bit:
        // Whatever is not exactly "0" opens as true, an empty remembered text included.
        return lastInput ? Remembered(column, profile) != QLatin1String("0")
                         : column.defaultValue != QLatin1String("0");
    case DbValueKind::Image:
        return QString();
    default:
        break;
    }
    QString text = lastInput ? Remembered(column, profile) : column.defaultValue;
    // A list column opens on one of its own values: a text that is not in the list gives way to
    // the first entry. An empty list leaves the text alone.
    if (IsDbListCapableKind(column.kind) && column.enumerated) {
        const QStringList values = ParseDbValueList(column.valueList);
        if (!values.isEmpty() && !values.contains(text))
            text = values.front();
    }
    // Kept with a point; the field shows it as the user types it.
    return ShownDbNumberText(column.kind, text);
}

DbFieldCheck CheckDbFieldText(DbValueKind kind, const QString& typed)
{
    DbFieldCheck check;
    switch (kind) {
    case DbValueKind::Decimal:
    case DbValueKind::Double: {
        if (typed.isEmpty()) {
            check.text = QStringLiteral("0.0");
            return check;
        }
        check.text = TypedDbNumberText(typed);
        if (!check.text)
            check.message = RefusedNumberText(typed, i18n_string(QStringLiteral("ids_inputv")));
        return check;
    }
    case DbValueKind::SmallInt:
    case DbValueKind::Int:
    case DbValueKind::BigInt: {
        if (typed.isEmpty()) {
            check.text = QStringLiteral("0");
            return check;
        }
        int64_t v = 0;
        if (!ParseDbInt64Whole(typed, v)) {
            check.message = i18n_string(QStringLiteral("ids_integerinvalid"));
            return check;
        }
        int64_t low = 0, high = 0;
        if (DbIntRange(kind, low, high) && (v < low || v > high)) {
            check.message = DbIntRangeMessage(kind);
            return check;
        }
        // Written anew from the number, so the spelling that was typed is not what gets stored.
        check.text = QString::number(v);
        return check;
    }
    default:
        check.text = typed;
        return check;
    }
}

void RememberDbFieldValues(const std::vector<DbColumn>& columns,
                           const std::vector<QVariant>& values, RegistryProfile& profile)
{
    for (size_t k = 0; k < values.size(); ++k) {
        const size_t p = k + size_t(DbFirstUserColumn);
        if (p >= columns.size())
            break;
        const DbColumn& c = columns[p];
        if (c.defaultValue != DbLastInputDefault)
            continue;
        const QVariant& v = values[k];
        if (c.kind == DbValueKind::Bit) {
            profile.writeString(DefSection, c.name,
                                v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        } else if (c.kind == DbValueKind::Timestamp || c.kind == DbValueKind::Date) {
            continue;
        } else if (c.kind == DbValueKind::Image && v.toString().isEmpty()) {
            // Skipped rather than written empty, so the path remembered earlier survives.
            continue;
        } else {
            profile.writeString(DefSection, c.name, v.toString());
        }
    }
}
