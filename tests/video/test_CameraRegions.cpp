// Camera regions on the live view: orientation mapping, default placement, the ROI caption and
// autofocus zones, with expected values worked out by hand.
#include "video/CameraRegions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

LiveVideoGeometry Video(int32_t w, int32_t h)
{
    LiveVideoGeometry g;
    g.videoWidth = g.fullWidth = w;
    g.videoHeight = g.fullHeight = h;
    return g;
}

TEST(CameraRegions, MapsCameraToViewByHand)
{
    struct Case {
        SensorOrientation o;
        uint32_t liveRotation;
        RegionRect want;
    } cases[] = {
        {{false, false, 0}, 0, {10, 20, 30, 40}},
        {{true, true, 0}, 0, {70, 40, 90, 60}},
        {{true, false, 0}, 0, {70, 20, 90, 40}},
        // The camera's turn of 90 shows its top row as the picture's left column and its last
        // column as the picture's top row: x comes from y, y from the width less x.
        {{false, false, 90}, 90, {20, 70, 40, 90}},
        {{false, false, 180}, 0, {70, 40, 90, 60}},
        // 270: x from the height less y, y from x.
        {{false, false, 270}, 270, {40, 10, 60, 30}},
    };
    for (const Case& c : cases) {
        LiveVideoGeometry g = Video(100, 80);
        g.rotation = c.liveRotation;
        EXPECT_EQ(MapRectToSensor({10, 20, 30, 40}, c.o, g, false), c.want)
            << c.o.hflip << c.o.vflip << " rot " << c.o.rotation;
    }
}

TEST(CameraRegions, ViewToCameraUndoesEveryOrientation)
{
    const RegionRect r{12, 6, 44, 30};
    for (int32_t rotation : {0, 90, 180, 270})
        for (bool h : {false, true})
            for (bool v : {false, true}) {
                LiveVideoGeometry g = Video(120, 64);
                g.rotation = uint32_t(rotation);
                g.roiActive = true;
                g.roiWidth = 100;
                g.roiHeight = 60;
                const SensorOrientation o{h, v, rotation};
                const RegionRect view = MapRectToSensor(r, o, g, false);
                EXPECT_EQ(MapRectToSensor(view, o, g, true), r) << rotation << h << v;
            }
}

TEST(CameraRegions, DefaultBoxMarginFollowsSize)
{
    struct Case {
        float w, h;
        RegionRect want;
    } cases[] = {
        {200, 100, {10 + 40, 5 + 20, 10 + 160, 5 + 80}},     // 0.2: one side under 128
        {60, 500, {10 + 6, 5 + 50, 10 + 54, 5 + 450}},       // 0.1
        {300, 250, {10 + 90, 5 + 75, 10 + 210, 5 + 175}},    // 0.3
        {1000, 800, {10 + 400, 5 + 320, 10 + 600, 5 + 480}}, // 0.4
    };
    for (const Case& c : cases) {
        const RegionRect got = DefaultRegionBox(10, 5, c.w, c.h);
        EXPECT_NEAR(got.left, c.want.left, 1e-3) << c.w;
        EXPECT_NEAR(got.top, c.want.top, 1e-3) << c.w;
        EXPECT_NEAR(got.right, c.want.right, 1e-3) << c.w;
        EXPECT_NEAR(got.bottom, c.want.bottom, 1e-3) << c.w;
    }
}

TEST(CameraRegions, RoiCaptionShowsBinnedEvenSize)
{
    LiveVideoGeometry g = Video(2000, 1000);
    g.bin = 3;
    EXPECT_EQ(RoiCaptionSize({0, 0, 1000, 500}, g), QSize(332, 166));
    g.bin = 1;
    g.rotation = 90;
    EXPECT_EQ(RoiCaptionSize({0, 0, 1000, 500}, g), QSize(500, 1000));
    // Odd edges become even as the camera takes them: 3..17 -> 2..16.
    g.rotation = 0;
    EXPECT_EQ(RoiCaptionSize({3, 3, 17.5f, 17}, g).width(), 14);
}

TEST(CameraRegions, AfZonesCoverTheWholePicture)
{
    LiveVideoGeometry g = Video(1000, 600);
    // 1000 / 3 = 333: the right-most pixels still belong to the last column.
    EXPECT_EQ(AfZoneFromPoint(999, 0, 3, 2, g), 2);
    EXPECT_EQ(AfZoneFromPoint(0, 599, 3, 2, g), 3);
    EXPECT_EQ(AfZoneFromPoint(400, 350, 3, 2, g), 4);
    EXPECT_EQ(AfZoneFromPoint(10, 10, 0, 2, g), -1);
    EXPECT_EQ(AfZoneFromPoint(10, 10, 3, -1, g), -1);
    // A picture narrower than the grid does not divide by zero.
    EXPECT_EQ(AfZoneFromPoint(1, 1, 4000, 1, Video(2, 2)), 1);

    g.displayNum = 1;
    g.displayDen = 2;
    EXPECT_EQ(AfZoneRect(4, 3, 2, g), QRect(QPoint(167, 150), QPoint(333, 300)));
    EXPECT_TRUE(AfZoneRect(6, 3, 2, g).isNull());
}

TEST(CameraRegions, ViewRectScalesByZoomAndBinning)
{
    LiveVideoGeometry g = Video(800, 600);
    g.bin = 2;
    g.displayNum = 3;
    g.displayDen = 2;
    // Camera regions are unbinned: x 3 / (2 * 2); the grey box is in image pixels: x 3 / 2.
    EXPECT_EQ(RegionRectInView(CameraRegion::Exposure, {100, 40, 200, 80}, g),
              QRect(QPoint(75, 30), QPoint(149, 59)));
    EXPECT_EQ(RegionRectInView(CameraRegion::GreyCalibration, {100, 40, 200, 80}, g),
              QRect(QPoint(150, 60), QPoint(299, 119)));
}

// A scripted SDK camera: its ROI, its exposure box outside it, and what was written.
struct Scripted {
    int32_t exposure[4] = {0, 0, 50, 50};
    int32_t white[4] = {120, 60, 200, 100};
    bool hflip = false;
    std::vector<std::vector<int32_t>> puts;
};
Scripted* TheCamera = nullptr;

CameraRegionCalls ScriptedRegionCalls()
{
    CameraRegionCalls c;
    c.getRoi = [](void*, uint32_t* x, uint32_t* y, uint32_t* w, uint32_t* h) -> int32_t {
        *x = 100;
        *y = 50;
        *w = 200;
        *h = 100;
        return 0;
    };
    c.getExposure = [](void*, int32_t r[4]) -> int32_t {
        std::copy(TheCamera->exposure, TheCamera->exposure + 4, r);
        return 0;
    };
    c.putExposure = [](void*, const int32_t r[4]) -> int32_t {
        TheCamera->puts.emplace_back(r, r + 4);
        std::copy(r, r + 4, TheCamera->exposure);
        return 0;
    };
    c.getWhiteBalance = [](void*, int32_t r[4]) -> int32_t {
        std::copy(TheCamera->white, TheCamera->white + 4, r);
        return 0;
    };
    c.getHFlip = [](void*, int32_t* f) -> int32_t {
        *f = TheCamera->hflip ? 1 : 0;
        return 0;
    };
    return c;
}

TEST(CameraRegions, SdkRegionOutsideRoiIsPlacedAnewAndShifted)
{
    Scripted camera;
    TheCamera = &camera;
    int dummy = 0;
    LiveVideoGeometry g = Video(640, 480);
    SetLiveRoiGeometry(g, 100, 50, 200, 100);
    auto regions = LoadSdkCameraRegions(&dummy, ScriptedRegionCalls(), g);
    // 200 x 100 ROI: margin 0.2 -> (140, 70, 260, 130) written, less the ROI offset shown.
    ASSERT_EQ(camera.puts.size(), 1u);
    EXPECT_EQ(camera.puts[0], (std::vector<int32_t>{140, 70, 260, 130}));
    EXPECT_EQ(regions[CameraRegion::Exposure], (RegionRect{40, 20, 160, 80}));
    EXPECT_EQ(regions[CameraRegion::WhiteBalance], (RegionRect{20, 10, 100, 50}));
    EXPECT_EQ(regions[CameraRegion::Roi], (RegionRect{0, 0, 200, 100}));
    // Black balance has no reader: the default box, never written.
    EXPECT_EQ(regions[CameraRegion::BlackBalance], (RegionRect{40, 20, 160, 80}));

    camera.hflip = true;
    regions = LoadSdkCameraRegions(&dummy, ScriptedRegionCalls(), g);
    EXPECT_EQ(regions[CameraRegion::WhiteBalance], (RegionRect{100, 10, 180, 50}));
    TheCamera = nullptr;
}

} // namespace
