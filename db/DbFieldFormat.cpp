// Display texts of fields: numbers, dates in the date layout, bits; integer parsing.
#include "db/DbFieldFormat.h"

#include "db/DbException.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"

#include <sqlext.h>

#include <algorithm>
#include <QRegularExpression>

#include <array>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <locale.h>

namespace {

// Turns field values into the texts the user reads, and number texts back into values. The date
// layout and the decimals are shared by the whole program, and their setters keep them in range.
// FormatDbField picks the way by column kind: texts and whole numbers pass as they are, decimals
// are worked on as digits, doubles follow the decimals setting and dates the layout table. Number
// texts exist in two notations: the database's, with a point, which ParseDbDoubleWhole reads, and
// the user's, which TypedDbNumberText and ShownDbNumberText convert from and to.
int32_t g_dateLayout = 0;
int32_t g_decimals = 2;

struct DateLayout {
    char separator;
    bool monthFirst;
    bool shortYear;
};

// Layouts 0..8 (7 and 8 are the same).
constexpr std::array<DateLayout, 9> Layouts = {{
    {'-', false, false},
    {'/', false, false},
    {'-', false, true},
    {'/', false, true},
    {'/', true, false},
    {'/', true, true},
    {'.', false, false},
    {'.', false, true},
    {'.', false, true},
}};

// Writes v as two digits (or four for a full year) at out.
char16_t* Digits(char16_t* out, int v, int count)
{
    // Fills from the right, as v % 10 gives the last digit first: 7 with a count of 2 becomes
    // "07". v must not be negative, or the remainder would give a character below '0'; digits
    // beyond count are dropped.
    for (int i = count - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + v % 10);
        v /= 10;
    }
    return out + count;
}

// The date in the layout, written at out; returns the end.
char16_t* DatePart(char16_t* out, const DbTimestamp& ts, int32_t layout)
{
    // The layout comes from the caller, so it is limited again before it indexes the table. For
    // year 2024, month 3, day 7, layout 0 gives "2024-03-07", layout 4 "03/07/2024" and layout 7
    // "24.03.07".
    const DateLayout& l = Layouts[size_t(std::clamp(layout, 0, 8))];
    const char16_t sep = char16_t(l.separator);
    const int year = std::abs(int(ts.year));
    const auto writeYear = [&](char16_t* at) {
        return l.shortYear ? Digits(at, year % 100, 2) : Digits(at, year % 10000, 4);
    };
    if (l.monthFirst) {
        out = Digits(out, ts.month % 100, 2);
        *out++ = sep;
        out = Digits(out, ts.day % 100, 2);
        *out++ = sep;
        return writeYear(out);
    }
    out = writeYear(out);
    *out++ = sep;
    out = Digits(out, ts.month % 100, 2);
    *out++ = sep;
    return Digits(out, ts.day % 100, 2);
}

bool IsCharacterType(int16_t sqlType)
{
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
        return true;
    default:
        return false;
    }
}

DbTimestamp FromQDateTime(const QDateTime& value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    return DbTimestamp{int16_t(d.year()),  uint16_t(d.month()),  uint16_t(d.day()),
                       uint16_t(t.hour()), uint16_t(t.minute()), uint16_t(t.second())};
}

} // namespace

int32_t DbDateLayout()
{
    return g_dateLayout;
}

void SetDbDateLayout(int32_t layout)
{
    g_dateLayout = std::clamp(layout, 0, 8);
}

int32_t DbDecimals()
{
    return g_decimals;
}

void SetDbDecimals(int32_t decimals)
{
    g_decimals = std::clamp(decimals, 0, 6);
}

QString DbDecimalFormat()
{
    // arg() replaces %1 alone and leaves the first percent sign, so two decimals give "%.2f".
    return QStringLiteral("%.%1f").arg(g_decimals);
}

QString FormatDbTimestamp(const DbTimestamp& ts, int32_t layout)
{
    // Written into one buffer: the list formats two of these for every row it shows.
    char16_t text[24];
    // The date takes at most 10 units, then come a blank and 8 for the time: 19 of the 24. No
    // terminator is written, so the length goes to fromUtf16.
    char16_t* end = DatePart(text, ts, layout);
    *end++ = u' ';
    end = Digits(end, ts.hour % 100, 2);
    *end++ = u':';
    end = Digits(end, ts.minute % 100, 2);
    *end++ = u':';
    end = Digits(end, ts.second % 100, 2);
    return QString::fromUtf16(text, end - text);
}

QString FormatDbDate(const DbTimestamp& ts, int32_t layout)
{
    char16_t text[16];
    const char16_t* end = DatePart(text, ts, layout);
    return QString::fromUtf16(text, end - text);
}

QString FormatDbDouble(double value)
{
    return FormatDecimal(value, g_decimals);
}

QString DbBitText(bool value)
{
    return i18n_string(value ? QStringLiteral("ids_true") : QStringLiteral("ids_false"));
}

QString FormatDbBitField(const std::optional<QString>& text)
{
    if (!text)
        return {};
    const QString t = text->trimmed();
    bool isNumber = false;
    // A whole number is true when it is not 0, so "-1" counts as true. Other texts, such as "1.0"
    // or "true", fall through to the first character, and an empty text is false, while a null
    // field shows nothing at all.
    const qlonglong n = t.toLongLong(&isNumber);
    if (isNumber)
        return DbBitText(n != 0);
    // Drivers that deliver booleans as words say "t"/"true"; the first character decides.
    const QChar first = t.isEmpty() ? QChar() : t[0];
    return DbBitText(first == QLatin1Char('1') || first == QLatin1Char('t') ||
                     first == QLatin1Char('T'));
}

QString FormatOleDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    return FormatDbTimestamp(FromQDateTime(value), g_dateLayout);
}

QString FormatOleDate(const QDate& value)
{
    if (!value.isValid())
        return {};
    return FormatDbDate(FromQDateTime(QDateTime(value, QTime(0, 0))), g_dateLayout);
}

QString ShownDbDecimalText(const QString& stored, int32_t scale)
{
    const QString t = stored.trimmed();
    // The pattern wants a digit before the point, so ".5" takes the way through a double like
    // "1.5e3". scale must not be negative here, since it is used as an index into the fraction.
    static const QRegularExpression plain(QStringLiteral("^([+-]?)([0-9]+)(?:\\.([0-9]*))?$"));
    const QRegularExpressionMatch m = plain.match(t);
    if (!m.hasMatch()) {
        // An exponent form (a SQLite file keeps what it was given) goes through a double.
        double v = 0;
        if (!ParseDbDoubleWhole(t, v))
            return stored;
        return FormatDecimal(v, scale);
    }
    // Worked on the digits, so that a decimal wider than a double keeps every digit.
    QString whole = m.captured(2);
    QString fraction = m.captured(3);
    if (fraction.size() > scale) {
        // The first digit cut off decides, and the sign is kept apart, which rounds halves away
        // from zero. With scale 2, "9.996" leaves "999" to be raised: the nines turn to "000", a 1
        // goes in front, and "1000" is parted again into "10" and "00".
        const bool up = fraction[scale] >= QLatin1Char('5');
        fraction.truncate(scale);
        if (up) {
            QString digits = whole + fraction;
            qsizetype i = digits.size() - 1;
            for (; i >= 0 && digits[i] == QLatin1Char('9'); --i)
                digits[i] = QLatin1Char('0');
            if (i >= 0)
                digits[i] = QChar(digits[i].unicode() + 1);
            else
                digits.prepend(QLatin1Char('1'));
            whole = digits.left(digits.size() - scale);
            fraction = digits.right(scale);
        }
    } else {
        fraction = fraction.leftJustified(scale, QLatin1Char('0'));
    }
    QString out = m.captured(1) == QLatin1String("-") ? QStringLiteral("-") : QString();
    out += whole;
    if (scale > 0)
        out += WrittenDecimalSeparator() + fraction;
    return out;
}

QString FormatDbField(OdbcStatement& stmt, int field, DbValueKind kind, int32_t scale)
{
    switch (kind) {
    case DbValueKind::Text:
    case DbValueKind::Image:
    case DbValueKind::BigInt:
    case DbValueKind::Int:
    case DbValueKind::SmallInt:
        return stmt.getText(field).value_or(QString());
    case DbValueKind::Decimal: {
        const std::optional<QString> text = stmt.getText(field);
        if (!text || text->isEmpty())
            return {};
        // A negative scale means the places are not known: the stored digits are then shown
        // unrounded, with just the point localised. The upper limit bounds the zeros that padding
        // can add.
        return scale >= 0 ? ShownDbDecimalText(*text, std::min(scale, 38))
                          : ShownDbNumberText(kind, *text);
    }
    case DbValueKind::Double: {
        // A double column can come back as a character type; its text is then shown with the
        // digits it has, whatever the decimals setting says.
        if (IsCharacterType(stmt.column(field).sqlType))
            return ShownDbNumberText(kind, stmt.getText(field).value_or(QString()));
        const std::optional<double> v = stmt.getDouble(field);
        return v ? FormatDbDouble(*v) : QString();
    }
    case DbValueKind::Timestamp:
    case DbValueKind::Date: {
        std::optional<DbTimestamp> ts;
        try {
            ts = stmt.getTimestamp(field);
        } catch (const DbException&) {
            // A value the driver cannot give as a date shows nothing.
            return {};
        }
        if (!ts)
            return {};
        return kind == DbValueKind::Date ? FormatDbDate(*ts, g_dateLayout)
                                         : FormatDbTimestamp(*ts, g_dateLayout);
    }
    case DbValueKind::Bit:
        return FormatDbBitField(stmt.getText(field));
    default:
        return {};
    }
}

bool ParseDbInt(const QString& text, int32_t& value)
{
    // The result tells whether characters are left, not whether a number was found: "12 cm" gives
    // 12 and true, "12" gives 12 and false, "abc" gives 0 and true.
    value = 0;
    if (text.isEmpty())
        return false;
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    const qsizetype digitsStart = i;
    int64_t v = 0;
    while (i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
        // The limit of 2^40 at each step keeps a long run of digits from overflowing 64 bits, yet
        // lies outside the 32-bit range, so the clamp below still gives the largest or smallest
        // int32_t.
        v = std::min<int64_t>(v * 10 + (text[i].unicode() - u'0'), int64_t(1) << 40);
        ++i;
    }
    if (i == digitsStart) // no number at all: nothing was taken
        return true;
    v = negative ? -v : v;
    value = int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                        std::numeric_limits<int32_t>::max()));
    return i < text.size();
}

int32_t GetDbFieldInt(OdbcStatement& stmt, int field)
{
    switch (stmt.column(field).sqlType) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT: {
        // Null counts as 0, and a 64-bit value too large for the result stops at the limit instead
        // of wrapping round.
        const int64_t v = stmt.getInt64(field).value_or(0);
        return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max()));
    }
    default:
        break;
    }
    const std::optional<QString> text = stmt.getText(field);
    int32_t v = 0;
    // The returned flag is of no use here: v holds the leading number, or 0 when there is none.
    if (text)
        ParseDbInt(*text, v);
    return v;
}

bool ParseDbInt64Whole(const QString& text, int64_t& value)
{
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok, 10);
    // On failure value keeps what the caller had in it, unlike ParseDbInt, which sets it to 0
    // first.
    if (!ok)
        return false;
    value = v;
    return true;
}

bool ParseDbDoubleWhole(const QString& text, double& value)
{
    // The C library's reading (a point as the separator, exponents allowed), whole text only.
    const QByteArray bytes = text.toUtf8();
    // strtod_l stops at a zero byte, so text after one would go unnoticed; such a text is refused
    // beforehand.
    if (bytes.isEmpty() || bytes.contains('\0'))
        return false;
    // The "C" locale: the program's own locale may use a comma as its decimal separator.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    const char* begin = bytes.constData();
    char* end = nullptr;
    const double v = strtod_l(begin, &end, c);
    // Refuses a text without a number, one with something left over such as "12x", and a result
    // that is not finite, as "1e999", "inf" and "nan" give.
    if (end == begin || *end != '\0' || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

std::optional<QString> TypedDbNumberText(const QString& typed)
{
    const QString c = DecimalTextInCNotation(typed);
    if (c.isEmpty())
        return std::nullopt;
    return c;
}

QString ShownDbNumberText(DbValueKind kind, const QString& stored)
{
    if (kind != DbValueKind::Decimal && kind != DbValueKind::Double)
        return stored;
    return LocalizeDecimalPoint(stored);
}

QStringList ShownDbNumberTexts(DbValueKind kind, const QStringList& stored)
{
    QStringList shown;
    shown.reserve(stored.size());
    for (const QString& s : stored)
        shown << ShownDbNumberText(kind, s);
    return shown;
}
