// The contact sheet's page layout: the automatic grid, the cells of every page and the fit of
// an image into its cell.
#pragma once

#include <cstdint>
#include <vector>

struct MosaicRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const MosaicRect&) const = default;
};

struct MosaicGrid {
    int columns = 1;
    int rows = 1;
    bool operator==(const MosaicGrid&) const = default;
};

struct MosaicPageSpec {
    int width = 1024, height = 1280; // page in pixels
    int rowSpacing = 10, columnSpacing = 10;
    int titleHeight = 0; // height of the title text in the mosaic font
    MosaicGrid grid;     // used when automatic is off
    bool automatic = true;
};

// The grid for n images: columns = floor(sqrt(n)) + 1, rows = ceil(n / columns).
MosaicGrid AutoMosaicGrid(int count);

// The page a printer paper gives: the paper's width and height in thousandths of an inch at the
// printer's dots per inch, a quarter of each side with quarter set, truncated.
struct MosaicPageSize {
    int width = 0, height = 0;
    bool operator==(const MosaicPageSize&) const = default;
};
MosaicPageSize MosaicPrinterPageSize(int paperWidthThou, int paperHeightThou, int dpiX, int dpiY,
                                     bool quarter);

// The largest grid whose every cell is at least one pixel wide and high on the page: rows and
// columns are cut back to it (and to at least 1).
MosaicGrid LimitMosaicGrid(const MosaicPageSpec& spec, MosaicGrid grid);

// Each page's cells, in placing order (row by row); the last page holds the rest. The grid
// used (automatic or the limited manual one) is written to gridUsed when it is not null.
// Empty for no images or a page too small for one cell.
std::vector<std::vector<MosaicRect>> LayoutMosaicPages(const MosaicPageSpec& spec, int count,
                                                       MosaicGrid* gridUsed = nullptr);

// Where an image of width x height goes inside area, keeping its aspect ratio and centred
// across the free direction.
MosaicRect FitIntoCell(int imageWidth, int imageHeight, const MosaicRect& area);
