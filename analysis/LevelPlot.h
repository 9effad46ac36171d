// The histogram plot shared by the range and threshold controls: its rectangle, level
// positions, marker drags and the level a typed text gives.
#pragma once

#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

using LevelHistograms = std::array<std::array<uint32_t, 256>, 4>; // luminance, red, green, blue

// The plot rectangle inside the control's client rectangle (distances already DPI-scaled by
// scale = DPI / 96).
QRect LevelPlotRect(const QRect& client, double scale);
// x of a level: left + trunc(v × (right − left) / 255).
int LevelX(const QRect& plot, int level);
// The level under x, truncated and held to 0..255.
int LevelAt(const QRect& plot, int x);
// A level box's text: nullopt for empty text (nothing happens), −1 for a value outside 0..255
// or not a number (the box gets its level back), else the level.
std::optional<int> ParseLevelBoxText(const QString& text);
uint32_t MaxHistogramCount(const std::array<uint32_t, 256>& h);

struct RangeDialogData {
    int32_t low = 0;
    int32_t high = 255;
    bool singleChannel = false;
    LevelHistograms histograms{};
    std::function<void(RangeDialogData&)> preview;
    std::function<void(RangeDialogData&)> bestFit;
    std::function<void(RangeDialogData&)> invert;
    std::function<void(RangeDialogData&)> update;
};

struct ThresholdDialogData {
    int32_t threshold = 255;
    bool colour = false;
    LevelHistograms histograms{};
    std::function<void(ThresholdDialogData&)> preview;
    std::function<void(ThresholdDialogData&)> automatic;
};

// A drag of the range markers: 1 low, 2 high, 3 the band between them.
struct RangeDrag {
    int state = 0;
    int startX = 0, startLow = 0, startHigh = 0;
};
// Which drag a press at x starts (marker tolerance 4 scaled pixels); state 0 for none.
// low and high are put in order first.
RangeDrag BeginRangeDrag(const QRect& plot, int& low, int& high, int x, int y, int tolerance);
// A move of the drag to x: the levels change (a marker passing the other continues as that
// one). True when either level changed.
bool MoveRangeDrag(RangeDrag& drag, const QRect& plot, int& low, int& high, int x);
