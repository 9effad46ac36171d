// The compare window's geometry: zoom steps, fit zoom (with the worked examples and windows
// too small to fit anything), pane layout and the source rectangle.
#include "browser/compare/CompareZoom.h"

#include <gtest/gtest.h>

TEST(CompareZoom, StepsInAndOut)
{
    const struct {
        ZoomRatioValue from, in, out;
    } cases[] = {
        {{1, 1}, {3, 2}, {9, 10}},     {{16, 1}, {16, 1}, {15, 1}}, // nothing above the last step
        {{1, 20}, {1, 10}, {1, 20}},                                // nothing below the first
        {{7, 100}, {1, 10}, {1, 20}},                               // between steps
        {{8, 1}, {10, 1}, {7, 1}},                                  // there is no 9/1
        {{100, 100}, {3, 2}, {9, 10}}, // compared by value, not by terms
    };
    for (const auto& c : cases) {
        const ZoomRatioValue in = ZoomStepIn(c.from), out = ZoomStepOut(c.from);
        EXPECT_TRUE(SameZoom(in, c.in)) << c.from.num << "/" << c.from.den;
        EXPECT_TRUE(SameZoom(out, c.out)) << c.from.num << "/" << c.from.den;
    }
    EXPECT_EQ(ZoomSteps().size(), 30u);
}

TEST(CompareZoom, FitPercent)
{
    int32_t p = 0;
    // Two 1000 x 800 images in 1600 x 900 with a 4-pixel gap: 798/1000 wide, 900/800 high.
    ASSERT_TRUE(CompareFitPercent(-4, 2, 1600, 900, 4, 1000, 800, p));
    EXPECT_EQ(p, 79);
    ASSERT_TRUE(CompareFitPercent(-2, 2, 1600, 900, 4, 1000, 800, p));
    EXPECT_EQ(p, 112);
    // Small images: best fit never above 100 % leaves the zoom alone; plain best fit grows.
    EXPECT_FALSE(CompareFitPercent(-4, 2, 1600, 900, 4, 200, 100, p));
    ASSERT_TRUE(CompareFitPercent(-3, 2, 1600, 900, 4, 200, 100, p));
    EXPECT_EQ(p, 399);
    // Four panes: each row gets (H - g) / 2.
    ASSERT_TRUE(CompareFitPercent(-2, 4, 1600, 904, 4, 1000, 800, p));
    EXPECT_EQ(p, 56);
    // Windows smaller than the gap and huge images still give a zoom that can be drawn.
    const struct {
        int32_t w, h, iw, ih;
    } tiny[] = {{2, 2, 1000, 800}, {0, 0, 10, 10}, {300, 200, 2000000, 1500000}};
    for (const auto& t : tiny)
        for (int mode : {-1, -2, -3}) {
            ASSERT_TRUE(CompareFitPercent(mode, 2, t.w, t.h, 4, t.iw, t.ih, p));
            EXPECT_GE(p, 1) << t.w << "x" << t.h << " mode " << mode;
        }
}

TEST(CompareZoom, PaneLayout)
{
    // 1001 wide, gap 5: the left pane is 498 wide, the right starts 5 further on.
    PaneRect l = ComparePaneRect(0, 2, 1001, 600, 5), r = ComparePaneRect(1, 2, 1001, 600, 5);
    EXPECT_EQ(l.right, 498);
    EXPECT_EQ(r.left, 503);
    EXPECT_EQ(r.right, 1001);
    EXPECT_EQ(l.bottom, 600);
    // Four panes: the bottom-right one.
    const PaneRect br = ComparePaneRect(3, 4, 1001, 601, 5);
    EXPECT_EQ(br.left, 503);
    EXPECT_EQ(br.top, 303);
    EXPECT_EQ(br.bottom, 601);
    // A smaller image is centred; a larger one fills the pane.
    const PaneRect centred = CompareImageRect({0, 0, 498, 600}, 200, 100);
    EXPECT_EQ(centred.left, 149);
    EXPECT_EQ(centred.top, 250);
    EXPECT_EQ(centred.right, 349);
    const PaneRect filled = CompareImageRect({503, 0, 1001, 600}, 2000, 100);
    EXPECT_EQ(filled.left, 503);
    EXPECT_EQ(filled.right, 1001);
    EXPECT_EQ(filled.top, 250);
}

TEST(CompareZoom, SourceRectangle)
{
    // 1:1 shows the image rectangle's size from the scroll position.
    PaneRect s = CompareSourceRect({0, 0, 400, 300}, 50, 20, {1, 1}, 1000, 800);
    EXPECT_EQ(s.left, 50);
    EXPECT_EQ(s.top, 20);
    EXPECT_EQ(s.right, 450);
    EXPECT_EQ(s.bottom, 320);
    // At 2/1 the same rectangle covers half as many image pixels; the edges are limited.
    s = CompareSourceRect({0, 0, 400, 300}, 1800, 100, {2, 1}, 1000, 800);
    EXPECT_EQ(s.left, 900);
    EXPECT_EQ(s.right, 1000);
    EXPECT_EQ(s.top, 50);
    EXPECT_EQ(s.bottom, 200);
}
