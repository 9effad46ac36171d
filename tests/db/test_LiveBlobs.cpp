// Against the live servers: image blobs in and out of TBIMGTX, streamed in chunks, checked
// against the server's own length and digest of what it stored.
#include "db/DbImageBlob.h"
#include "db/DbRecords.h"
#include "db/OdbcStatement.h"

#include "LiveServers.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <random>

namespace {

// Blobs are written and read through the program's own functions, while lengths and digests are
// asked from the server with RawSql. An error made alike in writing and reading would therefore
// still show.
class LiveBlobsTest : public LiveDbTest {
protected:
    static DbImageBlob Blob(uint64_t size, uint32_t seed, const QString& name)
    {
        DbImageBlob b;
        b.size = size;
        // A size of 0 still allocates one byte, and the loop then fills nothing.
        b.data = std::make_unique<uint8_t[]>(size_t(std::max<uint64_t>(size, 1)));
        // The C++ standard fixes this generator's sequence, so a seed gives the same bytes on
        // every run and platform. The cast keeps the low eight bits of each number.
        std::mt19937 random(seed);
        for (uint64_t i = 0; i < size; ++i)
            b.data[i] = uint8_t(random());
        b.fileName = name;
        return b;
    }
    static QByteArray Md5(const DbImageBlob& b)
    {
        // Lower-case hex, the form in which the servers' MD5 function returns its digest.
        return QCryptographicHash::hash(
                   QByteArrayView(reinterpret_cast<const char*>(b.data.get()), qsizetype(b.size)),
                   QCryptographicHash::Md5)
            .toHex();
    }
    // A file database has no MD5: the bytes at its head, across the first chunk boundary and
    // at its tail, in hex, on both sides.
    static QString Slices(const DbImageBlob& b)
    {
        const QByteArray all(reinterpret_cast<const char*>(b.data.get()), qsizetype(b.size));
        // Starts 16 bytes before the end of the first chunk, so the 32 bytes taken from here lie
        // half in the first chunk and half in the second. A blob that ends earlier leaves this
        // part empty.
        const qsizetype boundary = qsizetype(OdbcStatement::ChunkSize) - 16;
        const qsizetype tail = std::min<qsizetype>(64, all.size());
        // SQLite's hex() returns upper-case digits, so this side has to match.
        return QString::fromLatin1((all.left(64).toHex() +
                                    (boundary < all.size() ? all.mid(boundary, 32).toHex() : "") +
                                    all.right(tail).toHex())
                                       .toUpper());
    }
    QStringList StoredDigest(const DbImageBlob& b) const
    {
        // SQLite counts bytes from 1, so the offset ChunkSize - 16 used in Slices becomes
        // ChunkSize - 15 here. The three parts must stay in the same order and of the same lengths
        // as there.
        if (server->kind == DbmsKind::Sqlite)
            return RawSql(values,
                          {QStringLiteral("SELECT hex(substr(CVAL, 1, 64)) || hex(substr(CVAL, "
                                          "%1, 32)) || hex(substr(CVAL, -64)) FROM TBIMGTX "
                                          "WHERE CID = '%2'")
                               .arg(OdbcStatement::ChunkSize - 15)
                               .arg(b.id)});
        return RawSql(values,
                      {QStringLiteral("SELECT MD5(CVAL) FROM TBIMGTX WHERE CID = '%1'").arg(b.id)});
    }
    QString Digest(const DbImageBlob& b) const
    {
        return server->kind == DbmsKind::Sqlite ? Slices(b) : QString::fromLatin1(Md5(b));
    }
    QString StoredLength(const QString& id) const
    {
        const QString length = server->kind == DbmsKind::PostgreSql ? QStringLiteral("OCTET_LENGTH")
                                                                    : QStringLiteral("LENGTH");
        const QStringList r = RawSql(
            values,
            {QStringLiteral("SELECT %1(CVAL) FROM TBIMGTX WHERE CID = '%2'").arg(length, id)});
        // A missing row gives a null string, which equals none of the expected numbers.
        return r.isEmpty() ? QString() : r.front();
    }
};
LIVE_SERVER_TESTS(LiveBlobsTest);

TEST_P(LiveBlobsTest, RoundTripsOfEverySize)
{
    // One byte (read with the length probe alone), one chunk and a little, and many chunks.
    const uint64_t sizes[] = {1, OdbcStatement::ChunkSize + 3, 3 * OdbcStatement::ChunkSize + 17};
    uint32_t seed = 1;
    for (uint64_t size : sizes) {
        DbImageBlob stored = Blob(size, seed++, QStringLiteral("O'Brien's \"shot\".jpg"));
        {
            // The block ends the transaction before the checks, since RawSql works from the
            // connection values and not through this connection.
            DbTransaction t(db->connection());
            ASSERT_NO_THROW(InsertDbBlob(*db, stored));
            t.commit();
        }
        // The insert has put a new id into the blob: 32 hex digits and 4 hyphens, in lower case.
        EXPECT_EQ(stored.id.size(), 36);
        EXPECT_EQ(stored.id, stored.id.toLower());
        EXPECT_EQ(StoredLength(stored.id), QString::number(size));
        EXPECT_EQ(StoredDigest(stored), QStringList{Digest(stored)});

        DbImageBlob read;
        // Only the id is given; the size, the bytes and the name must all come from the database.
        read.id = stored.id;
        ReadDbBlob(*db, read);
        // Stops here on a wrong size, because memcmp would otherwise read past the end of a
        // shorter buffer.
        ASSERT_EQ(read.size, size);
        EXPECT_EQ(std::memcmp(read.data.get(), stored.data.get(), size_t(size)), 0);
        EXPECT_EQ(read.fileName, stored.fileName);
    }
    EXPECT_TRUE(ui->messages.isEmpty()) << ui->messages.join(QLatin1Char('\n')).toStdString();
}

TEST_P(LiveBlobsTest, UpdateAndUnknownIds)
{
    DbImageBlob stored = Blob(1000, 7, QStringLiteral("a.png"));
    InsertDbBlob(*db, stored);
    DbImageBlob edited = Blob(5000, 8, QStringLiteral("ignored.png"));
    // The id alone decides which row is updated. The new bytes are longer than the old ones, so a
    // leftover length would show.
    edited.id = stored.id;
    ASSERT_TRUE(UpdateDbBlob(*db, edited));
    EXPECT_EQ(StoredLength(stored.id), QStringLiteral("5000"));
    DbImageBlob read;
    read.id = stored.id;
    ReadDbBlob(*db, read);
    EXPECT_EQ(read.fileName, QStringLiteral("a.png")); // the name stays
    ASSERT_EQ(read.size, 5000u);
    EXPECT_EQ(std::memcmp(read.data.get(), edited.data.get(), 5000), 0);

    // Saving an image back after its record went: refused with a message, not a silent update
    // of nothing.
    DbImageBlob gone = Blob(10, 1, QStringLiteral("gone.png"));
    gone.id = QStringLiteral("00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(UpdateDbBlob(*db, gone));
    EXPECT_EQ(ui->messages, QStringList{Text("ids_dbblobgone")});
    // Cleared so that the check at the end of the test covers only the reads that follow.
    ui->messages.clear();

    // An id naming no row: the blob keeps what it had and nothing is shown.
    DbImageBlob kept = Blob(3, 9, QStringLiteral("kept.png"));
    kept.id = QStringLiteral("00000000-0000-0000-0000-000000000000");
    ReadDbBlob(*db, kept);
    EXPECT_EQ(kept.size, 3u);
    EXPECT_EQ(kept.fileName, QStringLiteral("kept.png"));
    // An id that is SQL text is only a value.
    kept.id = QStringLiteral("' OR '1'='1");
    // Pasted into the statement, these quotes would make the condition true for the row stored
    // above and bring back "a.png". The unchanged name shows that the id is passed as a value.
    ReadDbBlob(*db, kept);
    EXPECT_EQ(kept.fileName, QStringLiteral("kept.png"));
    EXPECT_TRUE(ui->messages.isEmpty());
}

TEST_P(LiveBlobsTest, RecordWithImageFilesFromDisk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cell 'one'.tif"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(100000, 'q'));
    f.close();

    // Holds the user's columns only: v[k] belongs to columns[k + DbFirstUserColumn], so an index
    // from StandardColumn has to be reduced by the same amount.
    std::vector<DbFieldValue> v(db->columns.size() - DbFirstUserColumn);
    for (size_t k = 0; k < v.size(); ++k) {
        const DbValueKind kind = db->columns[k + DbFirstUserColumn].kind;
        // Dates, times and bits get a real value of their kind; the other kinds get an empty text.
        v[k].value = kind == DbValueKind::Timestamp ? QVariant(QDateTime::currentDateTime())
                     : kind == DbValueKind::Date    ? QVariant(QDate::currentDate())
                     : kind == DbValueKind::Bit     ? QVariant(false)
                                                    : QVariant(QString());
    }
    DbFieldValue& photo = v[StandardColumn("Photo") - DbFirstUserColumn];
    // An image cell needs both parts: the path as its value and the file's bytes in its blob.
    photo.value = path;
    ASSERT_TRUE(ReadFileIntoBlob(photo.blob, path));
    std::vector<DbImageBlob> images;
    images.push_back(Blob(777, 3, QStringLiteral("whole.jpg")));
    images.push_back(Blob(1, 4, QStringLiteral("tiny.jpg")));
    ASSERT_TRUE(InsertDbRecordValues(*db, v, images))
        << ui->messages.join(QLatin1Char('\n')).toStdString();

    const QStringList cimage = RawSql(values, {QStringLiteral("SELECT CIMAGE FROM TBMAINZY")});
    ASSERT_EQ(cimage.size(), 1);
    // The insert writes the new ids back into the vector, and the record lists them in the same
    // order, joined with ";".
    EXPECT_EQ(cimage.front(), images[0].id + QLatin1Char(';') + images[1].id);
    // PostgreSQL folds unquoted names to lower case, so the mixed-case column has to be quoted
    // there.
    const QStringList cell =
        RawSql(values, {QStringLiteral("SELECT %1 FROM TBMAINZY")
                            .arg(server->kind == DbmsKind::PostgreSql ? QStringLiteral("\"Photo\"")
                                                                      : QStringLiteral("Photo"))});
    ASSERT_EQ(cell.size(), 1);
    // The cell keeps the blob's id, a "*" and the file name without its folder.
    EXPECT_EQ(cell.front(), photo.blob.id + QStringLiteral("*cell 'one'.tif"));
    EXPECT_EQ(StoredLength(photo.blob.id), QStringLiteral("100000"));

    // Opening the cell writes a private copy under a safe name.
    DbImageBlob read;
    read.id = photo.blob.id;
    ReadDbBlob(*db, read);
    QTemporaryDir temp;
    const QString copy =
        WriteDbBlobToPrivateFile(read, temp.path(), QStringLiteral("cell 'one'.tif"));
    ASSERT_FALSE(copy.isEmpty());
    // The quotes are replaced only in the name of the copy on disk; the database keeps the name as
    // it was.
    EXPECT_TRUE(copy.endsWith(QStringLiteral("/cell _one_.tif")));
    EXPECT_EQ(QFileInfo(copy).size(), 100000);
}

TEST_P(LiveBlobsTest, AFailedRecordTakesItsBlobsBack)
{
    std::vector<DbFieldValue> v(db->columns.size() - DbFirstUserColumn);
    // The text cannot become an integer, so the record fails although its image is valid.
    v[StandardColumn("SampleCount") - DbFirstUserColumn].value = QStringLiteral("not a number");
    std::vector<DbImageBlob> images;
    images.push_back(Blob(100, 5, QStringLiteral("x.jpg")));
    EXPECT_FALSE(InsertDbRecordValues(*db, v, images));
    // The general message comes first, then an empty line and the actual reason.
    EXPECT_EQ(ui->messages, QStringList{Text("ids_dberrinsert") + QStringLiteral("\n\n") +
                                        Text("ids_integerinvalid")});
    // No blob may stay behind without a record that names it, so both tables must be empty.
    EXPECT_EQ(RawSql(values, {QStringLiteral("SELECT COUNT(*) FROM TBIMGTX")}),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(RawSql(values, {QStringLiteral("SELECT COUNT(*) FROM TBMAINZY")}),
              QStringList{QStringLiteral("0")});
}

} // namespace
