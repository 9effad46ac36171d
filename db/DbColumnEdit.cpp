// The column dialog's checks.
#include "db/DbColumnEdit.h"

#include "db/DbFieldFormat.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"

namespace {

// Checks what was typed in the column and value-list dialogs and turns it into the form the column
// model keeps. ApplyDbColumnInput tests names, scale and default in turn and stops at the first
// refusal, naming the field to return to. Number texts for both dialogs pass through
// CheckNumberText, so a default and a list entry end up in the same form and can be compared as
// strings.
QString ColumnEditTr(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

bool IntegerChecked(DbValueKind k)
{
    return k == DbValueKind::BigInt || k == DbValueKind::Int || k == DbValueKind::SmallInt;
}

bool NumberChecked(DbValueKind k)
{
    return k == DbValueKind::Double || k == DbValueKind::Decimal;
}

// A whole base-10 number; bigint accepts any length of digits (the server judges the range).
bool WholeNumber(DbValueKind kind, const QString& text, int64_t& value)
{
    if (ParseDbInt64Whole(text, value))
        return true;
    // Int and smallint stop here; only bigint goes on to the plain digit test.
    if (kind != DbValueKind::BigInt)
        return false;
    QString digits = text;
    if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+')))
        digits.remove(0, 1);
    // A sign with no digits after it is not a number.
    if (digits.isEmpty())
        return false;
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    // The digits are accepted but value does not carry them. That does no harm to CheckNumberText,
    // which uses the number only for kinds with a range, and bigint has none.
    value = 0;
    return true;
}

// Empty when the value suits the kind; otherwise the message. A number of the Decimal and Double
// kinds is read as the user types it and text becomes the database's form of it.
QString CheckNumberText(DbValueKind kind, QString& text)
{
    if (IntegerChecked(kind)) {
        int64_t v = 0;
        if (!WholeNumber(kind, text, v))
            return ColumnEditTr("ids_integerinvalid");
        int64_t low = 0, high = 0;
        // For smallint, "40000" parses but lies above 32767, so the answer names the bounds
        // instead of calling it no integer.
        if (DbIntRange(kind, low, high) && (v < low || v > high))
            return DbIntRangeMessage(kind);
    } else if (NumberChecked(kind)) {
        const std::optional<QString> stored = TypedDbNumberText(text);
        if (!stored)
            return RefusedNumberText(text, ColumnEditTr("ids_inputv"));
        text = *stored;
    }
    return {};
}

DbColumnEditResult Refuse(DbColumnField focus, const QString& message)
{
    return {false, focus, message};
}

} // namespace

// Column is written only after the last check, so a refusal leaves the caller's copy unchanged.
DbColumnEditResult ApplyDbColumnInput(const std::vector<DbColumn>& columns, int32_t editedIndex,
                                      const DbColumnInput& input, DbColumn& column)
{
    const QString id = input.id.trimmed();
    if (id.isEmpty())
        return {};
    const bool fixed = editedIndex >= 0 && editedIndex < DbFirstUserColumn;
    for (size_t i = 0; i < columns.size(); ++i)
        if (int32_t(i) != editedIndex && columns[i].name.compare(id, Qt::CaseInsensitive) == 0)
            return Refuse(DbColumnField::Id, ColumnEditTr("ids_errsameid"));
    QString display = input.displayName.trimmed();
    // The fallback comes before the uniqueness test: with an empty display name, id "Price" is
    // refused if another column is already shown as "price".
    if (display.isEmpty())
        display = id;
    for (size_t i = 0; i < columns.size(); ++i)
        if (int32_t(i) != editedIndex &&
            columns[i].displayName.compare(display, Qt::CaseInsensitive) == 0)
            return Refuse(DbColumnField::DisplayName, ColumnEditTr("ids_errsamename"));
    if (fixed) {
        // The fixed columns keep everything but their display name.
        column.displayName = display;
        return {true, DbColumnField::None, {}};
    }
    const DbValueKind kind = input.kind;
    int32_t scale = column.scale;
    if (kind == DbValueKind::Decimal) {
        int64_t s = 0;
        if (!ParseDbInt64Whole(input.scaleText.trimmed(), s))
            return Refuse(DbColumnField::Scale, ColumnEditTr("ids_integerinvalid"));
        if (s < 0 || s > 20)
            return Refuse(DbColumnField::Scale, ColumnEditTr("ids_outofrange"));
        scale = int32_t(s);
    }
    QString defaultValue;
    // The value list and the enumerated flag are read from column, not from input, so the caller
    // must have put them there before the call.
    QString valueList = column.valueList;
    if (!IsDbListCapableKind(kind)) {
        valueList.clear();
        defaultValue = DbLastInputDefault;
    } else if (input.lastInputDefault) {
        defaultValue = DbLastInputDefault;
    } else {
        defaultValue = input.defaultText.trimmed();
        // An empty default means none and is accepted even for an enumerated column.
        if (!defaultValue.isEmpty()) {
            const QString message = CheckNumberText(kind, defaultValue);
            if (!message.isEmpty())
                return Refuse(DbColumnField::Default, message);
            // CheckNumberText may have rewritten the default, so it is the stored form that must
            // match a list entry, exactly and with case.
            if (column.enumerated && !ParseDbValueList(valueList).contains(defaultValue))
                return Refuse(DbColumnField::Default, ColumnEditTr("ids_inputv"));
        }
    }
    column.name = id;
    column.displayName = display;
    column.kind = kind;
    // A column changed from decimal to another kind drops its old scale to 0.
    column.scale = kind == DbValueKind::Decimal ? scale : 0;
    column.defaultValue = defaultValue;
    column.valueList = valueList;
    column.indexed = kind != DbValueKind::Image && input.indexed;
    return {true, DbColumnField::None, {}};
}

DbListValueResult CheckDbListValue(DbValueKind kind, const QString& typed,
                                   const QStringList& existing)
{
    DbListValueResult r;
    // Trimming and cutting come first, so the checks and the caller see the value that will be
    // listed.
    r.value = typed.trimmed().left(259);
    r.message = CheckNumberText(kind, r.value);
    if (!r.message.isEmpty())
        return r;
    // Compared after number conversion, so two spellings of one stored form count as equal. Case
    // matters here: "Red" and "red" may both be listed.
    if (existing.contains(r.value)) {
        r.message = ColumnEditTr("ids_errsamename");
        r.sameName = true;
    }
    return r;
}
