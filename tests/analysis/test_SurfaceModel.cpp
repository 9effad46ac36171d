/*
 * Checks the arithmetic behind the surface view without drawing anything: rulers, colours,
 * statistics, viewport, rotation, zoom and normals. The axis unit found from the image size is
 * what the ruler function takes as its step. Normals are computed from an image together with the
 * grid sampled from it, so the two must belong to each other.
 */
#include "analysis/SurfaceModel.h"

#include "image/PackedDib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Builds a 24-bit image with all three channels equal, so its luminance is the given value. Only
// the w × 3 pixel bytes of a row are filled, not its padding.
PackedDibPtr Rgb(int w, int h, uint8_t value)
{
    PackedDibPtr d = AllocateDib(w, h, 24);
    for (int r = 0; r < h; ++r)
        std::fill_n(DibStoredRow(d.get(), r), w * 3, value);
    return d;
}

} // namespace

TEST(SurfaceModel, RulersOfTheWorkedExample)
{
    EXPECT_EQ(SurfaceAxisUnit(2592, 1944), 200);
    EXPECT_EQ(SurfaceAxisUnit(1920, 1080), 100);
    EXPECT_EQ(SurfaceAxisUnit(1000, 800), 100);
    // With a unit of 100 the half ticks start at 50 and the minor ones at 10. Every second major
    // tick is numbered, but not the end of the axis: 1000 here and 800 below have no number.
    const RulerTicks x = SurfaceRulerTicks(1000, 100);
    EXPECT_EQ(x.major.size(), 10u);
    EXPECT_EQ(x.half.front(), 50);
    EXPECT_EQ(x.minor.front(), 10);
    EXPECT_EQ(x.numbers, (std::vector<int32_t>{200, 400, 600, 800}));
    EXPECT_EQ(SurfaceRulerTicks(800, 100).numbers, (std::vector<int32_t>{200, 400, 600}));
    // Tiny images: zero steps give no rows of ticks and the loops end.
    EXPECT_EQ(SurfaceAxisUnit(9, 9), 0);
    EXPECT_TRUE(SurfaceRulerTicks(9, 0).major.empty());
    const RulerTicks small = SurfaceRulerTicks(50, SurfaceAxisUnit(50, 40));
    EXPECT_TRUE(small.minor.empty());
}

TEST(SurfaceModel, PaletteThresholds)
{
    // The values sit on both sides of each threshold: 64, 85, 128 and 192 each begin a new colour
    // band.
    const struct {
        uint8_t m;
        float r, g, b;
    } cases[] = {{63, 0.2f, 0.2f, 0.2f}, {64, 0, 0.2f, 0.7f},  {84, 0, 0.2f, 0.7f},
                 {85, 0, 0.6f, 0.5f},    {127, 0, 0.6f, 0.5f}, {128, 1, 0, 0},
                 {191, 1, 0, 0},         {192, 1, 1, 1}};
    for (const auto& c : cases) {
        const Vec3 v = SurfacePaletteColour(0, c.m, 0);
        EXPECT_FLOAT_EQ(v.x, c.r) << int(c.m);
        EXPECT_FLOAT_EQ(v.y, c.g) << int(c.m);
        EXPECT_FLOAT_EQ(v.z, c.b) << int(c.m);
    }
}

TEST(SurfaceModel, UniformTinyAndTallImagesStayFinite)
{
    const PackedDibPtr flat = Rgb(5, 3, 77);
    const SurfaceImageStats st = ComputeSurfaceStats(flat.get());
    EXPECT_EQ(st.minByte, 77);
    EXPECT_EQ(st.maxByte, 77);
    const SurfaceState s = ResetSurfaceState(5, 3, st.maxLuminance);
    // Lowest and highest value are equal here, so a height scale divided by their difference would
    // not be finite.
    EXPECT_TRUE(std::isfinite(SurfaceHeightScale(s, st)));
    // The image is smaller than the step of 10 both ways and still yields one sample.
    const SurfaceGrid g = SampleSurface(flat.get(), 10, 10);
    EXPECT_EQ(g.columns, 1);
    EXPECT_EQ(g.rows, 1);
    // A 100 × 100000 image would ask for an 8,192,000-pixel viewport.
    const SurfaceViewport v = ComputeSurfaceViewport(100, 100000, 400, 300, 16384);
    EXPECT_LE(v.height, 16384);
    EXPECT_GE(v.width, 1);
    // The longer side gets 8192 pixels and the other keeps the proportion: 8192 × 800 / 1000 =
    // 6553.6, cut to 6553. A negative x centres it in the 400 pixel window.
    const SurfaceViewport n = ComputeSurfaceViewport(1000, 800, 400, 300, 16384);
    EXPECT_EQ(n.width, 8192);
    EXPECT_EQ(n.height, 6553);
    EXPECT_EQ(n.x, -(8192 - 400) / 2);
}

TEST(SurfaceModel, DragAndWheelLimits)
{
    // The same state goes through all the drags and wheel steps below.
    SurfaceState s;
    s.tilt = -44;
    DragRotate(s, 500, 500);
    // Large drags stop at the limits: turn at 90 either way, tilt between -90 and -10.
    EXPECT_EQ(s.turn, 90);
    EXPECT_EQ(s.tilt, -10);
    DragRotate(s, -500, -500);
    EXPECT_EQ(s.turn, -90);
    EXPECT_EQ(s.tilt, -90);
    s.zoom = 0.1f;
    WheelZoom(s, 120, 400);
    // One wheel notch of 120 adds 0.1. From 1.95 that would give 2.05, so the step is refused
    // whole rather than cut to 2.0.
    EXPECT_NEAR(s.zoom, 0.2, 1e-6);
    s.zoom = 1.95f;
    WheelZoom(s, 120, 400);
    EXPECT_NEAR(s.zoom, 1.95, 1e-6); // would pass 2.0
    for (int i = 0; i < 100; ++i)
        WheelZoom(s, -120, 400);
    // However often the wheel turns down, 16384 × zoom stays at least the window's 400 pixels, a
    // zoom of about 0.0244.
    EXPECT_GE(s.zoom, 400 / 16384.0 - 1e-6);
}

TEST(SurfaceModel, LuminanceAndFlatNormals)
{
    // 0.299 × 255 = 76.2 and 0.114 × 255 = 29.07, both truncated.
    EXPECT_EQ(SurfaceLuminance(255, 0, 0), 76);
    EXPECT_EQ(SurfaceLuminance(0, 0, 255), 29);
    const PackedDibPtr flat = Rgb(30, 20, 100);
    const SurfaceGrid g = SampleSurface(flat.get(), 10, 10);
    for (const Vec3& n : QuadNormals(flat.get(), g)) {
        EXPECT_FLOAT_EQ(n.y, 1);
        EXPECT_FLOAT_EQ(n.x, 0);
    }
    for (const Vec3& n : TriangleNormals(flat.get(), g))
        EXPECT_FLOAT_EQ(n.y, 1);
    // The line strips' normal points down on a flat surface.
    for (const Vec3& n : LineNormals(flat.get(), g))
        EXPECT_FLOAT_EQ(n.y, -1);
    // A ramp rising to the right (luminance = column): the quad normal leans to −x by the
    // slope, (S × (hL − hR), 2 S D, 0) = (−2 S D, 2 S D, 0) for D levels a step.
    PackedDibPtr ramp = AllocateDib(40, 30, 24);
    // All three bytes of a pixel take its column number, at most 39, so the luminance rises by one
    // a column.
    for (int r = 0; r < 30; ++r)
        for (int x = 0; x < 40; ++x)
            std::memset(DibStoredRow(ramp.get(), r) + 3 * x, x, 3);
    const SurfaceGrid rg = SampleSurface(ramp.get(), 10, 10);
    const Vec3 n = QuadNormals(ramp.get(), rg)[size_t(rg.columns) + 1];
    // At unit length (−2 S D, 2 S D, 0) becomes (−0.7071, 0.7071, 0): S and D cancel out, so
    // neither has to be known here.
    EXPECT_NEAR(n.x, -std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(n.y, std::sqrt(0.5), 1e-6);
}
