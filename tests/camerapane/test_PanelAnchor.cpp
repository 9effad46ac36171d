// Anchored placement of panel controls when the panel's width changes.
#include "camerapane/PanelAnchor.h"

#include <gtest/gtest.h>

namespace {

// A panel recorded 270 pixels wide; controls recorded at x 200..260 (right side) or 10..130.
const AnchorRect Base{0, 0, 270, 100};
// 60 by 20 pixels, ending 10 pixels before the recorded panel's right edge.
const AnchorRect RightControl{200, 10, 260, 30};
// 120 by 20 pixels; the different size and row keep its results apart from those of the right
// control.
const AnchorRect LeftControl{10, 40, 130, 60};

// The expected placement lists move, size, x, y, width and height. Where a flag is false, the
// numbers belonging to it are fillers.
struct Case {
    const char* what;
    uint32_t code;
    AnchorRect recorded;
    int32_t newWidth;
    AnchorPlacement expected;
};

} // namespace

TEST(PanelAnchor, WideningAndNarrowingByFortyPixels)
{
    // The panel changes by 40 pixels either way. Keeping right shifts x by the full 40 (200 to
    // 240), stretching adds it to the width (120 to 160). The half codes use 20: the left one
    // widens to 140, the right one moves to 220 and widens to 80. Centring gives (310 - 120) / 2 =
    // 95. An unknown code changes nothing.
    const Case cases[] = {
        {"keep right, wider",
         AnchorCode::KeepRight,
         RightControl,
         310,
         {true, false, 240, 10, 0, 0}},
        {"keep right, narrower",
         AnchorCode::KeepRight,
         RightControl,
         230,
         {true, false, 160, 10, 0, 0}},
        {"stretch, wider", AnchorCode::Stretch, LeftControl, 310, {false, true, 0, 0, 160, 20}},
        {"stretch, narrower", AnchorCode::Stretch, LeftControl, 230, {false, true, 0, 0, 80, 20}},
        {"left half, wider", AnchorCode::LeftHalf, LeftControl, 310, {false, true, 0, 0, 140, 20}},
        {"left half, narrower",
         AnchorCode::LeftHalf,
         LeftControl,
         230,
         {false, true, 0, 0, 100, 20}},
        {"right half, wider",
         AnchorCode::RightHalf,
         RightControl,
         310,
         {true, true, 220, 10, 80, 20}},
        {"right half, narrower",
         AnchorCode::RightHalf,
         RightControl,
         230,
         {true, true, 180, 10, 40, 20}},
        {"centre", AnchorCode::Centre, LeftControl, 310, {true, false, 95, 40, 0, 0}},
        {"keep right, recorded size",
         AnchorCode::KeepRightRecordedSize,
         RightControl,
         310,
         {true, true, 240, 10, 60, 20}},
        {"unknown code", 8, RightControl, 310, {false, false, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const AnchorPlacement p = PlaceAnchored(c.code, c.recorded, Base, 0, c.newWidth);
        EXPECT_EQ(p.move, c.expected.move) << c.what;
        EXPECT_EQ(p.size, c.expected.size) << c.what;
        // Coordinates are compared only when a move is expected, so a code that just resizes may
        // leave anything in x and y.
        if (c.expected.move) {
            EXPECT_EQ(p.x, c.expected.x) << c.what;
            EXPECT_EQ(p.y, c.expected.y) << c.what;
        }
        if (c.expected.size) {
            EXPECT_EQ(p.width, c.expected.width) << c.what;
            EXPECT_EQ(p.height, c.expected.height) << c.what;
        }
    }
}

TEST(PanelAnchor, BackAtTheRecordedWidthEveryCodeGivesTheRecordedRectangle)
{
    // With no change in width, the shift is zero and each listed code must reproduce the recorded
    // numbers. A code that centres the control has no place in this list: 60 pixels centred in 270
    // start at 105, not at 200.
    for (uint32_t code : {1u, 2u, 32u, 64u, 128u, 256u}) {
        const AnchorPlacement p = PlaceAnchored(code, RightControl, Base, 0, 270);
        // Either flag may be unset, which leaves that part of the control as it is and is accepted
        // here.
        if (p.move) {
            EXPECT_EQ(p.x, RightControl.left) << code;
            EXPECT_EQ(p.y, RightControl.top) << code;
        }
        if (p.size) {
            EXPECT_EQ(p.width, RightControl.width()) << code;
            EXPECT_EQ(p.height, RightControl.height()) << code;
        }
    }
}

// The rule switches at a panel width of 140, where the shifted left edge, 200 - 130 = 70, meets
// the centre. The two widths tried lie on either side of it.
TEST(PanelAnchor, RightNotLeftOfCentreStopsAtTheCentreAndKeepsItsRightEdge)
{
    // Narrowed to 150: the shifted left edge (200 - 120 = 80) stays right of the centre (75).
    AnchorPlacement p = PlaceAnchored(AnchorCode::RightNotLeftOfCentre, RightControl, Base, 0, 150);
    EXPECT_EQ(p.x, 80);
    EXPECT_EQ(p.width, 60);
    // Narrowed to 130: 200 - 140 = 60 would be left of the centre (65): it starts at the
    // centre and its right edge follows the panel's (260 - 140 = 120).
    p = PlaceAnchored(AnchorCode::RightNotLeftOfCentre, RightControl, Base, 0, 130);
    EXPECT_EQ(p.x, 65);
    // The control shrinks from 60 to 55 pixels, because its left edge is held while the right one
    // keeps following the panel.
    EXPECT_EQ(p.width, 120 - 65);
    EXPECT_EQ(p.y, 10);
    EXPECT_EQ(p.height, 20);
}
