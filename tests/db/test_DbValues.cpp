// Value rules of the front-end: value lists, integer ranges, the identifier rule, display
// texts, error texts, the driver filter, files in and out of blobs.
#include "db/DbColumn.h"
#include "db/DbException.h"
#include "db/DbFieldFormat.h"
#include "db/DbImageBlob.h"
#include "db/DbRecordCopy.h"
#include "db/OdbcDrivers.h"
#include "platform/win/FileNameText.h"

#include "DbTestSupport.h"
#include "tests/platform/i18n/ScopedDecimalSeparator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace {

// A semicolon separates the values, and "$$" in the text form stands for a semicolon inside a
// value. So "x$$y;z" is first cut into "x$$y" and "z", and only then does the first piece become
// "x;y".
TEST(DbValueListTest, TextFormRoundTrips)
{
    // An empty text means no values at all, while an empty piece between two separators, as in
    // "a;;b", is kept as a value of its own.
    EXPECT_EQ(ParseDbValueList(QString()), QStringList());
    EXPECT_EQ(ParseDbValueList(Q("a;;b")), (QStringList{Q("a"), Q(""), Q("b")}));
    EXPECT_EQ(ParseDbValueList(Q("x$$y;z")), (QStringList{Q("x;y"), Q("z")}));
    EXPECT_EQ(JoinDbValueList({Q("x;y"), Q("z")}), Q("x$$y;z"));
    EXPECT_EQ(JoinDbValueList({}), QString());
    // A value holding "$$" comes back with ";" in its place.
    EXPECT_EQ(ParseDbValueList(JoinDbValueList({Q("a$$b")})), QStringList{Q("a;b")});
    const QStringList values = {Q("1;2"), Q("three"), Q(" four ")};
    // The blanks around " four " must come back too, so neither direction may trim.
    EXPECT_EQ(ParseDbValueList(JoinDbValueList(values)), values);
}

TEST(DbIntRangeTest, SmallIntAndIntBounds)
{
    // Collects the range messages in the order they are shown; it has to exist before the first
    // check runs.
    CapturedDbUi ui;
    // Both ends of a range are allowed values. Double passes with 2^60, far beyond the Int bounds,
    // because the limits belong to SmallInt and Int.
    const struct {
        DbValueKind kind;
        int64_t value;
        bool ok;
    } cases[] = {
        {DbValueKind::SmallInt, 32767, true},
        {DbValueKind::SmallInt, -32768, true},
        {DbValueKind::SmallInt, 40000, false},
        {DbValueKind::Int, 2147483647, true},
        {DbValueKind::Int, 3000000000LL, false},
        {DbValueKind::Int, -2147483649LL, false},
        {DbValueKind::BigInt, 9000000000000000000LL, true},
        {DbValueKind::Double, 1LL << 60, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckDbIntRange(c.kind, c.value), c.ok) << c.value;
    // One message for each refused row, in row order: 40000 names the SmallInt limits, and the two
    // Int rows name the same pair. An accepted value adds nothing.
    EXPECT_EQ(ui.messages, (QStringList{Text("ids_intminmax").arg(-32768).arg(32767),
                                        Text("ids_intminmax").arg(-2147483648LL).arg(2147483647),
                                        Text("ids_intminmax").arg(-2147483648LL).arg(2147483647)}));
    // The comparison above takes its wording from Text as well, so only this literal notices a
    // changed text or swapped limits.
    EXPECT_EQ(ui.messages[0], Q("Please enter a number between -32768 and 32767."));
}

TEST(DbIdentifierTest, LettersAndDigitsNotLeadingDigit)
{
    for (const char* good : {"DIMAGE", "a", "Sample2", "x9y"})
        EXPECT_TRUE(IsValidDbIdentifier(Q(good))) << good;
    // The rule is narrower than SQL's own: an underscore and a letter outside ASCII are refused
    // too, and so is an empty name.
    for (const char* bad :
         {"", "2abc", "with_underscore", "with blank", "naïve", "a-b", "a\"b", "x;DROP"})
        EXPECT_FALSE(IsValidDbIdentifier(Q(bad))) << bad;
}

TEST(DbFieldFormatTest, DateLayouts)
{
    const DbTimestamp ts{2024, 3, 7, 14, 5, 9};
    // The index is the layout number. Layouts 7 and 8 give the same text, so the loop cannot tell
    // them apart.
    const char* expected[] = {"2024-03-07 14:05:09", "2024/03/07 14:05:09", "24-03-07 14:05:09",
                              "24/03/07 14:05:09",   "03/07/2024 14:05:09", "03/07/24 14:05:09",
                              "2024.03.07 14:05:09", "24.03.07 14:05:09",   "24.03.07 14:05:09"};
    for (int layout = 0; layout <= 8; ++layout) {
        EXPECT_EQ(FormatDbTimestamp(ts, layout), Q(expected[layout])) << layout;
        // The date alone must equal the full text up to its blank, for example "03/07/2024" for
        // layout 4.
        EXPECT_EQ(FormatDbDate(ts, layout),
                  Q(expected[layout]).left(Q(expected[layout]).indexOf(' ')))
            << layout;
    }
    // A layout out of range moves to the nearest end, 12 to 8 and -3 to 0, instead of being
    // refused. The setting is shared state and stays at 0 after this test.
    SetDbDateLayout(12);
    EXPECT_EQ(DbDateLayout(), 8);
    // This form takes no layout argument, so it shows that the clamped setting is the one used.
    EXPECT_EQ(FormatOleDateTime(QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9))),
              Q("24.03.07 14:05:09"));
    SetDbDateLayout(-3);
    EXPECT_EQ(DbDateLayout(), 0);
    EXPECT_EQ(FormatOleDate(QDate(2024, 3, 7)), Q("2024-03-07"));
    // An invalid date gives an empty text, not a date made of zeros.
    EXPECT_EQ(FormatOleDateTime(QDateTime()), QString());
}

// A decimal column's values in the grid: the column's places and the user's separator, with
// the value the database keeps unchanged (rounded as a NUMERIC(p,s) column rounds on store).
TEST(DbFieldFormatTest, DecimalsShowTheColumnsPlacesInTheUsersNotation)
{
    // Rounding looks at the first digit dropped: 9.995 with two places drops a 5, so 9.99 goes up
    // to 10.00. With no places the separator goes as well, and a text that is no number comes back
    // unchanged.
    const struct {
        const char* stored;
        int scale;
        const char* point;
        const char* comma;
    } cases[] = {
        {"12.5", 2, "12.50", "12,50"},
        {"7", 2, "7.00", "7,00"},
        {"3.75", 2, "3.75", "3,75"},
        {"-0.125", 2, "-0.13", "-0,13"}, // half away from zero
        {"9.995", 2, "10.00", "10,00"},   // the carry runs into the whole part
        {"12.5", 0, "13", "13"},
        {"12.345", 3, "12.345", "12,345"},
        {"123456789012345678901234567.891", 2, "123456789012345678901234567.89",
         "123456789012345678901234567,89"}, // wider than a double: every digit kept
        {"1.5e3", 1, "1500.0", "1500,0"},     // a SQLite file keeps the form it was given
        {"abc", 2, "abc", "abc"},
    };
    for (const char separator : {'.', ','}) {
        // Lives for one pass of the outer loop, so all the rows run under one separator before the
        // other is set.
        const ScopedDecimalSeparator notation{QChar(separator)};
        for (const auto& c : cases)
            EXPECT_EQ(ShownDbDecimalText(Q(c.stored), c.scale),
                      Q(separator == '.' ? c.point : c.comma))
                << c.stored << " " << c.scale << " " << separator;
    }
}

TEST(DbFieldFormatTest, DecimalsAndBits)
{
    CapturedDbUi ui;
    SetDbDecimals(2);
    EXPECT_EQ(DbDecimalFormat(), Q("%.2f"));
    EXPECT_EQ(FormatDbDouble(2.5), Q("2.50"));
    // The number of places is held between 0 and 6, so 9 gives six places and -1 gives none.
    SetDbDecimals(9);
    EXPECT_EQ(DbDecimalFormat(), Q("%.6f"));
    SetDbDecimals(-1);
    EXPECT_EQ(DbDecimalFormat(), Q("%.0f"));
    // Formatting rounds, so 2.6 without places is 3 and not 2.
    EXPECT_EQ(FormatDbDouble(2.6), Q("3"));
    // The number of places outlives the call, so it is set back from the 0 that -1 left behind.
    SetDbDecimals(2);

    // A number other than 0 counts as true, not just 1; an empty text counts as false.
    for (const char* yes : {"1", "t", "true", "2", "-1"})
        EXPECT_EQ(FormatDbBitField(Q(yes)), Text("ids_true")) << yes;
    for (const char* no : {"0", "f", "false", ""})
        EXPECT_EQ(FormatDbBitField(Q(no)), Text("ids_false")) << no;
    // A missing value is not the same as an empty text: it shows nothing instead of the word for
    // false.
    EXPECT_EQ(FormatDbBitField(std::nullopt), QString());
}

TEST(DbFieldFormatTest, IntegerParsing)
{
    // ParseDbInt returns true when text is left over after the number, so here true is the bad
    // sign. Leading blanks are skipped, but the blank after "+3 " counts as left over. A number
    // too large stops at 2147483647 and is not reported.
    const struct {
        const char* text;
        int32_t value;
        bool rest;
    } cases[] = {
        {"", 0, false},
        {"42", 42, false},
        {" -7", -7, false},
        {"42abc", 42, true},
        {"+3 ", 3, true},
        {"abc", 0, true},
        {"99999999999", 2147483647, false},
    };
    for (const auto& c : cases) {
        // Starts at a value no row expects, so a parser that left it untouched for "" or "abc"
        // would fail.
        int32_t v = -1;
        EXPECT_EQ(ParseDbInt(Q(c.text), v), c.rest) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    double d = 0;
    // The "Whole" parsers answer the other way round from ParseDbInt: true means the entire text
    // was a number.
    EXPECT_TRUE(ParseDbDoubleWhole(Q("1.5e-3"), d));
    EXPECT_DOUBLE_EQ(d, 0.0015);
    EXPECT_FALSE(ParseDbDoubleWhole(Q("1,5"), d));
    EXPECT_FALSE(ParseDbDoubleWhole(Q("1.5x"), d));
    // The C library's strtod would accept this word, so the parser has to refuse it itself.
    EXPECT_FALSE(ParseDbDoubleWhole(Q("nan"), d));
    int64_t i = 0;
    // Too large for 32 bits, so a detour through int32_t would show.
    EXPECT_TRUE(ParseDbInt64Whole(Q("-9000000000"), i));
    EXPECT_EQ(i, -9000000000LL);
    EXPECT_FALSE(ParseDbInt64Whole(Q("12a"), i));
}

TEST(DbErrorTextTest, FormsOfTheText)
{
    DbException withDot = DbException::Message(Q("Connection refused."));
    withDot.stateNativeOrigin = Q("State:08001,Native:101,Origin:[unixODBC]");
    EXPECT_EQ(FormatDbError(withDot),
              Q("Connection refused.\r\nState:08001,Native:101,Origin:[unixODBC]"));
    // Each exception is a copy of the one before with one part changed. Here only the full stop is
    // missing, and the formatter adds it before the line break.
    DbException without = withDot;
    without.error = Q("Connection refused");
    EXPECT_EQ(FormatDbError(without),
              Q("Connection refused.\r\nState:08001,Native:101,Origin:[unixODBC]"));
    DbException stateOnly = withDot;
    stateOnly.error.clear();
    EXPECT_EQ(FormatDbError(stateOnly), Q("State:08001,Native:101,Origin:[unixODBC]"));
    // With neither a message nor a state, the return code is all there is left to show.
    DbException bare = stateOnly;
    bare.stateNativeOrigin.clear();
    bare.retCode = -1;
    EXPECT_EQ(FormatDbError(bare), Q("ODBC: -1"));
}

TEST(DbRecordCopyTest, TabSeparatedLines)
{
    const QStringList headers = {QStringLiteral("Name"), QStringLiteral("Count")};
    // Tabs and line breaks inside a value would split the row or the cell when pasted. Each such
    // character becomes one blank, so "\r\n" turns into two, and an empty value still keeps its
    // tab.
    const std::vector<QStringList> rows = {
        {QStringLiteral("O'Brien"), QStringLiteral("3")},
        {QStringLiteral("two\tparts"), QStringLiteral("line\r\nbreak")},
        {QString(), QStringLiteral("5")},
    };
    EXPECT_EQ(DbRecordsAsText(headers, rows),
              QStringLiteral("Name\tCount\nO'Brien\t3\ntwo parts\tline  break\n\t5\n"));
    EXPECT_EQ(DbRecordsAsText(headers, {}), QStringLiteral("Name\tCount\n"));
}

TEST(OdbcDriversTest, ListedDescriptions)
{
    for (const char* listed :
         {"PostgreSQL Unicode", "MariaDB Unicode", "ODBC Driver 18 for SQL Server",
          "SQL Server Native Client 11.0", "Oracle in XE", "IBM DB2 ODBC DRIVER",
          "MySQL ODBC 8.0 Unicode Driver", "SQLite3"})
        EXPECT_TRUE(IsListedOdbcDriver(Q(listed))) << listed;
    // The filter goes by more than the product name: the ANSI variants are hidden while the
    // Unicode ones are listed, and "SQLite" is hidden while "SQLite3" is listed.
    for (const char* hidden :
         {"SQL Server", "PostgreSQL ANSI", "MySQL ODBC 8.0 ANSI Driver", "SQLite", "FreeTDS", ""})
        EXPECT_FALSE(IsListedOdbcDriver(Q(hidden))) << hidden;
}

TEST(DbImageFileTest, SanitizedNames)
{
    // Folders are cut off at both kinds of slash and leading dots and dashes go, while blanks and
    // inner dashes stay. In "a;rm -rf ~.jpg" just ";" and "~" turn into "_". When nothing is left,
    // as with "..", the name is "image".
    const struct {
        const char* cell;
        const char* name;
    } cases[] = {
        {"photo 1.jpg", "photo 1.jpg"},
        {"../../etc/passwd", "passwd"},
        {"C:\\Users\\x\\evil.exe", "evil.exe"},
        {"a;rm -rf ~.jpg", "a_rm -rf _.jpg"},
        {".hidden.png", "hidden.png"},
        {"-rf.tif", "rf.tif"},
        {"$(reboot).jpg", "_(reboot).jpg"},
        {"", "image"},
        {"..", "image"},
        {"Größe.tif", "Größe.tif"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SanitizedDbFileName(Q(c.cell)), Q(c.name)) << c.cell;
}

TEST(DbImageFileTest, PrivateFolderPerOpening)
{
    QTemporaryDir dir;
    DbImageBlob blob;
    blob.size = 5;
    blob.data = std::make_unique<uint8_t[]>(5);
    std::memcpy(blob.data.get(), "JPEG!", 5);
    const QString a = WriteDbBlobToPrivateFile(blob, dir.path(), Q("../x/shot.jpg"));
    // The same name a second time must get another folder, or the second copy would overwrite the
    // first.
    const QString b = WriteDbBlobToPrivateFile(blob, dir.path(), Q("../x/shot.jpg"));
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    EXPECT_NE(QFileInfo(a).dir().path(), QFileInfo(b).dir().path());
    EXPECT_EQ(QFileInfo(a).fileName(), Q("shot.jpg"));
    // The "../x/" in the name must not lead out of the folder given.
    EXPECT_TRUE(QFileInfo(a).absolutePath().startsWith(QDir(dir.path()).absolutePath()));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(a).absolutePath()).constData(), &st), 0);
    // The mask removes the file type bits from st_mode. Only the owner may enter the folder, and
    // below only the owner may read or write the file.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(a).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QFile f(a);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("JPEG!"));
}

TEST(DbImageFileTest, ReadFileIntoBlob)
{
    CapturedDbUi ui;
    QTemporaryDir dir;
    const QString empty = dir.filePath(Q("empty.jpg"));
    // The temporary QFile creates the file and closes it again at the end of the statement.
    QFile(empty).open(QIODevice::WriteOnly);
    DbImageBlob blob;
    EXPECT_FALSE(ReadFileIntoBlob(blob, empty));
    EXPECT_FALSE(blob.hasData());
    EXPECT_TRUE(ui.messages.isEmpty()); // an empty file: no message

    EXPECT_FALSE(ReadFileIntoBlob(blob, dir.filePath(Q("missing.jpg"))));
    EXPECT_EQ(ui.messages.size(), 1);

    const QString file = dir.filePath(Q("O'Brien.tif"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The marker at the end shows that the last bytes of a file larger than 65536 bytes arrive:
    // 70000 + 3 = 70003.
    out.write(QByteArray(70000, 'x') + QByteArray("end"));
    // Closing writes out what QFile still buffers, so the read below sees the whole file.
    out.close();
    ASSERT_TRUE(ReadFileIntoBlob(blob, file));
    EXPECT_EQ(blob.size, 70003u);
    EXPECT_EQ(blob.fileName, Q("O'Brien.tif"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(blob.data.get()) + 70000, 3),
              QByteArray("end"));

    // A file whose name is not text is read by its bytes; the database gets its name as text.
    const QByteArray odd = EncodeFileNameQt(dir.path()) + "/slide\xff.jpg";
    // The byte 0xFF never occurs in UTF-8, so the file is created through the C library with its
    // raw name.
    std::FILE* raw = std::fopen(odd.constData(), "wb");
    ASSERT_NE(raw, nullptr);
    std::fputs("JPEG?", raw);
    std::fclose(raw);
    // The decoded name must still lead back to the same bytes, or the file would not be found.
    ASSERT_TRUE(ReadFileIntoBlob(blob, DecodeFileNameQt(odd)));
    EXPECT_EQ(blob.size, 5u);
    EXPECT_EQ(blob.fileName, QStringLiteral("slide\uFFFD.jpg"));
    // Still the one message from the missing file; the successful reads added none.
    EXPECT_EQ(ui.messages.size(), 1);
}

} // namespace
