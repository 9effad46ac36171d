// File names whose bytes are not UTF-8: kept whole through the program's text, found on disk.
#include "platform/win/FileNameText.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Bytes as the file system may hold them, each kept whole through text and back.
const std::string kNames[] = {
    "",
    "plain.png",
    "bad\xff\xfe.png",                // the bytes of no encoding
    "caf\xc3\xa9 \xe6\x97\xa5.tif",   // UTF-8 text
    "latin1 caf\xe9.tif",             // an old Latin-1 name
    "\xf0\x9f\x94\xac scope.png",     // outside the basic plane
    "\xed\xa0\x80\xed\xb2\x80",       // surrogates written as UTF-8 (not UTF-8)
    "\xc0\xaf overlong slash",        // an overlong form of '/'
    "\xf4\x90\x80\x80 past 10FFFF",
    "cut \xe6\x97",                   // a sequence cut short at the end
    "\x80\xbf lone continuations",
};

TEST(FileNameText, EveryNameSurvivesTheRoundTrip)
{
    for (const std::string& name : kNames) {
        SCOPED_TRACE(name);
        EXPECT_EQ(EncodeFileName(DecodeFileName(name)), name);
        const QByteArray bytes(name.data(), qsizetype(name.size()));
        EXPECT_EQ(EncodeFileNameQt(DecodeFileNameQt(bytes)), bytes);
        EXPECT_EQ(FileSystemPath(DecodeFileName(name)).native(), name);
        EXPECT_EQ(PathText(std::filesystem::path(name)), DecodeFileName(name));
    }
}

TEST(FileNameText, TextNamesReadAsQtReadsThem)
{
    // UTF-8 names are plain text, as Qt decodes them; only the odd bytes differ.
    for (const char* name : {"plain.png", "caf\xc3\xa9 \xe6\x97\xa5.tif", "\xf0\x9f\x94\xac scope.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(DecodeFileNameQt(QByteArrayView(name)), QString::fromUtf8(name));
        EXPECT_FALSE(HasRawFileNameBytes(DecodeFileNameQt(QByteArrayView(name))));
        EXPECT_EQ(EncodeFileNameQt(QString::fromUtf8(name)), QByteArray(name));
    }
    EXPECT_EQ(DecodeFileName("bad\xff\xfe.png"), u"bad\xDCFF\xDCFE.png");
}

TEST(FileNameText, OddBytesShowAsReplacementCharacters)
{
    // One U+FFFD for each byte that is not text, as Qt's own decoder shows these names.
    for (const char* name : {"bad\xff\xfe.png", "latin1 caf\xe9.tif", "\x80\xbf lone"}) {
        SCOPED_TRACE(name);
        const QString text = DecodeFileNameQt(QByteArrayView(name));
        EXPECT_TRUE(HasRawFileNameBytes(text));
        EXPECT_EQ(ShownFileName(text), QString::fromUtf8(name));
    }
}

// A name edited in a field that shows it with U+FFFD keeps the bytes of the part left alone.
TEST(FileNameText, AnEditedNameKeepsTheBytesOfWhatWasNotChanged)
{
    struct Case {
        const char* original;
        const char* edited; // as typed over the shown form (UTF-8 of the field's text)
        const char* bytes;  // the name the file gets
    };
    const Case cases[] = {
        {"bad\xff\xfename.png", "bad\xef\xbf\xbd\xef\xbf\xbdnameX.png", "bad\xff\xfenameX.png"},
        {"bad\xff\xfename.png", "new bad\xef\xbf\xbd\xef\xbf\xbdname.png", "new bad\xff\xfename.png"},
        {"bad\xff\xfename.png", "bad\xef\xbf\xbd\xef\xbf\xbdname.tif", "bad\xff\xfename.tif"},
        // The odd bytes themselves replaced, or the whole name typed anew.
        {"bad\xff\xfename.png", "bad-name.png", "bad-name.png"},
        {"bad\xff\xfename.png", "other.png", "other.png"},
        // One of the two taken out: the other keeps its byte.
        {"a\xff\xfe.png", "a\xef\xbf\xbd.png", "a\xff.png"},
        // Names that are text are taken as typed.
        {"caf\xc3\xa9.png", "caf\xc3\xa9 2.png", "caf\xc3\xa9 2.png"},
        {"x.png", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edited);
        const QString original = DecodeFileNameQt(QByteArrayView(c.original));
        const QString name = EditedFileName(original, QString::fromUtf8(c.edited));
        EXPECT_EQ(EncodeFileNameQt(name), QByteArray(c.bytes));
    }
}

TEST(FileNameText, UnpairedSurrogatesOfOtherOriginNeverThrow)
{
    // Text that no decoded name holds (typed, pasted) still gives bytes, never an exception.
    const std::u16string typed = u"x\xD800y\xDC10";
    EXPECT_EQ(EncodeFileName(typed), "x\xef\xbf\xbdy\xef\xbf\xbd");
    EXPECT_NO_THROW(FileSystemPath(typed));
}

TEST(FileNameText, QuestionsOfTheDiskUseTheRealBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = EncodeFileNameQt(dir.path());
    const QByteArray odd = folder + "/sub\xfe";
    ASSERT_EQ(::mkdir(odd.constData(), 0755), 0);
    const QByteArray file = odd + "/bad\xff.png";
    const int fd = ::open(file.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QByteArray link = folder + "/link\xff";
    ASSERT_EQ(::symlink(file.constData(), link.constData()), 0);
    const QByteArray dangling = folder + "/gone\xff";
    ASSERT_EQ(::symlink((folder + "/nothing").constData(), dangling.constData()), 0);

    const QString fileText = DecodeFileNameQt(file);
    EXPECT_TRUE(PathExists(fileText));
    EXPECT_TRUE(IsRegularFilePath(fileText));
    EXPECT_FALSE(IsFolderPath(fileText));
    EXPECT_TRUE(IsFolderPath(DecodeFileNameQt(odd)));
    // The same name with its odd bytes replaced is another name, which does not exist.
    EXPECT_FALSE(PathExists(ShownFileName(fileText)));

    const QString linkText = DecodeFileNameQt(link);
    EXPECT_TRUE(IsSymLinkPath(linkText));
    EXPECT_EQ(CanonicalFilePath(linkText), CanonicalFilePath(fileText));
    EXPECT_TRUE(EncodeFileNameQt(CanonicalFilePath(fileText)).endsWith("/sub\xfe/bad\xff.png"));
    EXPECT_FALSE(PathExists(DecodeFileNameQt(dangling)));
    EXPECT_TRUE(EntryExists(DecodeFileNameQt(dangling)));
    EXPECT_TRUE(CanonicalFilePath(DecodeFileNameQt(dangling)).isEmpty());

    // A relative name is taken in the current folder, also when that folder's name is odd.
    char saved[4096];
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(::chdir(odd.constData()), 0);
    const QString absolute =
        AbsoluteFilePath(QStringLiteral("./x/../") + DecodeFileNameQt(QByteArrayView("bad\xff.png")));
    EXPECT_EQ(EncodeFileNameQt(absolute),
              EncodeFileNameQt(CanonicalFilePath(DecodeFileNameQt(odd))) + "/bad\xff.png");
    EXPECT_TRUE(IsRegularFilePath(absolute));
    ASSERT_EQ(::chdir(saved), 0);

    // Listed by their bytes (Qt's own listing leaves such names out).
    QStringList names = FolderEntryNames(dir.path());
    names.sort();
    QStringList expected{DecodeFileNameQt(QByteArrayView("gone\xff")),
                         DecodeFileNameQt(QByteArrayView("link\xff")),
                         DecodeFileNameQt(QByteArrayView("sub\xfe"))};
    expected.sort();
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(RemovePathTree(dir.path()));
    EXPECT_FALSE(EntryExists(dir.path()));
}

TEST(FileNameText, RemovingATreeNeverFollowsItsLinks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray root = EncodeFileNameQt(dir.path());
    const QByteArray outside = root + "/outside";
    const QByteArray tree = root + "/tree\xff";
    ASSERT_EQ(::mkdir(outside.constData(), 0755), 0);
    const QByteArray kept = outside + "/kept.png";
    ::close(::open(kept.constData(), O_CREAT | O_WRONLY, 0644));
    ASSERT_EQ(::mkdir(tree.constData(), 0755), 0);
    ASSERT_EQ(::mkdir((tree + "/deep").constData(), 0755), 0);
    ::close(::open((tree + "/deep/a\xfe.tif").constData(), O_CREAT | O_WRONLY, 0644));
    ASSERT_EQ(::symlink(outside.constData(), (tree + "/deep/to-outside").constData()), 0);
    ASSERT_EQ(::symlink(outside.constData(), (root + "/link-to-outside").constData()), 0);

    EXPECT_TRUE(RemovePathTree(DecodeFileNameQt(tree)));
    EXPECT_FALSE(EntryExists(DecodeFileNameQt(tree)));
    // A link handed in itself goes as a link.
    EXPECT_TRUE(RemovePathTree(DecodeFileNameQt(root + "/link-to-outside")));
    EXPECT_TRUE(IsRegularFilePath(DecodeFileNameQt(kept)));
    EXPECT_TRUE(RemovePathTree(DecodeFileNameQt(root + "/never-was")));
}

} // namespace
