// The file-backed registry store: typed values, keys, persistence, damage and concurrency.
#include "platform/win/RegistryFile.h"
#include "platform/win/RegistryKey.h"
#include "platform/win/RegistryStore.h"
#include "tests/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

const QString kSettings = QStringLiteral("Software\\Corvane\\Orbelund\\Orbelund\\Settings");

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

class RegistryStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

TEST_F(RegistryStoreTest, ProductFolderFollowsXdgConfigHome)
{
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    RegistryStore store(QStringLiteral("Corvane"), QStringLiteral("Orbelund"));
    EXPECT_EQ(store.filePath(), dir.filePath("Corvane/Orbelund/registry.txt"));
    ASSERT_TRUE(store.setValue(kSettings, "CtrlZoom", RegistryValue::fromDword(0)));
    EXPECT_TRUE(QFile::exists(dir.filePath("Corvane/Orbelund/registry.txt")));

    // Names from the OEM file never climb out of the settings folder.
    EXPECT_EQ(RegistryStore::productFolder("..", "../x"), dir.filePath("_../.._x"));
    EXPECT_EQ(RegistryStore::productFolder("", "a/b"), dir.filePath("_/a_b"));
}

TEST_F(RegistryStoreTest, TypedValuesPersistAndKeepTheirType)
{
    {
        RegistryStore store(dir.path());
        const auto key = RegistryKey::create(store, kSettings);
        ASSERT_TRUE(key);
        EXPECT_TRUE(key->setDword("Dword", 7));
        EXPECT_TRUE(key->setQword("Qword", 1ull << 40));
        EXPECT_TRUE(key->setString("Text", QString::fromUtf8("über")));
        EXPECT_TRUE(key->setBinary("Blob", QByteArray("\0\1\2", 3)));
    }
    RegistryStore again(dir.path());
    const auto key = RegistryKey::open(again, kSettings.toUpper());
    ASSERT_TRUE(key);
    EXPECT_EQ(key->queryDword("dword"), 7u);
    EXPECT_EQ(key->queryQword("QWORD"), 1ull << 40);
    EXPECT_EQ(key->queryString("text"), QString::fromUtf8("über"));
    EXPECT_EQ(key->queryBinary("blob"), QByteArray("\0\1\2", 3));
    // Present with another type is not the same as missing, and reads as neither.
    EXPECT_FALSE(key->queryDword("Text"));
    EXPECT_TRUE(key->queryValue("Text"));
    EXPECT_FALSE(key->queryString("Dword"));
    EXPECT_FALSE(key->queryValue("Missing"));
    EXPECT_EQ(key->valueNames(), (QStringList{"Dword", "Qword", "Text", "Blob"}));
}

TEST_F(RegistryStoreTest, NamesAreCaseInsensitiveAndKeepTheirFirstCase)
{
    RegistryStore store(dir.path());
    ASSERT_TRUE(store.setValue("Software\\Corvane", "Value", RegistryValue::fromDword(1)));
    ASSERT_TRUE(store.setValue("SOFTWARE\\corvane", "VALUE", RegistryValue::fromDword(2)));
    EXPECT_EQ(store.subKeyNames(""), QStringList{"Software"});
    EXPECT_EQ(store.subKeyNames("software"), QStringList{"Corvane"});
    EXPECT_EQ(store.valueNames("software\\CORVANE"), QStringList{"Value"});
    EXPECT_EQ(store.queryValue("Software\\Corvane", "value")->toDword(), 2u);
}

TEST_F(RegistryStoreTest, DeleteValueAndKeyTree)
{
    RegistryStore store(dir.path());
    const QString ws = QStringLiteral("Software\\Corvane\\Orbelund\\Orbelund\\Workspace");
    ASSERT_TRUE(store.setValue(ws + "\\MFCToolBar-1", "Buttons", RegistryValue::fromBinary("ab")));
    ASSERT_TRUE(store.setValue(ws + "\\Pane\\Deep", "x", RegistryValue::fromDword(1)));
    ASSERT_TRUE(store.setValue(kSettings, "Keep", RegistryValue::fromDword(1)));

    EXPECT_TRUE(store.deleteValue(kSettings, "keep"));
    EXPECT_FALSE(store.deleteValue(kSettings, "keep"));
    EXPECT_TRUE(store.keyExists(kSettings)); // the key stays without its value

    EXPECT_TRUE(store.deleteKeyTree(ws.toLower()));
    EXPECT_FALSE(store.keyExists(ws));
    EXPECT_FALSE(store.keyExists(ws + "\\Pane\\Deep"));
    EXPECT_FALSE(store.deleteKeyTree(ws));
    EXPECT_FALSE(store.deleteKeyTree(""));
    EXPECT_FALSE(store.deleteKeyTree("\\"));

    RegistryStore again(dir.path());
    EXPECT_FALSE(again.keyExists(ws));
    EXPECT_TRUE(again.keyExists(kSettings));
}

TEST_F(RegistryStoreTest, InvalidPathsAndNamesAreRefused)
{
    RegistryStore store(dir.path());
    EXPECT_FALSE(store.setValue("a\\\\b", "v", RegistryValue::fromDword(1)));
    EXPECT_FALSE(store.setValue("a\nb", "v", RegistryValue::fromDword(1)));
    EXPECT_FALSE(store.setValue(QString(256, 'k'), "v", RegistryValue::fromDword(1)));
    EXPECT_FALSE(store.setValue("a", "line\nbreak", RegistryValue::fromDword(1)));
    EXPECT_FALSE(store.createKey("a\\\\b"));
    EXPECT_TRUE(store.subKeyNames("").isEmpty());
}

TEST_F(RegistryStoreTest, DamagedFileIsSetAsideAndReported)
{
    const QString path = dir.filePath("registry.txt");
    WriteAll(path, "REGISTRY-STORE 1\n[a]\n\"v\"=dword:zz\n");
    WriteAll(path + ".corrupt-1", "an earlier damaged file");

    RegistryStore store(dir.path());
    EXPECT_FALSE(store.queryValue("a", "v"));
    EXPECT_TRUE(store.problem().contains("corrupt-2")) << store.problem().toStdString();
    EXPECT_EQ(ReadAll(path + ".corrupt-2"), "REGISTRY-STORE 1\n[a]\n\"v\"=dword:zz\n");
    EXPECT_EQ(ReadAll(path + ".corrupt-1"), "an earlier damaged file");
    EXPECT_FALSE(QFile::exists(path));

    // The store goes on working with a fresh file.
    EXPECT_TRUE(store.setValue("a", "v", RegistryValue::fromDword(5)));
    EXPECT_EQ(RegistryStore(dir.path()).queryValue("a", "v")->toDword(), 5u);
}

// One value that is not text costs that value only: every other setting is read, the value is
// named, the file as it was is kept as a copy, and the next write leaves the line out.
TEST_F(RegistryStoreTest, AValueThatIsNotTextIsLeftOutAndTheRestKept)
{
    const QString path = dir.filePath("registry.txt");
    const QByteArray text = "REGISTRY-STORE 1\n[a]\n\"Splash\"=dword:00000001\n"
                            "\"Folder\"=\"/data/\xff\xfe\"\n[b]\n\"Max\"=dword:00000004\n";
    WriteAll(path, text);
    WriteAll(path + ".corrupt-1", "an earlier damaged file");

    RegistryStore store(dir.path());
    EXPECT_EQ(store.queryValue("a", "Splash")->toDword(), 1u);
    EXPECT_EQ(store.queryValue("b", "Max")->toDword(), 4u);
    EXPECT_FALSE(store.queryValue("a", "Folder"));
    EXPECT_TRUE(store.takeSetAsideFile().isEmpty());
    const RegistryStore::DroppedValues dropped = store.takeDroppedValues();
    EXPECT_EQ(dropped.names, QStringList{QStringLiteral("a\\Folder")});
    EXPECT_EQ(dropped.keptAs, path + ".corrupt-2");
    EXPECT_EQ(ReadAll(path + ".corrupt-2"), text);
    EXPECT_EQ(ReadAll(path + ".corrupt-1"), "an earlier damaged file");
    // Told once.
    EXPECT_TRUE(store.takeDroppedValues().names.isEmpty());

    EXPECT_TRUE(store.setValue("b", "Max", RegistryValue::fromDword(6)));
    const QByteArray written = ReadAll(path);
    EXPECT_FALSE(written.contains("Folder"));
    EXPECT_TRUE(written.contains("Splash"));
    RegistryStore again(dir.path());
    EXPECT_EQ(again.queryValue("b", "Max")->toDword(), 6u);
    EXPECT_TRUE(again.takeDroppedValues().names.isEmpty());
    EXPECT_FALSE(QFile::exists(path + ".corrupt-3"));
}

TEST_F(RegistryStoreTest, FileCutShortAtALineEndIsSetAsideWhole)
{
    {
        RegistryStore store(dir.path());
        ASSERT_TRUE(store.setValue(kSettings, "SplashWnd", RegistryValue::fromDword(1)));
        ASSERT_TRUE(store.setValue(kSettings, "Target", RegistryValue::fromString("M42 Orion")));
    }
    const QString path = dir.filePath("registry.txt");
    const QByteArray whole = ReadAll(path);
    // Cut after the line of the first value: what is left is well formed text.
    const QByteArray cut = whole.left(whole.indexOf("\"Target\""));
    ASSERT_TRUE(cut.endsWith("dword:00000001\n")) << cut.toStdString();
    WriteAll(path, cut);

    RegistryStore store(dir.path());
    EXPECT_FALSE(store.queryValue(kSettings, "SplashWnd"));
    EXPECT_TRUE(store.problem().contains("cut short")) << store.problem().toStdString();
    EXPECT_EQ(store.takeSetAsideFile(), path + ".corrupt-1");
    EXPECT_EQ(ReadAll(path + ".corrupt-1"), cut);
    // The file written next is whole again.
    ASSERT_TRUE(store.setValue(kSettings, "SplashWnd", RegistryValue::fromDword(0)));
    RegistryStore again(dir.path());
    EXPECT_TRUE(again.problem().isEmpty()) << again.problem().toStdString();
    EXPECT_EQ(again.queryValue(kSettings, "SplashWnd")->toDword(), 0u);
}

TEST_F(RegistryStoreTest, KeyNestedThirtyThousandLevelsIsSetAsideAndTheStoreGoesOn)
{
    // One key line of 60 kB nesting 30,000 levels.
    QByteArray deep = "REGISTRY-STORE 1\n[a";
    for (int i = 1; i < 30000; ++i)
        deep += "\\a";
    deep += "]\n\"v\"=dword:00000001\n";
    const QString path = dir.filePath("registry.txt");
    WriteAll(path, deep);

    RegistryStore store(dir.path());
    EXPECT_TRUE(store.subKeyNames("").isEmpty());
    EXPECT_TRUE(store.problem().contains("deeper than 512 levels"))
        << store.problem().toStdString();
    EXPECT_EQ(store.takeSetAsideFile(), path + ".corrupt-1");
    EXPECT_EQ(store.takeSetAsideFile(), QString()); // told once
    EXPECT_EQ(ReadAll(path + ".corrupt-1"), deep);

    // What the program writes at exit lands in a fresh file, and the lock is gone after.
    EXPECT_TRUE(store.setValue(kSettings, "CtrlZoom", RegistryValue::fromDword(1)));
    EXPECT_EQ(RegistryStore(dir.path()).queryValue(kSettings, "CtrlZoom")->toDword(), 1u);
    EXPECT_FALSE(QFile::exists(dir.filePath("registry.lock")));
    // Paths past the limit are refused by the store itself, so it never writes a file it
    // would set aside on the next start.
    EXPECT_FALSE(store.createKey(QString::fromLatin1(deep.mid(18, 2 * 513 - 1))));
    EXPECT_TRUE(store.createKey(QString::fromLatin1(deep.mid(18, 2 * 512 - 1))));
    RegistryStore again(dir.path());
    EXPECT_TRUE(again.keyExists(QString::fromLatin1(deep.mid(18, 2 * 512 - 1))));
    EXPECT_TRUE(again.problem().isEmpty()) << again.problem().toStdString();
}

TEST_F(RegistryStoreTest, OversizedFileIsSetAsideUnread)
{
    // A sparse file: large on paper, nothing to write.
    QFile f(dir.filePath("registry.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(kMaxRegistryFileSize + 1));
    f.close();
    RegistryStore store(dir.path());
    EXPECT_TRUE(store.subKeyNames("").isEmpty());
    EXPECT_TRUE(store.problem().contains("larger than the limit")) << store.problem().toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("registry.txt.corrupt-1")));
}

TEST_F(RegistryStoreTest, FailedWriteLeavesTheOldFileAndKeepsTheValueForTheRun)
{
    RegistryStore store(dir.path());
    ASSERT_TRUE(store.setValue("a", "v", RegistryValue::fromDword(1)));
    const QByteArray before = ReadAll(store.filePath());

    // A folder in the place of the temporary file makes the write fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir("registry.txt.tmp"));
    EXPECT_FALSE(store.setValue("a", "v", RegistryValue::fromDword(2)));
    EXPECT_FALSE(store.problem().isEmpty());
    EXPECT_EQ(ReadAll(store.filePath()), before);
    // The program goes on with what was chosen; only the file lacks it.
    EXPECT_EQ(store.queryValue("a", "v")->toDword(), 2u);
    // Storing the value it holds now needs no write, so it succeeds.
    EXPECT_TRUE(store.setValue("A", "V", RegistryValue::fromDword(2)));
    // The next run reads the file as it was.
    EXPECT_EQ(RegistryStore(dir.path()).queryValue("a", "v")->toDword(), 1u);
}

// Settings the file cannot take (a read-only home, a full disk) hold for the rest of the run,
// for every kind of change and over what another instance writes to the file meanwhile; the
// first write that succeeds puts them all in the file.
TEST_F(RegistryStoreTest, ChangesTheFileCannotTakeHoldForTheRunAndGoInWithTheNextWrite)
{
    RegistryStore store(dir.path());
    ASSERT_TRUE(store.setValue("Settings", "Path", RegistryValue::fromString("/old")));
    ASSERT_TRUE(store.setValue("Settings", "Gone", RegistryValue::fromDword(1)));
    ASSERT_TRUE(store.setValue("Old\\Key", "x", RegistryValue::fromDword(1)));
    const QByteArray before = ReadAll(store.filePath());

    ASSERT_TRUE(QDir(dir.path()).mkdir("registry.txt.tmp"));
    EXPECT_FALSE(store.setValue("Settings", "Path", RegistryValue::fromString("/new")));
    EXPECT_FALSE(store.deleteValue("Settings", "Gone"));
    EXPECT_FALSE(store.deleteKeyTree("Old"));
    EXPECT_FALSE(store.setValue("New\\Key", "n", RegistryValue::fromDword(7)));
    EXPECT_EQ(ReadAll(store.filePath()), before);

    const auto heldForTheRun = [&store] {
        EXPECT_EQ(store.queryValue("Settings", "Path")->toString(), QStringLiteral("/new"));
        EXPECT_FALSE(store.queryValue("Settings", "Gone"));
        EXPECT_FALSE(store.keyExists("Old"));
        EXPECT_EQ(store.queryValue("New\\Key", "n")->toDword(), 7u);
    };
    heldForTheRun();

    // Another instance writes once the way is free again: the file is read anew, and the
    // changes it lacks stay on top of it.
    ASSERT_TRUE(QDir(dir.path()).rmdir("registry.txt.tmp"));
    {
        RegistryStore other(dir.path());
        EXPECT_EQ(other.queryValue("Settings", "Path")->toString(), QStringLiteral("/old"));
        ASSERT_TRUE(other.setValue("Settings", "Other", RegistryValue::fromDword(5)));
    }
    heldForTheRun();
    EXPECT_EQ(store.queryValue("Settings", "Other")->toDword(), 5u);

    // This store's next write that succeeds saves them all.
    ASSERT_TRUE(store.setValue("Settings", "Later", RegistryValue::fromDword(9)));
    RegistryStore next(dir.path());
    EXPECT_EQ(next.queryValue("Settings", "Path")->toString(), QStringLiteral("/new"));
    EXPECT_FALSE(next.queryValue("Settings", "Gone"));
    EXPECT_FALSE(next.keyExists("Old"));
    EXPECT_EQ(next.queryValue("New\\Key", "n")->toDword(), 7u);
    EXPECT_EQ(next.queryValue("Settings", "Other")->toDword(), 5u);
    EXPECT_EQ(next.queryValue("Settings", "Later")->toDword(), 9u);
}

// A file that can neither be read nor set aside is never written, yet the run uses the values
// set meanwhile.
TEST_F(RegistryStoreTest, ValuesSetOverAFileThatCannotBeReadHoldForTheRun)
{
    // A folder in the file's place: it cannot be read, and it is not moved away.
    ASSERT_TRUE(QDir(dir.path()).mkdir("registry.txt"));
    RegistryStore store(dir.path());
    EXPECT_FALSE(store.setValue("Settings", "Path", RegistryValue::fromString("/chosen")));
    EXPECT_EQ(store.queryValue("Settings", "Path")->toString(), QStringLiteral("/chosen"));
    store.beginBatch();
    EXPECT_TRUE(store.setValue("Settings", "Exit", RegistryValue::fromDword(3)));
    EXPECT_FALSE(store.endBatch());
    EXPECT_EQ(store.queryValue("Settings", "Exit")->toDword(), 3u);
    EXPECT_EQ(store.queryValue("Settings", "Path")->toString(), QStringLiteral("/chosen"));
    EXPECT_TRUE(QFileInfo(store.filePath()).isDir());
}

TEST_F(RegistryStoreTest, TwoStoresOnOneFolderSeeEachOthersWrites)
{
    // Two program instances of the same product share one profile.
    RegistryStore first(dir.path());
    RegistryStore second(dir.path());
    ASSERT_TRUE(first.setValue("a", "one", RegistryValue::fromDword(1)));
    ASSERT_TRUE(second.setValue("a", "two", RegistryValue::fromDword(2)));
    EXPECT_EQ(first.queryValue("a", "two")->toDword(), 2u);
    ASSERT_TRUE(first.setValue("a", "three", RegistryValue::fromDword(3)));
    EXPECT_EQ(second.valueNames("a"), (QStringList{"one", "two", "three"}));
}

TEST_F(RegistryStoreTest, WritersOnSeveralThreadsLoseNothing)
{
    RegistryStore store(dir.path());
    constexpr int kThreads = 4;
    constexpr int kEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&store, t] {
            for (int i = 0; i < kEach; ++i) {
                const QString key = QStringLiteral("T%1").arg(t);
                store.setValue(key, QStringLiteral("v%1").arg(i), RegistryValue::fromDword(i));
                store.queryValue(key, QStringLiteral("v%1").arg(i / 2));
            }
        });
    }
    for (auto& th : threads)
        th.join();
    RegistryStore again(dir.path());
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(again.valueNames(QStringLiteral("T%1").arg(t)).size(), kEach);
}

TEST_F(RegistryStoreTest, BatchWritesOnceAtItsEndOverWhatOthersWrote)
{
    RegistryStore store(dir.path());
    RegistryStore other(dir.path());
    ASSERT_TRUE(store.setValue("a", "kept", RegistryValue::fromDword(1)));
    ASSERT_TRUE(store.setValue("a", "gone", RegistryValue::fromDword(2)));
    const QByteArray before = ReadAll(store.filePath());
    {
        RegistryStore::Batch outer(store);
        ASSERT_TRUE(store.setValue("a", "new", RegistryValue::fromString("x")));
        ASSERT_TRUE(store.deleteValue("a", "gone"));
        ASSERT_TRUE(store.createKey("b\\c"));
        {
            RegistryStore::Batch inner(store);
            ASSERT_TRUE(store.setValue("a", "kept", RegistryValue::fromDword(5)));
        }
        // The program reads its own changes; the file has none of them yet.
        EXPECT_EQ(store.queryValue("a", "kept")->toDword(), 5u);
        EXPECT_FALSE(store.queryValue("a", "gone"));
        EXPECT_TRUE(store.keyExists("b\\c"));
        EXPECT_EQ(ReadAll(store.filePath()), before);
        // Another instance writes meanwhile; the batch's changes go on top of its value.
        ASSERT_TRUE(other.setValue("a", "theirs", RegistryValue::fromDword(9)));
        EXPECT_EQ(store.queryValue("a", "theirs")->toDword(), 9u);
        EXPECT_EQ(store.queryValue("a", "new")->toString(),
                  std::optional<QString>(QStringLiteral("x")));
    }
    RegistryStore again(dir.path());
    EXPECT_EQ(again.valueNames("a"), (QStringList{"kept", "theirs", "new"}));
    EXPECT_EQ(again.queryValue("a", "kept")->toDword(), 5u);
    EXPECT_TRUE(again.keyExists("b\\c"));
}

TEST_F(RegistryStoreTest, BatchThatCannotBeWrittenLeavesTheOldFile)
{
    RegistryStore store(dir.path());
    ASSERT_TRUE(store.setValue("a", "v", RegistryValue::fromDword(1)));
    const QByteArray before = ReadAll(store.filePath());
    ASSERT_TRUE(QDir(dir.path()).mkdir("registry.txt.tmp"));
    store.beginBatch();
    ASSERT_TRUE(store.setValue("a", "v", RegistryValue::fromDword(2)));
    EXPECT_FALSE(store.endBatch());
    EXPECT_FALSE(store.problem().isEmpty());
    EXPECT_EQ(ReadAll(store.filePath()), before);
    // The batch's changes hold for the run and go in with the next write that succeeds.
    EXPECT_EQ(store.queryValue("a", "v")->toDword(), 2u);
    ASSERT_TRUE(QDir(dir.path()).rmdir("registry.txt.tmp"));
    ASSERT_TRUE(store.setValue("a", "w", RegistryValue::fromDword(3)));
    EXPECT_EQ(RegistryStore(dir.path()).queryValue("a", "v")->toDword(), 2u);
}

// A write that fails tells the program which file and the system's reason, whichever step
// failed: the lock file, the temporary file or its contents.
TEST_F(RegistryStoreTest, FailedWritesNameTheFileAndTheSystemsReason)
{
    struct Case {
        const char* what;
        std::function<std::unique_ptr<FileSizeLimit>(const QString& folder)> block;
        int code;
    };
    const Case cases[] = {
        // No file may grow past 8 bytes: not even the lock file's few lines get written.
        {"full before the lock", [](const QString&) { return std::make_unique<FileSizeLimit>(8); },
         EFBIG},
        // The lock is taken, the settings no longer fit.
        {"full while writing", [](const QString&) { return std::make_unique<FileSizeLimit>(300); },
         EFBIG},
        {"a folder where the temporary file goes",
         [](const QString& folder) {
             QDir(folder).mkdir(QStringLiteral("registry.txt.tmp"));
             return std::unique_ptr<FileSizeLimit>();
         },
         EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        RegistryStore store(folder.path());
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(store.setValue("a", QStringLiteral("value%1").arg(i),
                                       RegistryValue::fromString(QStringLiteral("some text"))));
        const QByteArray before = ReadAll(store.filePath());
        ASSERT_GT(before.size(), 300);
        QStringList told;
        RegistryStore::setWriteFailureHandler(
            [&told](const QString& file, const QString& reason) { told << file << reason; });
        {
            const std::unique_ptr<FileSizeLimit> limit = c.block(folder.path());
            if (limit) {
                ASSERT_TRUE(limit->active());
            }
            EXPECT_FALSE(store.setValue("a", "new", RegistryValue::fromDword(7)));
        }
        RegistryStore::setWriteFailureHandler({});
        EXPECT_EQ(told,
                  (QStringList{store.filePath(), QString::fromLocal8Bit(std::strerror(c.code))}));
        EXPECT_EQ(ReadAll(store.filePath()), before);
        EXPECT_EQ(store.queryValue("a", "new")->toDword(), 7u);
        const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left, QStringList{QStringLiteral("registry.txt")});
    }
}

// A settings folder that cannot be made: the reason names the folder and what the system said.
TEST_F(RegistryStoreTest, AFolderThatCannotBeMadeIsNamedWithTheSystemsReason)
{
    QTemporaryDir home;
    // A file where a folder on the way should be: no one, the superuser neither, can make it.
    QFile blocker(home.filePath(QStringLiteral("config")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = home.filePath(QStringLiteral("config/Corvane/Orbelund"));
    RegistryStore store(folder);
    QStringList told;
    RegistryStore::setWriteFailureHandler(
        [&told](const QString& file, const QString& reason) { told << file << reason; });
    EXPECT_FALSE(store.setValue("a", "b", RegistryValue::fromDword(1)));
    RegistryStore::setWriteFailureHandler({});
    EXPECT_EQ(told, (QStringList{store.filePath(),
                                 QStringLiteral("the folder %1 cannot be made: %2")
                                     .arg(folder, QString::fromLocal8Bit(std::strerror(ENOTDIR)))}));
}

} // namespace
