// Against the live servers: column widths, visibility, order and settings kept in TBCFGPZ
// (mixed-case names included), scale changes, indexes, adding and deleting columns.
#include "db/DbColumnCommands.h"
#include "db/DbSqlText.h"

#include "LiveServers.h"

namespace {

// These tests change column settings, or the columns themselves, through one connection and then
// open another with Connect() to see what it loads, so a value that changed only in memory fails
// the check. Each run uses the database, server and captured messages that the base fixture holds
// in db, server and ui. The message list is a second check: it must be empty after calls that
// succeed and hold just the refusal's own text after a call that is turned down.
class LiveColumnsTest : public LiveDbTest {};
LIVE_SERVER_TESTS(LiveColumnsTest);

TEST_P(LiveColumnsTest, SettingsAreKeptForMixedCaseColumns)
{
    const size_t i = StandardColumn("SampleCount");
    // Visibility, width and order are set in db->columns first, because the save functions get
    // only the database and an index and have no other source for the new values.
    db->columns[i].visible = false;
    db->columns[i].width = 123456;
    db->columns[i].order = 7;
    ASSERT_TRUE(SaveColumnVisible(*db, i));
    ASSERT_TRUE(SaveColumnWidth(*db, i));
    ASSERT_TRUE(SaveColumnOrders(*db));
    // The other settings go the opposite way: they are edited in a copy, and db->columns[i] still
    // holds the old ones when the update is called.
    DbColumn edited = db->columns[i];
    edited.displayName = QStringLiteral("It's the \"count\"");
    edited.defaultValue = QStringLiteral("5'; DROP TABLE TBMAINZY; --");
    // The first entry contains a semicolon itself; it must come back as one entry, so the parsed
    // list has two entries and not three.
    edited.valueList = JoinDbValueList({QStringLiteral("1;2"), QStringLiteral("3")});
    edited.enumerated = true;
    ASSERT_TRUE(UpdateDbColumnSettings(*db, i, edited));
    DbColumn fixed = db->columns[DbColumnTime];
    fixed.displayName = QStringLiteral("Stored at");
    ASSERT_TRUE(UpdateDbColumnSettings(*db, DbColumnTime, fixed));

    const std::unique_ptr<CDb> again = Connect();
    const DbColumn& c = again->columns[i];
    EXPECT_FALSE(c.visible);
    EXPECT_EQ(c.width, 123456);
    EXPECT_EQ(c.order, 7);
    EXPECT_EQ(c.displayName, edited.displayName);
    EXPECT_EQ(c.defaultValue, edited.defaultValue);
    EXPECT_EQ(ParseDbValueList(c.valueList),
              (QStringList{QStringLiteral("1;2"), QStringLiteral("3")}));
    EXPECT_TRUE(c.enumerated);
    // The kind was not edited, so saving the settings must leave it as it was.
    EXPECT_EQ(c.kind, DbValueKind::Int);
    EXPECT_EQ(again->columns[DbColumnTime].displayName, QStringLiteral("Stored at"));
    EXPECT_EQ(again->columns[DbColumnTime].kind, DbValueKind::Timestamp);
    EXPECT_TRUE(ui->messages.isEmpty()) << ui->messages.join(QLatin1Char('\n')).toStdString();
}

TEST_P(LiveColumnsTest, AddAlterIndexAndDelete)
{
    DbColumn extra;
    extra.name = QStringLiteral("ExtraWeight");
    extra.displayName = QStringLiteral("Extra");
    extra.kind = DbValueKind::Decimal;
    extra.scale = 1;
    extra.visible = true;
    extra.indexed = true;
    extra.order = -1;
    ASSERT_TRUE(AddDbColumn(*db, extra)) << ui->messages.join(QLatin1Char('\n')).toStdString();
    std::unique_ptr<CDb> again = Connect();
    ASSERT_EQ(again->columns.size(), StandardColumns().size() + 1);
    // The added column is loaded last. The index e stays valid on the later connections too, as no
    // column is added or removed before the deletion.
    const size_t e = again->columns.size() - 1;
    EXPECT_EQ(again->columns[e].name, QStringLiteral("ExtraWeight"));
    EXPECT_EQ(again->columns[e].kind, DbValueKind::Decimal);
    EXPECT_EQ(again->columns[e].scale, 1);
    EXPECT_TRUE(again->columns[e].indexed);

    // Both changes are made before one reconnect, so neither may undo the other: the scale goes
    // from 1 to 3 while the index is dropped.
    ASSERT_TRUE(AlterDbColumnScale(*again, e, 3))
        << ui->messages.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(SetDbColumnIndexed(*again, e, false));
    again = Connect();
    EXPECT_EQ(again->columns[e].scale, 3);
    EXPECT_FALSE(again->columns[e].indexed);
    ASSERT_TRUE(SetDbColumnIndexed(*again, e, true));
    again = Connect();
    EXPECT_TRUE(again->columns[e].indexed);

    ASSERT_TRUE(DeleteDbColumn(*again, e));
    again = Connect();
    EXPECT_EQ(again->columns.size(), StandardColumns().size());
    EXPECT_TRUE(ui->messages.isEmpty()) << ui->messages.join(QLatin1Char('\n')).toStdString();
}

TEST_P(LiveColumnsTest, NamesThatAreNotIdentifiersAreRefused)
{
    DbColumn bad;
    bad.kind = DbValueKind::Text;
    // One name per way of failing: a statement separator, a double quote, backticks, a leading
    // digit and no text at all.
    for (const char* name : {"x; DROP TABLE TBMAINZY", "a\"b", "`x`", "2nd", ""}) {
        bad.name = QString::fromLatin1(name);
        // Cleared in each round, so the comparison sees only the message for this name.
        ui->messages.clear();
        EXPECT_FALSE(AddDbColumn(*db, bad)) << name;
        EXPECT_EQ(ui->messages, QStringList{Text("ids_dbname")}) << name;
    }
    bad.name = QStringLiteral("samplecount"); // another column's name in another case
    ui->messages.clear();
    EXPECT_FALSE(AddDbColumn(*db, bad));
    EXPECT_EQ(ui->messages, QStringList{Text("ids_errsameid")});
    // After all six refusals a new connection still finds just the standard columns.
    EXPECT_EQ(Connect()->columns.size(), StandardColumns().size());
}

} // namespace
