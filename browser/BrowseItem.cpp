// One file of the image browser and the ordered list of the current browse folder.
#include "browser/BrowseItem.h"

#include "platform/imgora/Imgora.h"

#include <algorithm>

// The done bit starts clear, so the item counts as unloaded. Both paths are fixed here, and
// Source() picks the link target when there is one.
std::unique_ptr<BrowseItem> InitBrowseItem(const std::u16string& path,
                                           const std::u16string& linkTarget)
{
    auto item = std::make_unique<BrowseItem>();
    item->path = path;
    item->linkTarget = linkTarget;
    return item;
}

// The done bit goes first, so that code testing it from then on does not take pixels being
// released for a complete thumbnail. Clearing it by mask leaves a selection made at the same
// moment in place.
void DropBrowseThumbnails(BrowseItem& item)
{
    item.flags.fetch_and(~BrowseItemDone, std::memory_order_acq_rel);
    item.imageBitCount = 0;
    item.largeWidth = item.largeHeight = item.smallWidth = item.smallHeight = 0;
    item.largePixels.reset();
    item.smallPixels.reset();
}

int GetBrowseTypeIndex(const BrowseItem& item)
{
    const std::u16string& source = item.Source();
    const size_t dot = source.rfind(u'.');
    const size_t slash = source.rfind(u'/');
    // A dot before the last slash belongs to a folder name: "/a.b/c" has no extension.
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return -1;
    const std::u16string ext = source.substr(dot + 1);
    const ImgoraExtFmt* table = Imgora_ExtFmt();
    // The table ends at a null extension. The first match wins, so sorting by type follows the
    // table's order, with unknown types (-1) ahead of the rest.
    for (int i = 0; table[i].ext; ++i) {
        if (HasExtension(u"." + ext, table[i].ext))
            return i;
    }
    return -1;
}

namespace {

// -1, 0, 1 by the key alone.
int CompareKeys(const BrowseItem& a, const BrowseItem& b, int32_t key)
{
    auto cmp = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
    switch (key) {
    case SortByType:
        return cmp(GetBrowseTypeIndex(a), GetBrowseTypeIndex(b));
    case SortBySize: {
        // 64-bit areas: two large images must not wrap into each other's order.
        const int c =
            cmp(int64_t(a.imageWidth) * a.imageHeight, int64_t(b.imageWidth) * b.imageHeight);
        // 100 x 50 and 50 x 100 both give 5000, so the width decides and the narrower image comes
        // first.
        return c != 0 ? c : cmp(a.imageWidth, b.imageWidth);
    }
    case SortByWidth: {
        const int c = cmp(a.imageWidth, b.imageWidth);
        return c != 0 ? c : cmp(a.imageHeight, b.imageHeight);
    }
    case SortByHeight: {
        const int c = cmp(a.imageHeight, b.imageHeight);
        return c != 0 ? c : cmp(a.imageWidth, b.imageWidth);
    }
    // Sorting by name comes here too, as does an unknown key: the paths then decide alone in
    // Compare.
    default:
        return 0;
    }
}

int Compare(const BrowseItem& a, const BrowseItem& b, int32_t key)
{
    const int c = CompareKeys(a, b, key);
    if (c != 0)
        return c;
    // char16_t compares as unsigned 16-bit: case-sensitive code unit order.
    return a.path.compare(b.path) < 0 ? -1 : a.path == b.path ? 0 : 1;
}

} // namespace

bool CompareBrowseItemsAscending(const BrowseItem& a, const BrowseItem& b, int32_t sortKey)
{
    return Compare(a, b, sortKey) < 0;
}

// Equal items give false here as well, as std::sort requires. Ties on the key are reversed along
// with it, so the larger path comes first.
bool CompareBrowseItemsDescending(const BrowseItem& a, const BrowseItem& b, int32_t sortKey)
{
    return Compare(a, b, sortKey) > 0;
}

bool SortBrowseItems(BrowseList& list, int32_t sortKey, int32_t sortOrder)
{
    // Sorting moves the owning pointers but not the items, so their addresses record the old order
    // for the comparison below.
    std::vector<const BrowseItem*> before;
    before.reserve(list.size());
    for (const auto& item : list)
        before.push_back(item.get());
    std::sort(list.begin(), list.end(), [&](const auto& a, const auto& b) {
        return sortOrder == 0 ? CompareBrowseItemsAscending(*a, *b, sortKey)
                              : CompareBrowseItemsDescending(*a, *b, sortKey);
    });
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() != before[i])
            return true;
    }
    return false;
}
