// Lengths on live video: whether the live picture is calibrated, the scale bar and its text, the
// tick spacing handed to the capture library, and the positions of the live rulers' ticks and
// the live grid's lines. Pure functions of the live geometry and the length unit.
#pragma once

#include "video/LiveVideoGeometry.h"

#include <QString>

#include <cstdint>
#include <vector>

struct LiveScaleInput {
    LiveVideoGeometry g;
    bool microscope = true;
    int32_t unitIndex = 0;      // 0 is the pixel unit
    double unitRatio = -1;      // units per metre of the current unit
    QString unitAbbreviation;   // shown after the scale text
    bool drawSizeSpace = false; // a blank between number and unit
    int dpiY = 96;
};

// Microscope edition, a unit other than pixels, all four sizes known and a positive scale.
bool IsLiveCalibrated(const LiveScaleInput& in);

struct ScaleBarTexts {
    double barLength = 0; // video pixels
    QString text;
    int32_t stillBarLength = 0; // still pixels
    QString stillText;
};
// The preview and still scale bars; zero lengths and empty texts when not calibrated.
ScaleBarTexts ComputeScaleBarTexts(const LiveScaleInput& in);
// The text of a 1-2-5 step: "s/10^-e(unit)" for negative exponents, else "s·10^e[ ]unit", the
// step first reduced to one digit.
QString FormatScaleBarText(int64_t step, int32_t exponent, const QString& abbreviation, bool space);
// The capture library's tick spacing in view pixels.
double ComputeLiveTickSpacing(const LiveScaleInput& in);

// A length in units as view pixels along x (y) of the live picture, less offset.
double ScaleToLiveViewX(const LiveScaleInput& in, double value, int32_t offset);
double ScaleToLiveViewY(const LiveScaleInput& in, double value, int32_t offset);
// The calibrated ruler step (1, 2 or 5 times 10^exponent units) along x (y).
int32_t GetLiveScaleX(const LiveScaleInput& in, int32_t& exponent);
int32_t GetLiveScaleY(const LiveScaleInput& in, int32_t& exponent);

// One tick of a live ruler: its position along the ruler, label, long or short, exponent.
struct LiveRulerTick {
    int position = 0;
    int64_t label = 0;
    bool isLong = false;
    int32_t exponent = 0;
};
// The ticks of the live ruler from origin (the image's edge on the ruler) to length; vertical
// picks the y direction. Empty when the video size is unknown.
std::vector<LiveRulerTick> LiveRulerTicks(const LiveScaleInput& in, bool vertical, int origin,
                                          int length);

// The regular grid of the live view: x of the vertical lines and y of the horizontal lines in
// view pixels, starting at the tenth tick, inside [left, right) and [top, bottom).
struct LiveGridLines {
    std::vector<int> xs, ys;
};
LiveGridLines ComputeLiveGrid(const LiveScaleInput& in, int left, int top, int right, int bottom);
