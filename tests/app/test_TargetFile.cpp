// Target file: round trip, digest and signature checks, hostile counts.
#include "app/TargetBox.h"
#include "app/TargetFile.h"
#include "tests/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray ReadTargetFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(TargetFile, RoundTripAndExactBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("orbelund.tgt");
    const QStringList names{"M31", QString::fromUtf8("Ω Cen"), ""};
    ASSERT_TRUE(WriteTargetFile(path, names));
    QStringList read;
    ASSERT_TRUE(ReadTargetFile(path, read));
    EXPECT_EQ(read, names);

    const QByteArray bytes = ReadTargetFile(path);
    // signature, count 3, then 4+6, 4+10, 4+0 bytes of names, then the digest
    ASSERT_EQ(bytes.size(), 16 + 4 + 10 + 14 + 4 + 16);
    EXPECT_EQ(bytes.left(4), QByteArray("\xE2\x14\x96\xC8", 4));
    EXPECT_EQ(bytes.mid(16, 4), QByteArray("\x03\x00\x00\x00", 4));
    EXPECT_EQ(bytes.mid(20, 10), QByteArray("\x03\x00\x00\x00M\x00"
                                            "3\x00"
                                            "1\x00",
                                            10));
    // The digest of count, lengths and names as md5sum computes it over those 34 bytes.
    EXPECT_EQ(bytes.right(16).toHex(), QByteArray("30a99afb0c68783d9967c0c7c289a4ed"));
}

TEST(TargetFile, FileMadeOutsideTheProgramIsRead)
{
    // Signature, count 1, "Moon" (4 units), and the digest md5sum gives for the 16 bytes
    // 01000000 04000000 4d006f006f006e00.
    const QByteArray file = QByteArray::fromHex("e21496c8da6cc24ea0fedc3e9a86c4ea"
                                                "01000000"
                                                "040000004d006f006f006e00"
                                                "1c830a4add017db95e43a2c4b886eea0");
    QTemporaryDir dir;
    const QString path = dir.filePath("outside.tgt");
    WriteAll(path, file);
    QStringList read;
    ASSERT_TRUE(ReadTargetFile(path, read));
    EXPECT_EQ(read, QStringList{"Moon"});
}

TEST(TargetFile, EmptyListIsValid)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("empty.tgt");
    ASSERT_TRUE(WriteTargetFile(path, {}));
    QStringList read{"stale"};
    EXPECT_TRUE(ReadTargetFile(path, read));
    EXPECT_TRUE(read.isEmpty());
}

TEST(TargetFile, DamagedFilesAreRefused)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.tgt");
    ASSERT_TRUE(WriteTargetFile(good, {"Jupiter", "Saturn"}));
    const QByteArray bytes = ReadTargetFile(good);

    struct Case {
        const char* what;
        QByteArray content;
    };
    QByteArray changedName = bytes;
    changedName[24] = 'j';
    QByteArray badSignature = bytes;
    badSignature[0] = 0;
    QByteArray hugeCount = bytes;
    hugeCount.replace(16, 4, QByteArray("\xFF\xFF\xFF\x7F", 4));
    QByteArray hugeLength = bytes;
    hugeLength.replace(20, 4, QByteArray("\xFF\xFF\xFF\xFF", 4));
    const Case cases[] = {
        {"one changed byte in a name", changedName},
        {"wrong signature", badSignature},
        {"truncated digest", bytes.left(bytes.size() - 1)},
        {"count beyond the bytes present", hugeCount},
        {"name length beyond the file", hugeLength},
        {"signature only", bytes.left(16)},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath("bad.tgt");
        WriteAll(path, c.content);
        QStringList read;
        EXPECT_FALSE(ReadTargetFile(path, read)) << c.what;
    }
    QStringList read;
    EXPECT_FALSE(ReadTargetFile(dir.filePath("missing.tgt"), read));
}

TEST(TargetFile, FailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.tgt");
    ASSERT_TRUE(WriteTargetFile(path, {"Moon"}));
    const QByteArray old = ReadTargetFile(path);

    // The write fails on the same path: a file-size limit below the new file's size stops
    // every write past it (also for root, where a read-only folder would not).
    QStringList longer;
    for (int i = 0; i < 20; ++i)
        longer << QStringLiteral("Target number %1").arg(i);
    bool written = true;
    {
        const FileSizeLimit full(100);
        ASSERT_TRUE(full.active());
        written = WriteTargetFile(path, longer);
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadTargetFile(path), old);
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("keep.tgt")});
}

TEST(TargetFile, TargetBoxItems)
{
    const QStringList targets{"Sun", "Moon", "NA"};
    struct Case {
        const char* current;
        int index;
    };
    // "NA" is no target even when a target has that name; a name not listed shows "ids_na".
    const Case cases[] = {{"Sun", 0}, {"Moon", 1}, {"NA", 3}, {"Mars", 3}, {"moon", 3}, {"", 3}};
    for (const Case& c : cases)
        EXPECT_EQ(TargetBoxIndex(targets, QString::fromLatin1(c.current)), c.index) << c.current;
    EXPECT_EQ(TargetBoxIndex({}, QStringLiteral("Sun")), 0);
    EXPECT_EQ(TargetOfBoxIndex(targets, 1), QStringLiteral("Moon"));
    EXPECT_EQ(TargetOfBoxIndex(targets, 3), QStringLiteral("NA"));
    EXPECT_EQ(TargetOfBoxIndex(targets, -1), QStringLiteral("NA"));
}
