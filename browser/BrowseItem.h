// One file of the image browser and the ordered list of the current browse folder.
#pragma once

#include "browser/ThumbnailImage.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CellRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// BrowseItemFlags.
constexpr uint32_t BrowseItemSelected = 1;
constexpr uint32_t BrowseItemDone = 2; // thumbnails read, decoded, or decoding failed

struct BrowseItem {
    std::u16string path;       // as found in the folder (for a shortcut, the link itself)
    std::u16string linkTarget; // empty for a plain file
    ThumbnailPixels largePixels;
    ThumbnailPixels smallPixels;
    uint32_t largeWidth = 0, largeHeight = 0, smallWidth = 0, smallHeight = 0;
    CellRect largeCell;
    CellRect smallCell;
    // Selection (UI thread) and done (loader, or UI with the lock) share this
    // word; each change touches its own bit atomically. The done bit is set
    // after the sizes and pixels (release), so a reader that sees it (acquire)
    // sees a complete thumbnail.
    std::atomic<uint32_t> flags{0};
    int64_t fileTime = 0; // last-write time of the source in ns; 0 until loaded
    uint32_t imageWidth = 0, imageHeight = 0, imageBitCount = 0;
    int16_t imageFlags = 0;
    uint32_t selectionOrder = 0;

    const std::u16string& Source() const { return linkTarget.empty() ? path : linkTarget; }
    bool IsDone() const { return flags.load(std::memory_order_acquire) & BrowseItemDone; }
};

using BrowseList = std::vector<std::unique_ptr<BrowseItem>>;

std::unique_ptr<BrowseItem> InitBrowseItem(const std::u16string& path,
                                           const std::u16string& linkTarget = {});
// Clears the done flag and the thumbnails; file time, size and flags stay.
void DropBrowseThumbnails(BrowseItem& item);

// BrowseSortKey and BrowseSortOrder.
enum BrowseSortKey : int32_t { SortByName = 0, SortByType, SortBySize, SortByWidth, SortByHeight };

// Index of the source's extension in the image-file library's table
// (case-insensitive), -1 without an extension or when the table lacks it.
int GetBrowseTypeIndex(const BrowseItem& item);
// Total orders: the key, then for equal keys the paths code unit by code unit.
bool CompareBrowseItemsAscending(const BrowseItem& a, const BrowseItem& b, int32_t sortKey);
bool CompareBrowseItemsDescending(const BrowseItem& a, const BrowseItem& b, int32_t sortKey);
// True when the order changed.
bool SortBrowseItems(BrowseList& list, int32_t sortKey, int32_t sortOrder);
