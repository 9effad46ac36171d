// Whole-file writes and copies: the file appears whole or not at all, with the permissions a
// document gets, and a failure gives the system's reason.
#include "platform/win/WholeFileWrite.h"
#include "tests/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

// Exercises whole-file writes, copies and the folder check on real files in temporary directories,
// comparing content, permissions, folder listings and the reported reason. Failures are provoked
// in two ways: a scoped file-size limit makes writes fail with EFBIG, and absent paths give
// ENOENT. The failing cases share one target that must still read "old" after each of them, so no
// case depends on the one before.
QByteArray ContentOf(const QString& path)
{
    QFile f(path);
    // The marker keeps a file that cannot be opened apart from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString Text(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Qt reports the owner and the current user as separate flags, so both are listed; the mode is
// 0644.
const QFile::Permissions kDocument = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                     QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
const QFile::Permissions kPrivate =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;

TEST(WholeFileWrite, NewFilesAreDocumentsAndReplacedOnesKeepTheirPermissions)
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("fresh.csv"));
    QString reason;
    ASSERT_TRUE(WriteWholeFile(fresh, "a,b\r\n", &reason)) << reason.toStdString();
    EXPECT_EQ(ContentOf(fresh), "a,b\r\n");
    EXPECT_EQ(QFile::permissions(fresh), kDocument);

    const QString kept = dir.filePath(QStringLiteral("private.txt"));
    ASSERT_TRUE(WriteWholeFile(kept, "old", &reason));
    // Narrowed to 0600 between the two writes, so that the second has something other than the
    // default to keep.
    ASSERT_TRUE(QFile::setPermissions(kept, kPrivate));
    ASSERT_TRUE(WriteWholeFile(kept, "new", &reason));
    EXPECT_EQ(ContentOf(kept), "new");
    EXPECT_EQ(QFile::permissions(kept), kPrivate);

    const QString copy = dir.filePath(QStringLiteral("copy.csv"));
    ASSERT_TRUE(CopyWholeFile(fresh, copy, &reason)) << reason.toStdString();
    EXPECT_EQ(ContentOf(copy), "a,b\r\n");
    // Hidden entries are listed too, so a temporary file left behind under a dot name would fail
    // the comparison.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("copy.csv"), QStringLiteral("fresh.csv"),
                           QStringLiteral("private.txt")}));
}

TEST(WholeFileWrite, FailuresKeepTheOldFileAndGiveTheSystemsReason)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target.bin"));
    QString reason;
    ASSERT_TRUE(WriteWholeFile(target, "old", &reason));
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    // Twice the 100000-byte limit set below, and written before that limit applies.
    ASSERT_TRUE(WriteWholeFile(source, QByteArray(200000, 's'), &reason));
    struct Case {
        const char* what;
        std::function<bool(QString*)> write;
        int code;
    };
    const Case cases[] = {
        {"write past the limit",
         [&](QString* why) { return WriteWholeFile(target, QByteArray(200000, 'n'), why); }, EFBIG},
        {"copy past the limit", [&](QString* why) { return CopyWholeFile(source, target, why); },
         EFBIG},
        {"copy of a file that is not there",
         [&](QString* why) {
             // The target exists here, so a copy that emptied it before opening its source would
             // be caught.
             return CopyWholeFile(dir.filePath(QStringLiteral("none")), target, why);
         },
         ENOENT},
        {"into a folder that is not there",
         [&](QString* why) {
             return WriteWholeFile(dir.filePath(QStringLiteral("none/target.bin")), "x", why);
         },
         ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Neighbouring cases expect the same text, so a reason left from the last one could hide a
        // missing one.
        reason.clear();
        bool written = true;
        {
            // The limit lives only for this block, so the checks and the next case start without
            // it.
            const FileSizeLimit limit(100000);
            ASSERT_TRUE(limit.active());
            written = c.write(&reason);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(reason, Text(c.code));
        EXPECT_EQ(ContentOf(target), "old");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("source.bin"), QStringLiteral("target.bin")}));
    }
}

TEST(WholeFileWrite, FolderWriteProblemNamesAFullFolderAndLeavesNothing)
{
    QTemporaryDir dir;
    EXPECT_EQ(FolderWriteProblem(dir.path()), QString());
    {
        const FileSizeLimit limit(100);
        ASSERT_TRUE(limit.active());
        // EFBIG can only come from really writing past 100 bytes, so a look at the folder's
        // permissions would not pass.
        EXPECT_EQ(FolderWriteProblem(dir.path()), Text(EFBIG));
    }
    EXPECT_EQ(FolderWriteProblem(dir.filePath(QStringLiteral("none"))), Text(ENOENT));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
