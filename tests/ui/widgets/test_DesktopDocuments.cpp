// Documents written for the user: where they are kept, what they are called, and what the user
// is told when the desktop has no program for them.
#include "WidgetTestApp.h"
#include "ui/widgets/DesktopDocuments.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    EXPECT_EQ(NewWrittenDocumentPath(QStringLiteral("Profile"), QStringLiteral(".xlsx")),
              QString());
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
