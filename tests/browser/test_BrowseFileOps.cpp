// The browser's file commands on a real folder: delete to the desktop's trash (records as file
// managers read them), copy and move with name clashes, links never followed out of the
// chosen folder, shortcuts, rename, and the clipboard's file lists.
#include "browser/BrowseFileOps.h"
#include "browser/DesktopTrash.h"
#include "platform/win/FileNameText.h"
#include "tests/FileSizeLimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class BrowseFileOps : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = QFileInfo(tmp.path()).canonicalFilePath();
        folder = root + "/pics";
        outside = root + "/elsewhere";
        data = root + "/data";
        ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(outside) && QDir().mkpath(data));
        qputenv("XDG_DATA_HOME", data.toLocal8Bit());
    }
    QTemporaryDir tmp;
    QString root, folder, outside, data;
};

} // namespace

TEST_F(BrowseFileOps, EntriesOutsideTheFolderAreRefused)
{
    Write(folder + "/a.png", "a");
    Write(outside + "/x.png", "x");
    EXPECT_EQ(BrowseEntryInFolder(folder, folder + "/a.png"), folder + "/a.png");
    EXPECT_EQ(BrowseEntryInFolder(folder + "/", "a.png"), folder + "/a.png");
    EXPECT_EQ(BrowseEntryInFolder(folder, folder + "/../elsewhere/x.png"), std::nullopt);
    EXPECT_EQ(BrowseEntryInFolder(folder, outside + "/x.png"), std::nullopt);
    EXPECT_EQ(BrowseEntryInFolder(folder, folder + "/.."), std::nullopt);
    // A linked folder inside the chosen one leads out of it.
    ASSERT_TRUE(QFile::link(outside, folder + "/sub"));
    EXPECT_EQ(BrowseEntryInFolder(folder, folder + "/sub/x.png"), std::nullopt);
    // The link itself is an entry of the folder.
    EXPECT_EQ(BrowseEntryInFolder(folder, folder + "/sub"), folder + "/sub");
}

TEST_F(BrowseFileOps, DeleteMovesToTheTrashWithItsRecord)
{
    Write(folder + "/a b%.png", "first");
    BrowseFileOpResult r = DeleteBrowseFiles(folder, {folder + "/a b%.png"}, false);
    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(QFileInfo::exists(folder + "/a b%.png"));
    const QString trash = data + "/Trash";
    EXPECT_EQ(HomeTrashFolder(), trash);
    EXPECT_EQ(Read(trash + "/files/a b%.png"), "first");
    const QByteArray info = Read(trash + "/info/a b%.png.trashinfo");
    // Path percent-encoded as a URL path, the date in local time without a zone.
    const QByteArray expectedPath = "Path=" + QFile::encodeName(folder) + "/a%20b%25.png\n";
    EXPECT_TRUE(info.startsWith("[Trash Info]\n" + expectedPath)) << info.constData();
    EXPECT_TRUE(QRegularExpression("\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$")
                    .match(QString::fromLatin1(info))
                    .hasMatch())
        << info.constData();

    // A second file of the same name gets a name of its own; the first stays.
    Write(folder + "/a b%.png", "second");
    r = DeleteBrowseFiles(folder, {folder + "/a b%.png"}, false);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(Read(trash + "/files/a b%.png"), "first");
    EXPECT_EQ(Read(trash + "/files/a b%.2.png"), "second");
    EXPECT_TRUE(QFileInfo::exists(trash + "/info/a b%.2.png.trashinfo"));
}

TEST_F(BrowseFileOps, DeleteNeverFollowsOutOfTheFolder)
{
    Write(outside + "/target.png", "keep");
    ASSERT_TRUE(QFile::link(outside + "/target.png", folder + "/link.lnk"));
    ASSERT_TRUE(QFile::link(outside, folder + "/sub"));
    // The link goes to the trash, its target stays.
    BrowseFileOpResult r = DeleteBrowseFiles(folder, {folder + "/link.lnk"}, false);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(Read(outside + "/target.png"), "keep");
    EXPECT_TRUE(QFileInfo(data + "/Trash/files/link.lnk").isSymLink());
    // Names leading out of the folder are refused, for good or to the trash.
    for (bool permanent : {false, true}) {
        r = DeleteBrowseFiles(folder,
                              {folder + "/../elsewhere/target.png", folder + "/sub/target.png",
                               outside + "/target.png"},
                              permanent);
        EXPECT_EQ(r.failed.size(), 3);
        EXPECT_EQ(Read(outside + "/target.png"), "keep");
    }
    // A permanent delete of the linked folder removes the link, not what it points to.
    r = DeleteBrowseFiles(folder, {folder + "/sub"}, true);
    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(QFileInfo(folder + "/sub").isSymLink());
    EXPECT_EQ(Read(outside + "/target.png"), "keep");
    // A file that is gone is reported, not counted as done.
    r = DeleteBrowseFiles(folder, {folder + "/none.png"}, false);
    EXPECT_EQ(r.failed, QStringList{folder + "/none.png"});
}

TEST_F(BrowseFileOps, CopyAndMoveWithClashes)
{
    Write(outside + "/a.png", "new-a");
    Write(outside + "/b.png", "new-b");
    Write(outside + "/c.png", "new-c");
    Write(folder + "/b.png", "old-b");
    Write(folder + "/c.png", "old-c");
    QStringList asked;
    auto answers = [&](BrowseClash b, BrowseClash c) {
        return [&asked, b, c](const QString& existing) {
            asked << QFileInfo(existing).fileName();
            return existing.endsWith("b.png") ? b : c;
        };
    };
    // Copy: b skipped, c replaced; sources stay.
    BrowseFileOpResult r =
        TransferBrowseFiles({outside + "/a.png", outside + "/b.png", outside + "/c.png"}, folder,
                            false, answers(BrowseClash::Skip, BrowseClash::Replace));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(asked, (QStringList{"b.png", "c.png"}));
    EXPECT_EQ(Read(folder + "/a.png"), "new-a");
    EXPECT_EQ(Read(folder + "/b.png"), "old-b");
    EXPECT_EQ(Read(folder + "/c.png"), "new-c");
    EXPECT_EQ(Read(outside + "/c.png"), "new-c");
    // Move: Cancel on b stops before c; a (clash replaced) moved first.
    asked.clear();
    r = TransferBrowseFiles({outside + "/a.png", outside + "/b.png", outside + "/c.png"}, folder,
                            true, [&](const QString& existing) {
                                asked << QFileInfo(existing).fileName();
                                return existing.endsWith("a.png") ? BrowseClash::Replace
                                                                  : BrowseClash::Cancel;
                            });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(asked, (QStringList{"a.png", "b.png"}));
    EXPECT_FALSE(QFileInfo::exists(outside + "/a.png"));
    EXPECT_TRUE(QFileInfo::exists(outside + "/b.png"));
    EXPECT_TRUE(QFileInfo::exists(outside + "/c.png"));
}

TEST_F(BrowseFileOps, CopyIntoItsOwnFolderTakesAFreeName)
{
    Write(folder + "/b.png", "old-b");
    Write(folder + "/b (2).png", "taken");
    Write(folder + "/notes", "plain");
    Write(folder + "/.hidden", "dot");
    ASSERT_TRUE(QDir().mkpath(folder + "/sub"));
    Write(folder + "/sub/in.png", "inner");
    const BrowseFileOpResult r =
        TransferBrowseFiles({folder + "/b.png", folder + "/b.png", folder + "/notes",
                             folder + "/.hidden", folder + "/sub"},
                            folder, false, [](const QString&) {
                                ADD_FAILURE() << "a copy beside its source asks nothing";
                                return BrowseClash::Cancel;
                            });
    EXPECT_TRUE(r.ok()) << r.failed.join(u' ').toStdString();
    EXPECT_EQ(Read(folder + "/b.png"), "old-b");
    EXPECT_EQ(Read(folder + "/b (2).png"), "taken");
    EXPECT_EQ(Read(folder + "/b (3).png"), "old-b");
    EXPECT_EQ(Read(folder + "/b (4).png"), "old-b");
    EXPECT_EQ(Read(folder + "/notes (2)"), "plain");
    EXPECT_EQ(Read(folder + "/.hidden (2)"), "dot");
    EXPECT_EQ(Read(folder + "/sub (2)/in.png"), "inner");
    // A folder pasted into itself is refused, not copied into itself without end.
    const BrowseFileOpResult into =
        TransferBrowseFiles({folder + "/sub"}, folder + "/sub", false, {});
    EXPECT_EQ(into.failed, QStringList{folder + "/sub"});
    EXPECT_EQ(QDir(folder + "/sub").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"in.png"});
    // A move into its own folder leaves everything where it was.
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden);
    EXPECT_TRUE(TransferBrowseFiles({folder + "/b.png"}, folder, true, {}).ok());
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden), before);
    EXPECT_EQ(Read(folder + "/b.png"), "old-b");
}

TEST_F(BrowseFileOps, MovesNeverWriteThroughLinks)
{
    Write(outside + "/precious.png", "precious");
    Write(root + "/incoming.png", "incoming");
    // A link in the folder named like the incoming file points outside: replacing it removes
    // the link; the file it pointed to is untouched.
    ASSERT_TRUE(QFile::link(outside + "/precious.png", folder + "/incoming.png"));
    BrowseFileOpResult r = TransferBrowseFiles({root + "/incoming.png"}, folder, true,
                                               [](const QString&) { return BrowseClash::Replace; });
    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(QFileInfo(folder + "/incoming.png").isSymLink());
    EXPECT_EQ(Read(folder + "/incoming.png"), "incoming");
    EXPECT_EQ(Read(outside + "/precious.png"), "precious");
    // A link moved into the folder stays a link.
    ASSERT_TRUE(QFile::link(outside + "/precious.png", root + "/moved.lnk"));
    r = TransferBrowseFiles({root + "/moved.lnk"}, folder, true, {});
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(QFileInfo(folder + "/moved.lnk").isSymLink());
    EXPECT_EQ(QFileInfo(folder + "/moved.lnk").symLinkTarget(), outside + "/precious.png");
}

TEST_F(BrowseFileOps, ShortcutsAndRename)
{
    Write(outside + "/a.png", "a");
    EXPECT_EQ(CreateBrowseShortcut(folder, outside + "/a.png", {}), 1);
    EXPECT_EQ(QFileInfo(folder + "/a.png.lnk").symLinkTarget(), outside + "/a.png");
    // An existing shortcut: No skips (-1), Cancel stops (0), Yes replaces.
    EXPECT_EQ(CreateBrowseShortcut(folder, outside + "/a.png",
                                   [](const QString&) { return BrowseClash::Skip; }),
              -1);
    EXPECT_EQ(CreateBrowseShortcut(folder, outside + "/a.png",
                                   [](const QString&) { return BrowseClash::Cancel; }),
              0);
    EXPECT_EQ(CreateBrowseShortcut(folder, outside + "/a.png",
                                   [](const QString&) { return BrowseClash::Replace; }),
              1);
    EXPECT_EQ(CreateBrowseShortcut(folder, "a.png", {}), -1); // no folder in the path

    Write(folder + "/r.png", "r");
    EXPECT_TRUE(RenameBrowseFile(folder, folder + "/r.png", "s.png").isEmpty());
    EXPECT_EQ(Read(folder + "/s.png"), "r");
    for (const char* bad : {"../t.png", "x/t.png", "..", ""})
        EXPECT_FALSE(RenameBrowseFile(folder, folder + "/s.png", bad).isEmpty()) << bad;
    Write(folder + "/t.png", "t");
    EXPECT_FALSE(RenameBrowseFile(folder, folder + "/s.png", "t.png").isEmpty());
    EXPECT_EQ(Read(folder + "/t.png"), "t");
    EXPECT_FALSE(QFileInfo::exists(root + "/t.png"));
}

TEST(BrowseClipboard, FileListsAndEffects)
{
    const auto copy = MakeBrowseFileData({"/d/a b.png", "", "/d/c.png"}, 5);
    EXPECT_EQ(BrowseFilesOf(copy.get()), (QStringList{"/d/a b.png", "/d/c.png"}));
    EXPECT_EQ(PreferredDropEffect(copy.get()), 5u);
    EXPECT_EQ(copy->data("Preferred DropEffect"), QByteArray("\x05\0\0\0", 4));
    EXPECT_EQ(copy->data("x-special/gnome-copied-files"),
              QByteArray("copy\nfile:///d/a%20b.png\nfile:///d/c.png"));
    const auto cut = MakeBrowseFileData({"/d/a.png"}, 2);
    EXPECT_EQ(cut->data("x-special/gnome-copied-files"), QByteArray("cut\nfile:///d/a.png"));
    // A file manager's cut without our own format still reads as a move.
    QMimeData foreign;
    foreign.setData("x-special/gnome-copied-files", "cut\nfile:///d/a.png");
    EXPECT_EQ(PreferredDropEffect(&foreign), uint32_t(BrowseEffectMove));
    QMimeData none;
    EXPECT_EQ(PreferredDropEffect(&none), std::nullopt);
    EXPECT_FALSE(HasBrowseFiles(&none));
}

TEST(BrowseClipboard, DragEffects)
{
    const struct {
        bool folder, files, self, ctrl, shift, alt;
        uint32_t effect;
    } cases[] = {
        {false, true, false, false, false, false, BrowseEffectNone},
        {true, false, false, false, false, false, BrowseEffectNone},
        {true, true, false, false, false, false, BrowseEffectMove},
        {true, true, false, true, false, false, BrowseEffectCopy},
        {true, true, false, true, true, false, BrowseEffectLink},
        {true, true, false, false, false, true, BrowseEffectLink},
        {true, true, true, false, false, false, BrowseEffectNone},
        {true, true, true, true, false, false, BrowseEffectNone},
        {true, true, true, true, true, false, BrowseEffectLink},
        {true, true, true, false, false, true, BrowseEffectLink},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowseDragEffect(c.folder, c.files, c.self, c.ctrl, c.shift, c.alt), c.effect)
            << c.folder << c.files << c.self << c.ctrl << c.shift << c.alt;
}

// Pasting into a folder that is full: the user learns which file could not be written and why,
// and no part of it is left there; what did fit stays.
TEST_F(BrowseFileOps, CopyIntoAFullFolderNamesTheFileAndTheReason)
{
    Write(outside + "/small.png", QByteArray(100, 's'));
    Write(outside + "/large.png", QByteArray(5000, 'l'));
    QDir().mkpath(outside + "/set");
    Write(outside + "/set/inner.png", QByteArray(5000, 'i'));
    BrowseFileOpResult r;
    {
        const FileSizeLimit full(1024);
        ASSERT_TRUE(full.active());
        r = TransferBrowseFiles({outside + "/small.png", outside + "/large.png", outside + "/set"},
                                folder, false, {});
    }
    const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
    EXPECT_EQ(r.done, QStringList{outside + "/small.png"});
    EXPECT_EQ(r.failed, (QStringList{outside + "/large.png", outside + "/set"}));
    EXPECT_EQ(r.reasons, (QStringList{folder + "/large.png: " + reason,
                                      folder + "/set/inner.png: " + reason}));
    EXPECT_EQ(Read(folder + "/small.png"), QByteArray(100, 's'));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"small.png"});
    EXPECT_EQ(QDir(folder + "/set").entryList(QDir::Files | QDir::Hidden), QStringList());
    // Moved across nothing: a move that cannot be written keeps its source.
    EXPECT_TRUE(QFileInfo::exists(outside + "/large.png"));
}

namespace {

// A file or folder named by raw bytes (QFile would write another name).
QString MakeRaw(const QString& folder, const QByteArray& name, const QByteArray& content,
                bool isFolder = false)
{
    const QByteArray path = EncodeFileNameQt(folder) + '/' + name;
    if (isFolder) {
        EXPECT_EQ(::mkdir(path.constData(), 0755), 0);
    } else {
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
    }
    return DecodeFileNameQt(path);
}

QByteArray ReadRaw(const QString& path)
{
    QByteArray bytes(4096, '\0');
    const int fd = ::open(EncodeFileNameQt(path).constData(), O_RDONLY);
    if (fd < 0)
        return "<missing>";
    const ssize_t n = ::read(fd, bytes.data(), size_t(bytes.size()));
    ::close(fd);
    bytes.truncate(n < 0 ? 0 : n);
    return bytes;
}

} // namespace

// Names whose bytes are not UTF-8 are copied, moved, put in the trash, deleted and carried on
// the clipboard as the files they are.
TEST_F(BrowseFileOps, NamesThatAreNotTextAreHandledAsThemselves)
{
    const QString odd = MakeRaw(outside, "bad\xff\xfe.png", "odd");
    const QString moved = MakeRaw(root, "mv\xe9.png", "moved");

    // The clipboard's file list names them by their bytes, and gives the same names back.
    const auto clip = MakeBrowseFileData({odd, moved}, BrowseEffectCopy);
    EXPECT_TRUE(clip->data("text/uri-list").contains("/bad%FF%FE.png"));
    EXPECT_EQ(BrowseFilesOf(clip.get()), (QStringList{odd, moved}));

    BrowseFileOpResult r = TransferBrowseFiles({odd}, folder, false, {});
    EXPECT_TRUE(r.ok()) << r.reasons.join(u'\n').toStdString();
    r = TransferBrowseFiles({moved}, folder, true, {});
    EXPECT_TRUE(r.ok()) << r.reasons.join(u'\n').toStdString();
    const QString copied = folder + u'/' + QFileInfo(odd).fileName();
    const QString arrived = folder + u'/' + QFileInfo(moved).fileName();
    EXPECT_EQ(ReadRaw(copied), "odd");
    EXPECT_EQ(ReadRaw(odd), "odd");
    EXPECT_EQ(ReadRaw(arrived), "moved");
    EXPECT_FALSE(EntryExists(moved));

    // To the trash, under the same bytes, its record naming them.
    r = DeleteBrowseFiles(folder, {copied}, false);
    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(EntryExists(copied));
    EXPECT_EQ(ReadRaw(data + "/Trash/files/" + QFileInfo(odd).fileName()), "odd");
    const QByteArray info =
        ReadRaw(data + "/Trash/info/" + QFileInfo(odd).fileName() + ".trashinfo");
    EXPECT_TRUE(info.contains("/pics/bad%FF%FE.png\n")) << info.constData();

    // A folder of such names, deleted for good with all it holds.
    const QString tree = MakeRaw(folder, "set\xfe", {}, true);
    MakeRaw(tree, "in\xff.png", "x");
    r = DeleteBrowseFiles(folder, {tree, arrived}, true);
    EXPECT_TRUE(r.ok()) << r.failed.join(u' ').toStdString();
    EXPECT_FALSE(EntryExists(tree));
    EXPECT_FALSE(EntryExists(arrived));
}
