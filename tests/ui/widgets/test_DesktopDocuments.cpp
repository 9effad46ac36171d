// Documents written for the user: where they are kept, what they are called, and what the user
// is told when the desktop has no program for them.
#include "WidgetTestApp.h"
#include "platform/win/FileNameText.h"
#include "ui/widgets/DesktopDocuments.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const auto* const kDesktopDocumentsApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

bool WaitUntil(const std::function<bool()>& done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class DesktopDocuments : public ::testing::Test {
protected:
    void SetUp() override { SetWrittenDocumentFolder(dir.filePath(QStringLiteral("Reports"))); }
    void TearDown() override
    {
        SetWrittenDocumentFolder({});
        SetDesktopOpener({});
    }
    // A stand-in for the desktop's opener that ends with the code (3: no program for the file).
    QString Opener(int exitCode)
    {
        const QString path = dir.filePath(QStringLiteral("opener%1").arg(exitCode));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nexit %1\n").arg(exitCode).toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QTemporaryDir dir;
    std::unique_ptr<QTemporaryDir> lang = UseTestLanguage(
        "en",
        {{"en",
          {{"ids_noexcel", "No spreadsheet program."}, {"ids_filesavedas", "Saved as:\n%1"}}}});
};

} // namespace

TEST_F(DesktopDocuments, ANewDocumentIsNamedAfterWhatItHoldsAndTheTime)
{
    const QDateTime before = QDateTime::currentDateTime();
    const QString first =
        NewWrittenDocumentPath(QStringLiteral("Measurement sheet"), QStringLiteral(".xlsx"));
    // The folder is made on the way; the name reads "<stem> <date> <time>.xlsx".
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Reports"))).isDir());
    EXPECT_EQ(QFileInfo(first).absolutePath(), dir.filePath(QStringLiteral("Reports")));
    const QRegularExpression pattern(QStringLiteral(
        "^Measurement sheet (\\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d)\\.xlsx$"));
    const QRegularExpressionMatch m = pattern.match(QFileInfo(first).fileName());
    ASSERT_TRUE(m.hasMatch()) << first.toStdString();
    const QDateTime stamp =
        QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    EXPECT_LE(std::abs(stamp.secsTo(before)), 2);

    // A name that is taken gets a number; nothing already there is overwritten.
    QFile taken(first);
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    const QString second =
        NewWrittenDocumentPath(QStringLiteral("Measurement sheet"), QStringLiteral(".xlsx"));
    if (QFileInfo(second).fileName().startsWith(QFileInfo(first).completeBaseName())) {
        EXPECT_EQ(QFileInfo(second).fileName(),
                  QFileInfo(first).completeBaseName() + QStringLiteral(" (2).xlsx"));
    }
    EXPECT_NE(second, first);

    // A stem is a name only: it never leads into another folder.
    const QString odd =
        NewWrittenDocumentPath(QStringLiteral("../up/and:away"), QStringLiteral(".docx"));
    EXPECT_EQ(QFileInfo(odd).absolutePath(), dir.filePath(QStringLiteral("Reports")));
    EXPECT_TRUE(QFileInfo(odd).fileName().startsWith(QStringLiteral(".._up_and_away ")));
}

TEST_F(DesktopDocuments, AFolderThatCannotBeMadeGivesNoPath)
{
    // A file stands where the folder should be.
    QFile blocker(dir.filePath(QStringLiteral("Reports")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString why;
    EXPECT_EQ(NewWrittenDocumentPath(QStringLiteral("Profile"), QStringLiteral(".xlsx"), &why),
              QString());
    EXPECT_EQ(why, QString::fromLocal8Bit(std::strerror(ENOTDIR)));
}

TEST_F(DesktopDocuments, WithoutAProgramForTheFileTheUserLearnsWhereItIs)
{
    const QString path = NewWrittenDocumentPath(QStringLiteral("Profile"), QStringLiteral(".xlsx"));
    struct Case {
        const char* what;
        QString opener;
        bool told;
    };
    const Case cases[] = {
        {"the desktop has no program for it", Opener(3), true},
        {"there is no opener at all", dir.filePath(QStringLiteral("no-such-opener")), true},
        {"the program opened it", Opener(0), false},
    };
    for (const Case& c : cases) {
        CaughtMessages messages;
        SetDesktopOpener(c.opener);
        OpenWrittenDocument(path, QStringLiteral("No spreadsheet program."), nullptr);
        if (c.told) {
            ASSERT_TRUE(WaitUntil([&] { return !messages.shown.empty(); })) << c.what;
            ASSERT_EQ(messages.shown.size(), 1u) << c.what;
            EXPECT_EQ(messages.shown[0].first, MsgIcon::Exclamation) << c.what;
            EXPECT_EQ(messages.shown[0].second,
                      QStringLiteral("No spreadsheet program.\n\nSaved as:\n") + path)
                << c.what;
        } else {
            // The opener ends quickly; nothing is said once it has.
            WaitUntil([] { return false; }, 1500);
            EXPECT_TRUE(messages.shown.empty()) << c.what;
        }
    }
}

TEST_F(DesktopDocuments, TheOpenerIsHandedTheFileByItsBytes)
{
    // A document in a folder whose name is not text; the opener copies what its argument names.
    const QByteArray folder = EncodeFileNameQt(dir.path()) + "/bad\xff\xfe" "dir";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const QByteArray file = folder + "/report\xe9.docx";
    {
        // By its bytes: QFile would name the file with U+FFFD in their place.
        const int fd = ::open(file.constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "the document", 12), 12);
        ::close(fd);
    }
    const QString argument = dir.filePath(QStringLiteral("argument"));
    const QString copy = dir.filePath(QStringLiteral("copy"));
    const QString opener = dir.filePath(QStringLiteral("copying-opener"));
    {
        QFile f(opener);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\ncat \"$1\" > '%2'\n")
                    .arg(argument, copy)
                    .toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    CaughtMessages messages;
    bool failed = false;
    OpenWithDesktopProgram(DecodeFileNameQt(file), [&] { failed = true; }, opener);
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo(copy).size() == 12; }));
    QFile got(copy);
    QFile named(argument);
    ASSERT_TRUE(named.open(QIODevice::ReadOnly));
    EXPECT_EQ(named.readAll(), file);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), "the document");
    WaitUntil([] { return false; }, 300); // the opener has ended: nothing to tell
    EXPECT_FALSE(failed);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(RemovePathTree(DecodeFileNameQt(folder)));
}
