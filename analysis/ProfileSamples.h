// The line profile's samples: the pixel path along a line or polyline, the split into the
// graph's four curves, and the text export's lines.
#pragma once

#include "analysis/GraphData.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <vector>

// The pixels of a line from a to b without b, stepped as the platform's line walk does
// (Bresenham's, the major axis one pixel a step).
void WalkLine(QPoint a, QPoint b, std::vector<QPoint>& out);
// A line (two points) or polyline; closed also walks from the last point back to the first.
// A point equal to the last one collected is not added again, so joints appear once.
std::vector<QPoint> ProfilePath(const std::vector<QPoint>& points, bool closed);

// Red, green, blue and luma curves (luma = 0.299 R + 0.587 G + 0.114 B, truncated).
struct ProfileCurves {
    std::vector<int32_t> red, green, blue, luma;
};
ProfileCurves ConvertProfileSamples(const std::vector<COLORREF16>& samples);
int32_t ProfileLuma(const COLORREF16& s);

// Samples are colour when any sample has unequal channels.
bool ProfileIsColour(const std::vector<COLORREF16>& samples);
// The text export: grey one "%d" a line (luma held to maxLevel); colour the chosen columns
// (red, green, blue, brightness) joined by tabs.
struct ProfileColumns {
    bool red = true, green = true, blue = true, brightness = true;
};
QByteArray ProfileText(const std::vector<COLORREF16>& samples, int maxLevel, bool colour,
                       const ProfileColumns& columns);
