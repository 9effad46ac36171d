// The find grammar: text patterns, numbers, ranges, comparisons and partial dates.
#include "db/DbFindClause.h"

#include "db/DbFieldFormat.h"
#include "db/DbLiterals.h"
#include "db/DbSqlText.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace {

// Turns what the user typed to find records into the condition of a WHERE clause.
// PrepareDbFindText makes the text and its escaped flag; BuildDbWhereClause starts with the time
// range and adds the column's condition: a LIKE for text columns, otherwise what Builder makes of
// a single value, a range or comparisons. Numbers are brought from the user's notation into the
// database's before they are bound, and a partial date becomes the first and last moment of its
// period. A text the grammar cannot read gives a refusal with a message, never a wider search.
QString FindClauseTr(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

DbWhereClause Refuse(const QString& message)
{
    DbWhereClause r;
    r.ok = false;
    r.message = message;
    return r;
}

// A non-negative decimal number of digits only (an empty text is 0).
std::optional<int> DigitsValue(const QString& text)
{
    // Nine digits at most keep v below 10^9, so it fits an int with no overflow test in the loop.
    if (text.size() > 9)
        return std::nullopt;
    int v = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

// Splits at any of the separators; empty parts at the end are dropped, the others kept.
QStringList SplitDropTrailing(const QString& text, const QString& separators)
{
    QStringList parts;
    QString current;
    for (const QChar c : text) {
        if (separators.contains(c)) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current;
    // "2024-" gives the one part "2024", while "10::30" keeps its empty middle part for the caller
    // to judge. A text of nothing but separators gives an empty list, which callers must test
    // before they take the first part.
    while (!parts.isEmpty() && parts.back().isEmpty())
        parts.removeLast();
    return parts;
}

int DaysInMonth(int year, int month)
{
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2: {
        const bool leap = (year % 400 == 0) || (year % 4 == 0 && year % 100 != 0);
        return leap ? 29 : 28;
    }
    default:
        return 31;
    }
}

QString DateText(int year, int month, int day)
{
    return QStringLiteral("%1-%2-%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

bool IsIntegerKind(DbValueKind k)
{
    return k == DbValueKind::SmallInt || k == DbValueKind::Int || k == DbValueKind::BigInt;
}

bool IsDateKind(DbValueKind k)
{
    return k == DbValueKind::Date || k == DbValueKind::Timestamp;
}

// A number typed for a column of one of the other kinds (in the user's notation), bound in the
// column's own terms.
std::optional<DbParam> NumberParam(const QString& text, DbValueKind kind, double* valueOut)
{
    // Even a decimal must parse as a finite double, but its digits are bound as text, so none are
    // lost. The double goes out through valueOut for callers that have to order two values.
    const std::optional<QString> stored = TypedDbNumberText(text);
    double v = 0;
    if (!stored || !ParseDbDoubleWhole(*stored, v))
        return std::nullopt;
    if (valueOut)
        *valueOut = v;
    switch (kind) {
    case DbValueKind::Decimal:
        return DbParam::DecimalText(*stored);
    case DbValueKind::Bit:
        return DbParam::Flag(v != 0);
    case DbValueKind::Image:
    case DbValueKind::Text:
        return DbParam::String(text);
    default:
        return DbParam::Real(v);
    }
}

struct Comparison {
    QString op;
    QString value;
};

// "<=100", "> 5", "<>3": an operator at the start and a value after it.
std::optional<Comparison> ParseComparison(const QString& text)
{
    const QString t = text.trimmed();
    // The two-character operators must come first: with "<" ahead of them, "<=100" would be read
    // as "<" with the value "=100".
    for (const char* op : {"<=", ">=", "<>", "<", ">", "="}) {
        const QLatin1String o(op);
        if (t.startsWith(o)) {
            const QString value = t.mid(o.size()).trimmed();
            if (value.isEmpty())
                return std::nullopt;
            return Comparison{QString(o), value};
        }
    }
    return std::nullopt;
}

// Makes the conditions for one column. The pieces start with " AND ", so they can follow the time
// range or one another; when nothing is returned, message says why. The column is held by
// reference and must outlive the Builder.
struct Builder {
    const DbColumn& column;
    DbmsKind dbms;
    int32_t layout;
    QString c; // quoted column name

    // " AND C <op> <value>" for one comparison; empty message on success.
    std::optional<SqlStatement> comparison(const Comparison& cmp, QString& message) const
    {
        const DbValueKind kind = column.kind;
        if (IsIntegerKind(kind)) {
            int64_t v = 0;
            // The value has to fit 64 bits but is not held to the column's own range, as it is in
            // range and single.
            if (!ParseDbInt64Whole(cmp.value, v)) {
                message = RefusedWholeNumberText(cmp.value, FindClauseTr("ids_inputv"));
                return std::nullopt;
            }
            return SqlStatement(QStringLiteral(" AND %1 %2 ?").arg(c, cmp.op), {DbParam::Int(v)});
        }
        if (IsDateKind(kind)) {
            const std::vector<SqlStatement> lits =
                BuildFindDateLiterals(cmp.value, kind, dbms, layout);
            if (lits.empty()) {
                message = FindClauseTr("ids_inputv");
                return std::nullopt;
            }
            // A partial date stands for a period, so the operator picks the edge. In a Date column
            // ">2024" compares with 2024-12-31 and ">=2024" with 2024-01-01; "<" takes the first
            // day and "<=" the last.
            const SqlStatement& first = lits.front();
            const SqlStatement& last = lits.back();
            if (cmp.op == QLatin1String("<") || cmp.op == QLatin1String(">="))
                return SqlStatement(QStringLiteral(" AND %1 %2 ").arg(c, cmp.op)) + first;
            if (cmp.op == QLatin1String(">") || cmp.op == QLatin1String("<="))
                return SqlStatement(QStringLiteral(" AND %1 %2 ").arg(c, cmp.op)) + last;
            // With one literal first and last are the same, so "=" and "<>" can be used directly.
            // A period needs both edges: "=2024-02" becomes BETWEEN 2024-02-01 AND 2024-02-29, and
            // "<>" its negation.
            if (lits.size() == 1)
                return SqlStatement(QStringLiteral(" AND %1 %2 ").arg(c, cmp.op)) + first;
            const QString between = cmp.op == QLatin1String("<>") ? QStringLiteral("NOT BETWEEN")
                                                                  : QStringLiteral("BETWEEN");
            return SqlStatement(QStringLiteral(" AND %1 %2 ").arg(c, between)) + first +
                   SqlStatement(QStringLiteral(" AND ")) + last;
        }
        const std::optional<DbParam> p = NumberParam(cmp.value, kind, nullptr);
        if (!p) {
            message = RefusedNumberText(cmp.value, FindClauseTr("ids_inputv"));
            return std::nullopt;
        }
        return SqlStatement(QStringLiteral(" AND %1 %2 ?").arg(c, cmp.op), {*p});
    }

    std::optional<SqlStatement> range(const QString& a, const QString& b, QString& message) const
    {
        const DbValueKind kind = column.kind;
        if (IsIntegerKind(kind)) {
            int64_t x = 0, y = 0;
            if (!ParseDbInt64Whole(a, x) || !ParseDbInt64Whole(b, y)) {
                message = FindClauseTr("ids_integerinvalid");
                return std::nullopt;
            }
            int64_t low = 0, high = 0;
            if (DbIntRange(kind, low, high) && (x < low || x > high || y < low || y > high)) {
                message = DbIntRangeMessage(kind);
                return std::nullopt;
            }
            if (x == y)
                return SqlStatement(QStringLiteral(" AND %1 = ?").arg(c), {DbParam::Int(x)});
            // The two values may be typed in either order: "7;3" and "3;7" both give 3 as the
            // lower bound and 7 as the upper.
            return SqlStatement(QStringLiteral(" AND %1 >= ? AND %1 <= ?").arg(c),
                                {DbParam::Int(std::min(x, y)), DbParam::Int(std::max(x, y))});
        }
        if (IsDateKind(kind)) {
            const std::vector<SqlStatement> first = BuildFindDateLiterals(a, kind, dbms, layout);
            const std::vector<SqlStatement> second = BuildFindDateLiterals(b, kind, dbms, layout);
            if (first.empty() || second.empty()) {
                message = FindClauseTr("ids_inputv");
                return std::nullopt;
            }
            // From the start of the first period to the end of the second: "2023;2024" covers
            // 2023-01-01 to 2024-12-31.
            return SqlStatement(QStringLiteral(" AND %1 BETWEEN ").arg(c)) + first.front() +
                   SqlStatement(QStringLiteral(" AND ")) + second.back();
        }
        double x = 0, y = 0;
        const std::optional<DbParam> pa = NumberParam(a, kind, &x);
        const std::optional<DbParam> pb = NumberParam(b, kind, &y);
        if (!pa || !pb) {
            message = RefusedNumberText(!pa ? a : b, FindClauseTr("ids_inputv"));
            return std::nullopt;
        }
        // The doubles serve to find the smaller value; what is bound are the parameters
        // themselves, so decimals keep their digits.
        const bool swap = y < x;
        return SqlStatement(QStringLiteral(" AND %1 >= ? AND %1 <= ?").arg(c),
                            {swap ? *pb : *pa, swap ? *pa : *pb});
    }

    std::optional<SqlStatement> single(const QString& text, QString& message) const
    {
        const DbValueKind kind = column.kind;
        if (IsIntegerKind(kind)) {
            int64_t v = 0;
            if (!ParseDbInt64Whole(text, v)) {
                message = RefusedWholeNumberText(text, FindClauseTr("ids_inputv"));
                return std::nullopt;
            }
            int64_t low = 0, high = 0;
            // A number the column's type cannot hold is refused with the range in words, before a
            // statement is built.
            if (DbIntRange(kind, low, high) && (v < low || v > high)) {
                message = DbIntRangeMessage(kind);
                return std::nullopt;
            }
            return SqlStatement(QStringLiteral(" AND %1 = ?").arg(c), {DbParam::Int(v)});
        }
        if (IsDateKind(kind)) {
            const std::vector<SqlStatement> lits = BuildFindDateLiterals(text, kind, dbms, layout);
            if (lits.empty()) {
                message = FindClauseTr("ids_inputv");
                return std::nullopt;
            }
            // One literal means a full date in a Date column or a time down to the second. In a
            // Timestamp column a date alone has two, 00:00:00 and 23:59:59, and so finds the whole
            // day.
            if (lits.size() == 1)
                return SqlStatement(QStringLiteral(" AND %1 = ").arg(c)) + lits.front();
            return SqlStatement(QStringLiteral(" AND %1 BETWEEN ").arg(c)) + lits.front() +
                   SqlStatement(QStringLiteral(" AND ")) + lits.back();
        }
        const std::optional<DbParam> p = NumberParam(text, kind, nullptr);
        if (!p) {
            message = RefusedNumberText(text, FindClauseTr("ids_inputv"));
            return std::nullopt;
        }
        return SqlStatement(QStringLiteral(" AND %1 = ?").arg(c), {*p});
    }
};

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Under a decimal comma a comma between digits is a decimal comma, so the grammar's values are
// parted by ";" alone. A comma that is not between digits, or a decimal comma in a column that
// holds no decimals (whole numbers, dates), may still be meant as the old separator: such a
// text is refused rather than read as another value.
bool CommaMayPartValues(const QString& text, DbValueKind kind)
{
    // True means the text must be refused. "1,5" passes in a decimal column; "1, 5" does not, as a
    // blank follows the comma, and neither does "1,5" in a whole-number column.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char(','))
            continue;
        const bool betweenDigits =
            i > 0 && i + 1 < text.size() && IsAsciiDigit(text[i - 1]) && IsAsciiDigit(text[i + 1]);
        if (!betweenDigits || IsIntegerKind(kind) || IsDateKind(kind))
            return true;
    }
    return false;
}

} // namespace

std::vector<QString> ParseFindDate(const QString& text, int32_t dateLayout)
{
    // The number of texts returned tells how exact the date was: none for an unreadable one, one
    // for a full date, two for the first and last day of a month or year.
    const QStringList parts = SplitDropTrailing(text, QStringLiteral("-/."));
    if (parts.isEmpty() || parts.size() > 3)
        return {};
    std::vector<int> v;
    for (const QString& p : parts) {
        const std::optional<int> n = DigitsValue(p);
        if (!n)
            return {};
        v.push_back(*n);
    }
    int year = 0, month = 1, day = 1;
    if (v.size() == 3) {
        // These are the layouts whose display puts the month first, so a date can be typed as it
        // is shown: "03/07/2024" is month 3, day 7. With fewer than three parts the year comes
        // first in all layouts.
        const bool monthFirst = dateLayout == 4 || dateLayout == 5;
        year = monthFirst ? v[2] : v[0];
        month = monthFirst ? v[0] : v[1];
        day = monthFirst ? v[1] : v[2];
    } else {
        year = v[0];
        if (v.size() == 2)
            month = v[1];
    }
    // Two-digit years belong to this century: "24" is 2024 and "99" is 2099.
    if (year < 100)
        year += 2000;
    if (v.size() == 3)
        return {DateText(year, month, day)};
    if (v.size() == 2)
        return {DateText(year, month, 1), DateText(year, month, DaysInMonth(year, month))};
    return {DateText(year, 1, 1), DateText(year, 12, 31)};
}

std::vector<QString> BuildFindDateTexts(const QString& text, DbValueKind kind, int32_t dateLayout)
{
    if (kind == DbValueKind::Date)
        return ParseFindDate(text, dateLayout);
    if (kind != DbValueKind::Timestamp)
        return {};
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    const std::vector<QString> dates = ParseFindDate(words[0], dateLayout);
    if (dates.empty())
        return {};
    if (words.size() >= 2) {
        // A time needs one day to belong to, so "2024-03 10:00" is refused.
        if (dates.size() != 1)
            return {};
        const QStringList parts = SplitDropTrailing(words[1], QStringLiteral(":"));
        if (parts.isEmpty() || parts.size() > 3)
            return {};
        std::vector<int> t;
        for (const QString& p : parts) {
            const std::optional<int> n = DigitsValue(p);
            // DigitsValue reads an empty part as 0, so it needs a test of its own: "10::30" is
            // refused. A colon at the end does no harm, as the split drops the empty part after
            // it.
            if (!n || p.isEmpty())
                return {};
            t.push_back(*n);
        }
        const auto stamp = [&](int h, int m, int s) {
            return dates[0] + QStringLiteral(" %1:%2:%3")
                                  .arg(h, 2, 10, QLatin1Char('0'))
                                  .arg(m, 2, 10, QLatin1Char('0'))
                                  .arg(s, 2, 10, QLatin1Char('0'));
        };
        // Units left out widen the answer to a period: "10:15" runs from 10:15:00 to 10:15:59, and
        // "10" from 10:00:00 to 10:59:59.
        if (t.size() == 3)
            return {stamp(t[0], t[1], t[2])};
        if (t.size() == 2)
            return {stamp(t[0], t[1], 0), stamp(t[0], t[1], 59)};
        return {stamp(t[0], 0, 0), stamp(t[0], 59, 59)};
    }
    if (dates.size() == 1)
        return {dates[0] + QStringLiteral(" 00:00:00"), dates[0] + QStringLiteral(" 23:59:59")};
    return {dates[0] + QStringLiteral(" 00:00:00"), dates[1] + QStringLiteral(" 23:59:59")};
}

std::vector<SqlStatement> BuildFindDateLiterals(const QString& text, DbValueKind kind,
                                                DbmsKind dbms, int32_t dateLayout)
{
    std::vector<SqlStatement> out;
    // Order and number of the texts are kept, as Builder takes the front as the start of the
    // period, the back as its end, and a single entry as an exact value. Unreadable texts and
    // other kinds give an empty list.
    for (const QString& t : BuildFindDateTexts(text, kind, dateLayout))
        out.push_back(kind == DbValueKind::Date ? DbDateLiteral(t, dbms)
                                                : DbTimestampLiteral(t, dbms));
    return out;
}

QDateTime DbTimeRangeEnd(const QDateTime& end)
{
    // An end of exactly 23:59:59 moves to midnight of the next day, so that times within the last
    // second still come before it. Other ends, and invalid ones, come back unchanged.
    if (end.isValid() && end.time() == QTime(23, 59, 59))
        return QDateTime(end.date().addDays(1), QTime(0, 0), end.timeSpec());
    return end;
}

DbWhereClause BuildDbWhereClause(const std::vector<DbColumn>& columns, DbmsKind dbms,
                                 const DbFindSpec& find, const QDateTime& from, const QDateTime& to,
                                 int32_t dateLayout)
{
    DbWhereClause r;
    // The time range holds both its ends and is there in each clause built, which is why the
    // conditions added below can start with AND.
    r.clause = SqlStatement(QStringLiteral("WHERE CTIME BETWEEN ")) +
               DbTimestampLiteral(DbTimestampText(from), dbms) +
               SqlStatement(QStringLiteral(" AND ")) +
               DbTimestampLiteral(DbTimestampText(to), dbms);

    const DbColumn* column = nullptr;
    for (const DbColumn& c : columns)
        if (c.name == find.column)
            column = &c;
    // Without a column, a text or a column of that name, the time range alone is the condition.
    if (find.column.isEmpty() || find.text.isEmpty() || !column)
        return r;

    const Builder b{*column, dbms, dateLayout, DbColumnReference(column->name, dbms)};
    if (column->kind == DbValueKind::Text) {
        // The pattern is bound, not written into the SQL. The escape character named here must be
        // the one PrepareDbFindText puts in, and is named just when that function has escaped
        // something.
        r.clause +=
            SqlStatement(QStringLiteral(" AND %1 LIKE ?%2")
                             .arg(b.c, find.escaped ? QStringLiteral(" ESCAPE '/'") : QString()),
                         {DbParam::String(find.text)});
        return r;
    }

    const QString& t = find.text;
    const bool comparison = t.contains(QLatin1Char('<')) || t.contains(QLatin1Char('>'));
    const bool decimalComma = DecimalSeparator() == QLatin1Char(',');
    // This has to come before the text is split: below, a comma is no longer a separator under a
    // decimal comma, and a text such as "3, 7" would reach the number parser as one value.
    if (decimalComma && CommaMayPartValues(t, column->kind))
        return Refuse(FindClauseTr("ids_dbfindcomma"));
    // "1,5;2,5" is a range from 1.5 to 2.5 under a decimal comma, while under a decimal point
    // "1,2" is a range from 1 to 2.
    const QString separators = decimalComma ? QStringLiteral(";") : QStringLiteral(";,");
    const bool separated = std::any_of(t.begin(), t.end(),
                                       [&](QChar ch) { return separators.contains(ch); });
    QString message;
    std::optional<SqlStatement> condition;
    if (separated) {
        const QStringList parts =
            t.split(QRegularExpression(QStringLiteral("[%1]").arg(separators)));
        // Anything but two values (or two comparisons) is not a condition this grammar has.
        if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty())
            return Refuse(FindClauseTr("ids_inputv"));
        if (comparison) {
            const std::optional<Comparison> x = ParseComparison(parts[0]);
            const std::optional<Comparison> y = ParseComparison(parts[1]);
            if (!x || !y)
                return Refuse(FindClauseTr("ids_inputv"));
            // The second comparison is built only after the first succeeded, so message keeps the
            // first failure. ">=10;<20" gives two pieces that are joined by their own AND.
            std::optional<SqlStatement> cx = b.comparison(*x, message);
            std::optional<SqlStatement> cy = cx ? b.comparison(*y, message) : std::nullopt;
            if (cx && cy)
                condition = *cx + *cy;
        } else {
            condition = b.range(parts[0], parts[1], message);
        }
    } else if (comparison) {
        // The operator has to stand at the start, so "5<" is refused here.
        const std::optional<Comparison> x = ParseComparison(t);
        if (!x)
            return Refuse(FindClauseTr("ids_inputv"));
        condition = b.comparison(*x, message);
    } else {
        condition = b.single(t, message);
    }
    if (!condition)
        return Refuse(message);
    r.clause += *condition;
    return r;
}

DbPreparedFind PrepareDbFindText(const QString& typed, DbValueKind kind, int32_t searchMode)
{
    DbPreparedFind out;
    out.text = typed.trimmed();
    if (out.text.isEmpty() || kind != DbValueKind::Text || searchMode != 0)
        return out;
    // A backslash is the servers' own LIKE escape unless another one is named: a text holding
    // one is escaped too, so that it matches itself.
    if (out.text.contains(QLatin1Char('%')) || out.text.contains(QLatin1Char('_')) ||
        out.text.contains(QLatin1Char('[')) || out.text.contains(QLatin1Char('\\'))) {
        // The slash must be doubled first, or the slashes added for the other characters would be
        // doubled as well: "50%/a" becomes "50/%//a". A text with a slash but none of the
        // characters tested above stays as it is and needs no escape.
        out.text.replace(QLatin1Char('/'), QStringLiteral("//"));
        out.text.replace(QLatin1Char('%'), QStringLiteral("/%"));
        out.text.replace(QLatin1Char('_'), QStringLiteral("/_"));
        out.text.replace(QLatin1Char('['), QStringLiteral("/["));
        out.escaped = true;
    }
    // The user's wildcard is turned after the escaping, so its "%" stays active while a typed one
    // is matched literally: "a*_1" becomes "a%/_1".
    out.text.replace(QLatin1Char('*'), QLatin1Char('%'));
    return out;
}

QString DbFindTextInNotation(const QString& text, DbValueKind kind, QChar from, QChar to)
{
    if (from == to || kind == DbValueKind::Text)
        return text;
    const bool numbers = !IsDateKind(kind);
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        // The neighbours are looked up in the unchanged text, since out may already hold replaced
        // characters; replacing one for one keeps the positions equal. From point to comma,
        // "1.5,2.5" becomes "1,5;2,5": the points turn to commas and the comma that parted the
        // values to a semicolon. In date columns the points stay, as they belong to the date.
        const bool betweenDigits =
            i > 0 && i + 1 < text.size() && IsAsciiDigit(text[i - 1]) && IsAsciiDigit(text[i + 1]);
        if (numbers && text[i] == from && betweenDigits)
            out[i] = to;
        else if (text[i] == QLatin1Char(',') && from != QLatin1Char(',') && to == QLatin1Char(','))
            out[i] = QLatin1Char(';'); // parted two values; under a comma ";" does
    }
    return out;
}
