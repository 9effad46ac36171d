// The formats offered for automatic saving and the folders typed on the capture pages.
#include "imagesave/CaptureSaveFormats.h"
#include "platform/win/FileNameText.h"
#include "view/CaptureFolderCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

TEST(CaptureSaveFormats, ListsPerEdition)
{
    const QStringList exif = {"tif (TIFF)", "png (PNG)", "jpg (JPEG)", "webp (WebP)",
                              "jp2 (JPEG 2000)"};
    // The microscope edition offers the formats that keep EXIF fields, BMP only when asked.
    EXPECT_EQ(FillSaveFormatList(false, false), exif);
    EXPECT_EQ(FillSaveFormatList(false, true), exif + QStringList{"bmp (BMP)"});
    // The astronomy edition offers every capture format and FITS.
    EXPECT_EQ(FillSaveFormatList(true, false),
              (QStringList{"tif (TIFF)", "png (PNG)", "jpg (JPEG)", "bmp (BMP)", "webp (WebP)",
                           "jp2 (JPEG 2000)", "fit (FITS)"}));
}

TEST(CaptureSaveFormats, FormatOfALabel)
{
    // Ids of the image-file library: 1 JPEG, 2 BMP, 3 PNG, 4 TIFF, 6 JPEG 2000.
    const struct {
        const char* label;
        int32_t id;
    } cases[] = {
        {"tif (TIFF)", 4}, {"JPG (JPEG)", 1}, {".png", 3}, {"jp2 (JPEG 2000)", 6}, {"bmp", 2},
        {"fit (FITS)", 0}, {"dng (DNG)", 0},  {"", 0},     {"..png", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveFormatOfLabel(QString::fromLatin1(c.label)), c.id) << c.label;
    QString label = QStringLiteral("jp2 (JPEG 2000)");
    TrimAtFirstSpace(label);
    EXPECT_EQ(label, "jp2");
}

TEST(CaptureFolderCheck, TypedFoldersResolve)
{
    const struct {
        const char* typed;
        const char* capture;
        const char* expected;
    } cases[] = {
        {"  night  ", "/data/captures", "/data/captures/night"},
        {"a/../b", "/data/captures", "/data/captures/b"},
        {"/abs/x/../y/", "/data/captures", "/abs/y"},
        {"   ", "/data/captures", ""},
        {"night", "", ""}, // a relative name needs a capture folder
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveFolderText(QString::fromLatin1(c.typed), QString::fromLatin1(c.capture)),
                  QString::fromLatin1(c.expected))
            << c.typed;
    // "~" is the home folder, not a folder of that name below the capture folder; "~x" is a name.
    const QString home = QDir::homePath();
    EXPECT_EQ(ResolveFolderText(QStringLiteral("~"), QStringLiteral("/data/captures")), QDir::cleanPath(home));
    EXPECT_EQ(ResolveFolderText(QStringLiteral("~/caps"), QStringLiteral("/data/captures")),
              QDir::cleanPath(home + QStringLiteral("/caps")));
    EXPECT_EQ(ResolveFolderText(QStringLiteral("~x"), QStringLiteral("/data/captures")),
              QStringLiteral("/data/captures/~x"));
}

TEST(CaptureFolderCheck, FoldersAreMadeAndTestedForWriting)
{
    QTemporaryDir dir;
    const QString nested = dir.filePath(QStringLiteral("a/b/c"));
    EXPECT_EQ(EnsureWritableFolder(nested), FolderCheck::Ok);
    EXPECT_TRUE(QDir(nested).exists());
    EXPECT_EQ(EnsureWritableFolder(nested), FolderCheck::Ok); // already there

    // A file in the way is a silent failure.
    QFile file(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(EnsureWritableFolder(dir.filePath(QStringLiteral("plain/sub"))), FolderCheck::Failed);
    EXPECT_EQ(EnsureWritableFolder(QString()), FolderCheck::Failed);

    // A folder whose name is not text is made as itself (this threw before).
    const QString odd = DecodeFileNameQt(EncodeFileNameQt(dir.path()) + "/caps\xff/day");
    EXPECT_EQ(EnsureWritableFolder(odd), FolderCheck::Ok);
    EXPECT_TRUE(IsFolderPath(odd));

    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_EQ(EnsureWritableFolder(locked), FolderCheck::NotWritable);
    EXPECT_EQ(EnsureWritableFolder(locked + QStringLiteral("/inner")), FolderCheck::NotWritable);
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
