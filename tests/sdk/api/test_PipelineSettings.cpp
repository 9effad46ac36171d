// Tests of the pipeline's keys in a camera settings store: load ranges, conditions, save.
#include "sdk/api/camera/Implcfg.h"
#include "sdk/api/pipebind/PipelineSettingsStore.h"
#include "sdk/pipeline/PlCreate.h"
#include "sdk/pipeline/PlSettings.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace pelmora;

namespace {

// Checks how pipeline settings travel between a camera's settings store and a pipeline. The load
// tests put raw keys into the Implcfg, then create a pipeline, which reads them through
// cp.settings and brings them into range. The save test goes the other way with PL_SaveCfg and
// then builds a second pipeline from the same store. Keys therefore have to be put before New is
// called. Options widens byte by byte, which is right for ASCII text alone.
std::u16string Options(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// A camera with an ini-backed store; keys are put before the pipeline is created.
struct StoredCamera {
    // Declaration order matters: store refers to cfg, and cfg uses a file in dir. Destruction runs
    // in reverse, so what is referred to goes last.
    TempDir dir;
    std::unique_ptr<Implcfg> cfg;
    std::unique_ptr<PipelineSettingsStore> store;
    pel::GainRange gain{100, 5000, 100};
    pel::TimeRange time{100, 1000000, 10000};
    pel::DepthCaps caps{};
    pel::PlCreateParams cp{};

    explicit StoredCamera(const std::string& modes = "wb=temptint;ae=true")
    {
        cfg =
            std::make_unique<Implcfg>(u"Cam", Options("ini=" + dir.file("cam.ini") + ";" + modes));
        store = std::make_unique<PipelineSettingsStore>(*cfg);
        cp.outWidth = cp.rawWidth = 1920;
        cp.outHeight = cp.rawHeight = 1080;
        cp.colorSensor = 1;
        cp.bayerPattern = 1;
        cp.aePolicyDefault = 1;
        cp.wbInitGain[0] = cp.wbInitGain[1] = cp.wbInitGain[2] = 256;
        for (int i = 0; i < 9; ++i) {
            cp.colorMatrix[i] = i % 4 == 0 ? 1.0 : 0.0;
        }
        cp.gainRange = &gain;
        cp.timeRange = &time;
        cp.depthCaps = &caps;
        // A plain pointer: the store stays owned by this object.
        cp.settings = store.get();
    }
    // Can be called repeatedly. A new pipeline sees what the store holds at that moment.
    std::unique_ptr<pel::PL8> New() { return pel::PL_New<uint8_t>(cp); }
};

TEST(PipelineSettings, LoadClampsToTheKeyRanges)
{
    StoredCamera cam;
    cam.cfg->PutUChar("AutoExposureTarget", 250);
    cam.cfg->PutInt("Gamma", 5);
    // A demosaic value out of range falls back to 0 instead of the nearest limit, while the 3
    // below is valid and stays.
    cam.cfg->PutUChar("VideoDemosaic", 7);
    cam.cfg->PutUChar("StillDemosaic", 3);
    // 45 is no quarter turn, so none of the three rotation bits may be set.
    cam.cfg->PutUInt("Rotate", 45);
    // Rectangle edges are stored in ten-millionths of the image size, so 10000000 is the far edge
    // and the largest value allowed.
    cam.cfg->PutUInt("AERectRight", 12000000);
    // Cut to the 1000000 upper limit of the time range above, both in the parameters and in the
    // time applied.
    cam.cfg->PutUInt("ExposureTime", 5000000);
    cam.cfg->PutUInt("ToneMapping", 1);
    cam.cfg->PutInt("USM", 200);
    auto pl = cam.New();
    ASSERT_TRUE(pl);
    EXPECT_EQ(pl->params.aeTarget, 220);
    EXPECT_EQ(pl->params.gamma, 20);
    EXPECT_EQ(pl->params.videoDemosaic, 0);
    EXPECT_EQ(pl->params.stillDemosaic, 3);
    EXPECT_EQ(pl->params.options & (pel::kOptRotate90 | pel::kOptRotate180 | pel::kOptRotate270),
              0u);
    EXPECT_EQ(pl->params.aeRect[2], 10000000);
    EXPECT_EQ(pl->params.expoTime, 1000000u);
    EXPECT_EQ(pl->timeApplied, 1000000u);
    EXPECT_EQ(pl->params.options & 0x180u, 0x180u) << "a loaded 1 leaves the generated curve bit";
    EXPECT_EQ(pel::UsmStrength(pl->params.options), 200u);
}

TEST(PipelineSettings, MonochromeReadsItsBlackLevelAndNoColourKeys)
{
    StoredCamera cam;
    cam.cp.colorSensor = 0;
    cam.cp.pixelFormatIndex = 3;
    // The digit in the key is pixelFormatIndex. The one value fills the black level entries for
    // the other channels too.
    cam.cfg->PutUShort("BBG3", 12);
    cam.cfg->PutInt("Hue", 50);
    cam.cfg->PutInt("WhiteBalanceTemp", 3000);
    auto pl = cam.New();
    EXPECT_EQ(pl->params.blackLevel[0], 12);
    EXPECT_EQ(pl->params.blackLevel[2], 12);
    // The stored 50 and 3000 are ignored, and hue and temperature keep their defaults.
    EXPECT_EQ(pl->params.hue, 0);
    EXPECT_EQ(pl->params.wbTemp, 6503u);
    EXPECT_EQ(pl->params.monochrome, 1);
}

TEST(PipelineSettings, RgbGainsFromTheStore)
{
    StoredCamera cam("wb=rgb;ae=false");
    cam.cfg->PutInt("WBGainR", -200);
    cam.cfg->PutInt("WBGainB", 27);
    auto pl = cam.New();
    // Stored gains are offsets from 128: 27 gives 155, green has no stored value and stays 128,
    // and -200 ends at the lowest gain, 1.
    EXPECT_EQ(pl->wbGain[0], 1);
    EXPECT_EQ(pl->wbGain[1], 128);
    EXPECT_EQ(pl->wbGain[2], 155);
    EXPECT_EQ(pl->params.aeEnable, 0u);
}

TEST(PipelineSettings, ExposureTimePerResolution)
{
    StoredCamera cam;
    cam.cp.expoTimePerResolution = 1;
    cam.cp.resolutionIndex = 2;
    cam.cfg->PutUInt("ExposureTime", 20000);
    cam.cfg->PutUInt("ExposureTime2", 30000);
    // With resolutionIndex 2, ExposureTime2 takes precedence over the plain key.
    EXPECT_EQ(cam.New()->params.expoTime, 30000u);
}

TEST(PipelineSettings, SaveWritesRelativeRectanglesAndReloads)
{
    StoredCamera cam;
    auto pl = cam.New();
    // Pixels become fractions on saving: 768 / 1920 = 0.4 is stored as 4000000 and 648 / 1080 =
    // 0.6 as 6000000.
    pl->aeRectPx = pel::PlRect{768, 432, 1152, 648};
    pl->awbRectPx = pel::PlRect{0, 0, 960, 540};
    pl->params.options |= pel::kOptRotate180;
    pl->params.contrast = -40;
    pl->params.hue = 33;
    pel::PL_SaveCfg(pl.get());
    EXPECT_EQ(cam.cfg->GetRangeUInt("AERectLeft", 0, 0, 0xFFFFFFFF), 4000000u);
    EXPECT_EQ(cam.cfg->GetRangeUInt("AERectBottom", 0, 0, 0xFFFFFFFF), 6000000u);
    EXPECT_EQ(cam.cfg->GetRangeUInt("AWBRectRight", 0, 0, 0xFFFFFFFF), 5000000u);
    EXPECT_EQ(pl->params.awbRect[3], 5000000);
    EXPECT_EQ(cam.cfg->GetRangeUInt("Rotate", 0, 0, 0xFFFFFFFF), 180u);
    // The fallback 9 differs from the expected 2, so a key that was never written would show.
    EXPECT_EQ(cam.cfg->GetRangeUInt("ToneMapping", 9, 0, 9), 2u);

    auto again = cam.New();
    EXPECT_EQ(again->params.contrast, -40);
    EXPECT_EQ(again->params.hue, 33);
    EXPECT_NE(again->params.options & pel::kOptRotate180, 0u);
    // Back from relative to pixels: 0.5 * 1920 = 960.
    EXPECT_EQ(again->awbRectPx.right, 960);
}

TEST(PipelineSettings, RelativeRectangleArithmetic)
{
    StoredCamera cam;
    auto pl = cam.New();
    int32_t rel[4];
    pel::PL_RectToRelative(pl.get(), pel::PlRect{768, 432, 1152, 648}, rel);
    EXPECT_EQ(rel[0], 4000000);
    EXPECT_EQ(rel[1], 4000000);
    EXPECT_EQ(rel[2], 6000000);
    EXPECT_EQ(rel[3], 6000000);
    // A left edge of -1 comes out as 0, and the full width as 10000000.
    pel::PL_RectToRelative(pl.get(), pel::PlRect{-1, 0, 1920, 1080}, rel);
    EXPECT_EQ(rel[0], 0);
    EXPECT_EQ(rel[2], 10000000);
}

} // namespace
