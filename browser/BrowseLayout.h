// The browse view's grid: cell geometry, layout, hit tests, rubber-band selection and the
// status-bar texts. No widgets: the view calls these with its sizes and mouse points.
#pragma once

#include "browser/BrowseItem.h"

#include <cstdint>
#include <string>
#include <vector>

// One mode's geometry in device pixels (each logical constant scaled on its own).
struct BrowseGeometry {
    bool large = true;
    int32_t margin = 8;
    int32_t box = 96;
    int32_t textHeight = 24; // large mode: the name band below the box
    int32_t cellWidth = 112;
    int32_t cellHeight = 136;
};

// scale: logical to device pixels (the screen DPI's rule).
template <class Scale> BrowseGeometry MakeBrowseGeometry(bool large, Scale scale)
{
    BrowseGeometry g;
    g.large = large;
    if (large) {
        g.margin = scale(8);
        g.box = scale(96);
        g.textHeight = scale(24);
        g.cellWidth = g.box + 2 * g.margin;
        g.cellHeight = g.textHeight + 2 * g.margin + g.box;
    } else {
        g.margin = scale(6);
        g.box = scale(32);
        g.textHeight = 0;
        g.cellWidth = scale(144) + 2 * g.margin + scale(8);
        g.cellHeight = g.box + 2 * g.margin;
    }
    return g;
}

// The periodic check's period for n listed items: 2 s below 1000, 3 s below 2000, else 4 s.
int32_t BrowseCheckPeriodMs(int64_t itemCount);

struct BrowseLayoutInput {
    int64_t count = 0;
    int32_t clientWidth = 0, clientHeight = 0;
    int32_t vScrollWidth = 0;  // width of a vertical scroll bar
    int32_t hScrollHeight = 0; // height of a horizontal scroll bar
    bool vScrollShown = false, hScrollShown = false;
};

struct BrowseLayout {
    int32_t columns = 0;
    int32_t rows = 0;
    int64_t totalWidth = 0, totalHeight = 0;
};

BrowseLayout ComputeBrowseLayout(const BrowseLayoutInput& in, const BrowseGeometry& g);
// Gives every item its cell of the geometry's mode (the other mode's cell stays).
void AssignBrowseCells(BrowseList& list, const BrowseLayout& layout, const BrowseGeometry& g);

const CellRect& BrowseCell(const BrowseItem& item, bool large);
// The cell shrunk by the margin on every side: what clicks and bands test against.
CellRect InnerBrowseCell(const BrowseItem& item, const BrowseGeometry& g);
bool CellContains(const CellRect& r, int32_t x, int32_t y);
bool CellsIntersect(const CellRect& a, const CellRect& b);

// Document point: 1 on a selected item, -1 on an unselected one, 0 elsewhere; index receives
// the item's list position (or -1).
int HitTestBrowseItem(const BrowseList& list, const BrowseGeometry& g, int32_t x, int32_t y,
                      int64_t* index = nullptr);

// Selection changes keep the counter: selecting stores the incremented counter in the
// item's selectionOrder; deselecting leaves it. Each returns the list positions that changed.
bool SelectBrowseItem(BrowseItem& item, uint32_t& counter);
bool DeselectBrowseItem(BrowseItem& item);
std::vector<int64_t> SelectAllBrowseItems(BrowseList& list, uint32_t& counter);
std::vector<int64_t> DeselectAllBrowseItems(BrowseList& list);
// Deselects every item whose inner cell does not contain the point.
std::vector<int64_t> DeselectBrowseItemsAwayFrom(BrowseList& list, const BrowseGeometry& g,
                                                 int32_t x, int32_t y);
// The rubber band (normalised, document coordinates): with ctrl, adds the items it meets;
// without, the selection becomes exactly the items it meets. An empty band meets an item
// whose inner cell contains its corner.
std::vector<int64_t> ApplyBandSelection(BrowseList& list, const BrowseGeometry& g,
                                        const CellRect& band, bool ctrl, uint32_t& counter);

// Status-bar texts.
std::u16string FormatBrowseSelectionCount(const BrowseList& list);
std::u16string GetSingleSelectedBrowsePath(const BrowseList& list);
// mulText: the localised multiplication sign text placed between width and height.
std::u16string FormatBrowseSelectionSize(const BrowseList& list, const std::u16string& mulText);

// Shift+click: every item from the anchor (the item last clicked without Shift) to the clicked
// one, in list order, becomes selected, the range taken from the anchor towards the clicked item;
// without add (Ctrl) the items outside it are deselected. Nothing when either is no item.
std::vector<int64_t> SelectBrowseRange(BrowseList& list, int64_t anchor, int64_t index, bool add,
                                       uint32_t& counter);

// The selected items in list order.
std::vector<const BrowseItem*> SelectedBrowseItems(const BrowseList& list);
