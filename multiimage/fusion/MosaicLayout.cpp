// The contact sheet's page layout.
#include "multiimage/fusion/MosaicLayout.h"

#include <algorithm>
#include <cmath>

// Computes where the images of a contact sheet go, in page pixels, without keeping anything
// between calls. LayoutMosaicPages takes an automatic or given grid, has LimitMosaicGrid cut it to
// what the page can carry, then derives one cell size and walks the cells row by row. FitIntoCell
// is a separate step that places one image inside such a cell. Nine images give 3 + 1 = 4 columns
// and (9 + 3) / 4 = 3 rows; a count of 0 or less gives 1 x 1.
MosaicGrid AutoMosaicGrid(int count)
{
    const int n = std::max(count, 0);
    MosaicGrid grid;
    grid.columns = int(std::floor(std::sqrt(double(n)))) + 1;
    grid.rows = std::max(1, (n + grid.columns - 1) / grid.columns);
    return grid;
}

namespace {

// The outer edges get spacing too, hence columns + 1 gaps: width 1024 with 4 columns spaced by 10
// gives (1024 - 50) / 4 = 243. A result below 1 means that the columns do not fit.
int64_t CellWidth(const MosaicPageSpec& s, int64_t columns)
{
    return (int64_t(s.width) - (columns + 1) * s.columnSpacing) / columns;
}

int64_t CellHeight(const MosaicPageSpec& s, int64_t rows)
{
    // Of the fixed 20, the layout puts 10 above the first row.
    return (int64_t(s.height) - 2 * int64_t(s.titleHeight) - (rows + 1) * s.rowSpacing - 20) / rows;
}

} // namespace

MosaicGrid LimitMosaicGrid(const MosaicPageSpec& spec, MosaicGrid grid)
{
    grid.columns = std::max(grid.columns, 1);
    grid.rows = std::max(grid.rows, 1);
    // Cell sizes fall as the count grows, so the largest fitting count is found by halving.
    const auto largest = [](int wanted, auto fits) {
        if (fits(wanted))
            return wanted;
        int low = 1, high = wanted; // fits(high) is false
        if (!fits(low))
            return 1;
        // fits(low) stays true and fits(high) false, so low is the answer once they are
        // neighbours.
        while (high - low > 1) {
            const int mid = low + (high - low) / 2;
            (fits(mid) ? low : high) = mid;
        }
        return low;
    };
    grid.columns = largest(grid.columns, [&](int c) { return CellWidth(spec, c) >= 1; });
    grid.rows = largest(grid.rows, [&](int r) { return CellHeight(spec, r) >= 1; });
    return grid;
}

std::vector<std::vector<MosaicRect>> LayoutMosaicPages(const MosaicPageSpec& spec, int count,
                                                       MosaicGrid* gridUsed)
{
    std::vector<std::vector<MosaicRect>> pages;
    if (count <= 0)
        return pages;
    const MosaicGrid grid =
        LimitMosaicGrid(spec, spec.automatic ? AutoMosaicGrid(count) : spec.grid);
    if (gridUsed)
        *gridUsed = grid;
    const int64_t w = CellWidth(spec, grid.columns);
    const int64_t h = CellHeight(spec, grid.rows);
    // The limited grid is at least 1 x 1, so a page too small even for that is caught here, after
    // gridUsed was written.
    if (w < 1 || h < 1)
        return pages;
    const int perPage = grid.rows * grid.columns;
    // An automatic grid holds every image on one page.
    const int pageCount = spec.automatic ? 1 : (count + perPage - 1) / perPage;
    for (int p = 0, placed = 0; p < pageCount; ++p) {
        std::vector<MosaicRect> cells;
        for (int k = 0; k < perPage && placed < count; ++k, ++placed) {
            const int r = k / grid.columns;
            const int s = k % grid.columns;
            MosaicRect cell;
            cell.left = int(w * s + (s + 1) * int64_t(spec.columnSpacing));
            cell.right = int((s + 1) * (w + spec.columnSpacing));
            cell.top = int(spec.titleHeight + (r + 1) * int64_t(spec.rowSpacing) + r * h + 10);
            cell.bottom = int(cell.top + h);
            cells.push_back(cell);
        }
        pages.push_back(std::move(cells));
    }
    return pages;
}

MosaicRect FitIntoCell(int imageWidth, int imageHeight, const MosaicRect& area)
{
    MosaicRect out = area;
    if (imageWidth <= 0 || imageHeight <= 0 || area.width() <= 0 || area.height() <= 0)
        return {area.left, area.top, area.left, area.top};
    const float rx = float(imageWidth) / float(area.width());
    const float ry = float(imageHeight) / float(area.height());
    // The larger ratio sets the scale, up or down: 400 x 200 in 100 x 100 gives 4 and 2, so the
    // height becomes 50 and top moves down by 25.
    if (rx > ry) {
        const int height = int(float(imageHeight) / rx);
        out.top = area.top + (area.height() - height) / 2;
        out.bottom = out.top + height;
    } else {
        const int width = int(float(imageWidth) / ry);
        out.left = area.left + (area.width() - width) / 2;
        out.right = out.left + width;
    }
    return out;
}

MosaicPageSize MosaicPrinterPageSize(int paperWidthThou, int paperHeightThou, int dpiX, int dpiY,
                                     bool quarter)
{
    const double d = quarter ? 4.0 : 1.0;
    MosaicPageSize page;
    // 8500 at 300 dpi gives 2550; with quarter it is 637.5, cut to 637.
    page.width = int(double(paperWidthThou) / 1000.0 * dpiX / d);
    page.height = int(double(paperHeightThou) / 1000.0 * dpiY / d);
    return page;
}
