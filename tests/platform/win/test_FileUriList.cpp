// File lists of drag and drop and the clipboard: names by their bytes, lists of other programs.
#include "platform/win/FileNameText.h"
#include "platform/win/FileUriList.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace {

TEST(FileUriList, NamesGoAndComeBackByTheirBytes)
{
    const QString odd = DecodeFileNameQt(QByteArrayView("/data/bad\xff\xfe #1.png"));
    const QString text = QString::fromUtf8("/data/caf\xc3\xa9 100%.tif");
    // The empty name in the middle adds no line: three names go in, two lines come out. A raw "#"
    // would begin a URL fragment and a raw "%" an escape, so they are written as %23 and %25.
    const QByteArray list = FileUriList({odd, QString(), text});
    EXPECT_EQ(list, QByteArray("file:///data/bad%FF%FE%20%231.png\r\n"
                               "file:///data/caf%C3%A9%20100%25.tif\r\n"));
    EXPECT_EQ(LocalFilesOfUriList(list), (QStringList{odd, text}));
    // A text name reads as Qt's own URL reads it.
    EXPECT_EQ(QUrl::fromEncoded(FileUri(text)).toLocalFile(), text);
}

TEST(FileUriList, ListsOfOtherPrograms)
{
    // An entry that is no local file costs only itself: of otherhost, http and /ok.png the last
    // remains. A query and fragment are cut off, and %00 is refused because no path can hold a
    // NUL.
    const struct {
        const char* list;
        QStringList files;
    } cases[] = {
        {"file:///a/b.png\nfile:///c.png", {"/a/b.png", "/c.png"}},
        {"# comment\r\nfile://localhost/a.png\r\n", {"/a.png"}},
        {"FILE:///up.png", {"/up.png"}},
        {"file:/short.png", {"/short.png"}},
        {"file://otherhost/a.png\nhttp://x/y.png\nfile:///ok.png", {"/ok.png"}},
        {"file:///q.png?x=1#frag", {"/q.png"}},
        {"file:///nul%00.png\nfile://\nfile:relative.png", {}},
        {"file:///caf\xc3\xa9.png", {QString::fromUtf8("/caf\xc3\xa9.png")}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalFilesOfUriList(c.list), c.files) << c.list;
}

} // namespace
