// A change that fails inside its transaction, against the live servers and a SQLite file on a
// disk that fills: the failure is told, nothing of it is kept, and the next change runs in a
// transaction of its own and is told as it went.
#include "db/DbRecordQuery.h"
#include "db/DbRecords.h"
#include "db/DbSession.h"
#include "db/OdbcConnection.h"

#include "LiveServers.h"
#include "tests/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;

// The values of a record of the standard columns; weight is the decimal's text.
std::vector<DbFieldValue> RecordValues(const CDb& db, const QString& name, const QString& weight)
{
    std::vector<DbFieldValue> v(db.columns.size() - DbFirstUserColumn);
    const auto set = [&](const char* column, QVariant value) {
        v[StandardColumn(column) - DbFirstUserColumn].value = std::move(value);
    };
    set("Name", name);
    set("SampleCount", QStringLiteral("3"));
    set("Small", QStringLiteral("30"));
    set("Big", QStringLiteral("30000000000"));
    set("Ratio", QStringLiteral("3.5"));
    set("Weight", weight);
    set("Photo", QString());
    set("Shot", QDateTime(QDate(2024, 5, 1), QTime(14, 0, 9)));
    set("Taken", QDate(2024, 1, 15));
    set("Ok", true);
    return v;
}

std::vector<DbImageBlob> OneBlob(uint64_t size, uint32_t seed)
{
    std::vector<DbImageBlob> blobs(1);
    blobs[0].size = size;
    blobs[0].data = std::make_unique<uint8_t[]>(size_t(size));
    std::mt19937 random(seed);
    for (uint64_t i = 0; i < size; ++i)
        blobs[0].data[i] = uint8_t(random());
    blobs[0].fileName = QStringLiteral("image%1.png").arg(seed);
    return blobs;
}

class LiveTransactionsTest : public LiveDbTest {};

LIVE_SERVER_TESTS(LiveTransactionsTest);

} // namespace

// A record whose value the server refuses, after its image went in: the user is told, neither
// the record nor its image is kept, and the next record with its image is stored and told as
// stored, once. A SQLite file takes any decimal, so only the servers refuse one.
TEST_P(LiveTransactionsTest, ARefusedRecordLeavesNothingAndTheNextIsToldTruly)
{
    if (server->kind == DbmsKind::Sqlite)
        GTEST_SKIP() << "a SQLite file keeps any number in a decimal column";
    std::vector<DbFieldValue> refused = RecordValues(*db, QStringLiteral("refused"),
                                                     QStringLiteral("1e40"));
    std::vector<DbImageBlob> blob = OneBlob(50000, 1);
    EXPECT_FALSE(InsertDbRecordValues(*db, refused, blob));
    EXPECT_EQ(ui->messages.size(), 1);
    ui->messages.clear();

    for (int i = 0; i < 2; ++i) {
        std::vector<DbFieldValue> kept =
            RecordValues(*db, QStringLiteral("kept %1").arg(i), QStringLiteral("2.25"));
        std::vector<DbImageBlob> image = OneBlob(50000, uint32_t(2 + i));
        EXPECT_TRUE(InsertDbRecordValues(*db, kept, image))
            << ui->messages.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(ui->messages.isEmpty()) << ui->messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(RawSql(values, {QStringLiteral("SELECT COUNT(*) FROM TBMAINZY")}),
              QStringList{QStringLiteral("2")});
    EXPECT_EQ(RawSql(values, {QStringLiteral("SELECT COUNT(*) FROM TBIMGTX")}),
              QStringList{QStringLiteral("2")});
}

// The server ends a transaction by itself under the driver (as a SQLite file does on a full
// disk, or any server on a fatal error): the end that follows fails, and the next records are
// still stored once each and told as stored.
TEST_P(LiveTransactionsTest, ATransactionTheServerEndedItselfLeavesTheNextChangesToldTruly)
{
    try {
        DbTransaction transaction(db->connection());
        db->ExecuteSQL(SqlStatement(QStringLiteral("DELETE FROM TBIMGTX")));
        db->ExecuteSQL(SqlStatement(QStringLiteral("ROLLBACK")));
        // Leaving without a commit rolls back, which the driver may now fail to do.
    } catch (const DbException& e) {
        FAIL() << e.what();
    }
    for (int i = 0; i < 2; ++i) {
        std::vector<DbFieldValue> kept =
            RecordValues(*db, QStringLiteral("kept %1").arg(i), QStringLiteral("2.25"));
        std::vector<DbImageBlob> image = OneBlob(20000, uint32_t(5 + i));
        EXPECT_TRUE(InsertDbRecordValues(*db, kept, image))
            << ui->messages.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(ui->messages.isEmpty()) << ui->messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(RawSql(values, {QStringLiteral("SELECT COUNT(*) FROM TBMAINZY")}),
              QStringList{QStringLiteral("2")});
}

namespace {

// Open descriptors of this process on a file.
int OpenDescriptorsOn(const fs::path& file)
{
    std::error_code ec;
    const fs::path target = fs::canonical(file, ec);
    int n = 0;
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        const fs::path link = fs::read_symlink(fd.path(), linkError);
        if (!linkError && (link == target || link == file))
            ++n;
    }
    return n;
}

} // namespace

// A SQLite file on a disk that fills: the record that meets the full disk is told ("database or
// disk is full") and not kept; once there is room again, each record is stored once and told as
// stored, so a user who tries again never stores it twice. A small image meets the full disk
// at the commit; one larger than SQLite's page cache meets it while it is written, after which
// SQLite has already ended the transaction: the full disk is still what the user reads, not the
// failed end that follows it. Once the connection is gone, nothing holds the file open (the
// disk could not be unmounted otherwise).
TEST(LiveTransactionsSqlite, AFullDiskIsToldAndTheNextRecordsAreStoredOnceAndToldTruly)
{
    // The servers are read before the child starts: it names the fixture by its parent.
    const LiveServer& sqlite = LiveServerNamed("SQLite");
    const struct {
        uint64_t imageBytes;
        uint64_t roomLeft; // free bytes on the disk before the image goes in
    } cases[] = {
        {200000, 0},
        {uint64_t(24) << 20, 0},
        // Room for the journal but not for the image: SQLite meets the full disk at the
        // commit and ends the transaction itself, and turning auto-commit back on then fails
        // too ("no transaction is active").
        {uint64_t(1) << 20, uint64_t(256) << 10},
    };
    for (const auto& [imageBytes, roomLeft] : cases) {
        SCOPED_TRACE(imageBytes);
        QTemporaryDir dir;
        const fs::path results = fs::path(dir.path().toStdString()) / "results.txt";
        const int status = smalldisk::Run(
            fs::path(dir.path().toStdString()) / "disk", 2 << 20, [&](const fs::path& disk) {
                CapturedDbUi ui;
                DbConnectionValues v = LiveValues(sqlite, QStringLiteral("full"));
                const fs::path file = disk / "full.db";
                v.database = QString::fromStdString(file.string());
                QFile created(v.database);
                if (!created.open(QIODevice::WriteOnly))
                    return 1;
                created.close();
                std::ofstream out(results);
                {
                    CDb db;
                    if (!ConnectDb(db, v, true) || !CreateDbSchema(db, StandardColumns()) ||
                        !db.LoadSchema())
                        return 2;
                    // Fill the disk to its last byte, or up to the room left.
                    {
                        std::ofstream filler(disk / "filler", std::ios::binary);
                        const std::vector<char> block(4096, 0);
                        while (fs::space(disk).available > roomLeft &&
                               filler.write(block.data(), std::streamsize(block.size())))
                            filler.flush();
                    }
                    std::vector<DbFieldValue> first =
                        RecordValues(db, QStringLiteral("first"), QStringLiteral("1.25"));
                    std::vector<DbImageBlob> firstImage = OneBlob(imageBytes, 1);
                    out << InsertDbRecordValues(db, first, firstImage) << '\n';
                    out << ui.messages.join(QLatin1Char('|'))
                               .replace(QLatin1Char('\n'), QLatin1Char(' '))
                               .toStdString()
                        << '\n';
                    ui.messages.clear();
                    fs::remove(disk / "filler");
                    for (int i = 0; i < 2; ++i) {
                        std::vector<DbFieldValue> next = RecordValues(
                            db, QStringLiteral("next %1").arg(i), QStringLiteral("2.25"));
                        std::vector<DbImageBlob> image = OneBlob(200000, uint32_t(2 + i));
                        out << InsertDbRecordValues(db, next, image) << '\n';
                    }
                    out << ui.messages.join(QLatin1Char('|'))
                               .replace(QLatin1Char('\n'), QLatin1Char(' '))
                               .toStdString()
                        << '\n';
                }
                out << OpenDescriptorsOn(file) << '\n';
                // Read by a connection of its own.
                out << RawSql(v, {QStringLiteral("SELECT COUNT(*) FROM TBMAINZY")})
                           .join(',')
                           .toStdString()
                    << '\n';
                out << RawSql(v, {QStringLiteral("SELECT COUNT(*) FROM TBIMGTX")})
                           .join(',')
                           .toStdString()
                    << '\n';
                return 0;
            });
        if (status == smalldisk::Unavailable)
            GTEST_SKIP() << "no private mount of a small disk here";
        ASSERT_EQ(status, 0);
        std::ifstream in(results);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines[0], "0") << "the full disk is told as a failure";
        // What failed, in words, before SQLite's own reason.
        EXPECT_EQ(lines[1].rfind(Text("ids_dberrinsert").toStdString(), 0), 0u) << lines[1];
        EXPECT_NE(lines[1].find("database or disk is full"), std::string::npos) << lines[1];
        EXPECT_EQ(lines[1].find("no transaction is active"), std::string::npos) << lines[1];
        EXPECT_EQ(lines[2], "1") << "the first record after room came back";
        EXPECT_EQ(lines[3], "1") << "the second record after room came back";
        EXPECT_EQ(lines[4], "") << "nothing is told of records that were stored";
        EXPECT_EQ(lines[5], "0") << "descriptors left on the file after the connection went";
        EXPECT_EQ(lines[6], "2");
        EXPECT_EQ(lines[7], "2");
    }
}

// The browser reads the records of a SQLite file on a disk that fills, and an image too large
// for the disk is refused: once the browser and the connection are gone (Disconnect), nothing
// of the program holds the file open, so the disk can be unmounted.
TEST(LiveTransactionsSqlite, AFailedChangeLeavesNoHandleOnTheFileAfterDisconnect)
{
    const LiveServer& sqlite = LiveServerNamed("SQLite");
    QTemporaryDir dir;
    const fs::path results = fs::path(dir.path().toStdString()) / "results.txt";
    const int status = smalldisk::Run(
        fs::path(dir.path().toStdString()) / "disk", 2 << 20, [&](const fs::path& disk) {
            CapturedDbUi ui;
            DbConnectionValues v = LiveValues(sqlite, QStringLiteral("held"));
            const fs::path file = disk / "held.db";
            v.database = QString::fromStdString(file.string());
            QFile created(v.database);
            if (!created.open(QIODevice::WriteOnly))
                return 1;
            created.close();
            std::ofstream out(results);
            {
                auto db = std::make_unique<CDb>();
                if (!ConnectDb(*db, v, true) || !CreateDbSchema(*db, StandardColumns()) ||
                    !db->LoadSchema())
                    return 2;
                for (int i = 0; i < 2; ++i) {
                    std::vector<DbFieldValue> kept = RecordValues(
                        *db, QStringLiteral("kept %1").arg(i), QStringLiteral("2.25"));
                    std::vector<DbImageBlob> image = OneBlob(20000, uint32_t(10 + i));
                    if (!InsertDbRecordValues(*db, kept, image))
                        return 3;
                }
                auto browser = std::make_unique<DbRecordQuery>(*db);
                browser->timeFrom = QDateTime::currentDateTime().addDays(-1);
                browser->timeTo = QDateTime::currentDateTime().addDays(1);
                DbPage page;
                out << int(browser->Requery(false, 1, page)) << '\n';
                {
                    std::ofstream filler(disk / "filler", std::ios::binary);
                    const std::vector<char> block(4096, 0);
                    while (filler.write(block.data(), std::streamsize(block.size())))
                        filler.flush();
                }
                for (const uint64_t bytes : {uint64_t(200000), uint64_t(24) << 20}) {
                    std::vector<DbFieldValue> refused =
                        RecordValues(*db, QStringLiteral("refused"), QStringLiteral("1.5"));
                    std::vector<DbImageBlob> image = OneBlob(bytes, 20);
                    out << InsertDbRecordValues(*db, refused, image) << '\n';
                }
                out << ui.messages.join(QLatin1Char('|'))
                           .replace(QLatin1Char('\n'), QLatin1Char(' '))
                           .toStdString()
                    << '\n';
                // Disconnect: the browser goes first, then the connection.
                browser.reset();
                db.reset();
            }
            out << OpenDescriptorsOn(file) << '\n';
            return 0;
        });
    if (status == smalldisk::Unavailable)
        GTEST_SKIP() << "no private mount of a small disk here";
    ASSERT_EQ(status, 0);
    std::ifstream in(results);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], std::to_string(int(DbRecordQuery::Outcome::Filled)));
    EXPECT_EQ(lines[1], "0");
    EXPECT_EQ(lines[2], "0");
    EXPECT_NE(lines[3].find("database or disk is full"), std::string::npos) << lines[3];
    EXPECT_EQ(lines[3].find("no transaction is active"), std::string::npos) << lines[3];
    EXPECT_EQ(lines[4], "0") << "descriptors left on the file after Disconnect";
}
