// The find grammar: partial dates, timestamps, numbers, ranges, comparisons, and the refusals,
// with every value bound rather than written into the text.
#include "db/DbFindClause.h"
#include "db/DbLiterals.h"

#include "DbTestSupport.h"
#include "tests/platform/i18n/ScopedDecimalSeparator.h"

#include <gtest/gtest.h>

namespace {

using Texts = std::vector<QString>;

// An incomplete date stands for the whole span it names, so the parser returns its first and last
// day. The last day follows the length of the month: "2024-2" ends on the 29th, "2023-2" on the
// 28th.
TEST(ParseFindDateTest, PartialDates)
{
    const struct {
        const char* text;
        // Decides the order of the parts: "24.5.3" under 6 and "5/3/24" under 4 both give
        // 2024-05-03. A two-digit year is taken into the 2000s in these rows.
        int layout;
        // Two texts are the first and last day, one text is a complete date, and an empty list
        // means the text was not understood.
        Texts expected;
    } cases[] = {
        {"2024", 0, {Q("2024-01-01"), Q("2024-12-31")}},
        {"2024-2", 0, {Q("2024-02-01"), Q("2024-02-29")}},
        {"2023-2", 0, {Q("2023-02-01"), Q("2023-02-28")}},
        {"1900/2", 0, {Q("1900-02-01"), Q("1900-02-28")}}, // divisible by 100, not by 400
        {"2000.2", 0, {Q("2000-02-01"), Q("2000-02-29")}},
        {"2024-4", 0, {Q("2024-04-01"), Q("2024-04-30")}},
        {"24.5.3", 6, {Q("2024-05-03")}},
        {"5/3/24", 4, {Q("2024-05-03")}},
        {"5/3/2024", 5, {Q("2024-05-03")}},
        {"24-05-03", 2, {Q("2024-05-03")}},
        {"2024-05-", 0, {Q("2024-05-01"), Q("2024-05-31")}}, // empty parts at the end go
        {"2024--3", 0, {Q("2024-00-03")}},                   // one between counts as 0
        {"2024-13-40", 0, {Q("2024-13-40")}},                // not limited to the calendar
        {"x", 0, {}},
        {"2024-1a", 0, {}},
        {"", 0, {}},
        {"1-2-3-4", 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseFindDate(Q(c.text), c.layout), c.expected) << c.text;
}

// The missing time parts are filled with their lowest value for the start and their highest for
// the end: hour 14 alone runs from 14:00:00 to 14:59:59, and a day alone from 00:00:00 to
// 23:59:59. A time needs a complete date before it, so a month with an hour gives an empty list.
TEST(ParseFindDateTest, TimestampTexts)
{
    const struct {
        const char* text;
        Texts expected;
    } cases[] = {
        {"2024-05-03 14", {Q("2024-05-03 14:00:00"), Q("2024-05-03 14:59:59")}},
        {"2024-05-03 14:05", {Q("2024-05-03 14:05:00"), Q("2024-05-03 14:05:59")}},
        {"2024-05-03 14:05:09", {Q("2024-05-03 14:05:09")}},
        {"2024-05-03", {Q("2024-05-03 00:00:00"), Q("2024-05-03 23:59:59")}},
        {"2024-05", {Q("2024-05-01 00:00:00"), Q("2024-05-31 23:59:59")}},
        {"2024-05 14", {}}, // a month and a time
        {"2024-05-03 1x", {}},
        {"2024-05-03 1:2:3:4", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildFindDateTexts(Q(c.text), DbValueKind::Timestamp, 0), c.expected) << c.text;
    // The column kind decides whether times are added: for a Date column the same year stays a
    // pair of plain days.
    EXPECT_EQ(BuildFindDateTexts(Q("2024"), DbValueKind::Date, 0),
              (Texts{Q("2024-01-01"), Q("2024-12-31")}));
}

// An end of 23:59:59 is moved on by one second, so 2024-05-03 23:59:59 becomes 2024-05-04 00:00:00
// and the last second of the day is covered in full. An end of 23:58 is a time somebody chose and
// stays as it is.
TEST(DbTimeRangeTest, EndOfDayMeansNextMidnight)
{
    const QDate d(2024, 5, 3);
    EXPECT_EQ(DbTimeRangeEnd(QDateTime(d, QTime(23, 59, 59))),
              QDateTime(d.addDays(1), QTime(0, 0)));
    EXPECT_EQ(DbTimeRangeEnd(QDateTime(d, QTime(23, 58))), QDateTime(d, QTime(23, 58)));
}

// Holds the fixed columns and one user column for each kind of value, and builds clauses over a
// range of one day. Each clause begins with that time range, so Condition and Params cut it off
// and the tables below list only what the find text added.
class WhereClauseTest : public ::testing::Test {
protected:
    // Declared first, so it exists before the constructor calls AddFixedDbColumns and is destroyed
    // after the other members.
    CapturedDbUi ui;
    std::vector<DbColumn> columns;
    const QDateTime from{QDate(2024, 1, 1), QTime(0, 0)};
    const QDateTime to{QDate(2024, 1, 2), QTime(0, 0)};

    WhereClauseTest()
    {
        AddFixedDbColumns(columns);
        add("Name", DbValueKind::Text);
        add("Count", DbValueKind::Int);
        add("Small", DbValueKind::SmallInt);
        add("Taken", DbValueKind::Date);
        add("Shot", DbValueKind::Timestamp);
        add("Weight", DbValueKind::Decimal);
        add("Ratio", DbValueKind::Double);
    }
    // Sets only the name and the kind; the other fields keep the defaults of DbColumn.
    void add(const char* name, DbValueKind kind)
    {
        DbColumn c;
        c.name = Q(name);
        c.kind = kind;
        columns.push_back(c);
    }
    // The server family is fixed to PostgreSQL, which is why the expected texts have double-quoted
    // names and TO_TIMESTAMP or TO_DATE around the placeholders.
    DbWhereClause where(const char* column, const char* text, bool escaped = false,
                        int layout = 0) const
    {
        return BuildDbWhereClause(columns, DbmsKind::PostgreSql,
                                  DbFindSpec{Q(column), Q(text), escaped}, from, to, layout);
    }
    // The clause after the time range, and its parameters after the two of the range.
    static QString Condition(const DbWhereClause& w) { return w.clause.text.mid(Range().size()); }
    // The first two parameters belong to the time range. The min keeps the start iterator inside
    // the vector when a clause has fewer than two, and the result is then empty.
    static std::vector<DbParam> Params(const DbWhereClause& w)
    {
        return std::vector<DbParam>(w.clause.params.begin() +
                                        std::min<size_t>(2, w.clause.params.size()),
                                    w.clause.params.end());
    }
    // Condition removes this text by its length alone, without comparing it. It must therefore
    // match the builder's wording to the character, or the tail is cut in the wrong place; the
    // test of the range alone compares it in full.
    static QString Range()
    {
        return Q("WHERE CTIME BETWEEN TO_TIMESTAMP(?, 'YYYY-MM-DD HH24:MI:SS') AND "
                 "TO_TIMESTAMP(?, 'YYYY-MM-DD HH24:MI:SS')");
    }
};

// A find without a column, without a text or with an unknown column is no error: the clause is ok
// and selects by time only.
TEST_F(WhereClauseTest, TimeRangeAloneWithoutFind)
{
    // The first element names std::pair, and the bare braces after it take their type from it.
    for (const auto& [column, text] : {std::pair{"", "x"},
                                       {"Name", ""},
                                       {"Missing", "x"},
                                       {"name", "x"}}) { // the column name is compared exactly
        const DbWhereClause w = where(column, text);
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.clause.text, Range());
        EXPECT_EQ(w.clause.params,
                  (std::vector<DbParam>{DbParam::String(Q("2024-01-01 00:00:00")),
                                        DbParam::String(Q("2024-01-02 00:00:00"))}));
    }
}

// On a text column the whole find text becomes one parameter. Semicolons part nothing and quotes
// are not doubled, because the text never becomes part of the statement.
TEST_F(WhereClauseTest, TextPatternsAreBound)
{
    const struct {
        const char* text;
        // Adds ESCAPE '/' to the condition; the slashes already in the text are passed on
        // unchanged.
        bool escaped;
        const char* condition;
    } cases[] = {
        {"ab%", false, " AND \"Name\" LIKE ?"},
        {"a/%b", true, " AND \"Name\" LIKE ? ESCAPE '/'"},
        {"1;2;DROP TABLE X", false, " AND \"Name\" LIKE ?"},
        {"O'Brien' OR '1'='1", false, " AND \"Name\" LIKE ?"},
    };
    for (const auto& c : cases) {
        const DbWhereClause w = where("Name", c.text, c.escaped);
        ASSERT_TRUE(w.ok) << c.text;
        EXPECT_EQ(Condition(w), Q(c.condition));
        EXPECT_EQ(Params(w), std::vector<DbParam>{DbParam::String(Q(c.text))});
    }
}

// Two plain values make a range with its bounds put in order by value: "10;5" binds 5, then 10,
// although "10" sorts before "5" as text. Equal bounds shrink to "=", and two comparisons keep
// their own operators and their typed order.
TEST_F(WhereClauseTest, NumbersRangesAndComparisons)
{
    const struct {
        const char* column;
        const char* text;
        const char* condition;
        // The parameter type follows the column: Count binds integers, Ratio doubles, and Weight
        // the decimal digits as text, so they do not pass through a binary fraction on the way to
        // the server.
        std::vector<DbParam> params;
    } cases[] = {
        {"Count", "42", " AND \"Count\" = ?", {DbParam::Int(42)}},
        {"Count",
         "10;5",
         " AND \"Count\" >= ? AND \"Count\" <= ?",
         {DbParam::Int(5), DbParam::Int(10)}},
        {"Count", "7,7", " AND \"Count\" = ?", {DbParam::Int(7)}},
        {"Count", "<=100", " AND \"Count\" <= ?", {DbParam::Int(100)}},
        {"Count",
         ">5;<10",
         " AND \"Count\" > ? AND \"Count\" < ?",
         {DbParam::Int(5), DbParam::Int(10)}},
        {"Count", "<> 3", " AND \"Count\" <> ?", {DbParam::Int(3)}},
        {"Weight",
         "2.5;1.25",
         " AND \"Weight\" >= ? AND \"Weight\" <= ?",
         {DbParam::DecimalText(Q("1.25")), DbParam::DecimalText(Q("2.5"))}},
        {"Ratio", "1e3", " AND \"Ratio\" = ?", {DbParam::Real(1000.0)}},
        {"Ratio", ">=0.5", " AND \"Ratio\" >= ?", {DbParam::Real(0.5)}},
    };
    for (const auto& c : cases) {
        const DbWhereClause w = where(c.column, c.text);
        // The message is streamed so that an unexpected refusal shows its reason in the test
        // output.
        ASSERT_TRUE(w.ok) << c.text << ": " << w.message.toStdString();
        EXPECT_EQ(Condition(w), Q(c.condition)) << c.text;
        EXPECT_EQ(Params(w), c.params) << c.text;
    }
}

// A text that does not fit the grammar as a whole is refused as a whole; the readable start of
// "1;2;DROP TABLE X" is not used. The same text is an ordinary pattern on the Name column.
TEST_F(WhereClauseTest, UnreadableTextsAreRefused)
{
    const struct {
        const char* column;
        const char* text;
        // The limits are those of the column's type: 40000 is above 32767 for Small, and
        // 3000000000 is above 2147483647 for Count. The limit message also appears when only the
        // second value of a range is too large.
        QString message;
    } cases[] = {
        {"Count", "x", Text("ids_inputv")},
        {"Count", "1;x", Text("ids_integerinvalid")},
        {"Count", "1;2;3", Text("ids_inputv")}, // never handed to the server
        {"Count", "1;2;DROP TABLE X", Text("ids_inputv")},
        {"Count", "5<", Text("ids_inputv")},
        {"Count", "<5; DROP TABLE X", Text("ids_inputv")},
        {"Count", "< 1 OR 1=1", Text("ids_inputv")},
        {"Small", "40000", Text("ids_intminmax").arg(-32768).arg(32767)},
        {"Small", "1;40000", Text("ids_intminmax").arg(-32768).arg(32767)},
        {"Count", "3000000000", Text("ids_intminmax").arg(-2147483648LL).arg(2147483647)},
        {"Ratio", "1,5;x", Text("ids_inputv")},
        {"Taken", "2024-05 14", Text("ids_inputv")},
        {"Shot", "2024-05 14", Text("ids_inputv")},
        {"Taken", "soon", Text("ids_inputv")},
    };
    for (const auto& c : cases) {
        const DbWhereClause w = where(c.column, c.text);
        EXPECT_FALSE(w.ok) << c.text;
        EXPECT_EQ(w.message, c.message) << c.text;
    }
}

// Where the user writes a decimal comma, "12,5" is twelve and a half, never the range 5 to 12:
// only ";" parts two values, and a comma that could still be meant as a separator is refused
// with the reason rather than read as some other value.
TEST_F(WhereClauseTest, UnderADecimalCommaOnlySemicolonPartsValues)
{
    // A named object, because a temporary would be destroyed at the end of this line, before the
    // texts below are read.
    const ScopedDecimalSeparator german(u',');
    // The values are bound with a point whatever the user typed. "12,5;7" gives 7 and 12.5 in the
    // order of their values; as text "12.5" would have come first. A typed "12.5" is still
    // accepted as twelve and a half.
    const struct {
        const char* column;
        const char* text;
        const char* condition;
        std::vector<DbParam> params;
    } found[] = {
        {"Weight", "12,5", " AND \"Weight\" = ?", {DbParam::DecimalText(Q("12.5"))}},
        {"Weight", "12.5", " AND \"Weight\" = ?", {DbParam::DecimalText(Q("12.5"))}},
        {"Weight",
         "12,5;7",
         " AND \"Weight\" >= ? AND \"Weight\" <= ?",
         {DbParam::DecimalText(Q("7")), DbParam::DecimalText(Q("12.5"))}},
        {"Weight",
         ">1,5;<=2,25",
         " AND \"Weight\" > ? AND \"Weight\" <= ?",
         {DbParam::DecimalText(Q("1.5")), DbParam::DecimalText(Q("2.25"))}},
        {"Ratio", "<0,5", " AND \"Ratio\" < ?", {DbParam::Real(0.5)}},
        {"Count",
         "10;5",
         " AND \"Count\" >= ? AND \"Count\" <= ?",
         {DbParam::Int(5), DbParam::Int(10)}},
    };
    for (const auto& c : found) {
        const DbWhereClause w = where(c.column, c.text);
        ASSERT_TRUE(w.ok) << c.text << ": " << w.message.toStdString();
        EXPECT_EQ(Condition(w), Q(c.condition)) << c.text;
        EXPECT_EQ(Params(w), c.params) << c.text;
    }

    const QString why = Text("ids_dbfindcomma");
    // The refusals below are compared with this text, so an empty lookup would let an empty
    // message pass as the right reason.
    ASSERT_FALSE(why.isEmpty());
    // A comma counts as a decimal mark only directly between digits: a blank on either side, an
    // operator after it or no digit before it leads to the refusal. Whole-number and date columns
    // take no comma at all in this notation.
    for (const auto& [column, text] : {std::pair{"Weight", "12, 5"},
                                       {"Weight", "12 ,5"},
                                       {"Weight", ">5,<10"},
                                       {"Ratio", ",5"},
                                       {"Count", "5,10"}, // no decimals in whole numbers
                                       {"Small", "7,7"},
                                       {"Taken", "2023,2024"}, // nor in dates
                                       {"Shot", "2024-01,2024-03"}}) {
        const DbWhereClause w = where(column, text);
        EXPECT_FALSE(w.ok) << text;
        EXPECT_EQ(w.message, why) << text;
    }
    // Text columns have no grammar: the comma is a character like any other.
    const DbWhereClause name = where("Name", "12,5");
    ASSERT_TRUE(name.ok);
    // The parameter keeps its comma, which shows that the change to a decimal point is limited to
    // number columns.
    EXPECT_EQ(Params(name), std::vector<DbParam>{DbParam::String(Q("12,5"))});
}

// A number whose point could be a thousands mark is refused with both readings, as every number
// field of the program refuses it; in a whole-number column the separator makes no whole number.
TEST_F(WhereClauseTest, UnderADecimalCommaAnAmbiguousPointIsRefusedWithBothReadings)
{
    const ScopedDecimalSeparator german(u',');
    // Three digits after the point fit both 1234 with a thousands mark and 1,234 as a fraction.
    // "12.5" in the test above has one digit there, so it has a single reading and is accepted.
    const QString twoWays = Q("1.234 could be read two ways; type 1234 or 1,234.");
    // The doubtful number is refused in each place it can stand: alone, after an operator, and on
    // either side of the semicolon. A whole-number column refuses "1.5" and "1e3" for another
    // reason, although 1e3 equals 1000.
    const struct {
        const char* column;
        const char* text;
        QString message;
    } cases[] = {
        {"Weight", "1.234", twoWays},
        {"Ratio", ">=1.234", twoWays},
        {"Ratio", "1.234;7", twoWays},
        {"Weight", "7;1.234", twoWays},
        {"Count", "1.5", Text("ids_integerinvalid")},
        {"Count", "<1e3", Text("ids_integerinvalid")},
        {"Ratio", "x", Text("ids_inputv")},
    };
    for (const auto& c : cases) {
        const DbWhereClause w = where(c.column, c.text);
        EXPECT_FALSE(w.ok) << c.text;
        EXPECT_EQ(w.message, c.message) << c.text;
    }
}

// A find text kept from a session in another notation means what it meant when it was typed:
// written for the notation of now, for the column it is run on.
TEST(DbFindNotationTest, AKeptTextKeepsItsMeaningInTheOtherNotation)
{
    const struct {
        const char* text;
        // The kind decides what a comma meant. Typed under a decimal point, "5,12" on a number
        // column was two values and becomes "5;12"; left alone, it would now be read as 5.12. Text
        // columns are not touched.
        DbValueKind kind;
        // The decimal separator in force when the text was typed, and the one in force now. With
        // equal separators the text comes back unchanged.
        char16_t from, to;
        const char* now;
    } cases[] = {
        {"12,5", DbValueKind::Decimal, u',', u'.', "12.5"}, // twelve and a half, not 5 to 12
        {"12,5;7", DbValueKind::Double, u',', u'.', "12.5;7"},
        {">1,5;<=2,25", DbValueKind::Double, u',', u'.', ">1.5;<=2.25"},
        {"12.5", DbValueKind::Decimal, u'.', u',', "12,5"},
        {"1.234", DbValueKind::Double, u'.', u',', "1,234"}, // one and a bit, not 1234
        {"5,12", DbValueKind::Double, u'.', u',', "5;12"},   // the values 5 to 12
        {"1.5,2.5", DbValueKind::Decimal, u'.', u',', "1,5;2,5"},
        {"10,20", DbValueKind::Int, u'.', u',', "10;20"},
        {"10;20", DbValueKind::Int, u',', u'.', "10;20"},
        {"1e3", DbValueKind::Double, u'.', u',', "1e3"},
        {"2023,2024", DbValueKind::Date, u'.', u',', "2023;2024"},
        {"24.5.3", DbValueKind::Date, u'.', u',', "24.5.3"}, // a date keeps its points
        {"2024.05.03 14", DbValueKind::Timestamp, u',', u'.', "2024.05.03 14"},
        {"12,5", DbValueKind::Text, u',', u'.', "12,5"}, // text is searched as it stands
        {"1.5,x", DbValueKind::Text, u'.', u',', "1.5,x"},
        {"12,5", DbValueKind::Decimal, u',', u',', "12,5"},
    };
    // The separators are cast to char for the output, since a char16_t does not print as a
    // character on a narrow stream.
    for (const auto& c : cases)
        EXPECT_EQ(DbFindTextInNotation(Q(c.text), c.kind, QChar(c.from), QChar(c.to)), Q(c.now))
            << c.text << " " << char(c.from) << " to " << char(c.to);
}

// An incomplete date in a comparison takes the end of its span that fits the operator: "<2024-05"
// compares with May 1 and leaves all of May out, "<=2024-05" compares with May 31 and takes all of
// it in. A range runs from the start of its first part to the end of its last, so
// "2024-01;2024-03" ends on March 31 at 23:59:59.
TEST_F(WhereClauseTest, DatesAndTimestamps)
{
    // Each conversion holds exactly one placeholder, so a BETWEEN built from two of them needs two
    // parameters in the same order.
    const QString date = Q("TO_DATE(?, 'YYYY-MM-DD')");
    const QString stamp = Q("TO_TIMESTAMP(?, 'YYYY-MM-DD HH24:MI:SS')");
    const struct {
        const char* column;
        const char* text;
        QString condition;
        Texts params;
    } cases[] = {
        {"Taken",
         "2024",
         Q(" AND \"Taken\" BETWEEN ") + date + Q(" AND ") + date,
         {Q("2024-01-01"), Q("2024-12-31")}},
        {"Taken", "2024-05-03", Q(" AND \"Taken\" = ") + date, {Q("2024-05-03")}},
        {"Taken", "<2024-05", Q(" AND \"Taken\" < ") + date, {Q("2024-05-01")}},
        {"Taken", "<=2024-05", Q(" AND \"Taken\" <= ") + date, {Q("2024-05-31")}},
        {"Shot",
         "2024-05-03 14",
         Q(" AND \"Shot\" BETWEEN ") + stamp + Q(" AND ") + stamp,
         {Q("2024-05-03 14:00:00"), Q("2024-05-03 14:59:59")}},
        {"Shot",
         "2024-01;2024-03",
         Q(" AND \"Shot\" BETWEEN ") + stamp + Q(" AND ") + stamp,
         {Q("2024-01-01 00:00:00"), Q("2024-03-31 23:59:59")}},
    };
    for (const auto& c : cases) {
        const DbWhereClause w = where(c.column, c.text);
        ASSERT_TRUE(w.ok) << c.text;
        EXPECT_EQ(Condition(w), c.condition) << c.text;
        // Dates are bound as strings; the conversion in the statement turns them into dates on the
        // server.
        std::vector<DbParam> expected;
        for (const QString& t : c.params)
            expected.push_back(DbParam::String(t));
        EXPECT_EQ(Params(w), expected) << c.text;
    }
}

// In mode 0 the user's "*" becomes "%", while "%", "_", "[" and "/" are searched literally by
// putting "/" before them: "a/b[1]%" turns into "a//b/[1]/%". Blanks at both ends are dropped.
TEST(PrepareDbFindTextTest, WildcardModeOnTextColumns)
{
    const struct {
        const char* typed;
        DbValueKind kind;
        // Only text columns are affected: "10;5" on an Int column passes through mode 0 unchanged
        // for the number grammar.
        int mode;
        const char* text;
        // Must reach the where clause together with the text, or the added slashes would be
        // searched as characters. It is also true for a backslash, although no slash is added:
        // PostgreSQL's LIKE treats a backslash as the escape character unless ESCAPE names
        // another.
        bool escaped;
    } cases[] = {
        {"  a%b_c  ", DbValueKind::Text, 0, "a/%b/_c", true},
        {"a/b[1]%", DbValueKind::Text, 0, "a//b/[1]/%", true},
        {"a*b", DbValueKind::Text, 0, "a%b", false},
        {"c:\\x*", DbValueKind::Text, 0, "c:\\x%", true},
        {"O'Brien", DbValueKind::Text, 0, "O'Brien", false}, // bound: quotes stay as typed
        {"a*b%", DbValueKind::Text, 1, "a*b%", false},       // SQL mode: as typed
        {"10;5", DbValueKind::Int, 0, "10;5", false},
        {"", DbValueKind::Text, 0, "", false},
    };
    for (const auto& c : cases) {
        const DbPreparedFind p = PrepareDbFindText(Q(c.typed), c.kind, c.mode);
        EXPECT_EQ(p.text, Q(c.text)) << c.typed;
        EXPECT_EQ(p.escaped, c.escaped) << c.typed;
    }
}

} // namespace
