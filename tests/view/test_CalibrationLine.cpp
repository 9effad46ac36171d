// Placing and grabbing the calibration line of an image view.
#include "view/CalibrationLine.h"

#include <gtest/gtest.h>

TEST(CalibrationLine, PlacedAcrossTheVisiblePart)
{
    const struct {
        const char* what;
        QSize client, displayed;
        int imageTop;
        QPoint scroll;
        ZoomRatio zoom;
        QPointF first, second;
    } cases[] = {
        // A 1000x800 image at 100 % in a 500x400 client scrolled to (100, 50): 10 %..90 % of
        // the visible width, at the visible middle.
        {"narrower client", {500, 400}, {1000, 800}, 0, {100, 50}, {1, 1}, {150, 250}, {550, 250}},
        // The same at 200 %: screen pixels halve into image pixels.
        {"zoomed in", {500, 400}, {2000, 1600}, 0, {100, 50}, {2, 1}, {75, 125}, {275, 125}},
        // A 200x100 image centred in a 500x400 client: 10 %..90 % of the image, at its middle.
        {"wider client", {500, 400}, {200, 100}, 150, {0, 0}, {1, 1}, {20, 50}, {180, 50}},
    };
    for (const auto& c : cases) {
        const CalibrationLine line =
            PlaceCalibrationLine(c.client, c.displayed, c.imageTop, c.scroll, c.zoom);
        EXPECT_EQ(line.first, c.first) << c.what;
        EXPECT_EQ(line.second, c.second) << c.what;
    }
}

TEST(CalibrationLine, LengthAndGrabbedEnd)
{
    const CalibrationLine line{{10, 10}, {40, 50}};
    EXPECT_DOUBLE_EQ(line.length(), 50.0);
    // At 200 % with the image at client (5, 5): the ends sit at (25, 25) and (85, 105).
    const ViewTransform view{{2, 1}, {5, 5}};
    EXPECT_EQ(CalibrationEndAt(line, view, {27, 24}, 6), 0);
    EXPECT_EQ(CalibrationEndAt(line, view, {85, 100}, 6), 1);
    EXPECT_EQ(CalibrationEndAt(line, view, {55, 65}, 6), -1);
}
