// Program name and folder from argv[0], side-file lookup order, and the per-process temporary
// folder.
#include "app/MainFrame.h"
#include "app/ProgramPaths.h"
#include "platform/win/FileNameText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(ProgramPaths, NameAndFolderFromArgv0)
{
    struct Case {
        QString argv0;
        QString name, folder;
    };
    const Case cases[] = {
        // A link keeps its own name: that is how the astronomy edition finds its OEM file.
        {QStringLiteral("/opt/x/bin/stellune"), QStringLiteral("stellune"),
         QStringLiteral("/opt/x/bin")},
        {QStringLiteral("/opt/x/bin/../bin/orbelund"), QStringLiteral("orbelund"),
         QStringLiteral("/opt/x/bin")},
        // Started through PATH: the folder the system reports.
        {QStringLiteral("orbelund"), QStringLiteral("orbelund"), QStringLiteral("/usr/lib/orb")},
    };
    for (const Case& c : cases) {
        const ProgramPaths p = ProgramPathsFromArgv0(c.argv0, QStringLiteral("/usr/lib/orb"));
        EXPECT_EQ(p.name, c.name) << c.argv0.toStdString();
        EXPECT_EQ(p.folder, c.folder) << c.argv0.toStdString();
    }
}

TEST(ProgramPaths, SideFileParentFolderFirst)
{
    QTemporaryDir root;
    const QString bin = root.path() + QStringLiteral("/bin");
    QDir().mkpath(bin);
    const ProgramPaths paths{QStringLiteral("stellune"), bin};
    // Neither exists: the program folder's path, so a message can name it.
    EXPECT_EQ(FindProgramSideFile(paths, QStringLiteral(".exml")),
              bin + QStringLiteral("/stellune.exml"));
    QFile(bin + QStringLiteral("/stellune.exml")).open(QIODevice::WriteOnly);
    EXPECT_EQ(FindProgramSideFile(paths, QStringLiteral(".exml")),
              bin + QStringLiteral("/stellune.exml"));
    QFile(root.path() + QStringLiteral("/stellune.exml")).open(QIODevice::WriteOnly);
    EXPECT_EQ(FindProgramSideFile(paths, QStringLiteral(".exml")),
              root.path() + QStringLiteral("/stellune.exml"));
    // Another program name never picks up this one's file.
    EXPECT_EQ(FindProgramSideFile({QStringLiteral("orbelund"), bin}, QStringLiteral(".exml")),
              bin + QStringLiteral("/orbelund.exml"));
}

TEST(ProgramPaths, ExitRemovesOnlyItsOwnTemporaryFolder)
{
    const QString mine = ProcessTempFolder(QStringLiteral("TempTest"), 111);
    const QString other = ProcessTempFolder(QStringLiteral("TempTest"), 222);
    EXPECT_NE(mine, other);
    ASSERT_TRUE(QDir().mkpath(mine + QStringLiteral("/sub")));
    ASSERT_TRUE(QDir().mkpath(other));
    QFile(mine + QStringLiteral("/sub/a.tif")).open(QIODevice::WriteOnly);

    // A folder that is not this process's own is refused, also the product's shared name.
    EXPECT_FALSE(RemoveProcessTempFolder(other, QStringLiteral("TempTest"), 111));
    EXPECT_FALSE(RemoveProcessTempFolder(QDir::tempPath() + QStringLiteral("/TempTest"),
                                         QStringLiteral("TempTest"), 111));
    EXPECT_TRUE(QDir(other).exists());

    EXPECT_TRUE(RemoveProcessTempFolder(mine, QStringLiteral("TempTest"), 111));
    EXPECT_FALSE(QDir(mine).exists());
    EXPECT_TRUE(QDir(other).exists());
    QDir(other).removeRecursively();
    // A product name cannot lead out of the temporary folder.
    EXPECT_EQ(QFileInfo(ProcessTempFolder(QStringLiteral("../x"), 1)).dir().path(),
              QDir::tempPath());
}

// A process number that no process has now: a child that has ended and been reaped.
qint64 EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// The folders instances left behind are removed at start: only the product's own, of processes
// that are gone, real folders of this user; what a link inside points to stays.
TEST(ProgramPaths, StartRemovesTheTemporaryFoldersOfEndedInstances)
{
    const QString product = QStringLiteral("StaleTest");
    const qint64 gone = EndedProcess(), other = EndedProcess();
    const qint64 own = ::getpid(), running = ::getppid();
    const QString outside = QDir::tempPath() + QStringLiteral("/StaleTest outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    QFile(outside + QStringLiteral("/keep.tif")).open(QIODevice::WriteOnly);

    // Left by an ended instance: files, one named by bytes that are not text, a link out.
    const QString left = ProcessTempFolder(product, gone);
    ASSERT_TRUE(QDir().mkpath(left + QStringLiteral("/db-1")));
    ::close(::open((EncodeFileNameQt(left) + "/report\xff.docx").constData(), O_CREAT | O_WRONLY, 0600));
    ASSERT_TRUE(QFile::link(outside, left + QStringLiteral("/db-1/link")));
    // Kept: this instance's own, a running one's, a link in place of a folder, names of other
    // products or not made by the rule.
    const QStringList kept = {ProcessTempFolder(product, own), ProcessTempFolder(product, running),
                              ProcessTempFolder(QStringLiteral("Other"), gone),
                              QDir::tempPath() + QStringLiteral("/StaleTest-12ab"),
                              QDir::tempPath() + QStringLiteral("/StaleTest-")};
    for (const QString& folder : kept)
        ASSERT_TRUE(QDir().mkpath(folder));
    const QString linked = ProcessTempFolder(product, other);
    ASSERT_TRUE(QFile::link(outside, linked));

    EXPECT_EQ(RemoveStaleProcessTempFolders(product, own), QStringList{left});
    EXPECT_FALSE(EntryExists(left));
    for (const QString& folder : kept)
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.tif")));
    for (const QString& folder : kept + QStringList{linked, outside})
        RemovePathTree(folder);
}

TEST(ProgramPaths, HelpDocumentForTheLanguage)
{
    QTemporaryDir help;
    EXPECT_EQ(FindHelpFile(help.path(), QStringLiteral("en")), QString());
    QFile(help.path() + QStringLiteral("/en.pdf")).open(QIODevice::WriteOnly);
    // Only the English document: every language opens it.
    EXPECT_EQ(FindHelpFile(help.path(), QStringLiteral("de")),
              help.path() + QStringLiteral("/en.pdf"));
    QFile(help.path() + QStringLiteral("/de.pdf")).open(QIODevice::WriteOnly);
    EXPECT_EQ(FindHelpFile(help.path(), QStringLiteral("de")),
              help.path() + QStringLiteral("/de.pdf"));
    EXPECT_EQ(FindHelpFile(help.path(), QStringLiteral("en")),
              help.path() + QStringLiteral("/en.pdf"));
    EXPECT_EQ(FindHelpFile(QString(), QStringLiteral("en")), QString());
}
