// The surface plot's model: the image's height field, the view state, the axis rulers, the
// palette, the shading and the wheel and drag rules. No OpenGL here.
#pragma once

#include "image/PackedDib.h"

#include <array>
#include <cstdint>
#include <vector>

struct Vec3 {
    float x = 0, y = 0, z = 0;
};
Vec3 Normalise(Vec3 v);

// Luminance 0.299 R + 0.587 G + 0.114 B rounded half away from zero.
int SurfaceLuminance(uint8_t r, uint8_t g, uint8_t b);

// Read once from the 24-bit image: smallest and largest byte of any channel, and the largest
// luminance on the fixed 10-pixel grid.
struct SurfaceImageStats {
    int32_t minByte = 0, maxByte = 0;
    uint32_t maxLuminance = 0;
};
SurfaceImageStats ComputeSurfaceStats(const PackedDib* dib);

enum SurfaceRenderMode : int32_t { SurfaceLines = 0, SurfaceQuads = 1, SurfaceTriangles = 2 };

struct SurfaceState {
    int32_t rowStep = 10, columnStep = 10; // S, D: 1..10
    int32_t wheelExponent = 0;
    float zoom = 0.1f;
    float heightRatio = 2.0f;
    float ambient = 1.0f, shininess = 1.0f, specular = 1.0f, diffuse = 0.8f;
    float turn = 0, tilt = 0;
    bool trueColour = true, polygonFill = true, firstPaint = true, light = false, axis = false;
    int32_t panX = 0, panY = 0;
    Vec3 lightPosition, eyePosition;
    int32_t mode = SurfaceQuads;
};
inline constexpr float SurfaceInitialTurn = 10.0f;
inline constexpr float SurfaceInitialTilt = -44.0f;
// The defaults, with light and eye above the image centre at the largest luminance.
SurfaceState ResetSurfaceState(int32_t width, int32_t height, uint32_t maxLuminance);

// The height scale sy of zoom over the byte range; a uniform image counts as a range of one
// level, so the scale stays finite.
float SurfaceHeightScale(const SurfaceState& s, const SurfaceImageStats& st);

// The square virtual viewport centred on the window, at most maxDim on either side (the GL
// limit), keeping the image's aspect.
struct SurfaceViewport {
    int x, y, width, height;
};
SurfaceViewport ComputeSurfaceViewport(int32_t imageWidth, int32_t imageHeight, int clientWidth,
                                       int clientHeight, int maxDim);

// A left drag: turn held to ±90 and tilt to −90..−10.
void DragRotate(SurfaceState& s, int dx, int dy);
// A wheel notch of delta d; the zoom stays within clientWidth / 16384 .. 2.
void WheelZoom(SurfaceState& s, int delta, int clientWidth);

// Palette colour by the brightest channel (true colour off).
Vec3 SurfacePaletteColour(uint8_t r, uint8_t g, uint8_t b);
// Shading factor of a vertex at p with normal n and pixel colour c (0..1 each).
Vec3 ShadeVertex(const SurfaceState& s, Vec3 p, Vec3 n, Vec3 c);

// The height field of the image sampled every S rows and D columns (row 0 the bottom row),
// and the colour bytes (R, G, B) of each sample.
struct SurfaceGrid {
    int32_t columns = 0, rows = 0; // samples per row, grid rows
    int32_t step = 0, rowStep = 0;
    std::vector<int32_t> x, r;   // image column of each grid column, image row of each grid row
    std::vector<uint8_t> height; // luminance, rows × columns
    std::vector<std::array<uint8_t, 3>> colour;
};
SurfaceGrid SampleSurface(const PackedDib* dib, int32_t rowStep, int32_t columnStep);
// Quad normals of every grid point (neighbours outside the image take the centre's row or
// column height at their nominal offset).
std::vector<Vec3> QuadNormals(const PackedDib* dib, const SurfaceGrid& g);
// Triangle mesh normals: the ring of the six mesh neighbours.
std::vector<Vec3> TriangleNormals(const PackedDib* dib, const SurfaceGrid& g);
// Line strip normals: the four diagonal neighbours (pointing down on a flat surface).
std::vector<Vec3> LineNormals(const PackedDib* dib, const SurfaceGrid& g);

// The rulers: T = max(w, h) / 10 cut to its leading digit; 0 when the image is tiny.
int32_t SurfaceAxisUnit(int32_t width, int32_t height);
// Tick positions along a ruler of length: major every T, half ticks at odd T/2, minor every
// T/10 that is not a multiple of T/2. A zero step gives no ticks of its row.
struct RulerTicks {
    std::vector<int32_t> major, half, minor, numbers;
};
RulerTicks SurfaceRulerTicks(int32_t length, int32_t unit);
