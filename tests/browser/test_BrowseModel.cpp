// Browser model: sorting, the extension filter, loader passes over a folder and the periodic check.
#include "browser/ThumbnailCache.h"
#include "browser/ThumbnailService.h"
#include "platform/win/FileNameText.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Returns an empty folder whose path contains the running test's name, so tests can reuse names
// such as "cache" without meeting each other's files. Whatever an earlier run left is removed
// first. A second call with the same name in one test would wipe what the first call's folder has
// gained since.
fs::path Fresh(const std::string& name)
{
    const fs::path p = fs::path(testing::TempDir()) / "browse" /
                       testing::UnitTest::GetInstance()->current_test_info()->name() / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// Records what the service asks of its view. The pass count changes under m, and the condition
// variable wakes WaitPasses, which lets a test block until loading has finished instead of
// polling.
class FakeView : public BrowseViewSink {
public:
    void InvalidateBrowseItem(const CellRect&) override { ++invalidated; }
    void PostPassComplete() override
    {
        std::lock_guard<std::mutex> g(m);
        ++passes;
        cv.notify_all();
    }
    int32_t FirstVisibleIndex() override { return firstVisible; }
    void LayOut() override { ++layouts; }
    void MarkNeedsSort() override { ++sortMarks; }
    void RepaintAll() override { ++repaints; }

    // Waits, with a deadline, for the count of completed passes to reach n.
    bool WaitPasses(int n)
    {
        // The predicate is tested before sleeping, so a pass that completed before this call still
        // counts. The count is not reset, so n is a total over the view's life: a test waiting for
        // its second pass asks for 2. After 10 seconds without it the result is false, and the
        // test fails rather than hangs.
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, 10s, [&] { return passes >= n; });
    }

    std::mutex m;
    std::condition_variable cv;
    int passes = 0;
    // Atomic because InvalidateBrowseItem increments it without taking m.
    std::atomic<int> invalidated{0};
    int32_t firstVisible = 0;
    int layouts = 0, sortMarks = 0, repaints = 0;
};

ThumbnailServiceConfig Config(const fs::path& cache)
{
    ThumbnailServiceConfig c;
    c.cacheFolder = cache;
    // Extensions arrive without the dot and are compared exactly: "png" and "PNG" pass, "Png" does
    // not.
    c.extensionEnabled = [](const std::u16string& e) {
        return e == u"png" || e == u"PNG" || e == u"tif";
    };
    return c;
}

void WriteImage(const fs::path& p, int w, int h, int value)
{
    // cv::Mat takes rows before columns, hence h before w. All three channels get the same value,
    // so later pixel checks do not depend on channel order.
    cv::imwrite(p.string(), cv::Mat(h, w, CV_8UC3, cv::Scalar(value, value, value)));
}

// An item with preset dimensions and no file behind it, enough for sorting by size, width or
// height.
std::unique_ptr<BrowseItem> Sized(const char16_t* path, uint32_t w, uint32_t h)
{
    auto item = InitBrowseItem(path);
    item->imageWidth = w;
    item->imageHeight = h;
    return item;
}

std::vector<std::u16string> Paths(const BrowseList& list)
{
    std::vector<std::u16string> p;
    for (const auto& item : list)
        p.push_back(item->path);
    return p;
}

} // namespace

TEST(BrowseModel, SortOrders)
{
    // One list serves all cases, so each sort starts from the order the previous case left. The
    // expected orders must therefore not depend on the starting order.
    BrowseList list;
    list.push_back(Sized(u"/f/b.png", 100, 100));
    list.push_back(Sized(u"/f/B.png", 50, 200));
    list.push_back(Sized(u"/f/a.xyz", 10, 10));
    list.push_back(Sized(u"/f/c.tif", 70000, 70000)); // area beyond 32 bits
    list.push_back(Sized(u"/f/d", 200, 50));
    struct Case {
        int32_t key, order;
        std::vector<std::u16string> expected;
    };
    // Names compare by character code, so "B" (66) comes before "a" (97). b.png, B.png and d all
    // have an area of 10000, and the name settles such ties: B, b, d. Order 1 reverses the whole
    // result, ties included. The unknown key 99 gives the name order.
    const Case cases[] = {
        {SortByName, 0, {u"/f/B.png", u"/f/a.xyz", u"/f/b.png", u"/f/c.tif", u"/f/d"}},
        {SortByName, 1, {u"/f/d", u"/f/c.tif", u"/f/b.png", u"/f/a.xyz", u"/f/B.png"}},
        {SortByType, 0, {u"/f/a.xyz", u"/f/d", u"/f/B.png", u"/f/b.png", u"/f/c.tif"}},
        {SortBySize, 0, {u"/f/a.xyz", u"/f/B.png", u"/f/b.png", u"/f/d", u"/f/c.tif"}},
        {SortBySize, 1, {u"/f/c.tif", u"/f/d", u"/f/b.png", u"/f/B.png", u"/f/a.xyz"}},
        {SortByWidth, 0, {u"/f/a.xyz", u"/f/B.png", u"/f/b.png", u"/f/d", u"/f/c.tif"}},
        {SortByHeight, 0, {u"/f/a.xyz", u"/f/d", u"/f/b.png", u"/f/B.png", u"/f/c.tif"}},
        {99, 0, {u"/f/B.png", u"/f/a.xyz", u"/f/b.png", u"/f/c.tif", u"/f/d"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " order " << c.order);
        SortBrowseItems(list, c.key, c.order);
        EXPECT_EQ(Paths(list), c.expected);
        // The return value tells whether the sort changed anything, so repeating it at once must
        // give false.
        EXPECT_FALSE(SortBrowseItems(list, c.key, c.order)); // already in order
    }
}

TEST(BrowseModel, ExtensionFilterAndShortcuts)
{
    const fs::path dir = Fresh("f");
    std::ofstream(dir / "target.png") << "x";
    std::ofstream(dir / "target.txt") << "x";
    fs::create_symlink(dir / "target.png", dir / "good.lnk");
    // A relative target, which has to be resolved against the link's own folder; good.lnk covers
    // the absolute form.
    fs::create_symlink("target.txt", dir / "text.lnk");
    fs::create_symlink(dir / "missing.png", dir / "broken.lnk");
    ThumbnailService s;
    ThumbnailServiceConfig c = Config(Fresh("cache"));
    ASSERT_TRUE(s.InitThumbnailService(c));
    // Expected results: 1 for a file with an enabled extension, 0 for one to leave out, -1 for a
    // link that leads to an enabled file.
    struct Case {
        fs::path name;
        int result;
    };
    // x.PNG is never created and still gives 1, so a plain file is judged by its name alone.
    // plain.lnk does not exist either, but a .lnk name needs a target and gives 0.
    const Case cases[] = {
        {dir / "noext", 0},      {dir / "target.png", 1}, {dir / "x.PNG", 1},
        {dir / "target.txt", 0}, {dir / "good.lnk", -1},  {dir / "text.lnk", 0},
        {dir / "broken.lnk", 0}, {dir / "plain.lnk", 0},
    };
    for (const auto& k : cases) {
        std::u16string target;
        EXPECT_EQ(s.ClassifyBrowseFile(k.name.u16string(), target), k.result) << k.name;
        // The target is checked only for a link that was accepted; it must be the file's full
        // path.
        if (k.result < 0) {
            EXPECT_EQ(target, (dir / "target.png").u16string());
        }
    }
    s.StopThumbnailService();
}

TEST(BrowseModel, EmptyFolderPassCompletesAtOnce)
{
    // Declared before the service and so destroyed after it, which keeps the pointer given to
    // SetBrowseView valid for the service's whole life.
    FakeView view;
    ThumbnailService s;
    ASSERT_TRUE(s.InitThumbnailService(Config(Fresh("cache"))));
    s.SetBrowseView(&view);
    s.SetBrowseFolder(Fresh("empty").u16string());
    s.LoadBrowseFolder();
    // With no item to load, completion must still be posted, or a waiting view would never learn
    // that the pass is over.
    ASSERT_TRUE(view.WaitPasses(1));
    EXPECT_TRUE(s.PassComplete());
    EXPECT_TRUE(s.Items().empty());
    s.StopThumbnailService();
}

// A home where nothing can be written (here: the cache's place is a file, which refuses even
// the superuser): browsing works, the thumbnails are made, nothing is written anywhere.
TEST(BrowseModel, BrowsesWithoutACacheThatCannotBeMade)
{
    const fs::path dir = Fresh("photos");
    WriteImage(dir / "wide.png", 300, 100, 50);
    const fs::path home = Fresh("home");
    std::ofstream(home / ".cache") << "a file where the cache folder would go";
    const fs::path cwd = Fresh("cwd");
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process. An empty one is used here so that a cache
    // file written to a relative path would show up; the old one is put back below.
    fs::current_path(cwd);

    FakeView view;
    ThumbnailService s;
    // .cache is a regular file, so no folder can be created beneath it. Initialization still
    // succeeds, with an empty cache folder and the system's message as the reason.
    ASSERT_TRUE(s.InitThumbnailService(Config(home / ".cache" / "Corvane" / "cache")));
    EXPECT_TRUE(s.CacheFolder().empty());
    EXPECT_EQ(s.CacheProblem(), std::make_error_code(std::errc::not_a_directory).message());
    s.SetBrowseView(&view);
    s.SetBrowseFolder(dir.u16string());
    s.LoadBrowseFolder();
    ASSERT_TRUE(view.WaitPasses(1));
    {
        std::lock_guard<std::recursive_mutex> g(s.BrowseLock());
        ASSERT_EQ(s.Items().size(), 1u);
        EXPECT_TRUE(s.Items()[0]->IsDone());
        EXPECT_EQ(s.Items()[0]->largeWidth, 96u);
        EXPECT_NE(s.Items()[0]->fileTime, 0);
    }
    // The periodic check runs without a cache too, before the folders are examined for stray
    // files.
    s.CheckBrowseFiles(true);
    s.StopThumbnailService();
    fs::current_path(before);
    // No cache file beside the program's current folder, none beside the pictures.
    EXPECT_TRUE(fs::is_empty(cwd));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(BrowseModel, LoaderFillsThumbnailsAndTheCache)
{
    const fs::path dir = Fresh("photos");
    const fs::path cache = Fresh("cache");
    WriteImage(dir / "wide.png", 300, 100, 50);
    WriteImage(dir / "tall.tif", 100, 300, 60);
    WriteImage(dir / "Wide.png", 20, 10, 70); // differs only in case: its own item and cache file
    std::ofstream(dir / "broken.png") << "not an image";
    std::ofstream(dir / "notes.txt") << "x";
    // A folder with an enabled extension, which must not be listed.
    fs::create_directory(dir / "sub.png");

    FakeView view;
    {
        // The block ends the first service before a second one opens the same cache folder.
        ThumbnailService s;
        ThumbnailServiceConfig c = Config(cache);
        c.settings.sortKey = SortByName;
        ASSERT_TRUE(s.InitThumbnailService(c));
        s.SetBrowseView(&view);
        s.SetBrowseFolder(dir.u16string());
        s.LoadBrowseFolder();
        ASSERT_TRUE(view.WaitPasses(1));
        std::lock_guard<std::recursive_mutex> g(s.BrowseLock());
        // Name order is Wide.png, broken.png, tall.tif, wide.png, which explains the indexes used
        // below. notes.txt and the folder are left out.
        ASSERT_EQ(s.Items().size(), 4u);
        EXPECT_EQ(s.Items()[0]->path, (dir / "Wide.png").u16string());
        for (const auto& item : s.Items())
            EXPECT_TRUE(item->IsDone());
        const BrowseItem& wide = *s.Items()[3];
        // The longer side is scaled to 96: 300 x 100 times 0.32 gives 96 x 32.
        EXPECT_EQ(wide.largeWidth, 96u);
        EXPECT_EQ(wide.largeHeight, 32u);
        EXPECT_EQ(wide.imageWidth, 300u);
        EXPECT_FALSE(s.Items()[1]->largePixels); // broken.png: done, without thumbnails
        s.StopThumbnailService();
    }
    size_t cacheFiles = 0;
    for (const auto& e : fs::recursive_directory_iterator(cache))
        cacheFiles += e.is_regular_file();
    // One each for wide.png, tall.tif and Wide.png; broken.png leaves no cache file.
    EXPECT_EQ(cacheFiles, 3u);

    // The next session reads the cache: the image's bytes no longer matter
    // while the file is not newer than its cache file.
    const auto written = fs::last_write_time(dir / "wide.png");
    std::ofstream(dir / "wide.png") << "garbage";
    // Writing the garbage moved the modification time forward. Putting the old time back keeps the
    // cache file valid; otherwise the service would try to decode the garbage.
    fs::last_write_time(dir / "wide.png", written);
    FakeView view2;
    ThumbnailService s;
    ASSERT_TRUE(s.InitThumbnailService(Config(cache)));
    s.SetBrowseView(&view2);
    s.SetBrowseFolder(dir.u16string());
    s.LoadBrowseFolder();
    ASSERT_TRUE(view2.WaitPasses(1));
    {
        std::lock_guard<std::recursive_mutex> g(s.BrowseLock());
        for (const auto& item : s.Items()) {
            if (item->path == (dir / "wide.png").u16string()) {
                EXPECT_EQ(item->largeWidth, 96u);
                // 50 is the grey value of the original image, so these pixels can only have come
                // from the cache.
                EXPECT_EQ(item->largePixels.get()[0], 50);
            }
        }
    }

    // The periodic check: a removed file leaves, a new one joins at the end,
    // a touched one gets new thumbnails.
    fs::remove(dir / "tall.tif");
    WriteImage(dir / "new.png", 10, 10, 90);
    // Gives the rewritten Wide.png a modification time clearly later than that of its cached
    // thumbnail.
    std::this_thread::sleep_for(20ms);
    WriteImage(dir / "Wide.png", 40, 10, 80);
    s.CheckBrowseFiles(true);
    // The first load already counted as pass 1 on this view, so the check's pass is the second.
    ASSERT_TRUE(view2.WaitPasses(2));
    {
        std::lock_guard<std::recursive_mutex> g(s.BrowseLock());
        // Four items less tall.tif plus new.png is four again, so the paths are checked as well.
        ASSERT_EQ(s.Items().size(), 4u);
        EXPECT_EQ(s.Items().back()->path, (dir / "new.png").u16string());
        EXPECT_TRUE(s.Items().back()->IsDone());
        for (const auto& item : s.Items()) {
            EXPECT_NE(item->path, (dir / "tall.tif").u16string());
            if (item->path == (dir / "Wide.png").u16string()) {
                EXPECT_EQ(item->imageWidth, 40u);
            }
        }
    }
    // The new item stays at the end although it is out of name order; the view is told once that
    // sorting is due.
    EXPECT_EQ(view2.sortMarks, 1);
    s.StopThumbnailService();
}

// A name whose bytes are not UTF-8 beside a plain one: both listed, the odd one under its real
// bytes, both decoded and cached, and read back from the cache in the next session.
TEST(BrowseModel, NamesThatAreNotTextAreListedAndLoaded)
{
    const fs::path dir = Fresh("photos");
    const fs::path cache = Fresh("cache");
    // The bytes ff and fe never occur in valid UTF-8.
    const std::string odd = "bad\xff\xfe.png";
    WriteImage(dir / "good.png", 200, 100, 40);
    WriteImage(dir / odd, 100, 200, 80);
    fs::create_directory(dir / "sub\xff.png"); // a folder: never listed
    const std::u16string oddPath = DecodeFileName(dir.native() + "/" + odd);

    // Both rounds make the same checks on the same folders: the first fills the cache, the second
    // finds it filled.
    for (int session = 0; session < 2; ++session) {
        SCOPED_TRACE(session == 0 ? "decoded" : "from the cache");
        FakeView view;
        ThumbnailService s;
        ASSERT_TRUE(s.InitThumbnailService(Config(cache)));
        s.SetBrowseView(&view);
        s.SetBrowseFolder(PathText(dir));
        s.LoadBrowseFolder();
        ASSERT_TRUE(view.WaitPasses(1));
        std::lock_guard<std::recursive_mutex> g(s.BrowseLock());
        ASSERT_EQ(s.Items().size(), 2u);
        const BrowseItem& item = *s.Items()[0]; // "bad..." sorts before "good.png"
        EXPECT_EQ(item.path, oddPath);
        // Turning the listed path back into a file system path must restore the exact bytes, or
        // the file could not be opened.
        EXPECT_EQ(FileSystemPath(item.path), dir / odd);
        EXPECT_TRUE(item.IsDone());
        EXPECT_EQ(item.imageWidth, 100u);
        // 100 x 200 times 0.48 gives 48 x 96.
        EXPECT_EQ(item.largeWidth, 48u);
        EXPECT_EQ(item.largeHeight, 96u);
        ASSERT_TRUE(item.largePixels);
        EXPECT_EQ(item.largePixels.get()[0], 80);
        s.StopThumbnailService();
    }
    size_t cacheFiles = 0;
    for (const auto& e : fs::recursive_directory_iterator(cache))
        cacheFiles += e.is_regular_file();
    // Still one per picture after two sessions, so the second found the odd name's cache file
    // instead of adding another.
    EXPECT_EQ(cacheFiles, 2u);
}
