// The drawn ROI box mapped to the camera's ROI: rotations, flips, an active ROI, even edges and
// the minimum size. Expected rectangles worked by hand from a 1280 x 960 preview.
#include "video/LiveRoiMapping.h"

#include <gtest/gtest.h>

void PrintTo(const SensorRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

LiveVideoGeometry Preview(uint32_t rotation, bool roi)
{
    LiveVideoGeometry g;
    g.videoWidth = 1280;
    g.videoHeight = 960;
    g.rotation = rotation;
    if (roi) {
        // 640 x 480 at (200, 100).
        g.roiActive = true;
        g.roiWidth = 640;
        g.roiHeight = 480;
        g.roiX = 200;
        g.roiY = 100;
    }
    return g;
}

} // namespace

TEST(LiveRoiMapping, RotationsFlipsAndAnActiveRoi)
{
    const struct {
        const char* name;
        uint32_t rotation;
        bool roi;
        bool hflip, vflip;
        RegionRect box;
        SensorRect expected;
    } cases[] = {
        {"plain", 0, false, false, false, {100, 100, 300, 200}, {100, 100, 300, 200}},
        {"h flip", 0, false, true, false, {100, 100, 300, 200}, {980, 100, 1180, 200}},
        {"v flip", 0, false, false, true, {100, 100, 300, 200}, {100, 760, 300, 860}},
        {"180", 180, false, false, false, {100, 100, 300, 200}, {980, 760, 1180, 860}},
        // The camera's turn of 90 puts its last column at the top of the picture: the box's
        // rows are counted back from the camera's right edge, its columns down from its top.
        {"90", 90, false, false, false, {100, 100, 300, 200}, {1080, 100, 1180, 300}},
        {"270", 270, false, false, false, {100, 100, 300, 200}, {100, 660, 200, 860}},
        {"roi", 0, true, false, false, {100, 100, 300, 200}, {300, 200, 500, 300}},
        {"roi 90", 90, true, false, false, {100, 100, 300, 200}, {640, 200, 740, 400}},
        {"roi 180", 180, true, false, false, {100, 100, 300, 200}, {540, 380, 740, 480}},
        {"roi 270", 270, true, false, false, {100, 100, 300, 200}, {300, 280, 400, 480}},
        // The left edge of the mirrored ROI picture is the right edge of the ROI (x 200..840).
        {"roi h flip", 0, true, true, false, {0, 0, 100, 100}, {740, 100, 840, 200}},
        {"roi v flip", 0, true, false, true, {0, 0, 100, 100}, {200, 480, 300, 580}},
        // Turned back first (x 540..640 of the ROI picture, y 0..100), then both mirrors.
        {"roi 90 both flips", 90, true, true, true, {0, 0, 100, 100}, {200, 480, 300, 580}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got =
            MapSelectionToSensor(c.box, SensorOrientation{c.hflip, c.vflip, 0},
                                 Preview(c.rotation, c.roi), SdkRoiMinimumExclusive);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.expected);
    }
}

TEST(LiveRoiMapping, OddEdgesBecomeEvenOutwards)
{
    // left 100.7 → 100; right 100 + trunc(201.2) = 301 → 302; top 51 → 50; bottom
    // 50 + trunc(199.3) = 249 → 250.
    const auto got = MapSelectionToSensor({100.7f, 51.2f, 301.9f, 250.5f}, {},
                                          Preview(0, false), SdkRoiMinimumExclusive);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, (SensorRect{100, 50, 302, 250}));
}

TEST(LiveRoiMapping, MinimumSizeIsSixteenForSdkCamerasAndThirtyTwoForOthers)
{
    const struct {
        RegionRect box;
        bool sdk, other;
    } cases[] = {
        {{0, 0, 16, 40}, false, false},    // 16 wide: not above 16
        {{0, 0, 40, 16}, false, false},    // 16 high
        {{0, 0, 17.5f, 40}, true, false},  // 17 made even: 18
        {{0, 0, 18, 18}, true, false},
        {{0, 0, 32, 100}, true, false},    // 32: not above 32
        {{1.5f, 0, 33.4f, 40}, true, false}, // left 0, right 0 + 31 → 32
        {{0, 0, 34, 34}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box.left << " " << c.box.right << " x "
                                        << c.box.bottom);
        EXPECT_EQ(MapSelectionToSensor(c.box, {}, Preview(0, false), SdkRoiMinimumExclusive)
                      .has_value(),
                  c.sdk);
        EXPECT_EQ(MapSelectionToSensor(c.box, {}, Preview(0, false), OtherRoiMinimumExclusive)
                      .has_value(),
                  c.other);
    }
}
