// The live picture's derived sizes and the ROI rule.
#include "video/LiveVideoGeometry.h"

#include <gtest/gtest.h>

// Checks the free functions that derive sizes and measuring scales from a LiveVideoGeometry. Each
// test fills the fields of its own geometry, calls the functions under test and compares the
// results with values worked by hand. No state passes between tests, so they can run in any order.
// The table-driven tests stream row data into their messages, so a failure names its case.
TEST(LiveVideoGeometry, ImageSizeFollowsRoiRotationAndBinning)
{
    struct Case {
        int32_t videoW, videoH;
        bool roi;
        int32_t roiW, roiH;
        uint32_t rotation;
        int32_t bin;
        int32_t wantW, wantH;
    } cases[] = {
        {5440, 3648, false, 0, 0, 0, 1, 5440, 3648},
        {5440, 3648, false, 0, 0, 90, 1, 3648, 5440},
        {5440, 3648, false, 0, 0, 270, 1, 3648, 5440},
        {5440, 3648, false, 0, 0, 180, 1, 5440, 3648},
        {5440, 3648, true, 1001, 503, 0, 1, 1000, 502}, // rounded down to even
        {5440, 3648, true, 1001, 503, 90, 1, 502, 1000},
        {5440, 3648, false, 0, 0, 0, 3, 1812, 1216}, // 1813.3 -> 1813 -> 1812
        {1920, 1080, false, 0, 0, 0, 2, 960, 540},
        {0, 0, false, 0, 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh geometry for each row keeps one case's ROI, rotation or binning out of the next.
        LiveVideoGeometry g;
        g.videoWidth = c.videoW;
        g.videoHeight = c.videoH;
        g.roiActive = c.roi;
        g.roiWidth = c.roiW;
        g.roiHeight = c.roiH;
        g.rotation = c.rotation;
        g.bin = c.bin;
        // Both sides are checked because a quarter turn swaps them: the 1001 x 503 ROI is cut to
        // 1000 x 502, and at 90 it must come out 502 wide and 1000 high.
        EXPECT_EQ(GetLiveImageWidth(g), c.wantW) << c.videoW << " rot " << c.rotation;
        EXPECT_EQ(GetLiveImageHeight(g), c.wantH) << c.videoW << " rot " << c.rotation;
    }
}

TEST(LiveVideoGeometry, ViewSizeIsTheImageSizeAtTheDisplayRatio)
{
    LiveVideoGeometry g;
    g.videoWidth = 5440;
    g.videoHeight = 3648;
    g.displayNum = 1;
    g.displayDen = 5;
    EXPECT_EQ(GetLiveViewWidth(g), 1088);
    // Unlike the image size, the view size may be odd: 3648 / 5 gives 729, not 728.
    EXPECT_EQ(GetLiveViewHeight(g), 729); // 729.6 truncated
}

TEST(LiveVideoGeometry, RoiRuleAndReset)
{
    LiveVideoGeometry g;
    g.videoWidth = 1920;
    g.videoHeight = 1080;
    SetLiveRoiGeometry(g, 0, 0, 1920, 1080); // the whole preview: no ROI
    EXPECT_FALSE(g.roiActive);
    // The size still equals the whole preview, so the origin must count in the comparison too.
    SetLiveRoiGeometry(g, 8, 0, 1920, 1080); // moved: an ROI
    EXPECT_TRUE(g.roiActive);
    EXPECT_EQ(g.roiX, 8);
    // Going back to the whole preview must also clear the stored offset of 8, or a stale origin
    // would outlive the ROI.
    SetLiveRoiGeometry(g, 0, 0, 1920, 1080);
    EXPECT_FALSE(g.roiActive);
    EXPECT_EQ(g.roiX, 0);
    EXPECT_EQ(g.roiWidth, 0);

    // Values other than the defaults go in first, so the checks below see the reset itself.
    // Binning and the display denominator divide sizes, hence they return to 1 and not 0.
    g.bin = 4;
    g.displayNum = 3;
    ResetLiveGeometry(g);
    EXPECT_EQ(g.videoWidth, 0);
    EXPECT_EQ(g.bin, 1);
    EXPECT_EQ(g.displayNum, 1);
    EXPECT_EQ(g.displayDen, 1);
}

TEST(LiveVideoGeometry, VideoSizeChangeIsReportedOnce)
{
    LiveVideoGeometry g;
    EXPECT_TRUE(SetLiveVideoSize(g, 640, 480, 1, 1));
    EXPECT_FALSE(SetLiveVideoSize(g, 640, 480, 1, 1));
    EXPECT_TRUE(SetLiveVideoSize(g, 640, 480, 2, 1)); // the ratio alone counts too
}

// A calibration of 1000 pixels per metre on the full sensor, worked by hand for each picture.
TEST(LiveVideoGeometry, MeasureResolutionFollowsRatioAndBinning)
{
    // A complete ratio wins over the widths: 3:2 gives 1000 * 2 / 3. Otherwise video width over
    // full width is used: 2000 / 4000 gives 500, and binning 2 halves that to 250. Binning 0
    // counts as 1.
    struct Case {
        const char* what;
        int32_t ratioNum, ratioDen, fullWidth, videoWidth, bin;
        double want;
    } cases[] = {
        {"SDK ratio 1:1", 1, 1, 3072, 3072, 1, 1000},
        {"SDK ratio 1:1, binned 2", 1, 1, 3072, 1536, 2, 500},
        {"SDK ratio 3:2", 3, 2, 3072, 2048, 1, 1000.0 * 2 / 3},
        {"no ratio: the widths", 0, 0, 4000, 2000, 1, 500},
        {"no ratio, binned 2", 0, 0, 4000, 2000, 2, 250},
        {"half a ratio is none", 2, 0, 4000, 1000, 1, 250},
        {"binning not set yet", 1, 1, 3072, 3072, 0, 1000},
        {"no sizes: no resolution", 0, 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        LiveVideoGeometry g;
        g.ratioNum = c.ratioNum;
        g.ratioDen = c.ratioDen;
        g.fullWidth = c.fullWidth;
        g.videoWidth = c.videoWidth;
        g.bin = c.bin;
        EXPECT_NEAR(LiveMeasureResolution(g, 1000), c.want, 1e-9) << c.what;
        EXPECT_EQ(LiveMeasureResolution(g, 0), 0) << c.what << ": no calibration";
    }
}

// A still carries the calibration of its own size, not the live picture's: 1000 pixels per
// metre on the full sensor, worked by hand.
TEST(LiveVideoGeometry, StillCaptureResolutionFollowsTheStillSize)
{
    struct Case {
        const char* what;
        int32_t stillRatioNum, stillRatioDen, stillMaxWidth, stillWidth;
        double want;
    } cases[] = {
        {"still ratio 1:1", 1, 1, 4000, 4000, 1000},
        {"still ratio 2:1", 2, 1, 4000, 2000, 500},
        {"no ratio: the widths", 0, 0, 4000, 1000, 250},
        {"no sizes: no resolution", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        LiveVideoGeometry g;
        // A binned 2:1 live picture: the still does not follow it.
        g.ratioNum = 2;
        g.ratioDen = 1;
        g.fullWidth = 4000;
        g.videoWidth = 2000;
        g.bin = 2;
        g.stillRatioNum = c.stillRatioNum;
        g.stillRatioDen = c.stillRatioDen;
        g.stillMaxWidth = c.stillMaxWidth;
        g.stillWidth = c.stillWidth;
        // The still's own ratio or widths decide, and the live binning of 2 is not applied: 2:1
        // gives 500, not 250.
        EXPECT_NEAR(LiveCaptureResolution(g, 1000, true), c.want, 1e-9) << c.what;
        // The same geometry asked for video ignores the still fields, so every row gives 1000 / 2
        // / 2 = 250.
        EXPECT_NEAR(LiveCaptureResolution(g, 1000, false), 250, 1e-9) << c.what << ": video";
    }
}
