// Drawings in the Drawing Exchange Format as watermarks: the lines, arcs, circles, ellipses,
// polylines and points of a drawing's model space, read through dxflib, and their picture as
// a 32-bit premultiplied bitmap the size of the live video.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DxfPoint {
    double x = 0, y = 0;
};

// One stroke of the drawing: points joined by straight segments (arcs already divided).
struct DxfStroke {
    std::vector<DxfPoint> points;
    uint32_t rgb = 0xFFFFFF; // 0xRRGGBB
};

struct DxfDrawing {
    std::vector<DxfStroke> strokes;
    double minX = 0, minY = 0, maxX = 0, maxY = 0; // bounds of every point
    size_t pointCount = 0;
};

// Files larger than this are refused before they are read; drawings with more points than
// this are refused while they are read.
inline constexpr uint64_t DxfMaxFileBytes = uint64_t(64) << 20;
inline constexpr size_t DxfMaxPoints = 4000000;

// False with a reason when the file cannot be read, is too large, or holds nothing to draw.
bool ReadDxfDrawing(const std::string& path, DxfDrawing* out, std::string* error);
// The same from text in memory.
bool ParseDxfDrawing(const std::string& text, DxfDrawing* out, std::string* error);

// The drawing scaled to fit width x height (its aspect kept, y up as drawn), strokes in their
// colours on a transparent ground: a 40-byte bitmap header and bottom-up rows of 32-bit
// premultiplied pixels (B, G, R, A). Empty when a side is not positive or the drawing is empty.
std::vector<uint8_t> RenderDxfDrawing(const DxfDrawing& drawing, int32_t width, int32_t height);
