// Fit-to-window zoom: the ratio list per direction and the choice between the two directions.
#include "view/FitZoom.h"

#include <gtest/gtest.h>

TEST(FitZoom, FitRatioTable)
{
    struct Case {
        int64_t s, r;
        bool small;
        ZoomRatio expected;
    };
    const Case cases[] = {
        {100, 100, false, {1, 1}},
        {1000, 900, false, {9, 10}},
        {1000, 899, false, {4, 5}},
        {800, 650, false, {4, 5}},
        {1000, 750, false, {3, 4}},
        {1000, 700, false, {7, 10}},
        {300, 200, false, {2, 3}},
        {1000, 600, false, {6, 10}},
        {1000, 550, false, {55, 100}},
        {1000, 500, false, {1, 2}},
        {1000, 450, false, {45, 100}},
        {1000, 400, false, {4, 10}},
        {900, 300, false, {1, 3}},
        {1000, 300, false, {3, 10}},
        {1000, 250, false, {1, 4}},
        {1000, 200, false, {1, 5}},
        {1000, 150, false, {15, 100}},
        {1000, 149, false, {1, 10}},
        // Far too large: the small ratios only when allowed.
        {2500, 100, false, {1, 10}},
        {2500, 100, true, {1, 20}},
        {1500, 100, true, {1, 10}},
        {1000, 100, true, {1, 10}},
        {2000, 100, true, {1, 10}},
        {2001, 100, true, {1, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitRatio(c.s, c.r, c.small), c.expected)
            << "s=" << c.s << " r=" << c.r << " small=" << c.small;
}

TEST(FitZoom, ComputeFitZoomTakesTheSmallerDirection)
{
    // 928 x 700 client, margins 28, caption 22: room 900 x 650.
    FitArea area{928, 700, 1920, 1040, 28, 22};
    EXPECT_EQ(ComputeFitZoom(area, 1000, 800, false), (ZoomRatio{4, 5}));
    // Width 9/10, height 1/1: the width wins.
    EXPECT_EQ(ComputeFitZoom(area, 1000, 600, false), (ZoomRatio{9, 10}));
    // Fits: 1/1.
    EXPECT_EQ(ComputeFitZoom(area, 640, 480, false), (ZoomRatio{1, 1}));
    // A tall image: the height decides (room 1000 x 1022, height ratio 55/100).
    EXPECT_EQ(ComputeFitZoom(FitArea{1028, 1050, 0, 0, 28, 0}, 1000, 1800, false),
              (ZoomRatio{55, 100}));
}

TEST(FitZoom, ComputeFitZoomEdges)
{
    // No client area: the maximised window's size is used.
    EXPECT_EQ(ComputeFitZoom(FitArea{0, 0, 928, 700, 28, 22}, 1000, 800, false), (ZoomRatio{4, 5}));
    // No room left after the margins: 1/1.
    EXPECT_EQ(ComputeFitZoom(FitArea{28, 500, 0, 0, 28, 0}, 1000, 800, false), (ZoomRatio{1, 1}));
    EXPECT_EQ(ComputeFitZoom(FitArea{500, 40, 0, 0, 28, 12}, 1000, 800, false), (ZoomRatio{1, 1}));
}
