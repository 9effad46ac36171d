// Zoom and scroll geometry of the image view and the zoom steps: tables of cases from the view's
// rules.
#include "view/ViewGeometry.h"
#include "view/ZoomSteps.h"

#include <gtest/gtest.h>

// The offset on an axis is half the free space, and 0 where the image is larger than the client:
// (800 - 400) / 2 = 200 and (500 - 300) / 2 = 100. An empty image gives an empty rectangle at the
// origin, not one at the client's middle.
TEST(ViewGeometry, ImageRectangleCentresEachAxisOnItsOwn)
{
    const struct {
        QSize shown, client;
        QRect expected;
    } cases[] = {
        {{400, 300}, {800, 500}, {200, 100, 400, 300}},
        {{400, 900}, {800, 500}, {200, 0, 400, 900}}, // narrow but tall: centred horizontally
        {{1600, 300}, {800, 500}, {0, 100, 1600, 300}},
        {{801, 501}, {800, 500}, {0, 0, 801, 501}},
        {{0, 0}, {800, 500}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageRectInView(c.shown, c.client), c.expected) << c.shown.width();
}

// The new scroll is the centred image point times the new zoom, less half the client, and not
// below 0. In the 1000 x 100 case the image is 500 x 50 at 1/2 and wholly visible in 600 x 400, so
// its middle (500, 50) is kept: 1000 - 300 = 700 across, and 100 - 200 becomes 0 down.
TEST(ViewGeometry, ZoomKeepsTheVisibleCentre)
{
    // 1000 x 800 at 100 % in a 500 x 400 client scrolled to (250, 200): image point
    // (500, 400) is centred, and stays so at 200 %.
    const QPoint scroll = ScrollForZoom({1000, 800}, {1, 1}, {2, 1}, {500, 400}, {250, 200});
    // The point (500, 400) lies at (1000, 800) at 200 %; less half the client, (250, 200), that is
    // (750, 600).
    EXPECT_EQ(scroll, QPoint(750, 600));
    EXPECT_EQ((scroll + QPoint(250, 200)) / 2, QPoint(500, 400));
    // An axis where the whole image is visible keeps the image's middle.
    EXPECT_EQ(ScrollForZoom({1000, 100}, {1, 2}, {2, 1}, {600, 400}, {0, 0}), QPoint(700, 0));
    // Never before the start.
    EXPECT_EQ(ScrollForZoom({1000, 800}, {1, 1}, {1, 2}, {500, 400}, {0, 0}), QPoint(0, 0));
}

TEST(ViewGeometry, ZoomLimitsAndFitPercent)
{
    // The range runs from 1/20 to 16/1. A ratio inside it comes back as it was given, and a zero
    // numerator becomes 1/1, not the lower limit.
    EXPECT_EQ(ClampZoom({2000, 100}), (ZoomRatio{16, 1}));
    EXPECT_EQ(ClampZoom({1, 100}), (ZoomRatio{1, 20}));
    EXPECT_EQ(ClampZoom({33, 100}), (ZoomRatio{33, 100}));
    EXPECT_EQ(ClampZoom({0, 1}), (ZoomRatio{1, 1}));

    // The percentage is cut to a whole number: 4000 x 3000 in 800 x 500 allows 20 and 16.67, and
    // the smaller gives 16. With a 17-pixel scroll bar taken off, (800 - 17) / 1000 gives 78. The
    // 1000 x 500 image is 400 high at 80 %, needs no bar and keeps 80. An empty image gives 0.
    const struct {
        int32_t mode;
        QSize image, available;
        int32_t expected;
    } cases[] = {
        {FitWindow, {4000, 3000}, {800, 500}, 16},
        {FitWindow, {400, 300}, {800, 600}, 200},
        {FitWidth, {1000, 500}, {800, 600}, 80},
        // A tall image overflows at the width's percentage: the scroll bar is taken off.
        {FitWidth, {1000, 3000}, {800, 600}, 78},
        {FitHeight, {500, 1000}, {600, 800}, 80},
        {FitHeight, {3000, 1000}, {600, 800}, 78},
        {FitWindow, {0, 100}, {800, 600}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitPercent(c.mode, c.image, c.available, 17, 17), c.expected)
            << c.mode << " " << c.image.width() << "x" << c.image.height();
}

TEST(ViewGeometry, ScrollingAndConversions)
{
    // The scroll moves against the drag: 100 - 30 = 70 and 100 + 20 = 120. It stops at 0, and an
    // axis whose flag is false goes to 0 whatever its scroll was.
    EXPECT_EQ(ScrollAfterPan({100, 100}, {30, -20}, true, true), QPoint(70, 120));
    EXPECT_EQ(ScrollAfterPan({10, 10}, {30, 30}, true, true), QPoint(0, 0));
    EXPECT_EQ(ScrollAfterPan({100, 100}, {30, 30}, false, true), QPoint(0, 70));

    EXPECT_EQ(StepsForPage(19, {7, 3}).page, 7); // a page of 19 keeps the steps
    EXPECT_EQ(StepsForPage(19, {7, 3}).line, 3);
    // A larger page replaces the steps: half of it for a page step (400 / 2) and a twentieth for a
    // line step (400 / 20).
    EXPECT_EQ(StepsForPage(400, {}).page, 200);
    EXPECT_EQ(StepsForPage(400, {}).line, 20);

    // Scroll is added and the image's origin taken off before dividing by the zoom: (50 + 100 -
    // 20) / 2 = 65 and (60 + 0 - 30) / 2 = 15.
    bool inside = false;
    // Client (50, 60), scroll (100, 0), image at view (20, 30), zoom 2/1.
    EXPECT_EQ(ClientToImagePixel({50, 60}, {100, 0}, {20, 30}, {2, 1}, {100, 100}, &inside),
              QPoint(65, 15));
    EXPECT_TRUE(inside);
    // Client (5, 5) lies left of and above the image's origin at (20, 30), so the flag has to
    // change from the true left by the call before.
    ClientToImagePixel({5, 5}, {0, 0}, {20, 30}, {1, 1}, {100, 100}, &inside);
    EXPECT_FALSE(inside);

    EXPECT_EQ(ScrollToCentre({500, 400}, {1000, 800}, {2, 1}, {500, 400}, {0, 0}),
              QPoint(750, 600));
    // At 1/4 the image is 250 x 200 and fits the 500 x 400 client, so there is nothing to centre
    // and the scroll passed in comes back.
    EXPECT_EQ(ScrollToCentre({500, 400}, {1000, 800}, {1, 4}, {500, 400}, {3, 4}), QPoint(3, 4));

    // Zoom first, then offset: 4 * 3/2 + 10 = 16 and 6 * 3/2 + 20 = 29. The way back undoes them
    // in reverse order.
    const ViewTransform t{{3, 2}, {10, 20}};
    EXPECT_EQ(t.ImageToClient({4, 6}), QPointF(16, 29));
    EXPECT_EQ(t.ClientToImage({16, 29}), QPointF(4, 6));
}

TEST(ViewGeometry, StretchedSourceAlignsToTheZoomStep)
{
    // At 3/2 the source starts on a multiple of 3 and at least 128 pixels before the part
    // that is visible, or at 0.
    for (int32_t shown : {0, 90, 200, 3000, 4501}) {
        // The image pixel found at that scroll position, for example 200 * 2 / 3 = 133. The start
        // may then be at most 5, so 0 and 3 would both pass.
        const int32_t visible = int32_t(int64_t(shown) * 2 / 3);
        const int32_t start = AlignSourceStart(shown, {3, 2});
        EXPECT_EQ(start % 3, 0) << shown;
        EXPECT_TRUE(start == 0 || visible - start >= 128) << shown;
        // The image end of 100000 is far beyond these positions, so it does not cut the margin or
        // the alignment.
        const int32_t end = AlignSourceEnd(shown, 100000, {3, 2});
        EXPECT_EQ(end % 3, 0) << shown;
        EXPECT_GE(end - visible, 128) << shown;
    }
    // Shown 3000 is pixel 2000, and 128 pixels more would run past 2010.
    EXPECT_EQ(AlignSourceEnd(3000, 2010, {3, 2}), 2010); // the image's end
    EXPECT_EQ(AlignSourceStart(1000, {16, 1}) % 16, 0);
}

TEST(ViewGeometry, ZoomTexts)
{
    // Whole percentages have no decimals; others are rounded to one place, so 2/3 reads 66.7 and
    // not 66.6.
    EXPECT_EQ(ZoomPercentText(1, 1), QStringLiteral("100%"));
    EXPECT_EQ(ZoomPercentText(16, 100), QStringLiteral("16%"));
    EXPECT_EQ(ZoomPercentText(1, 3), QStringLiteral("33.3%"));
    EXPECT_EQ(ZoomPercentText(2, 3), QStringLiteral("66.7%"));

    const QString w = QStringLiteral("Fit Width"), h = QStringLiteral("Fit Height"),
                  f = QStringLiteral("Fit Window");
    // Numbers come back in tenths of a percent, 33.3 as 333. The percent sign and surrounding
    // blanks are optional, but text after the sign, a second point, zero and negative values give
    // no result.
    const struct {
        const char* text;
        std::optional<int32_t> expected;
    } cases[] = {
        {"150%", 1500},          {"  33.3 % ", 333},        {"\t50", 500},
        {"Fit Width", FitWidth}, {"Fit Height", FitHeight}, {"Fit Window", FitWindow},
        {"", std::nullopt},      {"abc", std::nullopt},     {"50%x", std::nullopt},
        {"0", std::nullopt},     {"-5%", std::nullopt},     {"1.2.3", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseZoomText(QString::fromLatin1(c.text), w, h, f), c.expected) << c.text;
}

TEST(ZoomSteps, StillAndLiveTables)
{
    // The ratio need not be a step itself: 33/100 lies between 3/10 and 1/3, and 1/3 is the larger
    // by 100 to 99 when cross-multiplied. At either end of the table that direction has no step.
    const struct {
        ZoomRatio current;
        std::optional<ZoomRatio> in, out;
    } cases[] = {
        {{1, 1}, ZoomRatio{3, 2}, ZoomRatio{9, 10}},
        {{16, 1}, std::nullopt, ZoomRatio{15, 1}},
        {{1, 20}, ZoomRatio{1, 10}, std::nullopt},
        {{11, 1}, ZoomRatio{12, 1}, ZoomRatio{10, 1}},
        {{33, 100}, ZoomRatio{1, 3}, ZoomRatio{3, 10}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NextStillZoom(c.current, true), c.in) << c.current.numerator;
        EXPECT_EQ(NextStillZoom(c.current, false), c.out) << c.current.numerator;
    }
    // Adding or removing a step means changing these sizes too.
    EXPECT_EQ(StillZoomSteps().size(), 30u);
    EXPECT_EQ(LiveZoomSteps().size(), 18u);
    EXPECT_EQ(NextLiveZoom(100, true), 150);
    EXPECT_EQ(NextLiveZoom(100, false), 90);
    EXPECT_EQ(NextLiveZoom(400, true), std::nullopt);
    // The percentage is cut, not rounded up, and a zero denominator counts as 100 %.
    EXPECT_EQ(LivePercent({1, 3}), 33);
    EXPECT_EQ(LivePercent({1, 0}), 100);

    // A 5-pixel pinch on a 1080-pixel screen is no step; 108 pixels is 20 percent.
    EXPECT_EQ(GestureZoomPercent(5, 1080, 1.0), 0);
    // The pinch adds to the starting zoom and does not multiply it: 50 - 20 = 30, where scaling
    // would give 40. A result below zero, 50 - 200, ends at 0.
    EXPECT_EQ(GestureZoomPercent(108, 1080, 1.0), 120);
    EXPECT_EQ(GestureZoomPercent(-108, 1080, 0.5), 30);
    EXPECT_EQ(GestureZoomPercent(-1080, 1080, 0.5), 0);
}

TEST(ViewGeometry, NearSegmentsAndHandleCursors)
{
    // A distance of exactly 4 still counts as near. For the diagonal it is |x - y| / sqrt(2): 5 /
    // 1.41 = 3.5 passes and 6 / 1.41 = 4.2 does not. Horizontal and vertical lines match beyond
    // their end points as well.
    const struct {
        QPointF a, b, p;
        bool near;
    } cases[] = {
        {{10, 0}, {10, 100}, {14, 500}, true}, // vertical: x distance only, any y
        {{10, 0}, {10, 100}, {14.5, 50}, false},
        {{0, 20}, {100, 20}, {-300, 16}, true}, // horizontal
        {{0, 0}, {100, 100}, {50, 55}, true},   // 3.5 from the diagonal
        {{0, 0}, {100, 100}, {50, 56}, false},  // 4.2
        {{0, 0}, {3, 4}, {-4, 3}, false},       // 5 from the line through them
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNearSegment(c.a, c.b, c.p), c.near) << c.p.x() << "," << c.p.y();
    EXPECT_EQ(GetInteractionCursor(0), Qt::SizeAllCursor);
    // Handles 5 and 7 lie on different diagonals: Qt's FDiag cursor runs from top left to bottom
    // right, BDiag from top right to bottom left.
    EXPECT_EQ(GetInteractionCursor(5), Qt::SizeFDiagCursor);
    EXPECT_EQ(GetInteractionCursor(7), Qt::SizeBDiagCursor);
    EXPECT_EQ(GetInteractionCursor(4), Qt::SizeHorCursor);
    EXPECT_EQ(GetInteractionCursor(9), Qt::ArrowCursor);
}
