// Mouse editing of the camera regions: hits, moves, resizes, and the boxes sent to cameras.
#include "video/RegionEdit.h"

#include <gtest/gtest.h>

#include <map>

namespace {

LiveVideoGeometry RegionEditVideo(int32_t w, int32_t h)
{
    LiveVideoGeometry g;
    g.videoWidth = w;
    g.videoHeight = h;
    return g;
}

} // namespace

// Failures print the rectangles.
void PrintTo(const RegionRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

TEST(RegionEdit, HitTestFindsHandlesInOrderThenTheInside)
{
    const QRectF box(100, 100, 200, 100); // corners 100..300 × 100..200
    const QRectF shown(0, 0, 800, 600);
    const struct {
        QPointF p;
        bool whole;
        int32_t code;
    } cases[] = {
        {{100, 100}, false, 1},  {{200, 98}, false, 2},  {{304, 96}, false, 3},
        {{300, 150}, false, 4},  {{300, 200}, false, 5}, {{200, 200}, false, 6},
        {{100, 200}, false, 7},  {{95, 150}, false, 8},  {{150, 130}, false, 0},
        {{103, 130}, false, -1}, // in the band of the edge but off its handles
        {{50, 50}, false, -1},   {{150, 130}, true, -1}, {{100, 100}, true, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HitTestRegion(c.p, box, shown, c.whole, 5), c.code)
            << c.p.x() << "," << c.p.y() << " whole " << c.whole;
    // A box as large as the shown picture keeps only its handles.
    EXPECT_EQ(HitTestRegion({400, 300}, shown, shown, false, 5), -1);
    EXPECT_EQ(HitTestRegion({800, 600}, shown, shown, false, 5), 5);
}

TEST(RegionEdit, MovesStayInsideTheBounds)
{
    const struct {
        double dx, dy;
        RegionRect expected;
        bool moved;
    } cases[] = {
        {5, -3, {15, 17, 45, 47}, true},
        {-50, 0, {0, 20, 30, 50}, true},     // stops at the left edge
        {100, 100, {70, 50, 100, 80}, true}, // stops at right and bottom
    };
    for (const auto& c : cases) {
        RegionRect r{10, 20, 40, 50};
        EXPECT_EQ(MoveRegionRect(c.dx, c.dy, r, 100, 80), c.moved);
        EXPECT_EQ(r, c.expected) << ::testing::PrintToString(r);
    }
    RegionRect atEdge{0, 0, 30, 30};
    EXPECT_FALSE(MoveRegionRect(-4, -4, atEdge, 100, 80));
    EXPECT_EQ(atEdge, (RegionRect{0, 0, 30, 30}));
}

TEST(RegionEdit, ResizeSwapsCrossedEdgesAndMirrorsTheHandle)
{
    const struct {
        int32_t handle;
        double dx, dy;
        RegionRect expected;
        int32_t handleAfter;
    } cases[] = {
        {1, 5, 5, {15, 25, 40, 50}, 1},
        {1, 40, 0, {40, 20, 50, 50}, 3},  // left edge passes the right one
        {1, 40, 40, {40, 50, 50, 60}, 5}, // both pass
        {8, 40, 0, {40, 20, 50, 50}, 4},
        {6, 0, -40, {10, 10, 40, 20}, 2},
        {4, 100, 0, {10, 20, 100, 50}, 4}, // clamped to the bounds
    };
    for (const auto& c : cases) {
        RegionRect r{10, 20, 40, 50};
        int32_t h = c.handle;
        ResizeRegionRect(c.dx, c.dy, h, r, 100, 80);
        EXPECT_EQ(r, c.expected) << "handle " << c.handle << " " << ::testing::PrintToString(r);
        EXPECT_EQ(h, c.handleAfter) << "handle " << c.handle;
    }
}

TEST(RegionEdit, ResizeWithAMinimumStopsAtTheLeastSize)
{
    const struct {
        int32_t handle;
        double dx, dy;
        RegionRect expected;
    } cases[] = {
        {1, 60, 0, {52, 20, 100, 60}},     // width stops at 48
        {5, -100, -100, {10, 20, 58, 52}}, // width 48, height 32
        {8, -30, 0, {0, 20, 100, 60}},
    };
    for (const auto& c : cases) {
        RegionRect r{10, 20, 100, 60};
        EXPECT_TRUE(ResizeRegionRectMin(c.dx, c.dy, c.handle, r, 120, 80, 48));
        EXPECT_EQ(r, c.expected) << "handle " << c.handle << " " << ::testing::PrintToString(r);
    }
}

TEST(RegionEdit, BoundsDeltaAndTheBoxSentToTheCamera)
{
    LiveVideoGeometry g = RegionEditVideo(640, 480);
    EXPECT_EQ(RegionBounds(g), QSizeF(640, 480));
    g.rotation = 90;
    EXPECT_EQ(RegionBounds(g), QSizeF(480, 640));
    g.rotation = 0;
    g.roiActive = true;
    g.roiX = 16;
    g.roiY = 8;
    g.roiWidth = 100;
    g.roiHeight = 80;
    EXPECT_EQ(RegionBounds(g), QSizeF(100, 80));

    // Half zoom, binning 2: one window pixel is four video pixels.
    g.displayNum = 1;
    g.displayDen = 2;
    g.bin = 2;
    EXPECT_EQ(RegionDragDelta(QPoint(3, -1), g), QPointF(12, -4));

    // Both flips in a 100 × 80 ROI, then the ROI origin added.
    SensorOrientation o;
    o.hflip = o.vflip = true;
    EXPECT_EQ(RegionToCamera({70, 40, 90, 60}, o, g), (RegionRect{26, 28, 46, 48}));
}

TEST(RegionEdit, ABoxOverThePictureIsMeasuredWhereTheCameraShowsIt)
{
    // An exposure or white-balance box drawn over a part of the turned, mirrored or cut picture
    // goes to the camera as the rectangle of its own pixels that show there: the rectangle an
    // ROI drawn over the same part would cut. Worked by hand from a 1280 x 960 preview; the ROI
    // is 640 x 480 at (200, 100). The camera's turn of 90 shows its last column as the picture's
    // top row and its first row as the picture's left column; 270 the other way round.
    const struct {
        const char* name;
        uint32_t rotation;
        bool roi;
        bool hflip, vflip;
        RegionRect box;
        RegionRect camera;
    } cases[] = {
        {"plain", 0, false, false, false, {100, 100, 300, 200}, {100, 100, 300, 200}},
        {"h flip", 0, false, true, false, {100, 100, 300, 200}, {980, 100, 1180, 200}},
        {"180", 180, false, false, false, {100, 100, 300, 200}, {980, 760, 1180, 860}},
        // Rows of the box count back from the camera's right edge, its columns down its top.
        {"90", 90, false, false, false, {100, 100, 300, 200}, {1080, 100, 1180, 300}},
        {"270", 270, false, false, false, {100, 100, 300, 200}, {100, 660, 200, 860}},
        {"roi 90", 90, true, false, false, {100, 100, 300, 200}, {640, 200, 740, 400}},
        {"roi 270", 270, true, false, false, {100, 100, 300, 200}, {300, 280, 400, 480}},
        // Turned back first (x 540..640 of the ROI picture, y 0..100), then both mirrors.
        {"roi 90 both flips", 90, true, true, true, {0, 0, 100, 100}, {200, 480, 300, 580}},
        {"270 v flip", 270, false, false, true, {100, 100, 300, 200}, {100, 100, 200, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LiveVideoGeometry g = RegionEditVideo(1280, 960);
        g.rotation = c.rotation;
        if (c.roi) {
            g.roiActive = true;
            g.roiX = 200;
            g.roiY = 100;
            g.roiWidth = 640;
            g.roiHeight = 480;
        }
        const SensorOrientation o{c.hflip, c.vflip, int32_t(c.rotation)};
        EXPECT_EQ(RegionToCamera(c.box, o, g), c.camera);
        // And the camera's rectangle is drawn where the box was.
        RegionRect back = c.camera;
        if (c.roi)
            back = {back.left - 200, back.top - 100, back.right - 200, back.bottom - 100};
        EXPECT_EQ(MapRectToSensor(back, o, g, false), c.box);
    }
}

namespace {

int32_t SentRect[4];
int32_t PutRect(void*, const int32_t rect[4])
{
    std::copy(rect, rect + 4, SentRect);
    return 0;
}

// A network camera with parameters and sizes set by the test.
struct FakeNetwork {
    std::map<uint32_t, int> params;
    int width = 0, height = 0;
};
FakeNetwork Net;
int GetPara(void*, uint32_t id, int* v)
{
    auto it = Net.params.find(id);
    if (it == Net.params.end())
        return -1;
    *v = it->second;
    return 0;
}
int PutPara(void*, uint32_t id, int v)
{
    Net.params[id] = v;
    return 0;
}
int GetSize(void*, int* w, int* h)
{
    *w = Net.width;
    *h = Net.height;
    return 0;
}

} // namespace

TEST(RegionEdit, SdkRegionsGoToTheirOwnCall)
{
    CameraRegionCalls calls;
    calls.putBlackBalance = &PutRect;
    int device = 0;
    EXPECT_TRUE(SendSdkRegion(CameraRegion::BlackBalance, {10.7f, 20, 30, 40.2f}, &device, calls));
    EXPECT_EQ(SentRect[0], 10);
    EXPECT_EQ(SentRect[3], 40);
    EXPECT_FALSE(SendSdkRegion(CameraRegion::WhiteBalance, {1, 2, 3, 4}, &device, calls));
    EXPECT_FALSE(SendSdkRegion(CameraRegion::BlackBalance, {1, 2, 3, 4}, nullptr, calls));
}

TEST(RegionEdit, NetworkWhiteBalanceIsScaledBetweenCameraAndVideoSize)
{
    NetworkCameraCalls calls;
    calls.getPara = &GetPara;
    calls.putPara = &PutPara;
    calls.getSize = &GetSize;
    calls.getCapSize = &GetSize;
    int device = 0;
    const LiveVideoGeometry g = RegionEditVideo(960, 540);
    const RegionRect centre{384, 216, 576, 324};

    const struct {
        const char* what;
        std::map<uint32_t, int> params;
        int width, height;
        RegionRect expected;
    } cases[] = {
        {"camera twice the video",
         {{32, 100}, {33, 50}, {34, 200}, {35, 100}},
         1920,
         1080,
         {50, 25, 150, 75}},
        {"same size", {{32, 100}, {33, 50}, {34, 200}, {35, 100}}, 960, 540, {100, 50, 300, 150}},
        {"no size reported",
         {{32, 100}, {33, 50}, {34, 200}, {35, 100}},
         0,
         0,
         {100, 50, 300, 150}},
        {"outside the video", {{32, 900}, {33, 50}, {34, 200}, {35, 100}}, 960, 540, centre},
        {"negative", {{32, -1}, {33, 50}, {34, 200}, {35, 100}}, 960, 540, centre},
        {"parameter missing", {{32, 100}, {33, 50}, {34, 200}}, 960, 540, centre},
        {"mirrored",
         {{32, 100}, {33, 50}, {34, 200}, {35, 100}, {37, 1}},
         960,
         540,
         {660, 50, 860, 150}},
    };
    for (const auto& c : cases) {
        Net = FakeNetwork{c.params, c.width, c.height};
        EXPECT_EQ(LoadNetworkWhiteBalance(&device, calls, g), c.expected) << c.what;
    }

    Net = FakeNetwork{{}, 1920, 1080};
    ASSERT_TRUE(SendNetworkWhiteBalance({50, 25, 150, 75}, &device, calls, g));
    EXPECT_EQ(Net.params, (std::map<uint32_t, int>{{32, 100}, {33, 50}, {34, 200}, {35, 100}}));
}
