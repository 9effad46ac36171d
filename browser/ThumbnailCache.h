// The on-disk thumbnail cache: key, file layout, reading, validation, purge and clearing.
#pragma once

#include "browser/BrowseItem.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Longest source path a cache file can name (260 UTF-16 units with the terminator).
constexpr size_t ThumbnailCachePathUnits = 260;
// No thumbnail side is larger than this (boxes are 96 and 32 logical pixels
// scaled by the screen's DPI); a cache header beyond it is not ours.
constexpr uint32_t MaxThumbnailSide = 4096;

// The folder "cache" in the company folder of the user's cache directory:
// $XDG_CACHE_HOME/Corvane/cache (or ~/.cache/Corvane/cache).
std::filesystem::path ThumbnailCacheFolder();

// MD5 of the path's UTF-16LE code units as 32 lowercase hex digits; the key is
// the first two, a separator and the other 30 (33 characters).
std::u16string MakeThumbnailCacheKey(const std::u16string& sourcePath);

// False when the source gets no cache file: a relative or over-long path, or
// one on a network file system.
bool GetThumbnailCachePath(std::filesystem::path& out, const std::u16string& sourcePath,
                           const std::filesystem::path& cacheFolder);

// The file's bytes for an item with both thumbnails.
std::vector<uint8_t> EncodeThumbnailCacheFile(const BrowseItem& item);
// Fills the item's thumbnails and source facts from a cache file's bytes read
// through the stream; false when the file is short, names another path (case
// counts) or has headers the file cannot hold.
bool DecodeThumbnailCacheFile(std::FILE* file, int64_t fileSize, BrowseItem& item);

// Last-write time in ns, or 0 when the file cannot be read.
int64_t FileWriteTime(const std::filesystem::path& p, bool followLinks = true);

// Written to a temporary name and renamed into place; folders made as needed.
bool WriteThumbnailCacheFile(const BrowseItem& item, const std::filesystem::path& cacheFolder);
// True when the item got both thumbnails; a stale, foreign or damaged cache
// file is deleted.
bool LoadThumbnailFromCache(BrowseItem& item, const std::filesystem::path& cacheFolder);

enum CacheValidation : int { CacheUnchanged = 0, CacheFileGone = 1, CacheFileChanged = 2 };
int ValidateThumbnailCacheFile(BrowseItem& item, const std::filesystem::path& cacheFolder);

// Keeps a cache file only when it names an existing file or folder.
void PurgeCacheFile(const std::filesystem::path& cacheFile);
// One sub-folder (0..255) per call.
void PurgeThumbnailCache(const std::filesystem::path& cacheFolder, int subFolder);
// Deletes the files of all 256 sub-folders and leaves the folders.
void ClearThumbnailCache(const std::filesystem::path& cacheFolder);

// A shortcut on this system is a symbolic link: its resolved target.
bool ResolveShellLink(const std::u16string& linkPath, std::u16string& target);
