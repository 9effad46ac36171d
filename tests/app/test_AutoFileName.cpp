// Capture file names: styles, numbering, extensions and unique names across threads.
#include "app/AutoFileName.h"
#include "platform/win/FileNameText.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <set>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Month, day, minute and second have one digit and the milliseconds two, so missing zero padding
// shows up: 42 ms has to come out as 042.
const QDateTime March5(QDate(2024, 3, 5), QTime(14, 7, 9, 42));

// ASSERT_TRUE returns from this helper only, so after a failed open the calling test still runs
// on, though it is marked failed.
void TouchAutoNameFile(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

void Configure(AutoSaveNaming& naming, const QString& folder)
{
    // The folder is captured by value because the callback is used after this function's argument
    // may be gone.
    naming.captureFolder = [folder] { return folder; };
    naming.nameStyle = 0;
    naming.canSaveFile = [](const QString& path, uint32_t) { return !path.endsWith(".bmp"); };
    naming.defaultExtension = [](uint32_t) { return QStringLiteral(".tft"); };
    // The comparison has no dot, so an id of 7 also shows that the extension arrives here as
    // "tif", not ".tif".
    naming.formatOf = [](const QString& ext) {
        return ext == "tif" ? SaveFormatChoice{7, 0x40} : SaveFormatChoice{};
    };
}

} // namespace

TEST(AutoFileName, TimestampStyles)
{
    // Style 9 has no format of its own and is expected to give the same text as style 5.
    const std::pair<int, const char*> cases[] = {
        {0, "240305140709"},
        {1, "20240305140709"},
        {2, "24-03-05-14-07-09"},
        {3, "2024-03-05-14-07-09"},
        {4, "20240305140709042"},
        {5, "2024-03-05-14-07-09-042"},
        {9, "2024-03-05-14-07-09-042"},
    };
    for (const auto& [style, text] : cases)
        EXPECT_EQ(FormatTimestampName(style, March5), text) << style;
}

TEST(AutoFileName, NumberedNames)
{
    EXPECT_EQ(MakeNumberedName("/a/b/img.tif", 1), "/a/b/img(1).tif");
    EXPECT_EQ(MakeNumberedName("/a/b/img", 2), "/a/b/img(2)");
    EXPECT_EQ(MakeNumberedName("/a.d/img", 3), "/a.d/img(3)"); // the dot of a folder does not count
}

TEST(AutoFileName, StemsExtensionsAndCollisions)
{
    QTemporaryDir dir;
    AutoSaveNaming naming;
    // The folder ends in a slash here but not in the later tests; either way the path must hold
    // exactly one separator.
    Configure(naming, dir.path() + "/");
    AutoSaveRequest request;
    request.time = March5;

    SaveFormatChoice options;
    EXPECT_EQ(BuildAutoSavePath(naming, request, &options), dir.path() + "/240305140709.tif");
    EXPECT_EQ(options.formatId, 7u);

    // Style 6 counts instead of using the time. The number advances with each call, although no
    // file is created in between.
    naming.nameStyle = 6;
    EXPECT_EQ(BuildAutoSavePath(naming, request, nullptr), dir.path() + "/0001.tif");
    EXPECT_EQ(BuildAutoSavePath(naming, request, nullptr), dir.path() + "/0002.tif");

    naming.extension = "jpg";
    // forceTiff turns jpg into tif but leaves png as it is.
    request.forceTiff = true;
    EXPECT_TRUE(BuildAutoSavePath(naming, request, nullptr).endsWith(".tif"));
    naming.extension = "png";
    EXPECT_TRUE(BuildAutoSavePath(naming, request, nullptr).endsWith(".png"));
    request.forceTiff = false;

    naming.extension = "bmp";
    // With a nonzero blobSize, the canSaveFile refusal of .bmp leads to the default .tft; keepBmp
    // then keeps .bmp despite the same refusal.
    request.blobSize = 100;
    EXPECT_TRUE(BuildAutoSavePath(naming, request, nullptr).endsWith(".tft"));
    naming.keepBmp = true;
    EXPECT_TRUE(BuildAutoSavePath(naming, request, nullptr).endsWith(".bmp"));
    request.blobSize = 0;

    naming.nameStyle = 0;
    naming.extension = "tif";
    naming.prefix = "slide_";
    const QString first = BuildAutoSavePath(naming, request, nullptr);
    EXPECT_EQ(first, dir.path() + "/slide_240305140709.tif");
    // Time and style stay the same, so only the file now on disk makes the second call add (1).
    TouchAutoNameFile(first);
    EXPECT_EQ(BuildAutoSavePath(naming, request, nullptr),
              dir.path() + "/slide_240305140709(1).tif");

    request.raw = true;
    EXPECT_TRUE(BuildAutoSavePath(naming, request, nullptr).endsWith(".dng"));
    // raw is still set, so .fit has to win over .dng.
    naming.astronomy = true;
    EXPECT_TRUE(BuildAutoSavePath(naming, request, nullptr).endsWith(".fit"));
}

TEST(AutoFileName, DateSubfolderIsCreated)
{
    QTemporaryDir dir;
    AutoSaveNaming naming;
    Configure(naming, dir.path());
    naming.dateSubfolder = 2;
    const QString path = BuildAutoSavePath(naming, AutoSaveRequest{}, nullptr);
    const QString date = QDate::currentDate().toString("yyyy/MM/dd");
    EXPECT_TRUE(path.startsWith(dir.path() + "/" + date + "/")) << path.toStdString();
    // Building the path must itself create the nested year, month and day folders.
    EXPECT_TRUE(QDir(dir.path() + "/" + date).exists());
}

// A capture folder whose name is not text: its dated sub-folder is made inside it (not beside it
// under a name with U+FFFD), and a name taken there is not handed out again.
TEST(AutoFileName, CaptureFolderNamedByBytesThatAreNotText)
{
    QTemporaryDir dir;
    // The byte 0xff never occurs in valid UTF-8, so the name has to survive the trip from bytes to
    // QString and back.
    const QString folder = DecodeFileNameQt(EncodeFileNameQt(dir.path()) + "/captures\xff");
    AutoSaveNaming naming;
    Configure(naming, folder);
    naming.dateSubfolder = 1;
    AutoSaveRequest request;
    request.time = March5;
    const QString first = BuildAutoSavePath(naming, request, nullptr);
    // The sub-folder follows today's date, while the file's stem follows request.time.
    const QString day = folder + "/" + QDate::currentDate().toString("yyyyMMdd");
    EXPECT_EQ(first, day + "/240305140709.tif");
    EXPECT_TRUE(IsFolderPath(day));
    EXPECT_FALSE(PathExists(ShownFileName(folder)));
    ::close(::open(EncodeFileNameQt(first).constData(), O_CREAT | O_WRONLY, 0644));
    EXPECT_EQ(BuildAutoSavePath(naming, request, nullptr), day + "/240305140709(1).tif");
    RemovePathTree(dir.path());
}

TEST(AutoFileName, UniqueNamesFromWorkersInTheSameSecond)
{
    QTemporaryDir dir;
    AutoSaveNaming naming;
    Configure(naming, dir.path());
    AutoSaveRequest request;
    request.time = March5;
    // No worker creates a file, so a look at the disk alone would give all eight the same name;
    // names already handed out must count as taken.
    request.unique = true;

    // The vector has its full size before the threads start, so each worker writes its own element
    // without a lock or a reallocation.
    std::vector<QString> names(8);
    std::vector<std::thread> workers;
    for (size_t i = 0; i < names.size(); ++i)
        workers.emplace_back([&, i] { names[i] = BuildAutoSavePath(naming, request, nullptr); });
    // Joining comes before names is read, and destroying a thread that is still joinable would end
    // the program.
    for (auto& w : workers)
        w.join();
    const std::set<QString> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), names.size());
    // Which worker gets which name is not fixed, so the names are looked up in the set rather than
    // by index.
    EXPECT_TRUE(distinct.count(dir.path() + "/240305140709.tif"));
    EXPECT_TRUE(distinct.count(dir.path() + "/240305140709(1).tif"));
}
