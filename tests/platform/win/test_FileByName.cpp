// Files opened, read, removed, renamed, listed and asked about by the bytes of their names; the
// folders of the environment by theirs.
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A folder of the test with an entry of odd bytes in it, seen through std::filesystem, which
// works on the bytes as they are.
struct OddFolder {
    QTemporaryDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    QByteArray root = EncodeFileNameQt(dir.path());
    // path() gives the program's text for an entry and native() its raw bytes for std::filesystem.
    // Both lead to the same entry, so a test can act through one and check through the other.
    QString path(const char* name) const { return DecodeFileNameQt(root + '/' + name); }
    fs::path native(const char* name) const { return fs::path(root.toStdString()) / name; }
    // A file that cannot be opened reads as "" just like an empty one, so a caller that expects ""
    // has to know by other means that the file is there.
    std::string read(const char* name) const
    {
        std::ifstream in(native(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The body runs before dir is destroyed, so the entries with odd bytes are gone by the time
    // QTemporaryDir cleans up after itself.
    ~OddFolder() { RemovePathTree(dir.path()); }
};

// Expected reasons are taken from strerror instead of being written out, so the comparisons do not
// depend on the language of the system's messages.
QString Reason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

// Each way of opening reaches the file of the odd name itself, and a failure gives the system's
// reason.
TEST(FileByName, OpeningReachesTheFileOfTheNameItself)
{
    const OddFolder f;
    const QString odd = f.path("log\xff.csv");
    {
        // The block ends the QFile, which flushes and closes it. read() opens the file on its own
        // and could miss bytes still held in the QFile's buffer.
        QFile file;
        ASSERT_TRUE(OpenFileByName(file, odd, QIODevice::WriteOnly));
        file.write("one\n");
    }
    EXPECT_EQ(f.read("log\xff.csv"), "one\n");
    {
        QFile file;
        ASSERT_TRUE(OpenFileByName(file, odd, QIODevice::WriteOnly | QIODevice::Append));
        file.write("two\n");
    }
    EXPECT_EQ(f.read("log\xff.csv"), "one\ntwo\n");
    {
        QFile file;
        ASSERT_TRUE(OpenFileByName(file, odd, QIODevice::ReadWrite));
        EXPECT_EQ(file.readAll(), QByteArray("one\ntwo\n")) << "read and write keeps the content";
        // Two lines of four bytes each, "one\n" and "two\n".
        EXPECT_EQ(file.size(), 8);
    }
    {
        QFile file;
        // Nothing is written here: opening with WriteOnly and without Append is enough to empty
        // the file.
        ASSERT_TRUE(OpenFileByName(file, odd, QIODevice::WriteOnly));
    }
    EXPECT_EQ(f.read("log\xff.csv"), "") << "writing alone starts the file afresh";
    {
        QFile file;
        // ReadWrite on a name that does not exist yet makes the file.
        ASSERT_TRUE(OpenFileByName(file, f.path("new\xfe"), QIODevice::ReadWrite));
    }
    EXPECT_TRUE(fs::is_regular_file(f.native("new\xfe")));

    QFile missing;
    QString why;
    EXPECT_FALSE(OpenFileByName(missing, f.path("gone\xff"), QIODevice::ReadOnly, &why));
    EXPECT_EQ(why, Reason(ENOENT));
    EXPECT_FALSE(missing.isOpen());
    // A failed open for reading must not leave an empty file behind.
    EXPECT_FALSE(fs::exists(f.native("gone\xff")));
}

TEST(FileByName, WholeFilesAreReadWithinTheirLimit)
{
    const OddFolder f;
    std::ofstream(f.native("a\xff")) << "0123456789";
    // The limit is inclusive: ten bytes pass a limit of 10, while a limit of 9 gives no content at
    // all, not the first nine bytes.
    EXPECT_EQ(ReadFileByName(f.path("a\xff"), 10), std::optional<QByteArray>("0123456789"));
    QString why;
    EXPECT_EQ(ReadFileByName(f.path("a\xff"), 9, &why), std::nullopt);
    EXPECT_EQ(why, Reason(EFBIG));
    // why still holds the EFBIG text from the call before, so the next check also shows that each
    // failure sets it anew.
    EXPECT_EQ(ReadFileByName(f.path("none"), 9, &why), std::nullopt);
    EXPECT_EQ(why, Reason(ENOENT));
}

// Removing takes a file or a link, never a folder; renaming replaces; what the system says of
// an entry follows links.
TEST(FileByName, RemovingRenamingAndAskingByTheBytes)
{
    const OddFolder f;
    std::ofstream(f.native("file\xff")) << "12345";
    fs::create_directory(f.native("folder\xff"));
    fs::create_symlink(f.native("file\xff"), f.native("link\xff"));
    std::ofstream(f.native("other")) << "x";

    const std::optional<FileFacts> facts = FileFactsOf(f.path("link\xff"));
    ASSERT_TRUE(facts);
    // The five bytes of "12345" in the target, not the length of the path stored in the link.
    EXPECT_EQ(facts->size, 5);
    EXPECT_FALSE(facts->isFolder);
    struct stat st {};
    ASSERT_EQ(::stat(f.native("file\xff").c_str(), &st), 0);
    // Nanoseconds are cut, not rounded, to milliseconds: 12 s and 345678901 ns give 12345. The
    // seconds are widened to qint64 before they are multiplied.
    EXPECT_EQ(facts->modified.toMSecsSinceEpoch(),
              qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
    EXPECT_TRUE(FileFactsOf(f.path("folder\xff"))->isFolder);
    EXPECT_FALSE(FileFactsOf(f.path("none")));

    QString why;
    EXPECT_FALSE(RemoveFileByName(f.path("folder\xff"), &why));
    EXPECT_EQ(why, Reason(EISDIR));
    EXPECT_TRUE(fs::is_directory(f.native("folder\xff")));
    EXPECT_TRUE(RemoveFileByName(f.path("link\xff")));
    // symlink_status asks about the entry itself. A plain exists() follows the link and would also
    // call a link gone when only its target was missing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.native("link\xff"))));
    EXPECT_TRUE(fs::exists(f.native("file\xff"))) << "the link went, not what it points to";

    // The target already exists with "12345" in it, and after the rename it holds the "x" of the
    // source.
    EXPECT_TRUE(RenamePath(f.path("other"), f.path("file\xff")));
    EXPECT_EQ(f.read("file\xff"), "x");
    EXPECT_FALSE(fs::exists(f.native("other")));
    EXPECT_FALSE(RenamePath(f.path("none"), f.path("x"), &why));
    EXPECT_EQ(why, Reason(ENOENT));
}

// Files of a folder by wildcard: case as file choosers take it, folders and hidden files left
// out, links to files kept.
TEST(FileByName, FolderFilesMatchTheirPatterns)
{
    const OddFolder f;
    // B.PNG has to match *.png in spite of its case, .hidden.png matches but is hidden, and
    // notes.txt fits neither pattern.
    for (const char* name : {"a\xff.png", "B.PNG", ".hidden.png", "c.tif", "notes.txt"})
        std::ofstream(f.native(name)) << "x";
    // A folder whose name fits the pattern, to show that the kind of entry counts as well as its
    // name.
    fs::create_directory(f.native("dir.png"));
    fs::create_symlink(f.native("c.tif"), f.native("link.tif"));
    QStringList names =
        FolderFileNames(f.dir.path(), {QStringLiteral("*.png"), QStringLiteral("*.tif")});
    // The listing promises no order, so it is sorted. The comparison goes by character code, which
    // puts "B" (0x42) before "a" (0x61).
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("B.PNG"), DecodeFileNameQt("a\xff.png"),
                                  QStringLiteral("c.tif"), QStringLiteral("link.tif")}));
}

// Names made unique in a folder of odd bytes are there, distinct, and private; a temporary folder
// goes with all it holds.
TEST(FileByName, UniqueNamesAndTemporaryFolders)
{
    const OddFolder f;
    fs::create_directory(f.native("tmp\xff"));
    const QString folder = f.path("tmp\xff");
    const QString one = MakeUniqueFile(folder, QStringLiteral("TMP"), QStringLiteral(".tmp"));
    // The same prefix and ending a second time, so only the part made up in between can tell the
    // two names apart.
    const QString two = MakeUniqueFile(folder, QStringLiteral("TMP"), QStringLiteral(".tmp"));
    ASSERT_FALSE(one.isEmpty());
    EXPECT_NE(one, two);
    EXPECT_TRUE(one.startsWith(folder + QStringLiteral("/TMP")) &&
                one.endsWith(QStringLiteral(".tmp")));
    // The folder, then a slash (1), "TMP" (3), six characters that make the name unique, and
    // ".tmp" (4): 14 more than the folder.
    EXPECT_EQ(one.size(), folder.size() + 1 + 3 + 6 + 4);
    EXPECT_EQ(fs::status(FileSystemPath(one)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const QString sub = MakeUniqueFolder(folder, QStringLiteral("run-"));
    EXPECT_TRUE(fs::is_directory(FileSystemPath(sub)));
    QString why;
    EXPECT_TRUE(MakeUniqueFile(f.path("none"), QStringLiteral("x"), QString(), &why).isEmpty());
    EXPECT_EQ(why, Reason(ENOENT));

    // The environment belongs to the whole process, so the value is kept and put back for the
    // tests that run after this one.
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", EncodeFileNameQt(folder) + "/");
    QString inside;
    {
        const TemporaryFolder temp;
        ASSERT_TRUE(temp.isValid());
        // Copied out of the block, because the path is needed after temp and its folder are gone.
        inside = temp.path();
        EXPECT_EQ(ParentFolderPath(inside), folder) << "in $TMPDIR, by its bytes";
        std::ofstream(FileSystemPath(temp.filePath(DecodeFileNameQt("x\xff")))) << "x";
    }
    EXPECT_FALSE(fs::exists(FileSystemPath(inside)));
    qputenv("TMPDIR", saved);
    EXPECT_GT(FreeBytesAt(folder), 0);
    // Neither "none" nor anything below it exists. The answer is -1, which cannot be mistaken for
    // the 0 of a full disk.
    EXPECT_EQ(FreeBytesAt(f.path("none/deeper")), -1);
}

// The folders the environment names, and the current one, by their bytes.
TEST(FileByName, TheEnvironmentsFoldersKeepTheirBytes)
{
    const OddFolder f;
    fs::create_directory(f.native("home\xff"));
    const QByteArray home = qgetenv("HOME"), tmp = qgetenv("TMPDIR");
    // The two slashes at the end must not appear in the folder's text.
    qputenv("HOME", f.root + "/home\xff//");
    qputenv("TMPDIR", f.root + "/home\xff");
    EXPECT_EQ(HomeFolderPath(), f.path("home\xff"));
    EXPECT_EQ(TemporaryFolderPath(), f.path("home\xff"));
    qunsetenv("TMPDIR");
    EXPECT_EQ(TemporaryFolderPath(), QStringLiteral("/tmp"));
    qputenv("HOME", home);
    qputenv("TMPDIR", tmp);
    // qgetenv gives an empty array for a variable that was not set, and putting that back would
    // leave TMPDIR set but empty.
    if (tmp.isEmpty())
        qunsetenv("TMPDIR");

    // The current folder is shared by the whole process. It is restored before f goes out of scope
    // and removes the folder being stood in.
    const fs::path before = fs::current_path();
    fs::current_path(f.native("home\xff"));
    EXPECT_EQ(CurrentFolderPath(), f.path("home\xff"));
    // A name without a folder part belongs to the current folder.
    EXPECT_EQ(ParentFolderPath(QStringLiteral("x.png")), f.path("home\xff"));
    fs::current_path(before);
    // The ".." cancels "b", which leaves /a/c.png and so the folder /a.
    EXPECT_EQ(ParentFolderPath(QStringLiteral("/a/b/../c.png")), QStringLiteral("/a"));
    EXPECT_EQ(ParentFolderPath(QStringLiteral("/top.png")), QStringLiteral("/"));
}
