// Thumbnail cache: key, file bytes, damaged and stale files, purge and clear.
#include "browser/ThumbnailCache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Tests the thumbnail cache through real files: how a source path becomes a cache file name, the
// exact bytes of that file, and when a file is accepted, refused or deleted. Each test works in
// emptied folders of its own, with sources and cache kept apart, and builds its item from the same
// tiny thumbnails. The order of writing matters, because a cache file older than its source counts
// as stale, so sources are saved before their cache files. Damaged files are made by changing
// single fields of a good one, which ties those tests to the byte layout.
fs::path CacheFresh(const std::string& name)
{
    const fs::path p = fs::path(testing::TempDir()) / "thumbcache" /
                       testing::UnitTest::GetInstance()->current_test_info()->name() / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

void Save(const fs::path& p, const std::vector<uint8_t>& b)
{
    // The temporary stream closes at the end of this statement, so the bytes and the write time
    // are on disk before the next step.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

ThumbnailPixels Pixels(size_t n, uint8_t v)
{
    // The block comes from malloc, so whatever releases it must use free and not delete.
    ThumbnailPixels p(static_cast<uint8_t*>(std::malloc(n)));
    std::memset(p.get(), v, n);
    return p;
}

// An item with a 2x1 large and 1x1 small thumbnail.
std::unique_ptr<BrowseItem> SmallItem(const std::u16string& path)
{
    auto item = InitBrowseItem(path);
    item->largeWidth = 2, item->largeHeight = 1, item->smallWidth = 1, item->smallHeight = 1;
    // Rows are 24-bit pixels padded to a multiple of four bytes: two pixels take 6 bytes, padded
    // to 8, and one pixel takes 3, padded to 4.
    item->largePixels = Pixels(8, 0xAB);
    item->smallPixels = Pixels(4, 0xCD);
    // These describe the source picture, not the thumbnails, and are stored in the cache along
    // with them.
    item->imageWidth = 640, item->imageHeight = 480, item->imageBitCount = 8;
    item->imageFlags = 2;
    return item;
}

} // namespace

TEST(ThumbnailCache, KeyIsMd5OfTheUtf16Path)
{
    // The first two of the 32 hexadecimal digits name a folder and the other 30 the file, which
    // spreads the cache over up to 256 folders.
    EXPECT_EQ(MakeThumbnailCacheKey(u"/data/img.png"), u"c9/c57f26c21bbee04b9128741597846f");
    // Names that differ only in case are different files, with different keys.
    EXPECT_EQ(MakeThumbnailCacheKey(u"/data/IMG.png"), u"48/59f909dd88db21ef97a2dd34bc55b4");
    fs::path p;
    EXPECT_TRUE(GetThumbnailCachePath(p, u"/data/img.png", "/c"));
    EXPECT_EQ(p, fs::path("/c/c9/c57f26c21bbee04b9128741597846f"));
    // A relative path and one of 301 characters get no cache path. The path field in the cache
    // file has 520 bytes, room for 260 UTF-16 units.
    EXPECT_FALSE(GetThumbnailCachePath(p, u"relative/img.png", "/c"));
    EXPECT_FALSE(GetThumbnailCachePath(p, u"/" + std::u16string(300, u'a'), "/c"));
}

TEST(ThumbnailCache, FileBytes)
{
    const auto item = SmallItem(u"/d/a.png");
    const std::vector<uint8_t> bytes = EncodeThumbnailCacheFile(*item);
    // The path field, then a header and the pixels for each size: the large header starts at 520,
    // its pixels at 560, the small header at 568 and its pixels at 608, 612 bytes in all.
    ASSERT_EQ(bytes.size(), 520u + 40 + 8 + 40 + 4);
    EXPECT_EQ(bytes[0], '/');
    EXPECT_EQ(bytes[1], 0);
    // The path has eight units of two bytes, low byte first, so its last letter is at byte 14 and
    // the zero after it at byte 16.
    EXPECT_EQ(bytes[14], 'g');
    EXPECT_EQ(bytes[16], 0);
    // The header has the layout of a BITMAPINFOHEADER, but the resolution fields carry the source
    // size: 0x0280 is 640 and 0x01E0 is 480. The 8 after them is the source's bit count.
    const uint8_t firstHeader[40] = {40,   0, 0, 0, 2, 0, 0, 0, 1, 0, 0,    0, 3, 0,
                                     24,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 2, 0, 0,
                                     0xE0, 1, 0, 0, 8, 0, 0, 0, 0, 0, 0,    0};
    EXPECT_EQ(0, std::memcmp(bytes.data() + 520, firstHeader, 40));
    EXPECT_EQ(bytes[560], 0xAB);
    EXPECT_EQ(bytes[568 + 4], 1); // small header width
    EXPECT_EQ(bytes[568 + 40], 0xCD);
}

TEST(ThumbnailCache, WriteThenLoad)
{
    const fs::path dir = CacheFresh("src");
    const fs::path cache = CacheFresh("cache");
    const fs::path source = dir / "a.png";
    Save(source, {1, 2, 3});
    auto item = SmallItem(source.u16string());
    ASSERT_TRUE(WriteThumbnailCacheFile(*item, cache));

    // A new item knows just its path, so every value checked below was put there by the load.
    auto loaded = InitBrowseItem(source.u16string());
    ASSERT_TRUE(LoadThumbnailFromCache(*loaded, cache));
    EXPECT_TRUE(loaded->IsDone());
    EXPECT_EQ(loaded->imageWidth, 640u);
    EXPECT_EQ(loaded->imageBitCount, 8u);
    EXPECT_EQ(loaded->imageFlags, 2);
    EXPECT_EQ(loaded->largeWidth, 2u);
    EXPECT_EQ(loaded->smallPixels.get()[0], 0xCD);
    EXPECT_NE(loaded->fileTime, 0);

    // The same file under a name differing in case has no cache file yet.
    auto other = InitBrowseItem((dir / "A.png").u16string());
    Save(dir / "A.png", {1});
    EXPECT_FALSE(LoadThumbnailFromCache(*other, cache));
}

// Each damaged cache file is refused, deleted, and allocates nothing from its headers.
TEST(ThumbnailCache, DamagedOrStaleFilesAreDeleted)
{
    const fs::path dir = CacheFresh("src");
    const fs::path cache = CacheFresh("cache");
    const fs::path source = dir / "a.png";
    Save(source, {1, 2, 3});
    auto item = SmallItem(source.u16string());
    const std::vector<uint8_t> good = EncodeThumbnailCacheFile(*item);
    // Takes the bytes by value, so each case changes its own copy and the good file stays intact.
    auto set32 = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    std::vector<uint8_t> otherPath = good;
    // Byte 2 is the low byte of the path's second character. The stored path must equal the item's
    // path, so a file that belongs to another source is not shown.
    otherPath[2] = 'X';
    std::vector<uint8_t> upperPath = good;
    // The path ends in the five characters "a.png", so size - 5 is the index of the "a", and
    // doubling it gives its byte offset.
    upperPath[2 * (source.u16string().size() - 5)] = 'A';
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Offsets 524 and 528 are the width and height in the large header, 568 + 8 the height in the
    // small one. Cutting 20 bytes leaves 592, short of the second header's end at 608; cutting one
    // leaves the last pixel row incomplete.
    const Case cases[] = {
        {"short", std::vector<uint8_t>(good.begin(), good.begin() + 300)},
        {"no second header", std::vector<uint8_t>(good.begin(), good.end() - 20)},
        {"truncated small rows", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"other path", otherPath},
        {"path differs in case", upperPath},
        {"huge width", set32(good, 524, 0x7fffffff)},
        {"huge height", set32(good, 528, 0x40000000)},
        {"negative height", set32(good, 528, 0xffffffff)},
        {"small header huge", set32(good, 568 + 8, 100000)},
    };
    fs::path cacheFile;
    ASSERT_TRUE(GetThumbnailCachePath(cacheFile, source.u16string(), cache));
    // Save does not create folders, and no cache file has been written through the cache here.
    fs::create_directories(cacheFile.parent_path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again for each case, because the load before it deleted the file.
        Save(cacheFile, c.bytes);
        auto fresh = InitBrowseItem(source.u16string());
        EXPECT_FALSE(LoadThumbnailFromCache(*fresh, cache));
        EXPECT_FALSE(fs::exists(cacheFile));
        EXPECT_FALSE(fresh->largePixels);
    }
    // A source touched after its cache file was written: the cache file is older.
    Save(cacheFile, good);
    // The pause puts the two write times clearly apart even where file times are coarse. Without
    // it they could be equal and the file would not look stale.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Save(source, {9});
    auto fresh = InitBrowseItem(source.u16string());
    EXPECT_FALSE(LoadThumbnailFromCache(*fresh, cache));
    EXPECT_FALSE(fs::exists(cacheFile));
}

TEST(ThumbnailCache, Validation)
{
    const fs::path dir = CacheFresh("src");
    const fs::path cache = CacheFresh("cache");
    const fs::path source = dir / "a.png";
    Save(source, {1});
    auto item = SmallItem(source.u16string());
    // An item that has not been loaded has no recorded time to compare, so nothing is reported as
    // changed.
    EXPECT_EQ(ValidateThumbnailCacheFile(*item, cache), CacheUnchanged); // never loaded
    ASSERT_TRUE(WriteThumbnailCacheFile(*item, cache));
    // Puts the item by hand in the state that a load leaves: the source's write time and the done
    // flag.
    item->fileTime = FileWriteTime(source);
    item->flags |= BrowseItemDone;
    EXPECT_EQ(ValidateThumbnailCacheFile(*item, cache), CacheUnchanged);
    // The smallest possible difference is enough, here with the recorded time earlier than the
    // file's. The item then loses its done flag and its pixels, and the cache file is deleted.
    item->fileTime -= 1;
    EXPECT_EQ(ValidateThumbnailCacheFile(*item, cache), CacheFileChanged);
    EXPECT_FALSE(item->IsDone());
    EXPECT_FALSE(item->largePixels);
    EXPECT_EQ(item->imageWidth, 640u); // kept
    fs::path cacheFile;
    ASSERT_TRUE(GetThumbnailCachePath(cacheFile, source.u16string(), cache));
    EXPECT_FALSE(fs::exists(cacheFile));
    // The item is no longer marked done at this point, yet the missing source is still reported.
    fs::remove(source);
    EXPECT_EQ(ValidateThumbnailCacheFile(*item, cache), CacheFileGone);
}

TEST(ThumbnailCache, PurgeAndClear)
{
    const fs::path dir = CacheFresh("src");
    const fs::path cache = CacheFresh("cache");
    const fs::path kept = dir / "kept.png";
    const fs::path gone = dir / "gone.png";
    Save(kept, {1});
    Save(gone, {1});
    auto a = SmallItem(kept.u16string());
    auto b = SmallItem(gone.u16string());
    ASSERT_TRUE(WriteThumbnailCacheFile(*a, cache));
    ASSERT_TRUE(WriteThumbnailCacheFile(*b, cache));
    fs::path keptFile, goneFile;
    GetThumbnailCachePath(keptFile, kept.u16string(), cache);
    GetThumbnailCachePath(goneFile, gone.u16string(), cache);
    // With its source deleted, the second cache file has nothing left to belong to and should be
    // purged.
    fs::remove(gone);
    // The name has the 30 characters of a real cache file, so its three bytes of content are what
    // condemn it.
    const fs::path shortFile = keptFile.parent_path() / "0123456789abcdef0123456789abcd";
    Save(shortFile, {1, 2, 3});
    // One call purges one folder, chosen by number, so the folder's name is read back as
    // hexadecimal: "c9" is 201.
    for (const fs::path& f : {keptFile, goneFile, shortFile})
        PurgeThumbnailCache(cache, std::stoi(f.parent_path().filename().string(), nullptr, 16));
    EXPECT_TRUE(fs::exists(keptFile));
    EXPECT_FALSE(fs::exists(goneFile));
    EXPECT_FALSE(fs::exists(shortFile));

    ClearThumbnailCache(cache);
    EXPECT_FALSE(fs::exists(keptFile));
    // Clearing removes the files, even those still valid, but leaves the folders in place.
    EXPECT_TRUE(fs::is_directory(keptFile.parent_path()));
}
