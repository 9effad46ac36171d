// The browse view's grid without a window: layout, periodic-check period, hit tests, the
// rubber band and the three status-bar texts.
#include "browser/BrowseLayout.h"

#include <gtest/gtest.h>

namespace {

BrowseList MakeList(int n)
{
    BrowseList list;
    for (int k = 0; k < n; ++k)
        list.push_back(
            InitBrowseItem(u"/data/img" + std::u16string(1, char16_t(u'a' + k)) + u".png"));
    return list;
}

const BrowseGeometry Large = MakeBrowseGeometry(true, [](int v) { return v; });
const BrowseGeometry Small = MakeBrowseGeometry(false, [](int v) { return v; });

bool Selected(const BrowseItem& item)
{
    return item.flags.load() & BrowseItemSelected;
}

void MarkDone(BrowseItem& item, uint32_t w, uint32_t h)
{
    item.imageWidth = w;
    item.imageHeight = h;
    item.flags |= BrowseItemDone;
}

} // namespace

TEST(BrowseLayout, CellSizesOfBothModes)
{
    EXPECT_EQ(Large.cellWidth, 112);
    EXPECT_EQ(Large.cellHeight, 136);
    EXPECT_EQ(Small.cellWidth, 164);
    EXPECT_EQ(Small.cellHeight, 44);
    // Each constant is scaled on its own at 150 %.
    const BrowseGeometry big = MakeBrowseGeometry(true, [](int v) { return v * 3 / 2; });
    EXPECT_EQ(big.cellWidth, 144 + 2 * 12);
    EXPECT_EQ(big.cellHeight, 36 + 2 * 12 + 144);
}

TEST(BrowseLayout, CheckPeriodGrowsWithTheList)
{
    const struct {
        int64_t n;
        int32_t ms;
    } cases[] = {{0, 2000}, {999, 2000}, {1000, 3000}, {1999, 3000}, {2500, 4000}, {100000, 4000}};
    for (const auto& c : cases)
        EXPECT_EQ(BrowseCheckPeriodMs(c.n), c.ms) << c.n;
}

TEST(BrowseLayout, ColumnsRowsAndCells)
{
    // 10 items in 400 x 300: three columns fit; the rows overflow, so the scroll bar's width
    // is taken off and three still fit (383 / 112).
    BrowseLayoutInput in{10, 400, 300, 17, 17, false, false};
    BrowseLayout l = ComputeBrowseLayout(in, Large);
    EXPECT_EQ(l.columns, 3);
    EXPECT_EQ(l.rows, 4);
    EXPECT_EQ(l.totalWidth, 336);
    EXPECT_EQ(l.totalHeight, 544);
    // At 340 wide, the overflow drops a column: (340 - 17) / 112 = 2.
    in.clientWidth = 340;
    l = ComputeBrowseLayout(in, Large);
    EXPECT_EQ(l.columns, 2);
    EXPECT_EQ(l.rows, 5);
    // Narrower than one cell: still one column.
    in.clientWidth = 50;
    EXPECT_EQ(ComputeBrowseLayout(in, Large).columns, 1);
    // Empty list: nothing to lay out.
    in.count = 0;
    EXPECT_EQ(ComputeBrowseLayout(in, Large).columns, 0);

    BrowseList list = MakeList(5);
    in = {5, 400, 1000, 17, 17, false, false};
    AssignBrowseCells(list, ComputeBrowseLayout(in, Large), Large);
    EXPECT_EQ(list[4]->largeCell.left, 112);
    EXPECT_EQ(list[4]->largeCell.top, 136);
    EXPECT_EQ(list[4]->largeCell.right, 224);
    EXPECT_EQ(list[4]->largeCell.bottom, 272);
    // Only the current mode's cell is set.
    EXPECT_EQ(list[4]->smallCell.right, 0);
}

TEST(BrowseLayout, HitTestUsesTheInnerCell)
{
    BrowseList list = MakeList(3);
    AssignBrowseCells(list, ComputeBrowseLayout({3, 400, 400, 17, 17, false, false}, Large), Large);
    uint32_t counter = 0;
    SelectBrowseItem(*list[1], counter);
    int64_t index = -2;
    EXPECT_EQ(HitTestBrowseItem(list, Large, 120, 10, &index), 1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(HitTestBrowseItem(list, Large, 10, 10, &index), -1);
    EXPECT_EQ(index, 0);
    // The margin between cells belongs to no item.
    EXPECT_EQ(HitTestBrowseItem(list, Large, 113, 10, &index), 0);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(HitTestBrowseItem(list, Large, 10, 300), 0);
}

TEST(BrowseLayout, RubberBandSelection)
{
    BrowseList list = MakeList(6); // 3 columns x 2 rows
    AssignBrowseCells(list, ComputeBrowseLayout({6, 340, 400, 17, 17, false, false}, Large), Large);
    uint32_t counter = 0;
    SelectBrowseItem(*list[5], counter);
    // A band over the first row, without Ctrl: exactly those three.
    ApplyBandSelection(list, Large, {20, 20, 300, 40}, false, counter);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(Selected(*list[k]), k < 3) << k;
    // With Ctrl a band over item 4 adds it.
    const auto changed = ApplyBandSelection(list, Large, {120, 150, 130, 160}, true, counter);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], 4);
    EXPECT_TRUE(Selected(*list[0]) && Selected(*list[4]));
    // An empty band meets the item whose inner cell holds its corner.
    DeselectAllBrowseItems(list);
    ApplyBandSelection(list, Large, {250, 200, 250, 200}, false, counter);
    EXPECT_TRUE(Selected(*list[5]));
    EXPECT_EQ(SelectedBrowseItems(list).size(), 1u);
    // Selection order counts up; deselecting leaves it.
    EXPECT_GT(list[5]->selectionOrder, list[4]->selectionOrder);
}

TEST(BrowseLayout, ShiftClickRanges)
{
    const struct {
        const char* what;
        int before;          // an item selected before (-1: none)
        int anchor, clicked; // list positions
        bool add;            // Ctrl held too
        std::vector<int> selected;
        std::vector<int> order; // the range's items, first picked first
    } cases[] = {
        {"forward", 7, 1, 4, false, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"backward", -1, 5, 2, false, {2, 3, 4, 5}, {5, 4, 3, 2}},
        {"onto the anchor", 0, 3, 3, false, {3}, {3}},
        {"added with Ctrl", 7, 1, 3, true, {1, 2, 3, 7}, {1, 2, 3}},
        {"no anchor", 7, -1, 3, false, {7}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BrowseList list = MakeList(8);
        uint32_t counter = 0;
        if (c.before >= 0)
            SelectBrowseItem(*list[size_t(c.before)], counter);
        SelectBrowseRange(list, c.anchor, c.clicked, c.add, counter);
        std::vector<int> selected;
        for (int k = 0; k < 8; ++k)
            if (Selected(*list[size_t(k)]))
                selected.push_back(k);
        EXPECT_EQ(selected, c.selected);
        for (size_t i = 1; i < c.order.size(); ++i)
            EXPECT_LT(list[size_t(c.order[i - 1])]->selectionOrder,
                      list[size_t(c.order[i])]->selectionOrder);
        // The status bar counts what is selected.
        if (selected.size() > 1) {
            EXPECT_EQ(FormatBrowseSelectionCount(list),
                      std::u16string(1, char16_t(u'0' + selected.size())) + u", 8");
        }
    }
}

TEST(BrowseLayout, StatusTexts)
{
    BrowseList list;
    EXPECT_EQ(FormatBrowseSelectionCount(list), u"0, 0");
    EXPECT_EQ(FormatBrowseSelectionSize(list, u"x"), u"");
    list = MakeList(5);
    uint32_t counter = 0;
    EXPECT_EQ(FormatBrowseSelectionCount(list), u"0, 5");
    SelectBrowseItem(*list[2], counter);
    EXPECT_EQ(FormatBrowseSelectionCount(list), u"3/5");
    EXPECT_EQ(GetSingleSelectedBrowsePath(list), u"imgc.png");
    EXPECT_EQ(FormatBrowseSelectionSize(list, u"x"), u"Waiting...");
    MarkDone(*list[2], 640, 480);
    EXPECT_EQ(FormatBrowseSelectionSize(list, u"x"), u"640 x 480");
    SelectBrowseItem(*list[4], counter);
    EXPECT_EQ(FormatBrowseSelectionCount(list), u"2, 5");
    EXPECT_EQ(GetSingleSelectedBrowsePath(list), u"");
    MarkDone(*list[4], 640, 481);
    EXPECT_EQ(FormatBrowseSelectionSize(list, u"x"), u"");
    // The first pending item decides before a size difference further on.
    DeselectBrowseItem(*list[2]);
    SelectBrowseItem(*list[0], counter);
    EXPECT_EQ(FormatBrowseSelectionSize(list, u"x"), u"Waiting...");
}

TEST(BrowseLayout, ShortcutPathText)
{
    BrowseList list;
    list.push_back(InitBrowseItem(u"/data/a.lnk", u"/DATA/b.png"));
    list.push_back(InitBrowseItem(u"/data/c.lnk", u"/other/d.png"));
    uint32_t counter = 0;
    SelectBrowseItem(*list[0], counter);
    // Folders compared without regard to case: the same folder shows the target's name only.
    EXPECT_EQ(GetSingleSelectedBrowsePath(list), u"a.lnk --> b.png");
    DeselectBrowseItem(*list[0]);
    SelectBrowseItem(*list[1], counter);
    EXPECT_EQ(GetSingleSelectedBrowsePath(list), u"c.lnk --> /other/d.png");
}
