// Histogram graph rules: ticks, the logarithmic curve, markers, hit test and drops.
#include "analysis/HistogramModel.h"

#include <gtest/gtest.h>

TEST(HistogramModel, TicksByBitDepth)
{
    EXPECT_EQ(HistogramTicks(8), (std::array<int, 4>{50, 100, 150, 200}));
    EXPECT_EQ(HistogramTicks(10), (std::array<int, 4>{200, 400, 600, 800}));
    EXPECT_EQ(HistogramTicks(12), (std::array<int, 4>{800, 1600, 2400, 3200}));
    EXPECT_EQ(HistogramTicks(14), (std::array<int, 4>{3000, 6000, 9000, 12000}));
    EXPECT_EQ(HistogramTicks(16), (std::array<int, 4>{12000, 24000, 36000, 48000}));
    EXPECT_EQ(HistogramTicks(11), (std::array<int, 4>{50, 100, 150, 200}));
}

TEST(HistogramModel, LogarithmicCurve)
{
    std::vector<float> out;
    const float flat[] = {0, 5, 5, 0, 5};
    EXPECT_EQ(TransformHistogram(flat, 5, false, out), 0.0f); // equal values: nothing drawn
    const float values[] = {0, 10, 100, 1000};
    EXPECT_FLOAT_EQ(TransformHistogram(values, 4, false, out), 2.0f);
    EXPECT_FLOAT_EQ(out[2], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(TransformHistogram(values, 4, true, out), 1000.0f);
}

TEST(HistogramModel, MarkerLevelsAndPositions)
{
    int low = 100, high = 100;
    NormalizeMarkerLevels(low, high, 255);
    EXPECT_EQ(low, 99);
    EXPECT_EQ(high, 101);
    low = 1, high = 1;
    NormalizeMarkerLevels(low, high, 255);
    EXPECT_EQ(low, 0);
    low = 255, high = 255;
    NormalizeMarkerLevels(low, high, 255);
    EXPECT_EQ(high, 255);
    low = 200, high = 50;
    NormalizeMarkerLevels(low, high, 255);
    EXPECT_EQ(low, 50);
    EXPECT_EQ(high, 200);
    EXPECT_EQ(LowMarkerX(0, 10, 255, 255), 11);
    EXPECT_EQ(LowMarkerX(100, 10, 255, 255), 110);
    EXPECT_EQ(HighMarkerX(255, 10, 265, 255, 255), 263);
}

TEST(HistogramModel, WhichMarkersMayBeDragged)
{
    EXPECT_TRUE(CanDragMarkers(true, HC_GREY));
    EXPECT_FALSE(CanDragMarkers(true, HC_RED));
    EXPECT_FALSE(CanDragMarkers(false, HC_GREY));
    EXPECT_TRUE(CanDragMarkers(false, HC_ALL));
}

TEST(HistogramModel, HitTest)
{
    HistogramRanges r;
    r.low = {10, 20, 30, 40};
    r.high = {200, 210, 220, 230};
    // 255 levels over 255 pixels from x = 0: a level is a pixel.
    EXPECT_EQ(HistogramHitTestMarker(true, 300, HC_RED, r, 0, 255, 255, 31, 2), 1);
    EXPECT_EQ(HistogramHitTestMarker(true, 300, HC_RED, r, 0, 255, 255, 218, 2), 2);
    EXPECT_EQ(HistogramHitTestMarker(true, 300, HC_RED, r, 0, 255, 255, 100, 2), 0);
    // All three: the smallest low and the largest high.
    EXPECT_EQ(HistogramHitTestMarker(true, 300, HC_ALL, r, 0, 255, 255, 10, 2), 1);
    EXPECT_EQ(HistogramHitTestMarker(true, 300, HC_ALL, r, 0, 255, 255, 220, 2), 2);
    EXPECT_EQ(HistogramHitTestMarker(false, 300, HC_RED, r, 0, 255, 255, 31, 2), 0);
    EXPECT_EQ(HistogramHitTestMarker(true, 15, HC_RED, r, 0, 255, 255, 31, 2), 0);
}

TEST(HistogramModel, DroppingMarkers)
{
    HistogramRanges r;
    r.low = {10, 20, 30, 40};
    r.high = {200, 210, 220, 230};
    // The low marker of channel 2 dropped right of its high marker: swapped.
    const HistogramRanges swapped = DropMarker(r, HC_RED, true, 240, 0, 255, 255);
    EXPECT_EQ(swapped.low[2], 220);
    EXPECT_EQ(swapped.high[2], 240);
    // Dropped on the other marker: widened around it.
    const HistogramRanges equal = DropMarker(r, HC_RED, true, 220, 0, 255, 255);
    EXPECT_EQ(equal.low[2], 219);
    EXPECT_EQ(equal.high[2], 221);
    // Channel 4 moves that bound of all three colour channels; outside the graph it clamps.
    const HistogramRanges all = DropMarker(r, HC_ALL, false, 400, 0, 255, 255);
    EXPECT_EQ(all.high[0], 255);
    EXPECT_EQ(all.high[1], 255);
    EXPECT_EQ(all.high[2], 255);
    EXPECT_EQ(all.high[3], 230);
}
