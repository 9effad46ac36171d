// A change that fails inside its transaction, against the live servers and a SQLite file on a
// disk that fills: the failure is told, nothing of it is kept, and the next change runs in a
// transaction of its own and is told as it went.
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

// A SQLite file on a disk that fills: the record that meets the full disk is told ("database or
// disk is full") and not kept; once there is room again, each record is stored once and told as
// stored, so a user who tries again never stores it twice.
TEST(LiveTransactionsSqlite, AFullDiskIsToldAndTheNextRecordsAreStoredOnceAndToldTruly)
{
    // The servers are read before the child starts: it names the fixture by its parent.
    const LiveServer& sqlite = LiveServerNamed("SQLite");
    QTemporaryDir dir;
    const fs::path results = fs::path(dir.path().toStdString()) / "results.txt";
    const int status =
        smalldisk::Run(fs::path(dir.path().toStdString()) / "disk", 2 << 20, [&](const fs::path& disk) {
            CapturedDbUi ui;
            DbConnectionValues v = LiveValues(sqlite, QStringLiteral("full"));
            v.database = QString::fromStdString((disk / "full.db").string());
            QFile file(v.database);
            if (!file.open(QIODevice::WriteOnly))
                return 1;
            file.close();
            CDb db;
            if (!ConnectDb(db, v, true) || !CreateDbSchema(db, StandardColumns()) ||
                !db.LoadSchema())
                return 2;
            // Fill the disk to its last byte.
            {
                std::ofstream filler(disk / "filler", std::ios::binary);
                const std::vector<char> block(4096, 0);
                while (filler.write(block.data(), std::streamsize(block.size())))
                    filler.flush();
            }
            std::ofstream out(results);
            std::vector<DbFieldValue> first =
                RecordValues(db, QStringLiteral("first"), QStringLiteral("1.25"));
            std::vector<DbImageBlob> firstImage = OneBlob(200000, 1);
            out << InsertDbRecordValues(db, first, firstImage) << '\n';
            out << ui.messages.join(QLatin1Char('|')).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString()
                << '\n';
            ui.messages.clear();
            fs::remove(disk / "filler");
            for (int i = 0; i < 2; ++i) {
                std::vector<DbFieldValue> next =
                    RecordValues(db, QStringLiteral("next %1").arg(i), QStringLiteral("2.25"));
                std::vector<DbImageBlob> image = OneBlob(200000, uint32_t(2 + i));
                out << InsertDbRecordValues(db, next, image) << '\n';
            }
            out << ui.messages.join(QLatin1Char('|')).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString()
                << '\n';
            // Read by a connection of its own.
            out << RawSql(v, {QStringLiteral("SELECT COUNT(*) FROM TBMAINZY")}).join(',').toStdString()
                << '\n';
            out << RawSql(v, {QStringLiteral("SELECT COUNT(*) FROM TBIMGTX")}).join(',').toStdString()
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
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "0") << "the full disk is told as a failure";
    // What failed, in words, before SQLite's own reason.
    EXPECT_EQ(lines[1].rfind(Text("ids_dberrinsert").toStdString(), 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("database or disk is full"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "1") << "the first record after room came back";
    EXPECT_EQ(lines[3], "1") << "the second record after room came back";
    EXPECT_EQ(lines[4], "") << "nothing is told of records that were stored";
    EXPECT_EQ(lines[5], "2");
    EXPECT_EQ(lines[6], "2");
}
