// Against the live servers: storing records with images, counting, paging, finding with the
// whole grammar (hostile texts included), sorting, editing cells and deleting records.
#include "db/DbColumnCommands.h"
#include "db/DbFieldFormat.h"
#include "db/DbFindClause.h"
#include "db/DbRecordQuery.h"
#include "db/DbRecords.h"
#include "db/DbSqlText.h"

#include "LiveServers.h"

#include <set>

namespace {

// The tests store records through InsertDbRecordValues, read them back through DbRecordQuery
// pages, and change or delete them with the cell and record functions. Record() derives every
// value from the record's number, which is how the expected counts and cell texts can be worked
// out by hand. Query() sets a time range around the present and Find() adds a typed condition to
// it, while Count() looks at the tables over a separate connection and so sees what was really
// committed. The tests rely on a new database each time, in which the first record gets id 1.
class LiveRecordsTest : public LiveDbTest {
protected:
    void SetUp() override
    {
        LiveDbTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so it has to be asked for
        // here before going on.
        if (HasFatalFailure())
            return;
        // Neither setting belongs to a database object, so both are set before each test. The
        // expected texts depend on them: "2024-05-04 14:03:09" on the layout, "3.50" on the two
        // decimals.
        SetDbDateLayout(0);
        SetDbDecimals(2);
    }

    // The values of record i (0-based) in the standard column order.
    std::vector<DbFieldValue> Record(int i, const QString& name) const
    {
        // The fixed columns have no place in this list: entry k belongs to column k +
        // DbFirstUserColumn. Record 3, for example, gets SampleCount 3, Small 30, Big 30000000000,
        // Ratio 3.5, Weight 3.25, Shot 2024-05-04 14:03:09, Taken 2024-04-15 and Ok false.
        std::vector<DbFieldValue> v(db->columns.size() - DbFirstUserColumn);
        const auto set = [&](const char* column, QVariant value) {
            v[StandardColumn(column) - DbFirstUserColumn].value = std::move(value);
        };
        set("Name", name);
        set("SampleCount", QString::number(i));
        set("Small", QString::number(i * 10));
        set("Big", QString::number(int64_t(i) * 10000000000LL));
        set("Ratio", QString::number(i + 0.5));
        set("Weight", QStringLiteral("%1.25").arg(i));
        set("Photo", QString());
        set("Shot", QDateTime(QDate(2024, 5, 1 + i % 28), QTime(14, i % 60, 9)));
        set("Taken", QDate(2023 + i % 2, 1 + i % 12, 15));
        set("Ok", i % 2 == 0);
        return v;
    }

    // Records beyond the given names are called "plain" and their number. In a new database record
    // i gets the id i + 1. A failed ASSERT ends only this helper; the calling test goes on.
    void InsertRecords(int count, const QStringList& names = {})
    {
        for (int i = 0; i < count; ++i) {
            std::vector<DbFieldValue> v =
                Record(i, i < names.size() ? names[i] : QStringLiteral("plain %1").arg(i));
            std::vector<DbImageBlob> none;
            ASSERT_TRUE(InsertDbRecordValues(*db, v, none))
                << ui->messages.join(QLatin1Char('\n')).toStdString();
        }
    }

    std::unique_ptr<DbRecordQuery> Query() const
    {
        auto q = std::make_unique<DbRecordQuery>(*db);
        const QDateTime now = QDateTime::currentDateTime();
        // Records are filtered by the time they were stored, which is now. Two days on either side
        // leave room for a server whose clock or time zone differs.
        q->timeFrom = now.addDays(-2);
        q->timeTo = now.addDays(2);
        return q;
    }

    // Finds with a typed text the way the find command prepares it; the records' names.
    QStringList Find(const char* column, const QString& typed,
                     DbRecordQuery::Outcome expected = DbRecordQuery::Outcome::Filled)
    {
        auto q = Query();
        const DbColumn& c = db->columns[StandardColumn(column)];
        // The text is prepared for the column's kind, and the result is a pair: the escaped flag
        // must go to the query together with the text it describes.
        const DbPreparedFind p = PrepareDbFindText(typed, c.kind, 0);
        q->findColumn = c.name;
        q->findText = p.text;
        q->findEscaped = p.escaped;
        DbPage page;
        // The page size of 1000 is far above what the tests store, so one page holds every match.
        // After a refusal the page stays empty and so does the returned list.
        EXPECT_EQ(q->Requery(false, 1000, page), expected) << typed.toStdString();
        QStringList names;
        // The names are read from the Name column whatever column was searched, so that column has
        // to be visible.
        for (const DbPageRow& row : page.rows)
            names << row.cells[StandardColumn("Name")];
        // Sorted, because no order is asked of the server and the expected lists must not depend
        // on it.
        names.sort();
        return names;
    }

    QString Count(const QString& table) const
    {
        const QStringList r =
            RawSql(values, {QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)});
        // An empty text if the query gave nothing, which fails the caller's comparison instead of
        // reading a missing entry.
        return r.isEmpty() ? QString() : r.front();
    }
};
LIVE_SERVER_TESTS(LiveRecordsTest);

TEST_P(LiveRecordsTest, PagesOfARecordSet)
{
    InsertRecords(25);
    auto q = Query();
    // Without a fixed order the ids expected on each page would be left to the server.
    q->orderColumn = QStringLiteral("CID");
    DbPage page;
    ASSERT_EQ(q->Requery(false, 10, page), DbRecordQuery::Outcome::Filled);
    // The total counts the whole table, the filtered count only what the query selects. They agree
    // here because all records lie in the time range; the end of this test tells them apart.
    EXPECT_EQ(q->totalCount, 25);
    EXPECT_EQ(q->filteredCount, 25);
    // Pages of 10, 10 and 5 records.
    EXPECT_EQ(q->PageCount(10), 3);
    ASSERT_EQ(page.rows.size(), 10u);
    EXPECT_EQ(page.rows.front().recordId, 1);
    EXPECT_TRUE(page.errorText.isEmpty());

    // A move that leads nowhere returns false, here before the first page and below after the
    // last.
    EXPECT_FALSE(q->PrevPage(10, page));
    ASSERT_TRUE(q->NextPage(10, page));
    EXPECT_EQ(page.rows.front().recordId, 11);
    ASSERT_TRUE(q->NextPage(10, page));
    // Pages are counted from 0, so this is the third.
    EXPECT_EQ(q->currentPage, 2);
    ASSERT_EQ(page.rows.size(), 5u);
    EXPECT_EQ(page.rows.front().recordId, 21);
    EXPECT_EQ(page.rows.back().recordId, 25);
    EXPECT_FALSE(q->NextPage(10, page)); // the last page
    // Already on the last page, so this too counts as no move.
    EXPECT_FALSE(q->LastPage(10, page));
    ASSERT_TRUE(q->FirstPage(10, page));
    EXPECT_EQ(page.rows.front().recordId, 1);
    ASSERT_TRUE(q->LastPage(10, page));
    EXPECT_EQ(page.rows.front().recordId, 21);
    EXPECT_FALSE(q->GoToPage(3, 10, page)); // no fourth page: nothing changes
    EXPECT_EQ(q->currentPage, 2);
    ASSERT_TRUE(q->GoToPage(1, 10, page));
    EXPECT_EQ(page.rows.front().recordId, 11);

    // Requery keeping the page.
    ASSERT_EQ(q->Requery(true, 10, page), DbRecordQuery::Outcome::Filled);
    EXPECT_EQ(q->currentPage, 1);
    EXPECT_EQ(page.rows.front().recordId, 11);

    // The cells of one row as the list shows them.
    ASSERT_TRUE(q->GoToPage(0, 10, page));
    // A reference into page.rows: it must not be used after the next call that fills the page.
    const DbPageRow& r = page.rows[3]; // record 4, i = 3
    EXPECT_EQ(r.cells[DbColumnCid], QStringLiteral("4"));
    EXPECT_EQ(r.cells[DbColumnImages], QStringLiteral("0"));
    EXPECT_EQ(r.cells[StandardColumn("Name")], QStringLiteral("plain 3"));
    EXPECT_EQ(r.cells[StandardColumn("SampleCount")], QStringLiteral("3"));
    EXPECT_EQ(r.cells[StandardColumn("Small")], QStringLiteral("30"));
    EXPECT_EQ(r.cells[StandardColumn("Big")], QStringLiteral("30000000000"));
    EXPECT_EQ(r.cells[StandardColumn("Ratio")], QStringLiteral("3.50"));
    EXPECT_EQ(r.cells[StandardColumn("Weight")], QStringLiteral("3.25"));
    EXPECT_EQ(r.cells[StandardColumn("Shot")], QStringLiteral("2024-05-04 14:03:09"));
    EXPECT_EQ(r.cells[StandardColumn("Taken")], QStringLiteral("2024-04-15"));
    // Ok is true for even numbers: record 3 shows false, and the row before it, number 2, shows
    // true.
    EXPECT_EQ(r.cells[StandardColumn("Ok")], Text("ids_false"));
    EXPECT_EQ(page.rows[2].cells[StandardColumn("Ok")], Text("ids_true"));
    EXPECT_TRUE(r.cells[StandardColumn("Photo")].isEmpty());

    // Hidden columns are not read; a time range without records gives an empty set.
    db->columns[StandardColumn("Name")].visible = false;
    // A range long before any record was stored.
    q->timeFrom = QDateTime(QDate(2001, 1, 1), QTime(0, 0));
    q->timeTo = QDateTime(QDate(2001, 1, 2), QTime(0, 0));
    // A set without rows still counts as Filled; it is neither a refusal nor an error.
    ASSERT_EQ(q->Requery(false, 10, page), DbRecordQuery::Outcome::Filled);
    EXPECT_TRUE(q->IsEmpty());
    EXPECT_EQ(q->filteredCount, 0);
    // The time range does not affect the total.
    EXPECT_EQ(q->totalCount, 25);
    EXPECT_TRUE(page.rows.empty());
}

TEST_P(LiveRecordsTest, SortByAMixedCaseColumn)
{
    InsertRecords(6);
    auto q = Query();
    // PostgreSQL turns unquoted names into lower case, so sorting by this column works only if its
    // name reaches the server quoted.
    q->orderColumn = db->columns[StandardColumn("SampleCount")].name;
    q->orderDescending = true;
    DbPage page;
    ASSERT_EQ(q->Requery(false, 4, page), DbRecordQuery::Outcome::Filled);
    ASSERT_EQ(page.rows.size(), 4u);
    // The numbers run from 0 to 5, so the first four in descending order are 5, 4, 3 and 2.
    // Sorting just the page, and not the whole set, would give other values.
    EXPECT_EQ(page.rows[0].cells[StandardColumn("SampleCount")], QStringLiteral("5"));
    EXPECT_EQ(page.rows[3].cells[StandardColumn("SampleCount")], QStringLiteral("2"));
    q->orderDescending = false;
    ASSERT_EQ(q->Requery(false, 4, page), DbRecordQuery::Outcome::Filled);
    EXPECT_EQ(page.rows[0].cells[StandardColumn("SampleCount")], QStringLiteral("0"));
}

TEST_P(LiveRecordsTest, FindWithTheGrammar)
{
    // The six names given here hold characters with a meaning in SQL or in its patterns; the other
    // six records are "plain 6" to "plain 11".
    InsertRecords(12, {QStringLiteral("O'Brien"), QStringLiteral("100% pure"),
                       QStringLiteral("a_b"), QStringLiteral("axb"),
                       QStringLiteral("1;2;DROP TABLE TBMAINZY"), QStringLiteral("back\\slash")});
    // An empty text sets no condition.
    const QStringList all = Find("Name", QString());
    EXPECT_EQ(all.size(), 12);

    EXPECT_EQ(Find("Name", QStringLiteral("O'Brien")), QStringList{QStringLiteral("O'Brien")});
    // The star is the wildcard of the typed text, while the percent sign stands for itself.
    EXPECT_EQ(Find("Name", QStringLiteral("*100%*")), QStringList{QStringLiteral("100% pure")});
    // The underscore matches any character in an SQL pattern. Passed on unescaped, it would find
    // "axb" as well.
    EXPECT_EQ(Find("Name", QStringLiteral("a_b")), QStringList{QStringLiteral("a_b")});
    EXPECT_EQ(Find("Name", QStringLiteral("a*b")),
              (QStringList{QStringLiteral("a_b"), QStringLiteral("axb")}));
    // One backslash in the stored name, doubled only for C++. It is the escape character of some
    // servers' strings and patterns, so it has to survive both.
    EXPECT_EQ(Find("Name", QStringLiteral("back\\slash")),
              QStringList{QStringLiteral("back\\slash")});
    // Hostile texts find what they say and change nothing.
    EXPECT_EQ(Find("Name", QStringLiteral("1;2;DROP TABLE TBMAINZY")),
              QStringList{QStringLiteral("1;2;DROP TABLE TBMAINZY")});
    EXPECT_TRUE(Find("Name", QStringLiteral("' OR '1'='1")).isEmpty());
    EXPECT_TRUE(Find("Name", QStringLiteral("x'; DELETE FROM TBMAINZY; --")).isEmpty());

    // Numbers: single values, ranges, comparisons; refusals never reach the server.
    EXPECT_EQ(Find("SampleCount", QStringLiteral("7")).size(), 1);
    // The ends of a range may come in either order: 5 to 10, both included, are six records.
    EXPECT_EQ(Find("SampleCount", QStringLiteral("10;5")).size(), 6);
    // Two comparisons must hold together, which leaves 6 and 7; either one alone would let in all
    // twelve.
    EXPECT_EQ(Find("SampleCount", QStringLiteral(">5;<8")).size(), 2);
    EXPECT_EQ(Find("SampleCount", QStringLiteral("<=2")).size(), 3);
    // A comma makes a range too: 30, 40 and 50.
    EXPECT_EQ(Find("Small", QStringLiteral("30,50")).size(), 3);
    EXPECT_EQ(Find("Big", QStringLiteral("30000000000")).size(), 1);
    // The range runs from 2 to 3.25 and includes its upper end, so it finds 2.25 and 3.25.
    EXPECT_EQ(Find("Weight", QStringLiteral("2;3.25")).size(), 2);
    EXPECT_EQ(Find("Ratio", QStringLiteral("4.5")).size(), 1);
    // Emptied so that the three refusals below can be compared as one list, in their order.
    ui->messages.clear();
    EXPECT_TRUE(Find("SampleCount", QStringLiteral("1;2;DROP TABLE TBMAINZY"),
                     DbRecordQuery::Outcome::Refused)
                    .isEmpty());
    EXPECT_TRUE(
        Find("SampleCount", QStringLiteral("x"), DbRecordQuery::Outcome::Refused).isEmpty());
    // A proper number, but above 32767, the largest the column takes. It is therefore answered
    // with the limits and not with the general input message.
    EXPECT_TRUE(Find("Small", QStringLiteral("40000"), DbRecordQuery::Outcome::Refused).isEmpty());
    EXPECT_EQ(ui->messages, (QStringList{Text("ids_inputv"), Text("ids_inputv"),
                                         Text("ids_intminmax").arg(-32768).arg(32767)}));

    // Dates and timestamps: whole years, months, days and hours.
    EXPECT_EQ(Find("Taken", QStringLiteral("2023")).size(), 6); // even i
    // Odd numbers fall in 2024 and the month is 1 + i, so only record 3 is in April.
    EXPECT_EQ(Find("Taken", QStringLiteral("2024-4")).size(), 1);
    EXPECT_EQ(Find("Taken", QStringLiteral("2023-01-15")).size(), 1);
    EXPECT_EQ(Find("Shot", QStringLiteral("2024-05-04")).size(), 1);
    // An hour covers all its minutes and seconds; the record's time is 14:03:09.
    EXPECT_EQ(Find("Shot", QStringLiteral("2024-05-04 14")).size(), 1);
    EXPECT_EQ(Find("Shot", QStringLiteral("2024-05-04 15")).size(), 0);
    // Both days count in full, so the record at 14:04:09 on the fifth is included: numbers 1 to 4.
    EXPECT_EQ(Find("Shot", QStringLiteral("2024-05-02;2024-05-05")).size(), 4);

    // Both tables still have all their rows after the hostile texts. The settings table holds one
    // row more than there are standard columns.
    EXPECT_EQ(Count(QStringLiteral("TBMAINZY")), QStringLiteral("12"));
    EXPECT_EQ(Count(QStringLiteral("TBCFGPZ")), QString::number(StandardColumns().size() + 1));
}

// Characters outside the basic plane (emoji, rarer CJK) take four bytes in UTF-8: every server
// stores and finds them as typed, in record cells as in the column settings.
TEST_P(LiveRecordsTest, TextOutsideTheBasicPlane)
{
    // In a C++ string a hex escape takes in every hex digit that follows. The space after each
    // sequence ends it.
    const QString smiley = QString::fromUtf8("Zo\xc3\xab \xf0\x9f\x98\x80");
    const QString cjk = QString::fromUtf8("\xf0\xa0\x80\x80 sample");
    // The third record keeps a plain name, so a search that matched everything would be noticed.
    InsertRecords(3, {smiley, cjk});
    EXPECT_EQ(Find("Name", smiley), QStringList{smiley});
    EXPECT_EQ(Find("Name", cjk), QStringList{cjk});

    // The same characters now go to the settings table, through the display name, the default
    // value and the value list.
    const size_t i = StandardColumn("Name");
    DbColumn edited = db->columns[i];
    edited.displayName = QString::fromUtf8("Name \xf0\x9f\x94\xac");
    edited.defaultValue = smiley;
    edited.valueList = JoinDbValueList({smiley, cjk});
    ASSERT_TRUE(UpdateDbColumnSettings(*db, i, edited))
        << ui->messages.join(QLatin1Char('\n')).toStdString();
    const std::unique_ptr<CDb> again = Connect();
    EXPECT_EQ(again->columns[i].displayName, edited.displayName);
    EXPECT_EQ(again->columns[i].defaultValue, smiley);
    EXPECT_EQ(ParseDbValueList(again->columns[i].valueList), (QStringList{smiley, cjk}));
    EXPECT_TRUE(ui->messages.isEmpty()) << ui->messages.join(QLatin1Char('\n')).toStdString();
}

TEST_P(LiveRecordsTest, EditCells)
{
    InsertRecords(1);
    const auto write = [&](const char* column, const QVariant& value) {
        return UpdateDbCell(*db, StandardColumn(column), 1, value);
    };
    const auto stored = [&](const char* column) {
        return ReadDbCellText(*db, db->columns[StandardColumn(column)].name, 1)
            .value_or(QStringLiteral("<none>"));
    };

    DbCellWrite w = write("Name", QStringLiteral("It's \"quoted\""));
    EXPECT_EQ(w.result, DbCellResult::Written);
    EXPECT_EQ(w.display, QStringLiteral("It's \"quoted\""));
    EXPECT_EQ(stored("Name"), QStringLiteral("It's \"quoted\""));

    // Longer than one read of the driver: read back whole.
    QString longText;
    // The running number makes each piece different, so a lost or repeated part shows. The umlauts
    // take more bytes than characters, which would expose a length counted in the wrong unit.
    for (int i = 0; i < 60; ++i) // 660 characters: within every server's text type
        longText += QStringLiteral("%1:äöü-xyz;").arg(i, 3, 10, QLatin1Char('0'));
    ASSERT_EQ(write("Name", longText).result, DbCellResult::Written);
    EXPECT_EQ(stored("Name"), longText);
    // Puts the short text back, as the refused write below is checked against it.
    write("Name", QStringLiteral("It's \"quoted\""));

    // A NUL would be cut off by the driver: refused with a message, the stored text kept.
    const qsizetype before = ui->messages.size();
    // The length is given because the conversion would otherwise end at the NUL and pass on only
    // "ab".
    EXPECT_EQ(write("Name", QString::fromUtf16(u"ab\0cd", 5)).result, DbCellResult::Failed);
    EXPECT_EQ(stored("Name"), QStringLiteral("It's \"quoted\""));
    ASSERT_EQ(ui->messages.size(), before + 1);
    // Looks for the reason within the message, since other text may stand around it.
    EXPECT_TRUE(ui->messages.back().contains(Text("ids_dbnulchar")))
        << ui->messages.back().toStdString();
    // From here to the end no message may appear: the refusals below are told by their result
    // alone.
    ui->messages.clear();

    // Above the column's limit of 32767.
    EXPECT_EQ(write("Small", QStringLiteral("70000")).result, DbCellResult::OutOfRange);
    EXPECT_EQ(write("SampleCount", QStringLiteral("12a")).result, DbCellResult::NotANumber);
    EXPECT_EQ(write("Ratio", QStringLiteral("1.5x")).result, DbCellResult::NotANumber);
    // The whole text has to be a number; the valid 1 at its start is not enough.
    EXPECT_EQ(write("SampleCount", QStringLiteral("1; DROP TABLE TBMAINZY")).result,
              DbCellResult::NotANumber);
    // Record 0 was stored with Small as 0, so the refused 70000 left no trace.
    EXPECT_EQ(stored("Small"), QStringLiteral("0"));

    w = write("Weight", QStringLiteral("3.14159"));
    EXPECT_EQ(w.result, DbCellResult::Written);
    EXPECT_EQ(w.display, QStringLiteral("3.14")); // as the server keeps it
    // An empty text in a number column is stored as 0.
    w = write("SampleCount", QString());
    EXPECT_EQ(w.display, QStringLiteral("0"));
    EXPECT_EQ(stored("SampleCount"), QStringLiteral("0"));
    // Below the 32-bit minimum of -2147483648, so it must be handled in 64 bits all the way.
    EXPECT_EQ(write("Big", QStringLiteral("-9000000000")).result, DbCellResult::Written);
    EXPECT_EQ(stored("Big"), QStringLiteral("-9000000000"));

    w = write("Ok", true);
    EXPECT_EQ(w.result, DbCellResult::Written);
    EXPECT_EQ(w.display, Text("ids_true"));
    const QDateTime shot(QDate(2025, 12, 31), QTime(23, 1, 2));
    w = write("Shot", shot);
    EXPECT_EQ(w.display, QStringLiteral("2025-12-31 23:01:02"));
    w = write("Taken", QDate(2020, 2, 29));
    EXPECT_EQ(w.display, QStringLiteral("2020-02-29"));

    // The fixed columns and image columns are not edited here.
    EXPECT_EQ(write("CTIME", shot).result, DbCellResult::NotEditable);
    EXPECT_EQ(write("Photo", QStringLiteral("x")).result, DbCellResult::NotEditable);

    auto q = Query();
    DbPage page;
    // The list must show the same texts that the writes returned for display.
    ASSERT_EQ(q->Requery(false, 10, page), DbRecordQuery::Outcome::Filled);
    ASSERT_EQ(page.rows.size(), 1u);
    const DbPageRow& r = page.rows[0];
    EXPECT_EQ(r.cells[StandardColumn("Ok")], Text("ids_true"));
    EXPECT_EQ(r.cells[StandardColumn("Shot")], QStringLiteral("2025-12-31 23:01:02"));
    EXPECT_EQ(r.cells[StandardColumn("Taken")], QStringLiteral("2020-02-29"));
    EXPECT_EQ(r.cells[StandardColumn("Weight")], QStringLiteral("3.14"));
    EXPECT_TRUE(ui->messages.isEmpty()) << ui->messages.join(QLatin1Char('\n')).toStdString();
}

TEST_P(LiveRecordsTest, DeleteRecordsWithTheirImages)
{
    // Record 1 has two images and an image cell; record 2 one image; record 3 none.
    std::vector<DbImageBlob> two(2), one(1), none;
    // A list of pointers, because the blobs own their data through unique_ptr and cannot be copied
    // into an initializer list.
    for (DbImageBlob* b : {&two[0], &two[1], &one[0]}) {
        b->size = 3;
        b->data = std::make_unique<uint8_t[]>(3);
        b->fileName = QStringLiteral("shot.jpg");
    }
    std::vector<DbFieldValue> v = Record(0, QStringLiteral("first"));
    // Refers to an element of v, so it is not to be used after v is assigned the second record.
    DbFieldValue& photo = v[StandardColumn("Photo") - DbFirstUserColumn];
    photo.value = QStringLiteral("/some/folder/cell*1.png"); // "*" is a plain letter here
    // The image of a cell is stored in TBIMGTX like the attached ones: two, this one and the
    // second record's make the four counted below.
    photo.blob.size = 4;
    photo.blob.data = std::make_unique<uint8_t[]>(4);
    ASSERT_TRUE(InsertDbRecordValues(*db, v, two));
    v = Record(1, QStringLiteral("second"));
    ASSERT_TRUE(InsertDbRecordValues(*db, v, one));
    v = Record(2, QStringLiteral("third"));
    ASSERT_TRUE(InsertDbRecordValues(*db, v, none));
    EXPECT_EQ(Count(QStringLiteral("TBIMGTX")), QStringLiteral("4"));

    auto q = Query();
    q->orderColumn = QStringLiteral("CID");
    DbPage page;
    ASSERT_EQ(q->Requery(false, 10, page), DbRecordQuery::Outcome::Filled);
    ASSERT_EQ(page.rows.size(), 3u);
    // Only attached images are counted, not the one in the Photo cell.
    EXPECT_EQ(page.rows[0].cells[DbColumnImages], QStringLiteral("2"));
    // The folder is dropped and the star in the name kept. A star also separates the id from the
    // name in the stored text, so only the first one may be taken as the separator.
    EXPECT_EQ(page.rows[0].cells[StandardColumn("Photo")], QStringLiteral("cell*1.png"));
    EXPECT_EQ(page.rows[1].cells[DbColumnImages], QStringLiteral("1"));

    // Hidden, the image column still hands its blob to a deletion.
    db->columns[StandardColumn("Photo")].visible = false;
    {
        // A query of its own, so that q keeps the set it read while the column was visible.
        auto hidden = Query();
        hidden->orderColumn = QStringLiteral("CID");
        DbPage shown;
        ASSERT_EQ(hidden->Requery(false, 10, shown), DbRecordQuery::Outcome::Filled);
        EXPECT_TRUE(shown.rows[0].cells[StandardColumn("Photo")].isEmpty());
        // Two attached images and the one of the cell. If the hidden column were left out, its
        // blob would stay behind in TBIMGTX.
        EXPECT_EQ(hidden->TakeRecordBlobIds({1}).size(), 3u);
    }
    db->columns[StandardColumn("Photo")].visible = true;

    // A failing blob deletion takes the record deletion back with it.
    if (server->kind == DbmsKind::PostgreSql)
        RawSql(values,
               {QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE "
                               "EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"),
                QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON TBIMGTX FOR EACH ROW "
                               "EXECUTE FUNCTION refuse()")});
    else if (server->kind == DbmsKind::Sqlite)
        RawSql(values,
               {QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON TBIMGTX BEGIN SELECT "
                               "RAISE(ABORT, 'refused'); END")});
    else
        RawSql(values,
               {QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON TBIMGTX FOR EACH ROW "
                               "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'")});
    // Three blobs of record 1 and one of record 2. The list is used for the failing deletion and
    // again for the one that succeeds.
    std::vector<QString> blobs = q->TakeRecordBlobIds({1, 2});
    EXPECT_EQ(blobs.size(), 4u);
    // The trigger lets the records go but refuses their blobs. The unchanged counts below, read
    // over another connection, prove that the whole deletion was undone.
    EXPECT_FALSE(DeleteDbRecords(*db, {1, 2}, blobs));
    EXPECT_EQ(ui->messages.size(), 1);
    EXPECT_EQ(Count(QStringLiteral("TBMAINZY")), QStringLiteral("3"));
    EXPECT_EQ(Count(QStringLiteral("TBIMGTX")), QStringLiteral("4"));

    // PostgreSQL wants the table named when a trigger is dropped; the others take the trigger's
    // name alone.
    RawSql(values, {QStringLiteral("DROP TRIGGER refuse%1")
                        .arg(server->kind == DbmsKind::PostgreSql ? QStringLiteral(" ON TBIMGTX")
                                                                  : QString())});
    ASSERT_TRUE(DeleteDbRecords(*db, {1, 2}, blobs));
    EXPECT_EQ(Count(QStringLiteral("TBMAINZY")), QStringLiteral("1"));
    EXPECT_EQ(Count(QStringLiteral("TBIMGTX")), QStringLiteral("0"));
    ASSERT_EQ(q->Requery(true, 10, page), DbRecordQuery::Outcome::Filled);
    ASSERT_EQ(page.rows.size(), 1u);
    // The remaining record keeps its id; nothing is numbered again.
    EXPECT_EQ(page.rows[0].recordId, 3);
}

TEST_P(LiveRecordsTest, ImageCellsAreReplacedAndDeleted)
{
    std::vector<DbFieldValue> v = Record(0, QStringLiteral("first"));
    std::vector<DbImageBlob> none;
    ASSERT_TRUE(InsertDbRecordValues(*db, v, none));
    const size_t photo = StandardColumn("Photo");

    DbFieldValue file;
    file.value = QStringLiteral("/tmp/It's new.png");
    file.blob.size = 2;
    file.blob.data = std::make_unique<uint8_t[]>(2);
    // nullopt says that the cell has no earlier image to remove. The result is the new blob's id,
    // or nothing if the call failed.
    const std::optional<QString> id = ReplaceDbImageCell(*db, photo, 1, std::nullopt, file);
    ASSERT_TRUE(id) << ui->messages.join(QLatin1Char('\n')).toStdString();
    // The cell keeps the id, a star and the file name without its folder.
    EXPECT_EQ(ReadDbCellText(*db, QStringLiteral("Photo"), 1),
              *id + QStringLiteral("*It's new.png"));

    DbFieldValue second;
    second.value = QStringLiteral("/tmp/other.png");
    second.blob.size = 1;
    second.blob.data = std::make_unique<uint8_t[]>(1);
    // With the old id given, the earlier blob is removed as the new one is stored, which is why
    // the count stays at 1.
    const std::optional<QString> id2 = ReplaceDbImageCell(*db, photo, 1, id, second);
    ASSERT_TRUE(id2);
    EXPECT_EQ(Count(QStringLiteral("TBIMGTX")), QStringLiteral("1"));

    // The id has to be the current one: the first was replaced and its blob is gone.
    ASSERT_TRUE(DeleteDbImageCell(*db, photo, 1, *id2));
    EXPECT_EQ(Count(QStringLiteral("TBIMGTX")), QStringLiteral("0"));
    // The result is an optional, so this asks for a cell that is there and empty; a failed read
    // would not compare equal.
    EXPECT_EQ(ReadDbCellText(*db, QStringLiteral("Photo"), 1), QString());
}

} // namespace
