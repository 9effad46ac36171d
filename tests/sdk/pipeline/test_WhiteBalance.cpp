// Tests of white balance: temperature/tint, balance tables, one-shot results, bitmap balance.
#include "sdk/pipeline/WhiteBalance.h"

#include "sdk/pipeline/FrameProcessor.h"

#include "ModeStore.h"
#include "PipelineCamera.h"

#include <gtest/gtest.h>

using namespace pel;
using pipeline_test::Camera;
using pipeline_test::ModeStore;

namespace {

// Checks white balance from the gain arithmetic up to whole frames and bitmaps. The first tests
// convert between temperature/tint and gains; the next ones cover the limits on RGB gains and the
// lookup tables built from them. The one-shot tests feed channel sums, a raw mosaic or complete
// frames, then read the result from the pipeline object and from the ModeStore that stands in for
// the settings. ModeStore(true) selects temperature/tint mode and ModeStore(false) RGB mode, and
// the two use different scales: a neutral gain is 256 in the first and 128 in the second. The last
// test balances a bitmap in place without a pipeline object.
TEST(WhiteBalance, TemperatureAndTintToGains)
{
    struct Case {
        int32_t temp, tint;
        int32_t gain[3];
    };
    // Gains are scaled so that the smallest is 256. Tint multiplies green by tint / 1000: at 5000
    // it goes from 308 to 771 for 2500, while 1001 is too small a step to move 256. A temperature
    // of 1000 gives the gains of 2000, the lower limit.
    const Case cases[] = {
        {2000, 1000, {256, 1014, 11267}}, {5000, 1000, {256, 308, 417}},
        {10000, 1000, {435, 355, 256}},   {15000, 1000, {587, 426, 256}},
        {5000, 2500, {256, 771, 417}},    {6503, 1000, {256, 256, 256}},
        {6503, 1001, {256, 256, 256}},    {1000, 1000, {256, 1014, 11267}},
    };
    for (const Case& c : cases) {
        int32_t g[3] = {};
        TempTintToGain(c.temp, c.tint, g);
        EXPECT_EQ(g[0], c.gain[0]) << c.temp << "/" << c.tint;
        EXPECT_EQ(g[1], c.gain[1]) << c.temp << "/" << c.tint;
        EXPECT_EQ(g[2], c.gain[2]) << c.temp << "/" << c.tint;
    }
}

TEST(WhiteBalance, GainsBackToTemperatureAndTint)
{
    int32_t temp = 0, tint = 0;
    const int32_t neutral[3] = {256, 256, 256};
    EXPECT_TRUE(GainToTempTint(neutral, &temp, &tint));
    EXPECT_EQ(temp, 6503);
    EXPECT_EQ(tint, 1000);
    const int32_t at5000[3] = {256, 308, 417};
    EXPECT_TRUE(GainToTempTint(at5000, &temp, &tint));
    // Whole-number gains lose some precision, so the way back is only checked to within a small
    // range.
    EXPECT_GE(temp, 4995);
    EXPECT_LE(temp, 5010);
    EXPECT_GE(tint, 990);
    EXPECT_LE(tint, 1010);
    // A zero gain has no temperature, so the conversion has to report failure.
    const int32_t dead[3] = {0, 256, 300};
    EXPECT_FALSE(GainToTempTint(dead, &temp, &tint));
}

TEST(WhiteBalance, RgbGainsAreLimited)
{
    Camera cam(32, 32);
    ModeStore store(false);
    cam.cp.settings = &store;
    auto pl = cam.New<uint8_t>();
    pl->wbGain[0] = 300;
    pl->wbGain[1] = 0;
    pl->wbGain[2] = 128;
    PL_ApplyWhiteBalance(pl.get(), false);
    // RGB gains are held to 1..255; the lower limit keeps a zero out of later divisions by a gain.
    EXPECT_EQ(pl->wbGain[0], 255);
    EXPECT_EQ(pl->wbGain[1], 1);
    EXPECT_EQ(pl->wbGain[2], 128);
}

TEST(WhiteBalance, TablesRaiseTheStrongerChannels)
{
    Camera cam(32, 32);
    auto pl = cam.New<uint8_t>();
    const int32_t neutral[3] = {128, 128, 128};
    std::copy(neutral, neutral + 3, pl->wbGain);
    PL_UpdateWhiteBalanceGain(pl.get());
    // Three equal gains change nothing, so the tables are switched off.
    EXPECT_EQ(pl->wbActive, 0);
    pl->wbGain[0] = 64;
    PL_UpdateWhiteBalanceGain(pl.get());
    EXPECT_EQ(pl->wbActive, 1);
    // Each channel is multiplied by its gain over the smallest gain: red by 64 / 64 = 1, green and
    // blue by 128 / 64 = 2. No channel is darkened, and blue 200 would become 400, so it stops at
    // 255.
    EXPECT_EQ(pl->wbLut[0][100], 100);
    EXPECT_EQ(pl->wbLut[1][100], 200);
    EXPECT_EQ(pl->wbLut[2][200], 255);

    Camera deep(32, 32);
    deep.Deep12();
    auto pl16 = deep.New<uint16_t>();
    ASSERT_EQ(pl16->bitDepth, 12);
    pl16->wbGain[0] = 64;
    pl16->wbGain[1] = pl16->wbGain[2] = 128;
    PL_UpdateWhiteBalanceGain(pl16.get());
    EXPECT_EQ(pl16->wbLut[1][1000], 2000);
    // 3000 doubles to 6000 and stops at the 12-bit maximum.
    EXPECT_EQ(pl16->wbLut[1][3000], 4095);
    EXPECT_EQ(pl16->wbLut[1][5000], 5000) << "entries above the depth are left as they were";
}

TEST(WhiteBalance, OneShotResultsInBothModes)
{
    for (const bool tempTint : {true, false}) {
        Camera cam(32, 32);
        ModeStore store(tempTint);
        cam.cp.settings = &store;
        auto pl = cam.New<uint8_t>();
        // The arguments are three channel sums followed by three sample counts, so each mean here
        // is 500 / 5 = 100.
        WhiteBalanceFinish(pl.get(), 500, 500, 500, 5, 5, 5); // grey
        if (tempTint) {
            EXPECT_EQ(pl->params.wbTemp, 6503u);
            EXPECT_EQ(pl->params.wbTint, 1000u);
            EXPECT_EQ(store.written["WhiteBalanceTemp"], 6503);
        } else {
            EXPECT_EQ(pl->wbGain[0], 128);
            // In RGB mode the settings hold the offset from 128, so a neutral gain is written as
            // 0.
            EXPECT_EQ(store.written["WBGainR"], 0);
        }
    }
    Camera cam(32, 32);
    ModeStore store(false);
    cam.cp.settings = &store;
    auto pl = cam.New<uint8_t>();
    WhiteBalanceFinish(pl.get(), 2000, 1000, 1000, 10, 10, 10); // red twice green
    // The means are 200, 100 and 100, so red gets 128 * 100 / 200 = 64, written to the settings as
    // 64 - 128 = -64.
    EXPECT_EQ(pl->wbGain[0], 64);
    EXPECT_EQ(pl->wbGain[1], 128);
    EXPECT_EQ(pl->wbGain[2], 128);
    EXPECT_EQ(store.written["WBGainR"], -64);
    // A channel without samples gives the neutral gains.
    WhiteBalanceFinish(pl.get(), 0, 1000, 1000, 0, 10, 10);
    // The 64 from the call before must be replaced, not kept.
    EXPECT_EQ(pl->wbGain[0], 128);
}

TEST(WhiteBalance, OneShotOnTheMosaicWeighsSitesByTheCameraBaseGains)
{
    // Expected values worked by hand from the white-point formula; the first row is a grey card
    // seen through a sensor that answers half as much in red and 0.8 as much in blue, which the
    // base gains undo.
    struct Case {
        uint8_t r, g, b;
        uint32_t base[3];
        int32_t gains[3];
        uint32_t temp, tint;
    };
    // Samples are weighted by base / 256, then each gain is 256 * green / channel, rounded down.
    // In the second row the weighted values are 200, 100 and 125, which gives 128, 256 and 204.
    const Case cases[] = {
        {50, 100, 80, {512, 256, 320}, {256, 256, 256}, 6503, 1000},
        {100, 100, 100, {512, 256, 320}, {128, 256, 204}, 5056, 1674},
        {100, 200, 200, {256, 256, 256}, {512, 256, 256}, 12140, 653},
    };
    for (const Case& c : cases) {
        Camera cam(64, 48);
        std::copy(c.base, c.base + 3, cam.cp.wbInitGain);
        ModeStore store(true);
        cam.cp.settings = &store;
        auto pl = cam.New<uint8_t>();
        const auto raw = pipeline_test::Mosaic<uint8_t>(64, 48, c.r, c.g, c.b);
        WhiteBalanceInit(pl.get(), raw.data(), nullptr, 1);
        EXPECT_EQ(pl->wbGain[0], c.gains[0]) << int(c.r);
        EXPECT_EQ(pl->wbGain[1], c.gains[1]) << int(c.r);
        EXPECT_EQ(pl->wbGain[2], c.gains[2]) << int(c.r);
        EXPECT_EQ(pl->params.wbTemp, c.temp) << int(c.r);
        EXPECT_EQ(pl->params.wbTint, c.tint) << int(c.r);
    }
}

TEST(WhiteBalance, OneShotOnAColourCastConvergesToGrey)
{
    for (const bool tempTint : {true, false}) {
        Camera cam(64, 48);
        ModeStore store(tempTint);
        cam.cp.settings = &store;
        auto pl = cam.New<uint8_t>();
        // One request is raised for two frames; the first serves it and the second shows the
        // balanced result.
        pl->awbRequest = 1;
        int notified = 0;
        // The callbacks are lambdas without captures, so the counter travels through the context
        // pointer; both callbacks count into it, whichever mode is active.
        pl->callbacks.context = &notified;
        pl->callbacks.onTempTint = [](int32_t, int32_t, void* c, void*) {
            ++*static_cast<int*>(c);
        };
        pl->callbacks.onWbGain = [](const int32_t*, void* c) { ++*static_cast<int*>(c); };
        const std::size_t stride = Stride8(64, 3);
        std::vector<uint8_t> out(stride * 48);
        for (int frame = 0; frame < 2; ++frame) {
            auto raw = pipeline_test::Mosaic<uint8_t>(64, 48, 100, 80, 60);
            PL_ProcessFrame(pl.get(), raw.data(), out.data(), nullptr, nullptr, 1, false);
        }
        // Exactly one notification shows that the request was not served again on the second
        // frame.
        EXPECT_EQ(notified, 1);
        EXPECT_EQ(pl->awbRequest.load(), 0);
        // The pixel at row 24, column 32 lies in the middle, away from the borders.
        const uint8_t* px = out.data() + 24 * stride + 32 * 3;
        EXPECT_NEAR(px[0], px[1], 2) << (tempTint ? "temperature/tint" : "rgb");
        EXPECT_NEAR(px[2], px[1], 2) << (tempTint ? "temperature/tint" : "rgb");
        // Green went in as 80, so grey must be reached by raising channels and not by darkening
        // green.
        EXPECT_GE(px[1], 78);
    }
}

TEST(WhiteBalance, BitmapBalance)
{
    const int32_t w = 6, h = 4;
    // Rows are padded to 32 bits: 6 pixels take 18 bytes, rounded up to 20.
    const std::size_t stride = (w * 24 + 31) / 32 * 4;
    std::vector<uint8_t> grey(stride * h, 90);
    const auto before = grey;
    // A return of 1 means that nothing was changed, here because the area is already grey; 0 means
    // that the image was balanced.
    EXPECT_EQ(AwbOnceBitmap(grey.data(), w, h, 0, 0, w, h, 8), 1);
    EXPECT_EQ(grey, before);

    std::vector<uint8_t> img(stride * h, 0);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = img.data() + y * stride + 3 * x;
            p[0] = 200; // blue
            p[1] = 200; // green
            p[2] = x < 3 ? 100 : 140;
        }
    }
    // The rectangle covers the left half only (R 100); the whole image is balanced.
    EXPECT_EQ(AwbOnceBitmap(img.data(), w, h, 0, 0, 3, h, 8), 0);
    // Green over red in the rectangle is 200 / 100, so red doubles everywhere: 100 becomes 200,
    // and 140 on the right half would be 280 and stops at 255.
    EXPECT_EQ(img[2], 200);
    EXPECT_EQ(img[3 * 4 + 2], 255);
    EXPECT_EQ(img[1], 200);
    // The rectangle is given by its edges, left, top, right, bottom, so left 5 and right 5 enclose
    // no pixels.
    EXPECT_EQ(AwbOnceBitmap(img.data(), w, h, 5, 0, 5, h, 8), 1) << "empty rectangle";
    EXPECT_EQ(AwbOnceBitmap(nullptr, w, h, 0, 0, w, h, 8), 1);

    // 48-bit pixels at 12 bits.
    std::vector<uint16_t> deep((w * 48 + 31) / 32 * 2 * h, 0);
    // This stride counts 16-bit samples, not bytes: 288 bits are 9 words of 32 bits, or 18
    // samples.
    const std::size_t dstride = (w * 48 + 31) / 32 * 2;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint16_t* p = deep.data() + y * dstride + 3 * x;
            p[0] = 3000;
            p[1] = 3000;
            p[2] = 1500;
        }
    }
    EXPECT_EQ(AwbOnceBitmap(reinterpret_cast<uint8_t*>(deep.data()), w, h, 0, 0, w, h, 12), 0);
    EXPECT_EQ(deep[2], 3000);
}

} // namespace
