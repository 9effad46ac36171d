// Tests of pipeline creation, default parameters, parameter blocks, workers and teardown.
#include "sdk/pipeline/PlCreate.h"

#include "sdk/pipeline/PlWorkers.h"

#include "ModeStore.h"
#include "PipelineCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pel;
using pipeline_test::Camera;
using pipeline_test::ModeStore;

namespace {

// Builds pipelines from a described test camera and checks what creation leaves in them: clamped
// or default parameters, the pixel rectangles and tables derived from these, sample depths and
// worker counts. Camera fields are set before New is called wherever creation has to see them, and
// the results are read straight from the pipeline's own fields. A width or height of zero or less
// gives a null pipeline, and deleting null is accepted. The later tests go on to start and stop
// workers and to replace the parameters of a pipeline that already exists.
TEST(PlCreate, NoPipelineWithoutADeliveredSize)
{
    Camera cam(0, 480);
    EXPECT_EQ(cam.New<uint8_t>(), nullptr);
    Camera cam2(640, -1);
    EXPECT_EQ(cam2.New<uint16_t>(), nullptr);
    PL_Delete<uint8_t>(nullptr);
}

TEST(PlCreate, GivenParametersAreClamped)
{
    Camera cam(1920, 1080);
    // A throwaway pipeline fills the block with defaults first, so the fields overwritten below
    // are the sole departures from them. The block is linked to the camera only afterwards, for
    // the second New.
    PL_GetDefaultParams(cam.New<uint8_t>().get(), &cam.initial);
    cam.initial.aeTarget = 5;
    cam.initial.gamma = 300;
    cam.initial.vignetMidPoint = 0.5;
    cam.initial.vignetAmount = std::numeric_limits<double>::quiet_NaN();
    cam.initial.hue = 500;
    cam.initial.abbRect[0] = 10;
    cam.initial.abbRect[1] = 10;
    cam.initial.abbRect[2] = 10;
    cam.initial.abbRect[3] = 20;
    cam.initial.expoTime = 33333;
    cam.cp.initialParams = &cam.initial;
    auto pl = cam.New<uint8_t>();
    ASSERT_TRUE(pl);
    EXPECT_EQ(pl->params.aeTarget, 16);
    EXPECT_EQ(pl->params.gamma, 180);
    EXPECT_EQ(pl->params.vignetMidPoint, 0.25);
    // NaN compares false with both limits, so a plain range test would let it through; here it has
    // to end at the lower limit, -100.
    EXPECT_EQ(pl->params.vignetAmount, -100.0);
    EXPECT_EQ(pl->params.hue, 180);
    // The rectangle 10, 10, 10, 20 has no width and is replaced whole. Relative units are
    // ten-millionths of the frame: 1920 x 0.4 = 768 on the left and 1080 x 0.6 = 648 at the
    // bottom.
    EXPECT_EQ(pl->params.abbRect[0], 4000000);
    EXPECT_EQ(pl->params.abbRect[3], 6000000);
    EXPECT_EQ(pl->abbRectPx.left, 768);
    EXPECT_EQ(pl->abbRectPx.bottom, 648);
    EXPECT_EQ(pl->timeApplied, 33333u);
}

TEST(PlCreate, MonochromeSensorIgnoresColourParameters)
{
    Camera cam(64, 64, false);
    PL_GetDefaultParams(cam.New<uint8_t>().get(), &cam.initial);
    cam.initial.hue = 30;
    cam.initial.saturation = 10;
    cam.initial.wbTemp = 3000;
    cam.initial.wbTint = 700;
    cam.initial.monochrome = 0;
    cam.cp.initialParams = &cam.initial;
    auto pl = cam.New<uint8_t>();
    // Each value given above differs from the neutral one expected here, so a colour field passed
    // through unchanged would show.
    EXPECT_EQ(pl->params.hue, 0);
    EXPECT_EQ(pl->params.saturation, 128);
    EXPECT_EQ(pl->params.wbTemp, 6503u);
    EXPECT_EQ(pl->params.wbTint, 1000u);
    EXPECT_EQ(pl->params.monochrome, 1);
}

TEST(PlCreate, DefaultsOfTheCamera)
{
    Camera cam(1920, 1080);
    ModeStore store(false, false);
    cam.cp.settings = &store;
    cam.cp.hasCg = 1;
    cam.cp.cgDefault = 2;
    cam.cp.hasLowNoise = 1;
    cam.cp.lowNoiseDefault = 1;
    cam.cp.hasAePercent = 1;
    cam.cp.hasAntiShutter = 1;
    auto pl = cam.New<uint8_t>();
    const PlParams& p = pl->params;
    EXPECT_EQ(p.stageMask, 255);
    EXPECT_EQ(p.options, 0x1100u | 0x200u | 0x4000u);
    EXPECT_EQ(p.aeEnable, 0u);
    // Two 16-bit halves of 128 share this field and a third 128 sits in wbTint, so neither can be
    // read as the plain number it is in the monochrome test.
    EXPECT_EQ(p.wbTemp, 128u | 128u << 16);
    EXPECT_EQ(p.wbTint, 128u);
    EXPECT_EQ(p.aePercent, 10);
    EXPECT_EQ(p.antiShutterEffect, 1);
    EXPECT_EQ(p.lightFrequency, 2);
    EXPECT_EQ(p.expoTime, 10000u);
    EXPECT_EQ(pl->aeStable, -1);
    const PlRect expected{768, 432, 1152, 648};
    for (const PlRect& r : {pl->aeRectPx, pl->awbRectPx, pl->abbRectPx}) {
        EXPECT_EQ(r.left, expected.left);
        EXPECT_EQ(r.top, expected.top);
        EXPECT_EQ(r.right, expected.right);
        EXPECT_EQ(r.bottom, expected.bottom);
    }
    EXPECT_EQ(pl->wbGain[0], 128);
}

TEST(PlCreate, ColourMatrix)
{
    Camera cam(16, 16);
    cam.cp.colorMatrix[1] = 0.25;
    auto pl = cam.New<uint8_t>();
    EXPECT_EQ(pl->matrixActive, 1);
    // Entries are fixed point with 16384 as 1.0, so 0.25 becomes 4096.
    EXPECT_EQ(pl->combinedMatrix[1], 4096);
    cam.cp.colorMatrix[4] = std::numeric_limits<double>::quiet_NaN();
    auto bad = cam.New<uint8_t>();
    EXPECT_EQ(bad->matrixActive, 0) << "a matrix with a NaN is not taken";
    // Entry 4 lies on the diagonal, so 16384 there is the identity's 1.0 in place of the NaN.
    EXPECT_EQ(bad->combinedMatrix[4], 16384);
}

TEST(PlCreate, PixelFormatsAndDepths)
{
    struct Case {
        uint32_t format;
        uint8_t bytes;
    };
    for (const Case c : {Case{0, 3}, Case{1, 3}, Case{2, 4}, Case{3, 1}, Case{4, 1}, Case{5, 4}}) {
        Camera cam(32, 32);
        cam.cp.pixelFormat = c.format;
        EXPECT_EQ(cam.New<uint8_t>()->bytesPerPixel, c.bytes) << c.format;
    }
    Camera deep(32, 32);
    deep.caps.bytes[3] = 1;
    auto pl = deep.New<uint16_t>();
    EXPECT_EQ(pl->maxBitDepth, 14);
    EXPECT_EQ(pl->bitDepth, 14);
    EXPECT_EQ(deep.New<uint8_t>()->bitDepth, 8);
    EXPECT_FALSE(pl->workFrame.empty()) << "8-bit output of a deep frame needs a working frame";
}

TEST(PlCreate, WorkersByProcessorCount)
{
    Camera cam(64, 64);
    cam.cp.multithread = 1;
    auto pl = cam.New<uint8_t>();
    // Clears any workers that creation started, so that the table below begins from none.
    PL_Stop(pl.get());
    struct Case {
        uint32_t processors, workers;
    };
    // The pairs sit on both sides of the steps: no workers below 4 processors, one from 4 to 7,
    // three from 8 on.
    for (const Case c : {Case{3, 0}, Case{4, 1}, Case{7, 1}, Case{8, 3}, Case{32, 3}}) {
        PL_Start(pl.get(), c.processors);
        EXPECT_EQ(pl->workerCount, c.workers) << c.processors;
        PL_Stop(pl.get());
        EXPECT_EQ(pl->workerCount, 0u);
        PL_Stop(pl.get()); // a second stop does nothing
    }
    Camera isp(64, 64);
    isp.cp.multithread = 1;
    isp.cp.hasIsp = 1;
    auto withIsp = isp.New<uint8_t>();
    PL_Start(withIsp.get(), 8);
    EXPECT_EQ(withIsp->workerCount, 0u);
    // Leaves workers running on purpose, so that deletion has to end them itself.
    PL_Start(pl.get(), 8);
    PL_Delete(std::move(pl)); // joins the workers
}

TEST(PlCreate, ParameterBlockReplacesEverything)
{
    Camera cam(64, 64);
    auto pl = cam.New<uint8_t>();
    // A copy of the live block keeps the untouched fields valid, since the whole block is applied,
    // not just the changes.
    PlParams p = pl->params;
    p.expoTime = 50000;
    p.expoGain = 300;
    p.contrast = 500;
    p.levelLow[0] = 64;
    p.levelHigh[0] = 192;
    p.wbTemp = 5000;
    pl->aeStatus = 2;
    PL_ApplyParams(pl.get(), p);
    EXPECT_EQ(pl->timeApplied, 50000u);
    EXPECT_EQ(pl->gainApplied, 300);
    EXPECT_EQ(pl->aeStatus, 0u);
    EXPECT_EQ(pl->params.contrast, 100);
    // Levels 64 to 192 stretch to the full range: (128 - 64) x 255 / 128 = 127.5, cut to 127. The
    // limits were set at index 0 but show in table 1.
    EXPECT_EQ(pl->levelLut[1][128], 127) << "level tables rebuilt";
    EXPECT_EQ(pl->wbGain[2], 417) << "white balance from the new temperature";
}

} // namespace
