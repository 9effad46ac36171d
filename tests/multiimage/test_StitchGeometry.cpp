// The live stitching window's arithmetic: following the current frame, the visible and read
// parts of the canvas, the current frame's place and the state colours. Expected values are
// worked by hand from the window's rules.
#include "multiimage/live/StitchGeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(StitchGeometry, FollowTargetPerAxis)
{
    struct Case {
        int client, live, canvas, scroll, position;
        bool scrollMode;
        int expected;
    };
    const Case cases[] = {
        {800, 200, 700, 50, 300, true, 0},       // the canvas fits: shown from 0
        {800, 200, 700, 50, 300, false, 0},
        {150, 200, 2000, 77, 500, true, 77},     // client smaller than the frame: kept
        {800, 200, 2000, 0, 900, true, 600},     // always centred
        {800, 200, 2000, 600, 700, true, 400},
        {800, 200, 2000, 600, 700, false, 600},  // wholly visible: kept
        {800, 200, 2000, 600, 1300, false, 1000}, // past the right edge: centred
        {800, 200, 2000, 600, 550, false, 250},  // past the left edge: centred
        {800, 200, 2000, 600, 1200, false, 600}, // touching the right edge is still visible
    };
    for (const Case& c : cases)
        EXPECT_EQ(StitchFollowTarget(c.client, c.live, c.canvas, c.scroll, c.position, c.scrollMode),
                  c.expected)
            << c.client << " " << c.canvas << " " << c.scroll << " " << c.position;
}

TEST(StitchGeometry, FollowThresholdIsSixteenOnlyWithScrollMode)
{
    const QPoint centred(1000, 500);
    EXPECT_FALSE(StitchNeedsFollow(false, centred, QPoint(1016, 484), true));
    EXPECT_TRUE(StitchNeedsFollow(false, centred, QPoint(1017, 500), true));
    EXPECT_TRUE(StitchNeedsFollow(false, centred, QPoint(1000, 483), true));
    EXPECT_TRUE(StitchNeedsFollow(false, centred, QPoint(1001, 500), false));
    EXPECT_FALSE(StitchNeedsFollow(false, centred, centred, false));
    EXPECT_TRUE(StitchNeedsFollow(true, centred, centred, true)); // a resized canvas always
}

TEST(StitchGeometry, VisibleAndReadRectangles)
{
    const QSize canvas(2000, 1000);
    const StitchZoom half{1, 2};
    // Wider than the client across, narrower down: rows from 0 to the canvas height.
    EXPECT_EQ(StitchVisibleRect(QPoint(100, 0), QSize(400, 600), canvas, half),
              QRect(200, 0, 800, 1000));
    // Scrolled past the end: the last client width of the canvas.
    EXPECT_EQ(StitchVisibleRect(QPoint(700, 0), QSize(400, 600), canvas, half),
              QRect(1200, 0, 800, 1000));
    // Grown by half a frame on each side and clamped to the canvas.
    EXPECT_EQ(StitchReadRect(QRect(200, 0, 800, 1000), QSize(320, 240), canvas),
              QRect(40, 0, 1120, 1000));
    EXPECT_EQ(StitchReadRect(QRect(1200, 300, 800, 400), QSize(320, 240), canvas),
              QRect(1040, 180, 960, 640));
    EXPECT_EQ(StitchZoomedRect(QRect(40, 0, 1120, 1000), half), QRect(20, 0, 560, 500));
}

TEST(StitchGeometry, FrameRectangleCountsRowsFromTheCanvasBottom)
{
    // Lower-left corner (100, 50) on a canvas 1000 rows high: its top row is 1000 - 50 - 240.
    EXPECT_EQ(StitchFrameRect(QPoint(100, 50), QSize(320, 240), 1000, {1, 2}),
              QRect(50, 355, 160, 120));
    // A frame at the canvas bottom ends on the canvas' last row.
    const QRect bottom = StitchFrameRect(QPoint(0, 0), QSize(320, 240), 1000, {1, 1});
    EXPECT_EQ(bottom.top() + bottom.height(), 1000);
}

TEST(StitchGeometry, StateColours)
{
    EXPECT_EQ(StitchStateColour(1), 0x00FF00);
    EXPECT_EQ(StitchStateColour(3), 0xFF0000);
    EXPECT_EQ(StitchStateColour(2), 0xFFFF00);
    EXPECT_EQ(StitchStateColour(4), 0xFFFF00);
    EXPECT_EQ(StitchStateColour(0), -1);
    EXPECT_EQ(StitchStateColour(5), -1);
}

} // namespace
