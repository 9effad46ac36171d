// The histogram graph's rules: axis ticks, curve transform, level markers, their hit test
// and the ranges a drag leaves; and its drawing into an image.
#pragma once

#include "platform/win/ColorRef.h"

#include <QFont>
#include <QImage>

#include <array>
#include <cstdint>
#include <vector>

// Channel index of a histogram: 0 blue, 1 green, 2 red, 3 grey, 4 the three colour channels.
enum HistogramChannel : int32_t {
    HC_BLUE = 0,
    HC_GREEN = 1,
    HC_RED = 2,
    HC_GREY = 3,
    HC_ALL = 4,
};

// Low and high level of each channel 0..3, as the owner keeps them.
struct HistogramRanges {
    std::array<uint16_t, 4> low{};
    std::array<uint16_t, 4> high{};
};

// The levels of the four axis ticks of a bit depth.
std::array<int, 4> HistogramTicks(int bitDepth);

// The values of one curve as drawn: linear as they are; logarithmic log10(v / m) of the values
// above the smallest positive value m, 0 for the rest. Returns the largest transformed value.
float TransformHistogram(const float* values, int bins, bool linear, std::vector<float>& out);

// Whether markers of a channel may be dragged: a mono graph on the grey channel, a colour
// graph on any other channel.
bool CanDragMarkers(bool mono, int32_t channel);

// A single channel's marker levels: swapped when reversed, widened by one level each way when
// equal (low − 1, or 0 below 2; high + 1 at most maxLevel).
void NormalizeMarkerLevels(int& low, int& high, int maxLevel);

// Marker positions: x = left + w × level / maxLevel; a low marker at offset 0 moves to left + 1,
// a high marker reaching right − 1 moves to right − 2.
int LowMarkerX(int level, int left, int w, int maxLevel);
int HighMarkerX(int level, int left, int right, int w, int maxLevel);

// 1 on the low marker's zone (tested first), 2 on the high marker's, 0 elsewhere; 0 when not
// editable or the client is 15 pixels wide or less. tolerance is 2 scaled pixels.
int HistogramHitTestMarker(bool editable, int clientWidth, int32_t channel,
                           const HistogramRanges& ranges, int left, int w, int maxLevel, int x,
                           int tolerance);

// The ranges after a marker was dropped at x: channel 4 sets that bound of channels 0..2;
// another channel sets its own, swaps a reversed pair and widens an equal one.
HistogramRanges DropMarker(const HistogramRanges& ranges, int32_t channel, bool lowMarker, int x,
                           int left, int w, int maxLevel);

// Everything a paint of the graph needs.
struct HistogramPaint {
    int bitDepth = 8;
    int32_t channel = HC_ALL;
    bool hasData = false;
    bool showAll = false;
    bool linear = true;
    const std::array<std::vector<float>, 4>* values = nullptr; // grey, red, green, blue
    HistogramRanges ranges;
    bool draggingLow = false;
    bool draggingHigh = false;
    int dragX = 0;
    QFont font;
    int rowHeight = 0;
    COLORREF background = RGB(255, 255, 255);
    COLORREF text = RGB(0, 0, 0);
};
// The graph area: the client less the level-axis row at the bottom.
QRect HistogramGraphArea(const QSize& client, int rowHeight);
// Draws the graph at the client size (double-buffered by the caller's image).
void DrawHistogram(QImage& image, const HistogramPaint& paint);
