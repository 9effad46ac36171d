// Grid overlay positions, ruler marks and dropped lines against hand-worked cases.
#include "view/GridOverlay.h"

#include <gtest/gtest.h>

namespace {

TEST(GridOverlay, RegularGridFollowsTheRulerSpacing)
{
    // Uncalibrated at 100 %: ticks every 10 pixels, so lines every 100 pixels.
    GridOverlayInput in;
    in.style = GridRegular;
    in.image = QSize(350, 120);
    in.origin = QPoint(7, 3);
    GridOverlayLines out = ComputeGridOverlay(in);
    EXPECT_EQ(out.xs, (std::vector<int>{107, 207, 307}));
    EXPECT_EQ(out.ys, (std::vector<int>{103}));
    // At 50 % the tick spacing is 50 pixels: lines every 500 image pixels, 250 on screen.
    in.image = QSize(1200, 400);
    in.zoom = {1, 2};
    in.origin = QPoint(0, 0);
    out = ComputeGridOverlay(in);
    EXPECT_EQ(out.xs, (std::vector<int>{250, 500}));
    EXPECT_TRUE(out.ys.empty());
    // Calibrated: 100 pixels per mm in millimetres, 180 screen pixels cover 1.8 mm: step 1 mm.
    in.zoom = {1, 1};
    in.image = QSize(450, 150);
    in.resolution = 100000;
    in.unitRatio = 1000;
    out = ComputeGridOverlay(in);
    EXPECT_EQ(out.xs, (std::vector<int>{100, 200, 300, 400}));
    EXPECT_EQ(out.ys, (std::vector<int>{100}));
}

TEST(GridOverlay, UserAndSpacedLines)
{
    const std::vector<GridLine> lines = {{GridLineFlag::Vertical, 60, 0},
                                         {0, 30, 0},
                                         {GridLineFlag::Vertical, 500, 0},
                                         {GridLineFlag::Spaced | GridLineFlag::Length, 0, 0.5e-6}};
    GridOverlayInput in;
    in.style = GridUserLines;
    in.lines = &lines;
    in.image = QSize(12, 40);
    in.zoom = {2, 1};
    in.origin = QPoint(10, 20);
    // Uncalibrated: the length grid draws nothing; the line at 500 lies outside.
    GridOverlayLines out = ComputeGridOverlay(in);
    EXPECT_TRUE(out.xs.empty());
    EXPECT_EQ(out.ys, (std::vector<int>{80}));
    // 10 pixels per um: spacing 5 pixels.
    in.resolution = 1e7;
    out = ComputeGridOverlay(in);
    EXPECT_EQ(out.xs, (std::vector<int>{20, 30}));
    EXPECT_EQ(out.ys, (std::vector<int>{80, 30, 40, 50, 60, 70, 80, 90}));
}

TEST(GridOverlay, MarksAndDrops)
{
    std::vector<GridLine> lines = {{GridLineFlag::Vertical, 900, 0},
                                   {GridLineFlag::Vertical, 40, 0},
                                   {0, 20, 0},
                                   {GridLineFlag::Vertical, 80, 0}};
    // The line beyond the width gives no mark and is not counted.
    EXPECT_EQ(GridLineMarks(lines, true, 100, {1, 2}, 5), (std::vector<int>{25, 45}));
    EXPECT_EQ(GridLineIndexFromMark(lines, 1, true, 100), 3);
    EXPECT_EQ(GridLineIndexFromMark(lines, 0, false, 100), 2);
    EXPECT_EQ(GridLineIndexFromMark(lines, -1, true, 100), -1);

    // Dropped at client x = left + 50 with zoom 1/2: position 100.
    std::vector<GridLine> list;
    DropGridLine(list, -1, true, 30 + 50, 30, {1, 2}, 400);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].position, 100);
    EXPECT_EQ(list[0].flags, GridLineFlag::Vertical);
    // A new line outside adds nothing; an existing one dragged below the image goes.
    DropGridLine(list, -1, false, 10, 30, {1, 1}, 400);
    EXPECT_EQ(list.size(), 1u);
    list.push_back({0, 50, 0});
    DropGridLine(list, 1, false, 30 + 500, 30, {1, 1}, 300);
    EXPECT_EQ(list.size(), 1u);
    DropGridLine(list, 0, true, 30 + 70, 30, {1, 1}, 400);
    EXPECT_EQ(list[0].position, 70);
}

} // namespace
