// The rules under the database windows: the column dialog's checks, the record-entry values and
// what they remember, and the browser's column mapping and find history.
#include "db/DbColumnEdit.h"
#include "db/DbFieldFormat.h"
#include "db/DbFrameColumns.h"
#include "db/DbRecordEntry.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "tests/platform/i18n/ScopedDecimalSeparator.h"

#include "DbTestSupport.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The display name starts equal to the id, and order stays 0 unless given, so columns built
// without an order all tie.
DbColumn Column(const char* name, DbValueKind kind, bool visible = true, int order = 0)
{
    DbColumn c;
    c.name = Q(name);
    c.displayName = Q(name);
    c.kind = kind;
    c.visible = visible;
    c.order = order;
    return c;
}

// The fixed columns go in first and take indices 0 to 2, which puts "Sample" at 3 and "Count" at
// 4. Tests below pass the literal index 3, so new columns belong after these two.
std::vector<DbColumn> Table()
{
    std::vector<DbColumn> columns;
    AddFixedDbColumns(columns);
    columns.push_back(Column("Sample", DbValueKind::Text));
    columns.push_back(Column("Count", DbValueKind::SmallInt));
    return columns;
}

struct ColumnCase {
    const char* what;
    // Index into Table() of the column being edited, or -1 when a new column is being added.
    int edited;
    DbColumnInput input;
    bool accepted;
    // Field the result points the user to. None does not imply success: an empty id is refused
    // with neither a field nor a message.
    DbColumnField focus;
    const char* messageKey; // null: no message; "intminmax:<low>:<high>" for the range text
};

TEST(DbColumnDialogRules, RefusesWhatTheDialogMustNotAccept)
{
    CapturedDbUi ui;
    // The default scale "2" is valid, so a case that is not about decimals cannot fail on them. An
    // empty display name stands for the id.
    auto input = [](const char* id, DbValueKind kind, const char* def = "", const char* scale = "2",
                    const char* display = "") {
        DbColumnInput in;
        in.id = Q(id);
        in.displayName = Q(display);
        in.kind = kind;
        in.defaultText = Q(def);
        in.scaleText = Q(scale);
        return in;
    };
    // Names clash regardless of case, as "sample" against "Sample" and "count" against "Count"
    // show. SmallInt and Int defaults are held to their 16 and 32 bit ranges, so 40000 exceeds
    // 32767 and is refused. The BigInt default has 30 digits, far more than 64 bits can hold, and
    // is still accepted: no range applies to that kind.
    const ColumnCase cases[] = {
        {"id of another column in another case", -1, input("sample", DbValueKind::Text), false,
         DbColumnField::Id, "ids_errsameid"},
        {"own id kept while editing", 3, input("Sample", DbValueKind::Text), true,
         DbColumnField::None, nullptr},
        {"display name of another column", -1, input("Other", DbValueKind::Text, "", "2", "count"),
         false, DbColumnField::DisplayName, "ids_errsamename"},
        {"decimals of 21", -1, input("Price", DbValueKind::Decimal, "", "21"), false,
         DbColumnField::Scale, "ids_outofrange"},
        {"empty decimals", -1, input("Price", DbValueKind::Decimal, "", ""), false,
         DbColumnField::Scale, "ids_integerinvalid"},
        {"smallint default 40000", -1, input("Small", DbValueKind::SmallInt, "40000"), false,
         DbColumnField::Default, "intminmax:-32768:32767"},
        {"int default 3000000000", -1, input("Big", DbValueKind::Int, "3000000000"), false,
         DbColumnField::Default, "intminmax:-2147483648:2147483647"},
        {"bigint default of many digits", -1,
         input("Huge", DbValueKind::BigInt, "123456789012345678901234567890"), true,
         DbColumnField::None, nullptr},
        {"double default in exponent notation", -1, input("Ratio", DbValueKind::Double, "1.5e-3"),
         true, DbColumnField::None, nullptr},
        {"double default with a decimal comma", -1, input("Ratio", DbValueKind::Double, "1,5"),
         false, DbColumnField::Default, "ids_inputv"},
        {"integer default with text after it", -1, input("Small", DbValueKind::SmallInt, "12a"),
         false, DbColumnField::Default, "ids_integerinvalid"},
        {"empty id does nothing", -1, input("  ", DbValueKind::Text), false, DbColumnField::None,
         nullptr},
    };
    const std::vector<DbColumn> columns = Table();
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case works on a fresh copy, or on a default column when adding, so nothing one case
        // writes can reach the next.
        DbColumn edited = c.edited >= 0 ? columns[size_t(c.edited)] : DbColumn{};
        // The index is passed along with the list so that the edited column is not compared with
        // itself; without it, keeping the id "Sample" would count as a duplicate.
        const DbColumnEditResult r = ApplyDbColumnInput(columns, c.edited, c.input, edited);
        EXPECT_EQ(r.accepted, c.accepted);
        EXPECT_EQ(r.focus, c.focus);
        const QString key = c.messageKey ? Q(c.messageKey) : QString();
        // Range messages carry their bounds in the key. For "intminmax:-32768:32767", section 1 is
        // "-32768" and section 2 is "32767", and both fill the translated text.
        if (key.startsWith(Q("intminmax:"))) {
            EXPECT_EQ(r.message,
                      Text("ids_intminmax").arg(key.section(':', 1, 1), key.section(':', 2, 2)));
        } else {
            EXPECT_EQ(r.message, key.isEmpty() ? QString() : Text(c.messageKey));
        }
    }
}

TEST(DbColumnDialogRules, AppliesWhatWasAccepted)
{
    CapturedDbUi ui;
    std::vector<DbColumn> columns = Table();

    // An empty display name takes the id; a change to bit drops the value list and makes the
    // default the last input, leaving the enumerated flag alone.
    DbColumn sample = columns[3];
    sample.valueList = Q("a;b");
    sample.enumerated = true;
    sample.defaultValue = Q("a");
    DbColumnInput in;
    // The blanks around the id are there to be trimmed: both the name and the display name must
    // come out as "Checked".
    in.id = Q(" Checked ");
    in.kind = DbValueKind::Bit;
    in.indexed = true;
    // The result is written to the passed column only; the list serves for comparison and stays as
    // it was.
    ASSERT_TRUE(ApplyDbColumnInput(columns, 3, in, sample).accepted);
    EXPECT_EQ(sample.name, Q("Checked"));
    EXPECT_EQ(sample.displayName, Q("Checked"));
    EXPECT_EQ(sample.valueList, QString());
    // "~" is the stored mark for "use the last input". The record-entry tests below show it being
    // resolved through the profile.
    EXPECT_EQ(sample.defaultValue, Q("~"));
    EXPECT_TRUE(sample.enumerated);
    EXPECT_TRUE(sample.indexed);

    // A fixed column keeps its id and kind whatever the disabled fields say.
    DbColumn time = columns[DbColumnTime];
    // The input tries to change both id and kind of a fixed column. It must still be accepted,
    // with only the display name taken over.
    DbColumnInput fixed;
    fixed.id = Q("Other");
    fixed.displayName = Q("Taken at");
    fixed.kind = DbValueKind::Text;
    ASSERT_TRUE(ApplyDbColumnInput(columns, DbColumnTime, fixed, time).accepted);
    EXPECT_EQ(time.name, columns[DbColumnTime].name);
    EXPECT_EQ(time.kind, columns[DbColumnTime].kind);
    EXPECT_EQ(time.displayName, Q("Taken at"));

    // An enumerated list accepts only its own values as the default.
    DbColumn listed = Column("Stain", DbValueKind::Text);
    listed.enumerated = true;
    // Lists are joined with semicolons, and one value here contains a semicolon itself, so the
    // join has to keep it whole. A plain split would yield "Gram" as a value of its own, and the
    // refusal below would turn into an acceptance.
    listed.valueList = JoinDbValueList({Q("H&E"), Q("Gram; modified")});
    DbColumnInput typed;
    typed.id = Q("Stain");
    typed.kind = DbValueKind::Text;
    typed.defaultText = Q("Gram");
    // The enumerated flag and the list are read from the column passed in, since the input sets
    // neither. The refusal must leave them intact, because the same column is used again for the
    // accepted default.
    EXPECT_EQ(ApplyDbColumnInput(columns, -1, typed, listed).message, Text("ids_inputv"));
    typed.defaultText = Q("Gram; modified");
    EXPECT_TRUE(ApplyDbColumnInput(columns, -1, typed, listed).accepted);
    EXPECT_EQ(listed.defaultValue, Q("Gram; modified"));

    // An image column is never indexed.
    DbColumn image;
    DbColumnInput file;
    file.id = Q("Photo");
    file.kind = DbValueKind::Image;
    file.indexed = true;
    ASSERT_TRUE(ApplyDbColumnInput(columns, -1, file, image).accepted);
    EXPECT_FALSE(image.indexed);
}

TEST(DbColumnDialogRules, ListValues)
{
    CapturedDbUi ui;
    const QStringList existing{Q("red")};
    EXPECT_TRUE(CheckDbListValue(DbValueKind::Text, Q("  blue "), existing).message.isEmpty());
    EXPECT_EQ(CheckDbListValue(DbValueKind::Text, Q("  blue "), existing).value, Q("blue"));
    // A duplicate is reported through its own flag, which the caller has to check besides the
    // message.
    const DbListValueResult same = CheckDbListValue(DbValueKind::Text, Q("red"), existing);
    EXPECT_TRUE(same.sameName);
    // Overlong text is cut, not refused: 300 characters become 259.
    EXPECT_EQ(CheckDbListValue(DbValueKind::Text, QString(300, QChar('x')), {}).value.size(), 259);
    EXPECT_EQ(CheckDbListValue(DbValueKind::SmallInt, Q("70000"), {}).message,
              Text("ids_intminmax").arg(-32768).arg(32767));
    EXPECT_EQ(CheckDbListValue(DbValueKind::Double, Q("x"), {}).message, Text("ids_inputv"));
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty profile in its
// own temporary directory. The declaration order matters: the store needs the directory's path and
// the profile needs the store, and members are constructed in that order and destroyed in reverse.
class DbRecordEntryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    RegistryStore store{dir.filePath(Q("profile"))};
    RegistryProfile profile{store, RegistryProfile::profileKeyPath(Q("Corvane"), Q("Orbelund"))};
    CapturedDbUi ui;
};

TEST_F(DbRecordEntryTest, InitialValues)
{
    // A fixed time keeps the test repeatable. Its 890 milliseconds must be gone from the initial
    // timestamp, which ends at whole seconds.
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7, 890));

    DbColumn stamp = Column("Taken", DbValueKind::Timestamp);
    stamp.defaultValue = Q("~");
    EXPECT_EQ(InitialDbFieldValue(stamp, &profile, now).toDateTime(),
              QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));

    DbColumn bit = Column("Checked", DbValueKind::Bit);
    bit.defaultValue = Q("~");
    EXPECT_TRUE(InitialDbFieldValue(bit, &profile, now).toBool()); // nothing remembered yet
    // Remembered values live in the "DbDef" section under the column's name, with a bit written as
    // "0" or "1".
    profile.writeString(Q("DbDef"), Q("Checked"), Q("0"));
    EXPECT_FALSE(InitialDbFieldValue(bit, &profile, now).toBool());
    bit.defaultValue = Q("0");
    EXPECT_FALSE(InitialDbFieldValue(bit, &profile, now).toBool());
    // The profile still holds "0" here, so a true result proves that an explicit default wins over
    // the remembered value.
    bit.defaultValue = Q("1");
    EXPECT_TRUE(InitialDbFieldValue(bit, &profile, now).toBool());

    // An enumerated column whose remembered value left its list opens with the first value.
    DbColumn stain = Column("Stain", DbValueKind::Text);
    stain.defaultValue = Q("~");
    stain.enumerated = true;
    stain.valueList = Q("H&E;Gram");
    profile.writeString(Q("DbDef"), Q("Stain"), Q("Giemsa"));
    EXPECT_EQ(InitialDbFieldValue(stain, &profile, now).toString(), Q("H&E"));
    profile.writeString(Q("DbDef"), Q("Stain"), Q("Gram"));
    EXPECT_EQ(InitialDbFieldValue(stain, &profile, now).toString(), Q("Gram"));
    // The value list is still set, but without the enumerated flag it no longer restricts
    // anything, so a value outside it comes back unchanged.
    stain.enumerated = false;
    profile.writeString(Q("DbDef"), Q("Stain"), Q("Giemsa"));
    EXPECT_EQ(InitialDbFieldValue(stain, &profile, now).toString(), Q("Giemsa"));
}

TEST_F(DbRecordEntryTest, TypedValues)
{
    struct Case {
        DbValueKind kind;
        const char* typed;
        const char* stored;  // null: refused
        const char* message; // key of the refusal, "range" for the smallint range text
    };
    // Empty numbers become zero in the form of their kind, "0.0" for Double and "0" for Int.
    // Accepted text is otherwise kept as typed: "2.50" keeps its last zero and the apostrophe in
    // "O'Brien" is not escaped.
    const Case cases[] = {
        {DbValueKind::Double, "", "0.0", nullptr},
        {DbValueKind::Decimal, "2.50", "2.50", nullptr},
        {DbValueKind::Double, "2,5", nullptr, "ids_inputv"},
        {DbValueKind::Int, "", "0", nullptr},
        {DbValueKind::BigInt, "12x", nullptr, "ids_integerinvalid"},
        {DbValueKind::SmallInt, "70000", nullptr, "range"},
        {DbValueKind::Text, "O'Brien", "O'Brien", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const DbFieldCheck check = CheckDbFieldText(c.kind, Q(c.typed));
        if (c.stored) {
            // The text is dereferenced on the next line, so a missing value has to end the test
            // here.
            ASSERT_TRUE(check.text);
            EXPECT_EQ(*check.text, Q(c.stored));
        } else {
            EXPECT_FALSE(check.text);
            EXPECT_EQ(check.message, Q(c.message) == Q("range")
                                         ? Text("ids_intminmax").arg(-32768).arg(32767)
                                         : Text(c.message));
        }
    }
}

// Under a comma locale a number is typed and shown with a comma (or a point that cannot be
// misread); the database, its defaults and value lists keep the point they always had.
TEST_F(DbRecordEntryTest, CommaNotationTypedWhileTheDatabaseKeepsThePoint)
{
    CapturedDbUi ui;
    const ScopedDecimalSeparator german(u',');
    const std::vector<DbColumn> columns = Table();
    DbColumn price;
    DbColumnInput in;
    in.id = Q("Price");
    in.kind = DbValueKind::Decimal;
    in.scaleText = Q("2");
    in.defaultText = Q("3,75");
    ASSERT_TRUE(ApplyDbColumnInput(columns, -1, in, price).accepted);
    EXPECT_EQ(price.defaultValue, Q("3.75"));
    // No profile is needed because the default is a literal and not "~". The stored "3.75" comes
    // back with a comma, ready for display.
    EXPECT_EQ(InitialDbFieldValue(price, nullptr, QDateTime::currentDateTime()).toString(),
              Q("3,75"));
    // A thousand to this reader: never taken as 1.234, and the user is told both readings, as
    // every number field of the program tells them.
    const QString twoWays = Q("1.234 could be read two ways; type 1234 or 1,234.");
    in.defaultText = Q("1.234");
    EXPECT_EQ(ApplyDbColumnInput(columns, -1, in, price).message, twoWays);
    const DbListValueResult listed = CheckDbListValue(DbValueKind::Double, Q("0,5"), {});
    EXPECT_TRUE(listed.message.isEmpty());
    EXPECT_EQ(listed.value, Q("0.5"));

    // "2.5" passes although the separator is a comma: a single digit after the point cannot be a
    // group of thousands. The exponent form has only its comma replaced.
    const std::pair<const char*, const char*> typed[] = {
        {"3,75", "3.75"}, {"2.5", "2.5"}, {"-1,5e3", "-1.5e3"}, {"", "0.0"}};
    for (const auto& [text, stored] : typed) {
        const DbFieldCheck check = CheckDbFieldText(DbValueKind::Decimal, Q(text));
        ASSERT_TRUE(check.text) << text;
        EXPECT_EQ(*check.text, Q(stored));
    }
    // Three digits after the point make this ambiguous too, as it could mean 12345 or 12,345.
    EXPECT_FALSE(CheckDbFieldText(DbValueKind::Double, Q("12.345")).text);
    EXPECT_EQ(CheckDbFieldText(DbValueKind::Double, Q("1.234")).message, twoWays);
    EXPECT_EQ(CheckDbFieldText(DbValueKind::Decimal, Q("1.234")).message, twoWays);
    EXPECT_EQ(CheckDbListValue(DbValueKind::Double, Q("1.234"), {}).message, twoWays);
    // A whole number has no decimals to read two ways.
    EXPECT_EQ(CheckDbFieldText(DbValueKind::Int, Q("1.234")).message, Text("ids_integerinvalid"));
    // The display form has at least two decimals, so 2.5 is padded to "2,50".
    EXPECT_EQ(FormatDbDouble(2.5), Q("2,50"));
}

TEST_F(DbRecordEntryTest, RemembersOnlyLastInputColumns)
{
    std::vector<DbColumn> columns;
    AddFixedDbColumns(columns);
    // The first entry spells out the tuple type, because the braced entries after it cannot be
    // deduced on their own.
    for (auto [name, kind, def] : {std::tuple{"Ratio", DbValueKind::Double, "~"},
                                   {"Checked", DbValueKind::Bit, "~"},
                                   {"Taken", DbValueKind::Date, "~"},
                                   {"Photo", DbValueKind::Image, "~"},
                                   {"Note", DbValueKind::Text, "fixed"}}) {
        DbColumn c = Column(name, kind);
        c.defaultValue = Q(def);
        columns.push_back(c);
    }
    // The values line up with the columns after the fixed ones: the list has five entries, and the
    // first belongs to "Ratio". Adding an entry for a fixed column would shift them all.
    RememberDbFieldValues(columns, {Q("0.0"), false, QDate(2026, 1, 2), QString(), Q("typed")},
                          profile);
    // This fallback tells an entry that was never written from one that was stored empty.
    const QString none = Q("<none>");
    EXPECT_EQ(profile.getString(Q("DbDef"), Q("Ratio"), none), Q("0.0"));
    EXPECT_EQ(profile.getString(Q("DbDef"), Q("Checked"), none), Q("0"));
    // Dates and images are not remembered even when their default is "~".
    EXPECT_EQ(profile.getString(Q("DbDef"), Q("Taken"), none), none);
    EXPECT_EQ(profile.getString(Q("DbDef"), Q("Photo"), none), none);
    EXPECT_EQ(profile.getString(Q("DbDef"), Q("Note"), none), none);
}

TEST(DbFrameColumns, HeaderPositionsFollowTheOrderOfVisibleColumns)
{
    std::vector<DbColumn> columns = {
        Column("CID", DbValueKind::Int, true, 5), Column("CTIME", DbValueKind::Timestamp, false, 1),
        Column("CIMAGE", DbValueKind::Text, true, 2), Column("A", DbValueKind::Text, true, 2),
        Column("B", DbValueKind::Image, true, 0)};
    // Ties keep list order: CIMAGE before A.
    const std::vector<size_t> header = RenumberVisibleDbColumns(columns);
    EXPECT_EQ(header, (std::vector<size_t>{4, 2, 3, 0}));
    EXPECT_EQ(columns[1].order, 1); // hidden: kept
    EXPECT_EQ(HeaderToColumnIndex(columns, 0), 4);
    EXPECT_EQ(HeaderToColumnIndex(columns, 3), 0);
    EXPECT_EQ(HeaderToColumnIndex(columns, 1), 2); // CTIME is hidden, CIMAGE holds 1
    // With four visible columns the valid positions are 0 to 3; anything outside gives -1 instead
    // of an index.
    EXPECT_EQ(HeaderToColumnIndex(columns, -1), -1);
    EXPECT_EQ(HeaderToColumnIndex(columns, 4), -1);

    // Both arguments are header positions, not list indices: position 3 is CID, which sits at
    // index 0 of the list.
    MoveDbColumn(columns, 3, 0); // CID to the front
    EXPECT_EQ(RenumberVisibleDbColumns(columns), (std::vector<size_t>{0, 4, 2, 3}));

    // Find columns: visible, never CIMAGE, never images or hidden ones.
    EXPECT_EQ(DbFindColumnIndices(columns), (std::vector<size_t>{0, 3}));
}

TEST(DbFrameColumns, WidthsInMillionths)
{
    // A width is stored as a share of the total in millionths: 250000 of 800 pixels is 800 * 0.25
    // = 200, and the next line converts it back.
    EXPECT_EQ(DbColumnPixelWidth(250000, 800), 200);
    EXPECT_EQ(DbColumnShare(200, 800), 250000);
    // A view without width gives a share of 0 instead of a division by zero.
    EXPECT_EQ(DbColumnShare(200, 0), 0);
    // 5000 of 800 pixels would be 6250000, so the share is capped at the whole width.
    EXPECT_EQ(DbColumnShare(5000, 800), 1000000);
}

TEST(DbFrameColumns, FindHistoryKeepsTenNewestFirst)
{
    QStringList history;
    // Eleven entries, "0" to "10", are one more than the history holds, so "0" drops out.
    for (int i = 0; i < 11; ++i)
        AddDbFindHistory(history, QString::number(i));
    ASSERT_EQ(history.size(), 10);
    EXPECT_EQ(history.front(), Q("10"));
    EXPECT_EQ(history.back(), Q("1")); // the oldest went
    AddDbFindHistory(history, Q("5")); // present: keeps its place
    EXPECT_EQ(history.front(), Q("10"));
    // The list runs from "10" down to "1", which puts "5" at index 5, where it was before being
    // added again.
    EXPECT_EQ(history.indexOf(Q("5")), 5);
}

} // namespace
