/*
 * Lays the browser's items out in a grid and answers what lies under the mouse, what is selected
 * and what the status bar says about it. ComputeBrowseLayout finds the columns, AssignBrowseCells
 * stores a cell in each item by its list position, and hit tests and bands then read those stored
 * cells. The cells must therefore be assigned again after the list is sorted, the columns change
 * or the mode's geometry changes. Selection lives in one bit of each item's flags, and the
 * caller's counter numbers the items in the order they were selected.
 */
#include "browser/BrowseLayout.h"

#include <algorithm>
#include <string>

// Whole thousands count: 999 items give 2000 ms, 1000 give 3000 and 2500 give 4000. A negative
// count is taken as zero, and the cap is applied before the value is narrowed.
int32_t BrowseCheckPeriodMs(int64_t itemCount)
{
    const int64_t period = 2000 + 1000 * (std::max<int64_t>(itemCount, 0) / 1000);
    return int32_t(std::min<int64_t>(period, 4000));
}

BrowseLayout ComputeBrowseLayout(const BrowseLayoutInput& in, const BrowseGeometry& g)
{
    // Without items or with an empty cell size the layout keeps zero columns, which
    // AssignBrowseCells takes as nothing to do.
    BrowseLayout out;
    if (in.count <= 0 || g.cellWidth <= 0 || g.cellHeight <= 0)
        return out;
    int64_t width = in.clientWidth;
    // A vertical bar that is showing has already narrowed the client area. Its width is given back
    // so that the first attempt below can assume there is no such bar.
    if (in.vScrollShown)
        width += in.vScrollWidth;
    if (in.hScrollShown)
        width += in.hScrollHeight;
    // Rounds up, so a partly filled last row counts: 10 items in 4 columns make 3 rows.
    auto rowsFor = [&](int64_t columns) { return (in.count + columns - 1) / columns; };
    int64_t columns = std::max<int64_t>(1, width / g.cellWidth);
    int64_t rows = rowsFor(columns);
    // The rows do not fit, so a vertical bar will take its width and the columns are counted
    // again. With 12 cells of 112 x 136, a width of 460, a height of 300 and a bar of 15, 4
    // columns need 3 rows or 408 pixels. The second count gives 445 / 112 = 3 columns and 4 rows.
    // At least one column remains however narrow the view is.
    if (rows * g.cellHeight > in.clientHeight) {
        columns = std::max<int64_t>(1, (width - in.vScrollWidth) / g.cellWidth);
        rows = rowsFor(columns);
    }
    out.columns = int32_t(std::min<int64_t>(columns, INT32_MAX));
    out.rows = int32_t(std::min<int64_t>(rows, INT32_MAX));
    out.totalWidth = columns * g.cellWidth;
    out.totalHeight = rows * g.cellHeight;
    return out;
}

void AssignBrowseCells(BrowseList& list, const BrowseLayout& layout, const BrowseGeometry& g)
{
    // Also keeps the division below from a zero divisor.
    if (layout.columns <= 0)
        return;
    for (size_t k = 0; k < list.size(); ++k) {
        // Cells fill row by row. With 3 columns and 112 x 136 cells, item 5 gets column 2 and row
        // 1: left 224, top 136, right 336, bottom 272.
        const int64_t c = int64_t(k) % layout.columns;
        const int64_t r = int64_t(k) / layout.columns;
        CellRect cell{int32_t(c * g.cellWidth), int32_t(r * g.cellHeight),
                      int32_t((c + 1) * g.cellWidth), int32_t((r + 1) * g.cellHeight)};
        (g.large ? list[k]->largeCell : list[k]->smallCell) = cell;
    }
}

const CellRect& BrowseCell(const BrowseItem& item, bool large)
{
    return large ? item.largeCell : item.smallCell;
}

// The margins leave a strip between neighbours that belongs to no item. An item whose cell was not
// yet assigned is all zeros, and a positive margin turns that inside out, so no point or band can
// hit it.
CellRect InnerBrowseCell(const BrowseItem& item, const BrowseGeometry& g)
{
    const CellRect& r = BrowseCell(item, g.large);
    return {r.left + g.margin, r.top + g.margin, r.right - g.margin, r.bottom - g.margin};
}

// The right and bottom edges are outside, so a point on a shared edge belongs to one cell only.
bool CellContains(const CellRect& r, int32_t x, int32_t y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Rectangles that merely touch do not intersect, and neither does one without width or height.
// BandMeets therefore treats an empty band separately.
bool CellsIntersect(const CellRect& a, const CellRect& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

namespace {

// Relaxed order is enough because the selection bit, unlike the done bit, announces no other data.
bool IsSelected(const BrowseItem& item)
{
    return item.flags.load(std::memory_order_relaxed) & BrowseItemSelected;
}

bool BandMeets(const BrowseItem& item, const BrowseGeometry& g, const CellRect& band)
{
    const CellRect inner = InnerBrowseCell(item, g);
    // A press without movement is such a band, and so is a drag along one axis: its top left
    // corner is then tested as a point.
    if (band.left >= band.right || band.top >= band.bottom)
        return CellContains(inner, band.left, band.top);
    return CellsIntersect(inner, band);
}

} // namespace

// The first item in list order wins. The index is written on a miss too, so the caller never keeps
// an old position.
int HitTestBrowseItem(const BrowseList& list, const BrowseGeometry& g, int32_t x, int32_t y,
                      int64_t* index)
{
    for (size_t k = 0; k < list.size(); ++k) {
        if (CellContains(InnerBrowseCell(*list[k], g), x, y)) {
            if (index)
                *index = int64_t(k);
            return IsSelected(*list[k]) ? 1 : -1;
        }
    }
    if (index)
        *index = -1;
    return 0;
}

// The counter rises even when the item was selected already, which moves it to the end of the
// selection order. The result only tells whether the bit changed. The atomic update keeps a done
// bit that the loader sets meanwhile.
bool SelectBrowseItem(BrowseItem& item, uint32_t& counter)
{
    item.selectionOrder = ++counter;
    const uint32_t before = item.flags.fetch_or(BrowseItemSelected, std::memory_order_relaxed);
    return !(before & BrowseItemSelected);
}

bool DeselectBrowseItem(BrowseItem& item)
{
    const uint32_t before = item.flags.fetch_and(~BrowseItemSelected, std::memory_order_relaxed);
    return before & BrowseItemSelected;
}

// Every item is numbered anew in list order, also those selected before, though only the newly
// selected ones are reported.
std::vector<int64_t> SelectAllBrowseItems(BrowseList& list, uint32_t& counter)
{
    std::vector<int64_t> changed;
    for (size_t k = 0; k < list.size(); ++k)
        if (SelectBrowseItem(*list[k], counter))
            changed.push_back(int64_t(k));
    return changed;
}

std::vector<int64_t> DeselectAllBrowseItems(BrowseList& list)
{
    std::vector<int64_t> changed;
    for (size_t k = 0; k < list.size(); ++k)
        if (DeselectBrowseItem(*list[k]))
            changed.push_back(int64_t(k));
    return changed;
}

std::vector<int64_t> DeselectBrowseItemsAwayFrom(BrowseList& list, const BrowseGeometry& g,
                                                 int32_t x, int32_t y)
{
    std::vector<int64_t> changed;
    // The point is tested first, so an item under it is not touched. A point in the margins
    // deselects everything.
    for (size_t k = 0; k < list.size(); ++k)
        if (!CellContains(InnerBrowseCell(*list[k], g), x, y) && DeselectBrowseItem(*list[k]))
            changed.push_back(int64_t(k));
    return changed;
}

// An item that stays selected keeps its selection number, since only changes are applied. No
// position is reported twice: what the first loop deselects does not meet the band, so the second
// loop passes over it.
std::vector<int64_t> ApplyBandSelection(BrowseList& list, const BrowseGeometry& g,
                                        const CellRect& band, bool ctrl, uint32_t& counter)
{
    std::vector<int64_t> changed;
    if (!ctrl)
        for (size_t k = 0; k < list.size(); ++k)
            if (IsSelected(*list[k]) && !BandMeets(*list[k], g, band)) {
                DeselectBrowseItem(*list[k]);
                changed.push_back(int64_t(k));
            }
    for (size_t k = 0; k < list.size(); ++k)
        if (!IsSelected(*list[k]) && BandMeets(*list[k], g, band)) {
            SelectBrowseItem(*list[k], counter);
            changed.push_back(int64_t(k));
        }
    return changed;
}

std::vector<int64_t> SelectBrowseRange(BrowseList& list, int64_t anchor, int64_t index, bool add,
                                       uint32_t& counter)
{
    std::vector<int64_t> changed;
    const int64_t n = int64_t(list.size());
    // An anchor remembered from a longer list may lie past the end; nothing changes then.
    if (anchor < 0 || anchor >= n || index < 0 || index >= n)
        return changed;
    const int64_t low = std::min(anchor, index), high = std::max(anchor, index);
    if (!add)
        for (int64_t k = 0; k < n; ++k)
            if ((k < low || k > high) && DeselectBrowseItem(*list[size_t(k)]))
                changed.push_back(k);
    // From the anchor towards the clicked item: the order the user swept them in.
    const int64_t step = index >= anchor ? 1 : -1;
    // Runs in either direction and ends after handling the clicked item, so a range of one works
    // too. Anchor 5 and item 2 visit 5, 4, 3, 2 with rising selection numbers; items already
    // selected keep theirs.
    for (int64_t k = anchor;; k += step) {
        if (!IsSelected(*list[size_t(k)])) {
            SelectBrowseItem(*list[size_t(k)], counter);
            changed.push_back(k);
        }
        if (k == index)
            break;
    }
    return changed;
}

// The pointers are borrowed from the list and hold only as long as it keeps the items.
std::vector<const BrowseItem*> SelectedBrowseItems(const BrowseList& list)
{
    std::vector<const BrowseItem*> out;
    for (const auto& item : list)
        if (IsSelected(*item))
            out.push_back(item.get());
    return out;
}

namespace {

std::u16string Number(int64_t v)
{
    const std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

std::u16string FileNamePart(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string FolderPart(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// Only the letters A to Z are folded; other characters must match exactly.
bool SameFolderIgnoringCase(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y - u'A' + u'a');
        if (x != y)
            return false;
    }
    return true;
}

std::u16string Limit(std::u16string s)
{
    if (s.size() > 259)
        s.resize(259);
    return s;
}

} // namespace

std::u16string FormatBrowseSelectionCount(const BrowseList& list)
{
    int64_t selected = 0, position = 0;
    for (size_t k = 0; k < list.size(); ++k)
        if (IsSelected(*list[k])) {
            ++selected;
            position = int64_t(k) + 1;
        }
    // One selected item shows its place, so the third of 12 gives "3/12". Otherwise the number
    // selected is shown: "3, 12", or "0, 12" for none.
    if (selected == 1)
        return Number(position) + u"/" + Number(int64_t(list.size()));
    return Number(selected) + u", " + Number(int64_t(list.size()));
}

std::u16string GetSingleSelectedBrowsePath(const BrowseList& list)
{
    const auto selected = SelectedBrowseItems(list);
    if (selected.size() != 1)
        return {};
    const BrowseItem& item = *selected.front();
    std::u16string text = FileNamePart(item.path);
    if (!item.linkTarget.empty()) {
        text += u" --> ";
        // A target beside the link is shown by name alone, as in "a.lnk --> b.png"; one elsewhere
        // is shown with its full path.
        text += SameFolderIgnoringCase(FolderPart(item.path), FolderPart(item.linkTarget))
                    ? FileNamePart(item.linkTarget)
                    : item.linkTarget;
    }
    return Limit(text);
}

std::u16string FormatBrowseSelectionSize(const BrowseList& list, const std::u16string& mulText)
{
    if (list.empty())
        return {};
    const BrowseItem* first = nullptr;
    for (const auto& item : list) {
        if (!IsSelected(*item))
            continue;
        // This test must come before the sizes are read: seeing the done bit is what guarantees
        // that they are complete.
        if (!item->IsDone())
            return u"Waiting...";
        // The size is shown only if all selected items share it; the first one that differs leaves
        // the text empty.
        if (!first)
            first = item.get();
        else if (item->imageWidth != first->imageWidth || item->imageHeight != first->imageHeight)
            return {};
    }
    if (!first)
        return {};
    return Limit(Number(first->imageWidth) + u" " + mulText + u" " + Number(first->imageHeight));
}
