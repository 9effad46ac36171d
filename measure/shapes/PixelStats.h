// Statistics of the image pixels under a shape: the luminance rule, the regions and the two-pass
// scan.
#pragma once

#include "measure/shapes/WinRecords.h"

#include <cstdint>
#include <span>
#include <vector>

struct PackedDib;

struct PixelStats {
    int32_t count = -1; // -1 in a shape's cache: not computed
    int32_t minimum = 0;
    int32_t maximum = 0;
    double mean = 0;
    double stdDevPopulation = 0; // sqrt(S / count)
    double stdDevSample = 0;     // sqrt(S / (count - 1))
};

// The luminance (0.299 R + 0.587 G + 0.114 B, rounded to the nearest integer) of the pixel at
// column x, row y (y = 0 is the top row) of a 1-, 4-, 8-, 24-, 32-bit or deep-colour image. The
// caller keeps x and y inside the image.
int32_t PixelValueAt(const PackedDib* image, int32_t x, int32_t y);
// True when PixelValueAt serves the image's bit count.
bool IsStatsImage(const PackedDib* image);

// One run of region pixels in a row: columns x0 <= x < x1.
struct PixelSpan {
    int32_t y;
    int32_t x0;
    int32_t x1;
};

// Sums of pass 1 over a region.
struct RegionSums {
    int32_t count = 0;
    int32_t minimum = 2147483647;
    int32_t maximum = -2147483647 - 1;
    uint64_t sum = 0;
};

// Both passes over the spans (already inside the image). False with fewer than 2 pixels.
bool StatsFromSpans(const PackedDib* image, std::span<const PixelSpan> spans, PixelStats& out);

// The regions of the shapes. Positions are integer pixel coordinates tested as they are; the
// box's right and bottom are excluded and positions outside the image are skipped.
// Rectangle: every position of the normalised box.
std::vector<PixelSpan> RectRegionSpans(const PackedDib* image, const RECT& box);
// Ellipse inscribed in the box: (x - cx)^2 / a^2 + (y - cy)^2 / b^2 <= 1.
std::vector<PixelSpan> EllipseRegionSpans(const PackedDib* image, const RECT& box);
// Polygon by the non-zero winding rule; the box runs from the smallest to the largest x and y
// of the points (right and bottom at least 0). Scanline spans, no test per pixel.
std::vector<PixelSpan> PolygonRegionSpans(const PackedDib* image, std::span<const POINT> points);
// Three-point rectangle P0, P1, P2 (fourth corner P0 - P1 + P2) at angle t: strictly inside.
std::vector<PixelSpan> RotatedRectRegionSpans(const PackedDib* image, POINT p0, POINT p1, POINT p2,
                                              double angle);
// Fitted ellipse: |q - F1| + |q - F2| < 2a over the box around the centre.
std::vector<PixelSpan> FociEllipseRegionSpans(const PackedDib* image, PointD centre, double a,
                                              PointD f1, PointD f2);

// The inside tests of the regions (used where one position is asked).
bool PolygonContainsPoint(std::span<const POINT> points, int32_t x, int32_t y);
bool RotatedRectContainsPoint(POINT p0, POINT p2, double angle, int32_t x, int32_t y);
bool FociEllipseContainsPoint(PointD f1, PointD f2, double a, int32_t x, int32_t y);

// The two passes over spans: pass 1 (count, minimum, maximum, sum) and pass 2 (the sum of
// squared differences from the mean) over exactly the same positions.
RegionSums SumRegionSpans(const PackedDib* image, std::span<const PixelSpan> spans);
double SumSquaresRegionSpans(const PackedDib* image, std::span<const PixelSpan> spans, double mean);
