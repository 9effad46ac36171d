// Recording file names: numbered and time-stamp names, files that are there, the rename
// question and the limits handed to the recording.
#include "app/RecordFileName.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <vector>

namespace {

// GoogleTest's ASSERT macros need a void function, and a failure here leaves only this helper: the
// calling test goes on. The file stays empty and is closed when f goes out of scope.
void TouchRecordFile(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

QString NameOf(const std::optional<RecordFileChoice>& c)
{
    return c ? QFileInfo(c->path).fileName() : QStringLiteral("<none>");
}

} // namespace

TEST(RecordFileName, NumberedNamesSkipFilesThatAreThere)
{
    QTemporaryDir dir;
    RecordNaming n;
    n.folder = dir.path();
    n.format = 6;
    TouchRecordFile(dir.filePath(QStringLiteral("0001.ser")));
    uint32_t counter = 0;
    const QDateTime now(QDate(2022, 10, 11), QTime(21, 5, 7, 123));
    // No call here creates a file, so the names differ only through counter, which is passed by
    // reference and raised. From 0, number 1 is taken on disk and 2 is given, then 3.
    EXPECT_EQ(NameOf(MakeRecordFileName(n, counter, now, true, {})), "0002.ser");
    EXPECT_EQ(NameOf(MakeRecordFileName(n, counter, now, true, {})), "0003.ser");
    n.title = QStringLiteral("M42");
    n.container = 2;
    // The count goes on at 4 for the new title and container, although the folder holds no M42
    // file: a running counter does not start again for another kind.
    EXPECT_EQ(NameOf(MakeRecordFileName(n, counter, now, true, {})), "M42-0004.mp4");
    // After a call the counter holds the number last given out, not the next one.
    EXPECT_EQ(counter, 4u);
}

// A fresh start (counter 0) in a folder with gaps: the next recording comes after the highest
// number of its own kind (same title, same container), never into a gap, so the newest file has
// the highest number. Files of another title or container, or not numbered, do not count.
TEST(RecordFileName, NumberedNamesFollowTheHighestNumberInTheFolder)
{
    const QDateTime now(QDate(2022, 10, 11), QTime(21, 5, 7));
    // "there" lists the files made before the call. Two digits (cap-12) or a letter after the
    // digits (0007b) do not make a numbered name, so that row starts at 0001. Five digits do
    // count: 12345 gives 12346.
    struct Case {
        const char* what;
        const char* title;
        int32_t container;
        std::vector<const char*> there;
        const char* next;
    } const cases[] = {
        {"a gap below the highest", "cap", 0, {"cap-0001.ser", "cap-0002.ser", "cap-0005.ser"},
         "cap-0006.ser"},
        {"no title", "", 0, {"0001.ser", "0009.ser"}, "0010.ser"},
        {"another title", "cap", 0, {"moon-0007.ser", "cap-0002.ser"}, "cap-0003.ser"},
        {"another container", "cap", 2, {"cap-0007.ser", "cap-0002.mp4"}, "cap-0003.mp4"},
        {"not numbered", "cap", 0, {"cap-0007b.ser", "cap-12.ser", "cap-notes.ser"},
         "cap-0001.ser"},
        {"five digits", "cap", 0, {"cap-12345.ser"}, "cap-12346.ser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each row keeps the numbers of earlier rows from raising the highest
        // one.
        QTemporaryDir dir;
        for (const char* name : c.there)
            TouchRecordFile(dir.filePath(QString::fromLatin1(name)));
        RecordNaming n;
        n.folder = dir.path();
        n.format = 6;
        n.title = QString::fromLatin1(c.title);
        n.container = c.container;
        // Back to 0 for each row, so that the number can come from the folder alone.
        uint32_t counter = 0;
        EXPECT_EQ(NameOf(MakeRecordFileName(n, counter, now, false, {})), c.next);
    }
}

TEST(RecordFileName, TimeStampNamesInOneSecondGetANumber)
{
    QTemporaryDir dir;
    RecordNaming n;
    n.folder = dir.path();
    n.format = 1; // yyyyMMddhhmmss
    n.container = 1;
    uint32_t counter = 0;
    const QDateTime now(QDate(2022, 10, 11), QTime(21, 5, 7));
    const auto first = MakeRecordFileName(n, counter, now, true, {});
    EXPECT_EQ(NameOf(first), "20221011210507.avi");
    // The call does not create the file itself. Without this one on disk the next call, with the
    // same time, would find the plain name still free.
    TouchRecordFile(first->path);
    EXPECT_EQ(NameOf(MakeRecordFileName(n, counter, now, true, {})), "20221011210507(1).avi");
    n.title = QStringLiteral("Moon");
    // With a time stamp the title stands directly before the digits, without the hyphen that
    // numbered names have.
    TouchRecordFile(dir.filePath(QStringLiteral("Moon20221011210507.avi")));
    EXPECT_EQ(NameOf(MakeRecordFileName(n, counter, now, true, {})), "Moon20221011210507(1).avi");
    EXPECT_EQ(counter, 0u) << "time-stamp names use no number";
}

TEST(RecordFileName, RenameQuestionAndLimits)
{
    QTemporaryDir dir;
    RecordNaming n;
    n.folder = dir.path();
    n.format = 6;
    n.showRename = true;
    n.limitTimeOn = true;
    n.limitTime = 90;
    n.limitFrame = 500; // not switched on: no frame limit
    uint32_t counter = 0;
    const QDateTime now = QDateTime::currentDateTime();
    QString asked;
    // The proposal is noted as well as answered, so "asked" shows both that the question came and
    // what it offered.
    auto answer = [&](const QString& proposed) -> std::optional<QString> {
        asked = proposed;
        return QStringLiteral("jupiter");
    };
    // The name the user types is checked against the folder too: with this file there, "jupiter"
    // becomes "jupiter(1)".
    TouchRecordFile(dir.filePath(QStringLiteral("jupiter.ser")));
    const auto c = MakeRecordFileName(n, counter, now, true, answer);
    EXPECT_EQ(asked, "0001") << "the name without its extension is proposed";
    EXPECT_EQ(NameOf(c), "jupiter(1).ser");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->seconds, 90u);
    EXPECT_EQ(c->frames, 0u);
    // Cancelled: nothing; batches never ask.
    EXPECT_FALSE(MakeRecordFileName(n, counter, now, true,
                                    [](const QString&) { return std::optional<QString>(); }));
    asked.clear();
    // The two calls before used up 1 (renamed to jupiter) and 2 (cancelled). A cancelled question
    // does not give its number back, so this one is 3.
    EXPECT_EQ(NameOf(MakeRecordFileName(n, counter, now, false, answer)), "0003.ser");
    EXPECT_TRUE(asked.isEmpty());
}
