// The on-disk thumbnail cache: key, file layout, reading, validation, purge and clearing.
#include "browser/ThumbnailCache.h"

#include "libsrc/md5/Md5.h"
#include "platform/win/FileNameText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A unique_ptr skips its deleter when it holds null, so a failed fopen can be stored in a FilePtr
// without fclose ever getting a null stream.
struct FileClose {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileClose>;

// Source facts travel in header fields that the thumbnail itself does not need: the full picture's
// width and height in the two resolution fields, its bit depth in biClrUsed.
// DecodeThumbnailCacheFile takes them out again, so both functions must change together.
void PutHeader(std::vector<uint8_t>& out, uint32_t w, uint32_t h, const BrowseItem& item)
{
    BitmapInfoHeader hdr{};
    hdr.biSize = 40;
    hdr.biWidth = int32_t(w);
    hdr.biHeight = int32_t(h);
    // The plane count is kept odd and carries the image flags in its other bits: flags of 4 are
    // stored as 5, and no flags as a plain 1. Bit 0 of the flags cannot be carried this way.
    hdr.biPlanes = uint16_t(uint16_t(item.imageFlags) | 1);
    hdr.biBitCount = 24;
    hdr.biXPelsPerMeter = int32_t(item.imageWidth);
    hdr.biYPelsPerMeter = int32_t(item.imageHeight);
    hdr.biClrUsed = item.imageBitCount;
    const auto* p = reinterpret_cast<const uint8_t*>(&hdr);
    // The bytes go out as they lie in memory, so the field order and 40-byte size of
    // BitmapInfoHeader are part of the file format.
    out.insert(out.end(), p, p + 40);
}

// The rows of one thumbnail; the header's sizes are checked against the
// largest thumbnail and against what the file still holds before allocating.
ThumbnailPixels ReadRows(std::FILE* f, const BitmapInfoHeader& hdr, int64_t& left)
{
    if (hdr.biWidth <= 0 || hdr.biHeight <= 0 || uint32_t(hdr.biWidth) > MaxThumbnailSide ||
        uint32_t(hdr.biHeight) > MaxThumbnailSide)
        return nullptr;
    // The side limit keeps this small: at most a stride of 12288 times 4096 rows, about 50 MB.
    const int64_t bytes = ThumbnailStride(hdr.biWidth) * hdr.biHeight;
    if (bytes > left)
        return nullptr;
    ThumbnailPixels rows(static_cast<uint8_t*>(std::malloc(size_t(bytes))));
    if (!rows || std::fread(rows.get(), 1, size_t(bytes), f) != size_t(bytes))
        return nullptr;
    // The count falls only after a full read, so the caller's next size check sees what really
    // remains behind these rows.
    left -= bytes;
    return rows;
}

// A failed statfs and any type not listed count as local, so such a source may still get a cache
// file.
bool IsNetworkFileSystem(const fs::path& p)
{
    struct statfs s {};
    if (::statfs(p.c_str(), &s) != 0)
        return false;
    // The cast makes types with the top bit set, such as 0xFF534D42, match even where f_type is a
    // signed 32-bit number.
    switch (static_cast<unsigned long>(s.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x6B414653: // AFS
    case CODA_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

} // namespace

fs::path ThumbnailCacheFolder()
{
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    fs::path base;
    // A relative or empty value is passed over, since it would make the cache depend on the
    // current folder.
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home ? home : "/tmp") / ".cache";
    }
    return base / "Corvane" / "cache";
}

std::u16string MakeThumbnailCacheKey(const std::u16string& sourcePath)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(sourcePath.size() * 2);
    for (char16_t c : sourcePath) {
        bytes.push_back(uint8_t(c & 0xff));
        bytes.push_back(uint8_t(c >> 8));
    }
    Md5Context ctx;
    Md5Init(&ctx);
    Md5Update(&ctx, bytes.data(), uint32_t(bytes.size()));
    uint8_t digest[16];
    Md5Final(digest, &ctx);
    static const char16_t hex[] = u"0123456789abcdef";
    std::u16string key;
    for (int i = 0; i < 16; ++i) {
        key += hex[digest[i] >> 4];
        key += hex[digest[i] & 15];
        // The separator follows the first byte's two digits: a digest starting 3f a2 gives
        // "3f/a2...", which spreads the files over 256 sub-folders that SubFolder must name in the
        // same way.
        if (i == 0)
            key += u'/';
    }
    return key;
}

bool GetThumbnailCachePath(fs::path& out, const std::u16string& sourcePath,
                           const fs::path& cacheFolder)
{
    // Without a cache folder no source has a cache file (never one beside the current folder).
    if (cacheFolder.empty() || sourcePath.empty() || sourcePath[0] != u'/' ||
        sourcePath.size() >= ThumbnailCachePathUnits)
        return false;
    // The folder holding the source is asked, so the answer does not depend on the source itself
    // still being there.
    if (IsNetworkFileSystem(FileSystemPath(sourcePath).parent_path()))
        return false;
    out = cacheFolder / fs::path(MakeThumbnailCacheKey(sourcePath));
    return true;
}

// Layout: 520 bytes of path, then a 40-byte header and rows for the large picture, then the same
// for the small one. With 96 x 64 and 32 x 21 pixels that is 520 + 40 + 18432 + 40 + 2016 = 21048
// bytes. Both pixel blocks must be present; WriteThumbnailCacheFile checks this before calling.
std::vector<uint8_t> EncodeThumbnailCacheFile(const BrowseItem& item)
{
    // Zero-filled, and the loop below never writes the last unit, so the stored path always ends
    // in a zero that the readers can stop at.
    std::vector<uint8_t> out(ThumbnailCachePathUnits * 2, 0);
    const std::u16string& source = item.Source();
    for (size_t i = 0; i < source.size() && i + 1 < ThumbnailCachePathUnits; ++i) {
        out[2 * i] = uint8_t(source[i] & 0xff);
        out[2 * i + 1] = uint8_t(source[i] >> 8);
    }
    PutHeader(out, item.largeWidth, item.largeHeight, item);
    const uint8_t* large = item.largePixels.get();
    out.insert(out.end(), large, large + ThumbnailStride(item.largeWidth) * item.largeHeight);
    PutHeader(out, item.smallWidth, item.smallHeight, item);
    const uint8_t* small = item.smallPixels.get();
    out.insert(out.end(), small, small + ThumbnailStride(item.smallWidth) * item.smallHeight);
    return out;
}

// Everything is read into locals first and the item is filled only once both pictures are
// complete, so a false return leaves it as it was. The order of reads must mirror
// EncodeThumbnailCacheFile.
bool DecodeThumbnailCacheFile(std::FILE* f, int64_t fileSize, BrowseItem& item)
{
    int64_t left = fileSize;
    uint8_t pathBytes[ThumbnailCachePathUnits * 2];
    if (left < int64_t(sizeof pathBytes) ||
        std::fread(pathBytes, 1, sizeof pathBytes, f) != sizeof pathBytes)
        return false;
    left -= int64_t(sizeof pathBytes);
    std::u16string stored;
    for (size_t i = 0; i < ThumbnailCachePathUnits; ++i) {
        const char16_t c = char16_t(pathBytes[2 * i] | pathBytes[2 * i + 1] << 8);
        if (c == 0)
            break;
        stored += c;
    }
    // Names that differ only in case are different files here.
    if (stored != item.Source())
        return false;
    BitmapInfoHeader first{}, second{};
    if (left < 40 || std::fread(&first, 1, 40, f) != 40)
        return false;
    left -= 40;
    ThumbnailPixels large = ReadRows(f, first, left);
    if (!large || left < 40 || std::fread(&second, 1, 40, f) != 40)
        return false;
    left -= 40;
    ThumbnailPixels small = ReadRows(f, second, left);
    if (!small)
        return false;
    item.imageWidth = uint32_t(first.biXPelsPerMeter);
    item.imageHeight = uint32_t(first.biYPelsPerMeter);
    item.imageBitCount = first.biClrUsed;
    item.largeWidth = uint32_t(first.biWidth);
    item.largeHeight = uint32_t(first.biHeight);
    item.smallWidth = uint32_t(second.biWidth);
    item.smallHeight = uint32_t(second.biHeight);
    // A plane count of 1 means that no flags were stored, and the item's present flags are then
    // left alone. Otherwise the bit added by PutHeader is stripped: 5 gives back 4.
    if (first.biPlanes != 1)
        item.imageFlags = int16_t(first.biPlanes & ~1u);
    item.largePixels = std::move(large);
    item.smallPixels = std::move(small);
    // Set last and with release order, so a thread that sees the flag through an acquire load also
    // sees the sizes and pixels stored above.
    item.flags.fetch_or(BrowseItemDone, std::memory_order_release);
    return true;
}

// Without followLinks the time is that of a symbolic link itself, not of the file it leads to.
int64_t FileWriteTime(const fs::path& p, bool followLinks)
{
    struct stat st {};
    if ((followLinks ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st)) != 0)
        return 0;
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool WriteThumbnailCacheFile(const BrowseItem& item, const fs::path& cacheFolder)
{
    fs::path target;
    if (!item.largePixels || !item.smallPixels ||
        !GetThumbnailCachePath(target, item.Source(), cacheFolder))
        return false;
    std::error_code ec;
    // The error is not looked at here: if the folder could not be made, mkstemp below fails and
    // ends the write.
    fs::create_directories(target.parent_path(), ec);
    const std::vector<uint8_t> bytes = EncodeThumbnailCacheFile(item);
    // The temporary file lies in the target's own folder, which keeps the rename within one file
    // system. It then replaces the target in one step, and a reader finds either the old file or
    // the complete new one.
    std::string temp = target.string() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = true;
    // write may take only part of the bytes, so the loop goes on from where it stopped; a zero or
    // negative result ends it as a failure.
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        ok = put > 0;
        done += ok ? size_t(put) : 0;
    }
    // close comes first in the expression so that the descriptor is released even after a failed
    // write, and an error reported only at closing still counts.
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool LoadThumbnailFromCache(BrowseItem& item, const fs::path& cacheFolder)
{
    // For a link, the link's own path must be readable as well as the source checked next.
    if (!item.linkTarget.empty() && ::access(FileSystemPath(item.path).c_str(), R_OK) != 0)
        return false;
    const fs::path source = FileSystemPath(item.Source());
    if (::access(source.c_str(), R_OK) != 0)
        return false;
    // Recorded before the cache is looked up, so it stays set even when there is no usable cache
    // file. ValidateThumbnailCacheFile later compares the source with this time.
    item.fileTime = FileWriteTime(source);
    if (item.fileTime == 0)
        return false;
    fs::path cacheFile;
    if (!GetThumbnailCachePath(cacheFile, item.Source(), cacheFolder))
        return false;
    FilePtr f(std::fopen(cacheFile.c_str(), "rb"));
    if (!f)
        return false;
    // Not older than the source: file times here advance in clock ticks, so a
    // cache file written right after reading its source may carry the same time.
    struct stat st {};
    // The times are compared before decoding, so a stale file never fills the item.
    const bool ok = ::fstat(fileno(f.get()), &st) == 0 &&
                    int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec >= item.fileTime &&
                    DecodeThumbnailCacheFile(f.get(), st.st_size, item);
    if (!ok) {
        f.reset();
        std::error_code ec;
        fs::remove(cacheFile, ec);
    }
    return ok;
}

// Errors other than a missing file count as unchanged, so a source that is merely unreadable for
// now keeps its thumbnails.
int ValidateThumbnailCacheFile(BrowseItem& item, const fs::path& cacheFolder)
{
    // Zero means no source time was recorded, which leaves nothing to compare with.
    if (item.fileTime == 0)
        return CacheUnchanged;
    if (!item.linkTarget.empty()) {
        struct stat st {};
        if (::lstat(FileSystemPath(item.path).c_str(), &st) != 0)
            return errno == ENOENT ? CacheFileGone : CacheUnchanged;
        const int64_t linkTime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        // This is the link's own time, while LoadThumbnailFromCache records the source's. Whenever
        // the two differ the link is resolved again, and only a different target counts as a
        // change.
        if (linkTime != item.fileTime) {
            std::u16string target;
            if (!ResolveShellLink(item.path, target))
                return CacheFileGone;
            if (target != item.linkTarget) {
                item.linkTarget = target;
                DropBrowseThumbnails(item);
                return CacheFileChanged;
            }
        }
    }
    const fs::path source = FileSystemPath(item.Source());
    if (::access(source.c_str(), R_OK) != 0)
        return errno == ENOENT ? CacheFileGone : CacheUnchanged;
    const int64_t t = FileWriteTime(source);
    if (t == 0)
        return CacheUnchanged;
    // Any difference counts, also an older time. If the source is replaced by a file with an
    // earlier date, the cache file would still pass the "not older" test when loading, so it has
    // to be deleted here.
    if (t != item.fileTime) {
        DropBrowseThumbnails(item);
        fs::path cacheFile;
        std::error_code ec;
        if (GetThumbnailCachePath(cacheFile, item.Source(), cacheFolder))
            fs::remove(cacheFile, ec);
        return CacheFileChanged;
    }
    return CacheUnchanged;
}

void PurgeCacheFile(const fs::path& cacheFile)
{
    FilePtr f(std::fopen(cacheFile.c_str(), "rb"));
    if (!f)
        return;
    uint8_t pathBytes[ThumbnailCachePathUnits * 2];
    // A file too short to hold the whole path block is dropped without looking further.
    bool keep = std::fread(pathBytes, 1, sizeof pathBytes, f.get()) == sizeof pathBytes;
    if (keep) {
        std::u16string stored;
        for (size_t i = 0; i < ThumbnailCachePathUnits; ++i) {
            const char16_t c = char16_t(pathBytes[2 * i] | pathBytes[2 * i + 1] << 8);
            if (c == 0)
                break;
            stored += c;
        }
        std::error_code ec;
        // exists returns false on an error too, so a path that cannot be looked up loses its cache
        // file.
        keep = !stored.empty() && fs::exists(FileSystemPath(stored), ec);
    }
    f.reset();
    if (!keep) {
        std::error_code ec;
        fs::remove(cacheFile, ec);
    }
}

namespace {

// A missing folder sets ec at once and the loop does not run. Folders inside are skipped, not
// entered.
template <class Fn> void ForEachFileIn(const fs::path& folder, Fn fn)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code dirEc;
        if (!it->is_directory(dirEc))
            fn(it->path());
    }
}

// Gives the two lowercase digits that begin a key: index 167 is "a7".
fs::path SubFolder(const fs::path& cacheFolder, int index)
{
    static const char hex[] = "0123456789abcdef";
    const char name[3] = {hex[(index >> 4) & 15], hex[index & 15], 0};
    return cacheFolder / name;
}

} // namespace

void PurgeThumbnailCache(const fs::path& cacheFolder, int subFolder)
{
    // The mask lets a caller simply keep counting: 256 starts again at sub-folder 0.
    ForEachFileIn(SubFolder(cacheFolder, subFolder & 0xff), PurgeCacheFile);
}

void ClearThumbnailCache(const fs::path& cacheFolder)
{
    for (int i = 0; i < 256; ++i) {
        ForEachFileIn(SubFolder(cacheFolder, i), [](const fs::path& p) {
            std::error_code ec;
            fs::remove(p, ec);
        });
    }
}

// Follows one link only; if the target is itself a link, that link's path is returned. On false,
// target is left untouched.
bool ResolveShellLink(const std::u16string& linkPath, std::u16string& target)
{
    std::error_code ec;
    const fs::path link = FileSystemPath(linkPath);
    if (!fs::is_symlink(link, ec))
        return false;
    fs::path t = fs::read_symlink(link, ec);
    if (ec)
        return false;
    // A relative target counts from the link's folder: /a/b/link pointing to ../c/x becomes
    // /a/b/../c/x and, once normalised, /a/c/x.
    if (t.is_relative())
        t = link.parent_path() / t;
    t = t.lexically_normal();
    // Turns down a dangling link, since exists follows whatever links remain.
    if (!fs::exists(t, ec))
        return false;
    target = PathText(t);
    return true;
}
