// Database errors as the user reads them, against the live servers and SQLite files: first what
// failed, in words, then the driver's text, each of its diagnostic records once.
#include "db/DbColumnCommands.h"
#include "db/DbRecordQuery.h"
#include "db/DbRecords.h"
#include "db/DbSession.h"

#include "LiveServers.h"
#include "tests/SmallDisk.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/mount.h>

#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

// The message's parts: the sentence before the blank line, the driver's text after it.
struct ShownError {
    // The whole message if it has no blank line.
    QString action;
    // Empty if the message has no blank line, which the action table's test counts as a failure.
    QString driver;
};

ShownError Split(const QString& message)
{
    // Only the first blank line divides the message: "A\n\nB\n\nC" gives "A" and "B\n\nC". The 2
    // added to the gap skips the two line breaks.
    const qsizetype gap = message.indexOf(QStringLiteral("\n\n"));
    if (gap < 0)
        return {message, {}};
    return {message.left(gap), message.mid(gap + 2)};
}

// The state lines of the driver's text ("State:22001,Native:1,Origin:...") that come more than
// once.
QStringList RepeatedStateLines(const QString& driverText)
{
    // A line found three times is listed twice, since every occurrence after the first is added.
    // An empty result means that no record was repeated.
    QStringList seen, repeated;
    for (QString line : driverText.split(QLatin1Char('\n'))) {
        // Trimmed before the comparison, so that a carriage return or an indent does not make two
        // copies of one record look different.
        line = line.trimmed();
        if (!line.startsWith(QLatin1String("State:")))
            continue;
        if (seen.contains(line))
            repeated << line;
        seen << line;
    }
    return repeated;
}

// The table of actions takes only the server and the captured messages from this fixture and makes
// its own databases; the test of the long value works on the fixture's db and reads it through
// values.
class LiveErrorTextsTest : public LiveDbTest {};

LIVE_SERVER_TESTS(LiveErrorTextsTest);

} // namespace

// Each database action that fails says which one it was: a table of actions, each on a database
// of its own that is broken behind the program's back first.
TEST_P(LiveErrorTextsTest, EachFailedActionSaysWhatFailed)
{
    // The lambdas in the table capture these two indexes by reference, so they have to live as
    // long as the table does.
    const size_t photo = StandardColumn("Photo");
    const size_t ratio = StandardColumn("Ratio");
    const struct Case {
        const char* name;
        const char* key;       // the action's sentence
        // Empty where the action fails without help, as creating the tables a second time does.
        const char* breakWith; // run on a connection of its own before the action
        // Gets the database with its schema loaded and the values to connect to it again. What the
        // action returns is ignored: the test judges the messages alone.
        std::function<void(CDb&, const DbConnectionValues&)> act;
    } cases[] = {
        {"connect", "ids_dberrconnect", "",
         [&](CDb&, const DbConnectionValues& v) {
             // A copy, so that the case's own database stays reachable. Servers are missed by
             // their address; a SQLite file has none, so its path is pointed into a folder that
             // does not exist.
             DbConnectionValues nowhere = v;
             nowhere.host = QStringLiteral("127.0.0.1:1");
             if (server->kind == DbmsKind::Sqlite)
                 nowhere.database = QStringLiteral("/nonexistent-folder/none.db");
             CDb other;
             ConnectDb(other, nowhere, true);
         }},
        {"read the tables", "ids_dberrreadtables", "DROP TABLE TBCFGPZ",
         [](CDb&, const DbConnectionValues& v) {
             // The database passed in loaded its schema before the table was dropped, so a second
             // one has to connect and read it. Connecting must still succeed here, or the message
             // would name the wrong action.
             CDb again;
             if (ConnectDb(again, v, true))
                 again.LoadSchema();
         }},
        {"create the tables", "ids_dberrcreatetables", "",
         [](CDb& db, const DbConnectionValues&) { CreateDbSchema(db, StandardColumns()); }},
        {"drop the tables", "ids_dberrdroptables", "DROP TABLE TBIMGTX",
         [](CDb& db, const DbConnectionValues&) { DropDbSchema(db); }},
        {"find", "ids_dberrfind", "DROP TABLE TBMAINZY",
         [](CDb& db, const DbConnectionValues&) {
             DbRecordQuery query(db);
             DbPage page;
             query.Requery(false, 20, page);
         }},
        {"insert", "ids_dberrinsert", "DROP TABLE TBIMGTX",
         [](CDb& db, const DbConnectionValues&) {
             std::vector<DbFieldValue> values(db.columns.size() - DbFirstUserColumn);
             // The record's own table is intact; it is the image that leads the insert to the
             // dropped TBIMGTX. The message must still name the insert as what failed, not the
             // storing of an image.
             std::vector<DbImageBlob> images(1);
             images[0].size = 16;
             images[0].data = std::make_unique<uint8_t[]>(16);
             images[0].fileName = QStringLiteral("a.png");
             InsertDbRecordValues(db, values, images);
         }},
        {"update", "ids_dberrupdate", "DROP TABLE TBMAINZY",
         [](CDb& db, const DbConnectionValues&) {
             // No record 1 was ever stored. It does not matter, because the statement fails on the
             // missing table before any row is looked for.
             UpdateDbCell(db, StandardColumn("Name"), 1, QStringLiteral("new"));
         }},
        {"delete", "ids_dberrdelete", "DROP TABLE TBMAINZY",
         [](CDb& db, const DbConnectionValues&) {
             DeleteDbRecords(db, {1, 2}, {QStringLiteral("a")});
         }},
        {"store an image", "ids_dberrstoreimage", "DROP TABLE TBIMGTX",
         [](CDb& db, const DbConnectionValues&) {
             DbImageBlob blob;
             blob.id = QStringLiteral("a");
             blob.size = 16;
             blob.data = std::make_unique<uint8_t[]>(16);
             UpdateDbBlob(db, blob);
         }},
        {"read an image", "ids_dberrreadimage", "DROP TABLE TBIMGTX",
         [](CDb& db, const DbConnectionValues&) {
             DbImageBlob blob;
             blob.id = QStringLiteral("a");
             ReadDbBlob(db, blob);
         }},
        {"remove an image", "ids_dberrdeleteimage", "DROP TABLE TBIMGTX",
         [&](CDb& db, const DbConnectionValues&) {
             DeleteDbImageCell(db, photo, 1, QStringLiteral("a"));
         }},
        {"save column settings", "ids_dberrcolumnsettings", "DROP TABLE TBCFGPZ",
         [&](CDb& db, const DbConnectionValues&) { SaveColumnWidth(db, ratio); }},
        {"add a column", "ids_dberraddcolumn", "ALTER TABLE TBMAINZY ADD extra INTEGER",
         [](CDb& db, const DbConnectionValues&) {
             DbColumn extra;
             // The column was added to the table after the schema was loaded, so db->columns does
             // not list it and cannot reveal the clash. The refusal has to come from the server,
             // which is the path this case needs.
             extra.name = QStringLiteral("extra");
             extra.kind = DbValueKind::Int;
             AddDbColumn(db, extra);
         }},
        {"delete a column", "ids_dberrdeletecolumn", "DROP TABLE TBCFGPZ",
         [&](CDb& db, const DbConnectionValues&) { DeleteDbColumn(db, ratio); }},
        {"change a column", "ids_dberrchangecolumn", "DROP TABLE TBMAINZY",
         [&](CDb& db, const DbConnectionValues&) { SetDbColumnIndexed(db, ratio, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new database for every case, because the previous one was left broken.
        const DbConnectionValues v = FreshDatabase(*server);
        CDb fresh;
        ASSERT_TRUE(ConnectDb(fresh, v, true));
        ASSERT_TRUE(CreateDbSchema(fresh, StandardColumns()));
        // The schema is loaded before the damage, so the action starts from columns that looked
        // right and meets the error in the database.
        ASSERT_TRUE(fresh.LoadSchema());
        // Tests the first character: an empty string runs nothing.
        if (*c.breakWith)
            RawSql(v, {QString::fromLatin1(c.breakWith)});
        // Drops what the preparation may have reported, so that the first message is the action's
        // own.
        ui->messages.clear();
        c.act(fresh, v);
        ASSERT_FALSE(ui->messages.isEmpty());
        // Only the first message is examined; an action may report more after it.
        const ShownError shown = Split(ui->messages.front());
        EXPECT_EQ(shown.action, Text(c.key)) << ui->messages.front().toStdString();
        EXPECT_FALSE(shown.driver.trimmed().isEmpty()) << ui->messages.front().toStdString();
        EXPECT_EQ(RepeatedStateLines(shown.driver), QStringList())
            << ui->messages.front().toStdString();
    }
}

// A value longer than its column: the server's own words after the action, and its diagnostic
// once (PostgreSQL's driver hands it twice). A SQLite file keeps text of any length.
TEST_P(LiveErrorTextsTest, AValueTooLongIsToldOnceAfterTheAction)
{
    if (server->kind == DbmsKind::Sqlite)
        GTEST_SKIP() << "a SQLite file keeps text of any length";
    // One default value for each column after the fixed ones. The record is there only to give the
    // update a row to work on.
    std::vector<DbFieldValue> fields(db->columns.size() - DbFirstUserColumn);
    std::vector<DbImageBlob> none;
    ASSERT_TRUE(InsertDbRecordValues(*db, fields, none));
    // The insert returns no id, so it is read back over another connection. Without a row,
    // value(0) gives an empty text and the id becomes 0, instead of an access past the end of the
    // list.
    const int32_t id =
        RawSql(values, {QStringLiteral("SELECT MAX(CID) FROM TBMAINZY")}).value(0).toInt();
    const DbCellWrite written =
        UpdateDbCell(*db, StandardColumn("Name"), id, QString(9000, QLatin1Char('x')));
    EXPECT_EQ(written.result, DbCellResult::Failed);
    // Has to stop the test on failure, since front() must not be called on an empty list.
    ASSERT_EQ(ui->messages.size(), 1);
    const ShownError shown = Split(ui->messages.front());
    EXPECT_EQ(shown.action, Text("ids_dberrupdate"));
    // The servers' own texts and the standard's state of a string too long (22001).
    const QString serverText = server->kind == DbmsKind::PostgreSql
                                   ? QStringLiteral("value too long for type character varying")
                                   : QStringLiteral("Data too long for column 'Name'");
    // Comparing the count with 1 catches a text that is missing (0) as well as one that is told
    // twice (2).
    EXPECT_EQ(shown.driver.count(serverText), 1) << shown.driver.toStdString();
    EXPECT_EQ(shown.driver.count(QStringLiteral("State:22001")), 1) << shown.driver.toStdString();
}

// A SQLite file on a folder the user can only read: the new record is refused in words, with
// SQLite's own reason, once.
TEST(LiveErrorTextsSqlite, AReadOnlyDatabaseFileIsToldInWords)
{
    const LiveServer& sqlite = LiveServerNamed("SQLite");
    QTemporaryDir dir;
    // Beside the "disk" folder and not in it, so it can still be written once that folder is
    // read-only. The lambda hands its findings back through this file and its return value.
    const fs::path results = fs::path(dir.path().toStdString()) / "results.txt";
    const int status = smalldisk::Run(
        fs::path(dir.path().toStdString()) / "disk", 4 << 20, [&](const fs::path& disk) {
            CapturedDbUi ui;
            DbConnectionValues v = LiveValues(sqlite, QStringLiteral("readonly"));
            v.database = QString::fromStdString((disk / "readonly.db").string());
            {
                // The block ends the file and the first connection before the folder is remounted:
                // Linux refuses to make a mount read-only while a file on it is open for writing.
                QFile file(v.database);
                // The numbers 1, 2 and 3 tell which preparation failed: making the file, creating
                // the tables, or opening the database again. They show up in the status check
                // below.
                if (!file.open(QIODevice::WriteOnly))
                    return 1;
                CDb db;
                if (!ConnectDb(db, v, true) || !CreateDbSchema(db, StandardColumns()))
                    return 2;
            }
            // The folder becomes read-only for everyone, the owner included.
            if (::mount(disk.c_str(), disk.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, disk.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                        nullptr) != 0)
                return smalldisk::Unavailable;
            // Connected anew after the remount. Opening the file and reading the schema must work
            // without write access, so that the insert is the first step to fail.
            CDb db;
            if (!ConnectDb(db, v, true) || !db.LoadSchema())
                return 3;
            std::vector<DbFieldValue> values(db.columns.size() - DbFirstUserColumn);
            std::vector<DbImageBlob> none;
            std::ofstream out(results);
            // The first line is the insert's result as 0 or 1, the messages follow it. A refusal
            // with one message reads "0", a line break and then that message.
            out << InsertDbRecordValues(db, values, none) << '\n';
            out << ui.messages.join(QLatin1Char('|')).toStdString();
            return 0;
        });
    // Where the mounts cannot be made, the test is skipped and not counted as failed.
    if (status == smalldisk::Unavailable)
        GTEST_SKIP() << "no private mount here";
    ASSERT_EQ(status, 0);
    std::ifstream in(results);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const QString all = QString::fromStdString(text);
    // The leading 0 proves that the insert returned false. It and its line break are the two
    // characters dropped before the message is split.
    ASSERT_TRUE(all.startsWith(QStringLiteral("0\n"))) << text;
    const ShownError shown = Split(all.mid(2));
    EXPECT_EQ(shown.action, Text("ids_dberrinsert")) << text;
    // SQLite's text of SQLITE_READONLY (8).
    EXPECT_EQ(shown.driver.count(QStringLiteral("attempt to write a readonly database")), 1)
        << text;
    // The comma ends the number, so that a longer code starting with 8 does not match.
    EXPECT_EQ(shown.driver.count(QStringLiteral("Native:8,")), 1) << text;
}
