// The contact sheet's grid, cells, limits and fit.
#include "multiimage/fusion/MosaicLayout.h"

#include <gtest/gtest.h>

TEST(MosaicLayout, AutomaticGrid)
{
    const std::pair<int, MosaicGrid> cases[] = {
        {1, {2, 1}}, {4, {3, 2}}, {5, {3, 2}}, {9, {4, 3}}, {0, {1, 1}}};
    for (const auto& [n, grid] : cases)
        EXPECT_EQ(AutoMosaicGrid(n), grid) << n;
}

TEST(MosaicLayout, CellsOfThePages)
{
    MosaicPageSpec spec; // 1024 x 1280, spacing 10, no title
    // Five images, automatic: one page of 3 x 2, the last cell empty.
    MosaicGrid used;
    auto pages = LayoutMosaicPages(spec, 5, &used);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].size(), 5u);
    EXPECT_EQ(used, (MosaicGrid{3, 2}));
    // Worked by hand: w = (1024 - 4 * 10) / 3 = 328, h = (1280 - 3 * 10 - 20) / 2 = 615.
    EXPECT_EQ(pages[0][0], (MosaicRect{10, 20, 338, 635}));
    EXPECT_EQ(pages[0][1], (MosaicRect{348, 20, 676, 635}));
    EXPECT_EQ(pages[0][4], (MosaicRect{348, 645, 676, 1260}));

    // Five images on 2 x 2: two pages, the second with one image.
    spec.automatic = false;
    spec.grid = {2, 2};
    spec.titleHeight = 19;
    pages = LayoutMosaicPages(spec, 5);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].size(), 4u);
    EXPECT_EQ(pages[1].size(), 1u);
    EXPECT_EQ(pages[1][0].top, 19 + 10 + 10);
}

TEST(MosaicLayout, GridsAreLimitedToCellsOfOnePixel)
{
    MosaicPageSpec spec;
    spec.automatic = false;
    spec.grid = {100000, 100000};
    MosaicGrid used;
    const auto pages = LayoutMosaicPages(spec, 3, &used);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_LT(used.columns, 100);
    for (const MosaicRect& cell : pages[0]) {
        EXPECT_GE(cell.width(), 1);
        EXPECT_GE(cell.height(), 1);
        EXPECT_LE(cell.right, spec.width);
        EXPECT_LE(cell.bottom, spec.height);
    }
    // One more column would leave cells without a pixel.
    MosaicPageSpec wider = spec;
    wider.grid = {used.columns + 1, 1};
    EXPECT_EQ(LimitMosaicGrid(wider, wider.grid).columns, used.columns);

    // A page too small for any cell gives no page and no division by zero.
    MosaicPageSpec tiny;
    tiny.width = 15;
    tiny.height = 15;
    EXPECT_TRUE(LayoutMosaicPages(tiny, 2).empty());
    tiny.automatic = false;
    tiny.grid = {0, -3};
    EXPECT_TRUE(LayoutMosaicPages(tiny, 2).empty());
    EXPECT_TRUE(LayoutMosaicPages(MosaicPageSpec{}, 0).empty());
}

TEST(MosaicLayout, ImagesKeepTheirShapeInTheCell)
{
    const MosaicRect cell{0, 0, 400, 200};
    // A tall image in a wide cell: full height, centred across.
    EXPECT_EQ(FitIntoCell(100, 400, cell), (MosaicRect{175, 0, 225, 200}));
    // A wide image: full width, centred down.
    EXPECT_EQ(FitIntoCell(800, 100, cell), (MosaicRect{0, 75, 400, 125}));
    EXPECT_EQ(FitIntoCell(0, 10, cell).width(), 0);
}
