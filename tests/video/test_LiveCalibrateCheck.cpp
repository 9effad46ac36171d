// Whether the live picture may be calibrated: cases worked out from the rules for SDK cameras
// (resolution ratio), other sources (video against full size), binning and display zoom.
#include "video/LiveCalibrateCheck.h"

#include <gtest/gtest.h>

namespace {

// Builds camera geometries and checks which single answer the calibration check gives for each. A
// case can break several rules at once, and the expected answer then shows which rule is tested
// first: resolution, then binning, then zoom. Heights are half the widths, so a reduced picture
// shrinks in both directions and keeps its shape. The last test covers the percent worked out from
// the same display fraction that the zoom rule uses.
LiveVideoGeometry Geometry(int32_t video, int32_t full, int32_t ratioNum, int32_t ratioDen,
                           int32_t bin, int32_t displayNum, int32_t displayDen)
{
    LiveVideoGeometry g;
    g.videoWidth = video;
    g.videoHeight = video / 2;
    g.fullWidth = full;
    g.fullHeight = full / 2;
    // A ratio of 0/0 stands for a source that reports none; the video size is then compared with
    // the full size. With a ratio present, 2/1 is refused even when both sizes are 3072.
    g.ratioNum = ratioNum;
    g.ratioDen = ratioDen;
    g.bin = bin;
    g.displayNum = displayNum;
    g.displayDen = displayDen;
    return g;
}

TEST(LiveCalibrateCheck, ResolutionBinningAndZoomDecideInThatOrder)
{
    struct Case {
        const char* what;
        LiveVideoGeometry g;
        LiveCalibrateCheck expected;
    };
    const Case cases[] = {
        {"SDK camera at full resolution", Geometry(3072, 3072, 1, 1, 1, 1, 1),
         LiveCalibrateCheck::Go},
        {"SDK camera at half resolution", Geometry(1536, 3072, 1, 2, 1, 1, 1),
         LiveCalibrateCheck::ReducedResolution},
        {"SDK ratio wins over equal sizes", Geometry(3072, 3072, 2, 1, 1, 1, 1),
         LiveCalibrateCheck::ReducedResolution},
        {"other source at its full size", Geometry(1280, 1280, 0, 0, 1, 1, 1),
         LiveCalibrateCheck::Go},
        {"other source below its full size", Geometry(640, 1280, 0, 0, 1, 1, 1),
         LiveCalibrateCheck::ReducedResolution},
        {"other source without a full size", Geometry(640, 0, 0, 0, 1, 1, 1),
         LiveCalibrateCheck::ReducedResolution},
        {"binning 2 is refused", Geometry(3072, 3072, 1, 1, 2, 1, 1), LiveCalibrateCheck::Binned},
        {"reduced resolution is reported before binning", Geometry(1536, 3072, 1, 2, 2, 1, 1),
         LiveCalibrateCheck::ReducedResolution},
        {"shown at 50 % asks", Geometry(3072, 3072, 1, 1, 1, 1, 2), LiveCalibrateCheck::AskZoom},
        {"shown at 99 % asks", Geometry(3072, 3072, 1, 1, 1, 99, 100), LiveCalibrateCheck::AskZoom},
        {"shown at 200 % goes", Geometry(3072, 3072, 1, 1, 1, 2, 1), LiveCalibrateCheck::Go},
    };
    // The zoom rows bracket the limit: 99/100 still asks, while 2/1 goes ahead.
    for (const Case& c : cases)
        EXPECT_EQ(CheckLiveCalibration(c.g), c.expected) << c.what;
}

TEST(LiveCalibrateCheck, DisplayPercentRoundsDown)
{
    LiveVideoGeometry g;
    g.displayNum = 2;
    g.displayDen = 3;
    // 200 / 3 is 66.67, cut to 66.
    EXPECT_EQ(LiveDisplayPercent(g), 66);
    g.displayNum = 3;
    g.displayDen = 2;
    EXPECT_EQ(LiveDisplayPercent(g), 150);
}

} // namespace
