// Tests of raw colour video frames: stage order, requests, regions and bins, field capture,
// band workers against the single-threaded road, and tables rebuilt under running frames.
#include "sdk/pipeline/FrameProcessor.h"

#include "sdk/pipeline/ColorAdjust.h"
#include "sdk/pipeline/DemosaicBilinear.h"
#include "sdk/pipeline/DemosaicHomogeneity.h"
#include "sdk/pipeline/FieldCorrection.h"
#include "sdk/pipeline/PlWorkers.h"
#include "sdk/pipeline/ToneCurves.h"
#include "sdk/pipeline/WhiteBalance.h"

#include "PipelineCamera.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <numeric>
#include <string>
#include <thread>
#include <utility>

using namespace pel;
using pipeline_test::Camera;

namespace {

// Turns a pattern code into its four letters, lowest byte first: 0x42474752 reads as RGGB.
std::string ProcessorFourccText(uint32_t f)
{
    return std::string{static_cast<char>(f & 0xFF), static_cast<char>((f >> 8) & 0xFF),
                       static_cast<char>((f >> 16) & 0xFF), static_cast<char>(f >> 24)};
}

// A user demosaic that records what it was given and writes pixel x of every row as grey x.
struct Recorder {
    uint32_t fourcc = 0;
    int32_t width = 0, height = 0;
    uint8_t firstSample = 0;
    int calls = 0;
    // Static, so that it fits the pipeline's plain function pointer; the Recorder itself comes
    // back through ctx.
    static void Demosaic(uint32_t fourcc, int32_t w, int32_t h, const void* in, void* out, uint8_t,
                         void* ctx)
    {
        auto* r = static_cast<Recorder*>(ctx);
        r->fourcc = fourcc;
        r->width = w;
        r->height = h;
        // Reads the input as bytes, so the recorder is only meaningful on 8-bit pipelines.
        r->firstSample = *static_cast<const uint8_t*>(in);
        ++r->calls;
        // Output rows start at multiples of the padded stride, not of 3 x w. The grey value is the
        // column modulo 256, so it shows where a pixel came from only in frames up to 256 wide.
        const std::size_t stride = Stride8(static_cast<uint32_t>(w), 3);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                uint8_t* p = static_cast<uint8_t*>(out) + y * stride + 3 * x;
                p[0] = p[1] = p[2] = static_cast<uint8_t>(x);
            }
        }
    }
};

TEST(FrameProcessor, StagesRunInOrder)
{
    // Raw 64 x 4 delivered as 32 x 4: linear table, demosaic, level range, tone curve, the
    // width reduction, then the mirror.
    Camera cam(32, 4);
    cam.cp.rawWidth = 64;
    cam.cp.bufferWidth = 64;
    auto pl = cam.New<uint8_t>();
    Recorder rec;
    pl->demosaicCallback = Recorder::Demosaic;
    pl->demosaicContext = &rec;
    // An inverting table: the raw value 10 turns into 245, which the recorder sees only if this
    // stage runs before the demosaic.
    std::vector<uint8_t> linear(256);
    for (int i = 0; i < 256; ++i) {
        linear[i] = static_cast<uint8_t>(255 - i);
    }
    pl->linearLut = linear.data();
    std::fill_n(pl->params.levelHigh, 4, uint8_t{128}); // v x 255 / 128
    // The level table is derived from the params, so it has to be rebuilt after levelHigh is
    // changed.
    PL_BuildLevelLut(pl.get());
    std::vector<uint8_t> curve(256);
    for (int i = 0; i < 256; ++i) {
        curve[i] = static_cast<uint8_t>(i / 2 + 1);
    }
    PL_SetCurves(pl.get(), curve.data(), curve.size(), nullptr, 0);
    pl->acesEnabled = 1;
    pl->params.options |= kOptToneAces;
    pl->params.mirrorDirection = 1;

    std::vector<uint8_t> raw(64 * 4, 10);
    const std::size_t stride = Stride8(32, 3);
    std::vector<uint8_t> out(stride * 4);
    PL_ProcessFrame(pl.get(), raw.data(), out.data(), nullptr, nullptr, 1, false);
    EXPECT_EQ(rec.firstSample, 245) << "the linear table runs before the demosaic";
    EXPECT_EQ(rec.width, 64);
    for (int32_t x = 0; x < 32; ++x) {
        // Source pixels 2k and 2k + 1 carry grey 2k and 2k + 1; levels stretch by 255 / 128,
        // the curve halves and adds 1, the reduction averages the pair, the mirror reverses.
        auto stage = [](int v) { return std::min(v * 255 / 128, 255) / 2 + 1; };
        // The first delivered pixel, x = 0, comes from k = 31, source pixels 62 and 63. Levels
        // stretch them to 123 and 125, the curve gives 62 and 63, and their average is cut to 62.
        // Each step truncates, so the stage order affects the result.
        const int k = 31 - x;
        const int expected = (stage(2 * k) + stage(2 * k + 1)) / 2;
        EXPECT_EQ(out[2 * stride + 3 * x], expected) << x;
    }
}

TEST(FrameProcessor, RegionsRebaseThePatternAndBinsHalveTheSize)
{
    Camera cam(1000, 64);
    auto pl = cam.New<uint8_t>();
    Recorder rec;
    pl->demosaicCallback = Recorder::Demosaic;
    pl->demosaicContext = &rec;
    std::vector<uint8_t> raw(1000 * 64, 0);
    // Sized for the whole frame at bin 1, so the same buffer also holds the smaller region and
    // binned frames below.
    std::vector<uint8_t> out(PL_OutputBytes(pl.get(), nullptr, 1, false));
    // A region is left, top, right, bottom with the last two exclusive, so this one is 32 x 16.
    // Both of its offsets are even, which leaves the pattern as it is.
    const PlRect even{2, 2, 34, 18};
    PL_ProcessFrame(pl.get(), raw.data(), out.data(), nullptr, &even, 1, false);
    EXPECT_EQ(ProcessorFourccText(rec.fourcc), "RGGB");
    const PlRect odd{1, 0, 33, 16};
    PL_ProcessFrame(pl.get(), raw.data(), out.data(), nullptr, &odd, 1, false);
    EXPECT_EQ(ProcessorFourccText(rec.fourcc), "GBRG");
    EXPECT_EQ(rec.width, 32);
    // 1000 / 3 = 333 and 64 / 3 = 21 are each lowered to the next even number, 332 and 20, so that
    // the binned frame still consists of whole 2 x 2 colour cells.
    PL_ProcessFrame(pl.get(), raw.data(), out.data(), nullptr, nullptr, 3, false);
    EXPECT_EQ(rec.width, 332);
    EXPECT_EQ(rec.height, 20);
    EXPECT_EQ(FrameGeometryOf(pl.get(), nullptr, 3).w, 332);
}

TEST(FrameProcessor, RegionOfADifferentlySizedCameraStillFillsTheOutput)
{
    Camera cam(64, 32);
    cam.cp.rawWidth = 128; // the camera reads out twice the width it delivers
    cam.cp.bufferWidth = 128;
    auto pl = cam.New<uint8_t>();
    // The buffer holds the region's samples only. Reading it with the camera's raw width of 128
    // would run past its 512 bytes.
    std::vector<uint8_t> raw(32 * 16, 200);
    const PlRect roi{0, 0, 32, 16};
    std::vector<uint8_t> out(PL_OutputBytes(pl.get(), &roi, 1, false), 0);
    PL_ProcessFrame(pl.get(), raw.data(), out.data(), nullptr, &roi, 1, false);
    // A pixel from the middle of the region. The output starts as zeros, so a frame that was never
    // delivered would show 0 here.
    EXPECT_EQ(out[8 * Stride8(32, 3) + 3 * 16 + 1], 200);
}

TEST(FrameProcessor, RawWhiteBalanceFollowsTheRegionsPattern)
{
    // A region at an odd column starts on a green site; red gains must still reach red sites.
    Camera cam(64, 32);
    auto pl = cam.New<uint8_t>();
    // Gains are fixed point with 256 as 1.0, so red is doubled and the other two colours are left
    // alone. The update call must follow to make the new values take effect.
    const int32_t gains[3] = {512, 256, 256};
    std::copy(gains, gains + 3, pl->wbGain);
    PL_UpdateWhiteBalanceGain(pl.get());
    const PlRect roi{1, 0, 33, 16};
    // The region's own mosaic: G R / B G with red 60, green 100, blue 100.
    std::vector<uint8_t> raw(32 * 16);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            // In the region, red sites lie on even rows and odd columns. With the whole frame's
            // pattern the doubling would fall on green sites instead, giving green values of 200
            // and leaving red at 60.
            const bool redSite = (y & 1) == 0 && (x & 1) == 1;
            raw[y * 32 + x] = redSite ? 60 : 100;
        }
    }
    std::vector<uint8_t> out(PL_OutputBytes(pl.get(), &roi, 1, false));
    PL_ProcessFrame(pl.get(), raw.data(), out.data(), nullptr, &roi, 1, false);
    const uint8_t* p = out.data() + 8 * Stride8(32, 3) + 16 * 3;
    EXPECT_EQ(p[0], 120);
    EXPECT_EQ(p[1], 100);
    EXPECT_EQ(p[2], 100);
}

TEST(FrameProcessor, HomogeneityWorkImagesBelongToThePipeline)
{
    Camera cam(24, 16);
    auto pl = cam.New<uint8_t>();
    pl->params.videoDemosaic = 3;
    // The work images are created by the first frame that needs them, not together with the
    // pipeline.
    EXPECT_EQ(pl->homogeneityWork, nullptr);
    const auto raw = pipeline_test::RandomSamples<uint8_t>(24 * 16, 255, 5);
    // The reference comes from calling the demosaic directly with work images of its own. The
    // other stages change nothing at their defaults, so the delivered frame must match it exactly.
    std::vector<uint8_t> expected(Stride8(24, 3) * 16, 0);
    HomogeneityWork<uint8_t> own(24, 16);
    DemosaicHomogeneity(own, 1, pl->channelMap.data(), 24, 16, raw.data(), expected.data(), 8, 0, 3,
                        1);
    std::vector<uint8_t> out(PL_OutputBytes(pl.get(), nullptr, 1, false), 0);
    // The second pass runs on work images that already hold the first frame, so anything left over
    // that leaks into the result would show up in out.
    for (int i = 0; i < 2; ++i) {
        // The pipeline takes a writable raw pointer and may correct samples in place, so each pass
        // gets a fresh copy.
        auto r = raw;
        PL_ProcessFrame(pl.get(), r.data(), out.data(), nullptr, nullptr, 1, false);
    }
    ASSERT_NE(pl->homogeneityWork, nullptr);
    // The buffer size asked of the pipeline may exceed the plain image, so the surplus is dropped
    // before the comparison.
    out.resize(expected.size());
    EXPECT_EQ(out, expected);
}

TEST(FrameProcessor, HistogramRequests)
{
    Camera cam(32, 16);
    auto pl = cam.New<uint8_t>();
    int calls = 0;
    double sum = 0;
    pl->histogramContext = &calls;
    pl->histogramCallback = [](const float* luma, const float*, const float*, const float*,
                               void* ctx) {
        ++*static_cast<int*>(ctx);
        (void)luma;
    };
    auto raw = pipeline_test::RandomSamples<uint8_t>(32 * 16, 255, 1);
    std::vector<uint8_t> out(PL_OutputBytes(pl.get(), nullptr, 1, false));
    // A request of 1 is used up by one frame: three frames, one callback. With 3, below, each
    // frame is reported.
    pl->histogramRequest = 1;
    for (int i = 0; i < 3; ++i) {
        auto r = raw;
        PL_ProcessFrame(pl.get(), r.data(), out.data(), nullptr, nullptr, 1, false);
    }
    EXPECT_EQ(calls, 1);
    calls = 0;
    pl->histogramRequest = 3;
    for (int i = 0; i < 3; ++i) {
        auto r = raw;
        // The three frames cover the full picture, a region and a bin of 2, so they hold different
        // numbers of pixels. Each histogram must be divided by its own count to sum to 1; the
        // tolerance allows for rounding in 256 floats.
        const PlRect roi{4, 2, 30, 14};
        PL_ProcessFrame(pl.get(), r.data(), out.data(), nullptr, i == 1 ? &roi : nullptr,
                        i == 2 ? 2 : 1, false);
        sum = std::accumulate(pl->histogram[0], pl->histogram[0] + 256, 0.0);
        EXPECT_NEAR(sum, 1.0, 1e-5) << "frame " << i;
    }
    EXPECT_EQ(calls, 3);
}

TEST(FrameProcessor, DefaultLevelsSkipTheLevelStage)
{
    Camera cam(16, 8);
    auto pl = cam.New<uint8_t>();
    // The tables are overwritten directly while the level params stay at their defaults, so the
    // stage has to decide from the params whether to run. If it looked the samples up, 90 would
    // come out as 0.
    for (auto& t : pl->levelLut) {
        std::fill(t.begin(), t.end(), uint8_t{0}); // would blacken every sample
    }
    auto raw = pipeline_test::Mosaic<uint8_t>(16, 8, 90, 90, 90);
    std::vector<uint8_t> out(PL_OutputBytes(pl.get(), nullptr, 1, false));
    PL_ProcessFrame(pl.get(), raw.data(), out.data(), nullptr, nullptr, 1, false);
    EXPECT_EQ(out[4 * Stride8(16, 3) + 3 * 8], 90);
}

TEST(FrameProcessor, FlatFieldCaptureOverFourFrames)
{
    Camera cam(16, 8);
    auto pl = cam.New<uint8_t>();
    int events = 0;
    pl->callbacks.context = &events;
    pl->callbacks.onFfcEvent = [](void* c) { ++*static_cast<int*>(c); };
    // Sets the number of frames first; the next call then starts the capture, which
    // PL_ProcessFrame feeds without any further call from the test.
    PL_SetFieldStatus(pl.get(), FieldKind::Flat, static_cast<int32_t>(0xFF000004u));
    PL_FieldOnce(pl.get(), FieldKind::Flat);
    std::vector<uint8_t> out(PL_OutputBytes(pl.get(), nullptr, 1, false));
    for (int i = 0; i < 4; ++i) {
        // Checked before each frame: after one, two and three captured frames the result must
        // still be incomplete.
        EXPECT_EQ(pl->ffcReady, 0) << "before frame " << i;
        auto raw = pipeline_test::Mosaic<uint8_t>(16, 8, 80, 90, 70);
        PL_ProcessFrame(pl.get(), raw.data(), out.data(), nullptr, nullptr, 1, false);
    }
    EXPECT_EQ(events, 4);
    EXPECT_EQ(pl->ffcReady, 1);
    EXPECT_EQ(pl->ffcCapturing, 0);
}

TEST(FrameProcessor, DeepFrameBandsConvertTheirOwnRows)
{
    Camera cam(40, 27);
    cam.Deep12();
    cam.cp.multithread = 1;
    cam.cp.acesEnabled = 1;
    auto pl = cam.New<uint16_t>();
    // Restarting with an explicit processor count fixes the number of workers, so the test does
    // not depend on the machine it runs on.
    PL_Stop(pl.get());
    PL_Start(pl.get(), 8);
    auto raw = pipeline_test::RandomSamples<uint16_t>(40 * 27, 4095, 77);
    std::vector<uint8_t> out(PL_OutputBytes(pl.get(), nullptr, 1, false));
    // PL_OutputBytes counts bytes, so the size is halved to get 16-bit samples; the same goes for
    // Stride16 in the index below.
    std::vector<uint16_t> deep(PL_OutputBytes(pl.get(), nullptr, 1, true) / 2);
    PL_ProcessFrame(pl.get(), raw.data(), out.data(), deep.data(), nullptr, 1, false);
    // Each delivered byte is the 12-bit sample shifted down by 4.
    for (int32_t y = 0; y < 27; ++y) {
        for (int32_t i = 0; i < 40 * 3; ++i) {
            // Both images come from the same call. A band that converted rows it had not yet
            // finished would deliver bytes that do not fit the deep samples. The full 4095 gives
            // 255.
            ASSERT_EQ(out[y * Stride8(40, 3) + i], deep[y * Stride16(40, 3) / 2 + i] >> 4)
                << y << "," << i;
        }
    }
}

TEST(FrameProcessor, DeepFrameDeliversEightAndSixteenBits)
{
    Camera cam(16, 8);
    cam.Deep12();
    auto pl = cam.New<uint16_t>();
    auto raw = pipeline_test::Mosaic<uint16_t>(16, 8, 1600, 2400, 800);
    std::vector<uint8_t> out(PL_OutputBytes(pl.get(), nullptr, 1, false));
    std::vector<uint16_t> deep(PL_OutputBytes(pl.get(), nullptr, 1, true) / 2);
    PL_ProcessFrame(pl.get(), raw.data(), out.data(), deep.data(), nullptr, 1, false);
    // Pixel 8 of row 4, well inside the picture. Its index counts 16-bit samples, so the byte
    // stride is halved. In the 8-bit image 1600 becomes 1600 / 16 = 100 and 800 becomes 50.
    const std::size_t at = 4 * Stride16(16, 3) / 2 + 3 * 8;
    EXPECT_EQ(deep[at], 1600);
    EXPECT_EQ(deep[at + 1], 2400);
    EXPECT_EQ(out[4 * Stride8(16, 3) + 3 * 8], 100);
    EXPECT_EQ(out[4 * Stride8(16, 3) + 3 * 8 + 2], 50);
}

// One frame's results: the delivered image and the four histogram tables.
struct FrameResult {
    std::vector<uint8_t> image;
    // Four tables of 256 values one after another, 1024 in all.
    std::vector<float> histogram;
    // Compares image and floats exactly, with no tolerance, so spreading the work over bands may
    // not change even the rounding.
    bool operator==(const FrameResult&) const = default;
};

// Runs the same sequence of frames for a given processor count and returns each result. The random
// seed depends only on the frame number, so frame i is the same input in every run and results can
// be compared by index.
std::vector<FrameResult> RunFrames(uint32_t processors, int frames)
{
    // 47 rows is odd and does not divide evenly among the bands, so their sizes must differ.
    Camera cam(64, 47);
    cam.cp.multithread = 1;
    auto pl = cam.New<uint8_t>();
    PL_Stop(pl.get());
    PL_Start(pl.get(), processors);
    // The raw stages run on bands too: a band that started on an odd row would take the
    // wrong site's black level.
    pl->params.blackLevel[0] = 9;
    // The levels differ from colour to colour, so a band that mixes up the sites changes the
    // picture.
    pl->params.blackLevel[1] = 2;
    pl->params.blackLevel[2] = 30;
    // The pipeline is handed a bare pointer to this table, so the table must outlive it; a
    // function-local static does.
    static const auto linear = [] {
        std::vector<uint8_t> t(256);
        for (int i = 0; i < 256; ++i) {
            t[i] = static_cast<uint8_t>(255 - (i * 7) / 8);
        }
        return t;
    }();
    pl->linearLut = linear.data();
    pl->params.stageMask |= 0x04;
    // The vignette depends on a pixel's position in the frame, so a band that counted rows from
    // its own start would produce a different picture.
    pl->params.vignetEnable = 1;
    pl->params.vignetAmount = 40;
    pl->params.saturation = 200;
    pl->params.levelLow[1] = 10;
    pl->params.levelHigh[1] = 230;
    pl->acesEnabled = 1;
    PL_ApplyWhiteBalance(pl.get(), false);
    pl->histogramRequest = 2;
    std::vector<FrameResult> results;
    std::vector<uint8_t> out(PL_OutputBytes(pl.get(), nullptr, 1, false));
    for (int i = 0; i < frames; ++i) {
        auto raw = pipeline_test::RandomSamples<uint8_t>(64 * 47, 255, 100 + i);
        PL_ProcessFrame(pl.get(), raw.data(), out.data(), nullptr, nullptr, 1, false);
        // Both parts are copied, because out and the pipeline's histogram are overwritten by the
        // next frame. The range of 1024 floats spans all four tables from the first element.
        FrameResult r{out, std::vector<float>(&pl->histogram[0][0], &pl->histogram[0][0] + 1024)};
        results.push_back(std::move(r));
    }
    // One processor gives no workers, four give one and eight give three. Without this check the
    // comparison could pass although the bands never ran.
    EXPECT_EQ(pl->workerCount, processors >= 8 ? 3u : (processors > 3 ? 1u : 0u));
    return results;
}

TEST(FrameProcessor, BandWorkersMatchTheSingleThread)
{
    const int frames = 1000;
    const auto one = RunFrames(1, frames);
    const auto three = RunFrames(8, frames);
    ASSERT_EQ(one.size(), three.size());
    for (int i = 0; i < frames; ++i) {
        // Histogram and image are compared separately, so that a failure tells which of the two
        // went wrong.
        ASSERT_EQ(one[i].histogram, three[i].histogram) << "frame " << i;
        ASSERT_EQ(one[i].image, three[i].image) << "frame " << i;
    }
    // A shorter run with a single worker, so the frame is split at other rows. Its ten frames have
    // the same seeds as the first ten of the long run.
    const auto two = RunFrames(4, 10);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(one[i], two[i]) << "frame " << i;
    }
}

TEST(FrameProcessor, BandsDemosaicAsTheWholeFrameDoes)
{
    // Default stages are identities here, so the delivered frame is the demosaic itself.
    for (const uint8_t upsideDown : {uint8_t{1}, uint8_t{0}}) {
        // Odd sizes have a ring row and column that the interior writes again; small
        // heights put ring rows of both ends into one band.
        for (const auto& [w, h] :
             {std::pair{38, 47}, {38, 48}, {38, 5}, {37, 47}, {37, 33}, {41, 4}, {39, 6}}) {
            Camera cam(w, h);
            cam.cp.multithread = 1;
            cam.cp.upsideDown = upsideDown;
            auto pl = cam.New<uint8_t>();
            // Makes sure that workers exist whatever the machine; with eight processors there are
            // three.
            PL_Stop(pl.get());
            PL_Start(pl.get(), 8);
            const auto raw = pipeline_test::RandomSamples<uint8_t>(w * h, 255, h);
            std::vector<uint8_t> expected(Stride8(w, 3) * h, 0);
            // One direct call over the whole frame is the reference that the bands must reproduce
            // byte for byte, including the rows where two bands meet.
            DemosaicBilinear(1, pl->channelMap.data(), w, h, raw.data(), expected.data(), 8, 3,
                             upsideDown);
            std::vector<uint8_t> out(PL_OutputBytes(pl.get(), nullptr, 1, false), 0);
            auto r = raw;
            PL_ProcessFrame(pl.get(), r.data(), out.data(), nullptr, nullptr, 1, false);
            out.resize(expected.size());
            EXPECT_EQ(out, expected) << w << " x " << h << ", upsideDown " << int(upsideDown);
        }
    }
}

TEST(FrameProcessor, TablesRebuiltUnderRunningFramesAreNeverTorn)
{
    Camera cam(48, 32);
    cam.cp.multithread = 1;
    auto pl = cam.New<uint8_t>();
    PL_Stop(pl.get());
    PL_Start(pl.get(), 8);
    auto raw = pipeline_test::RandomSamples<uint8_t>(48 * 32, 255, 9);
    const std::size_t bytes = PL_OutputBytes(pl.get(), nullptr, 1, false);
    const HsbValues a{0, 128, 40}, b{30, 60, -40};
    // Changes the setting and processes a frame on the same thread, so the two cannot overlap and
    // the picture belongs wholly to one setting.
    auto frameWith = [&](const HsbValues& v) {
        PL_SetHSB(pl.get(), &v);
        std::vector<uint8_t> out(bytes);
        auto r = raw;
        PL_ProcessFrame(pl.get(), r.data(), out.data(), nullptr, nullptr, 1, false);
        return out;
    };
    const auto refA = frameWith(a);
    const auto refB = frameWith(b);
    // If the two pictures were equal, a frame built from both settings could not be told apart.
    // The check comes before the thread starts, because a failed ASSERT returns from the test.
    ASSERT_NE(refA, refB);
    // Atomic, because one thread writes it while the other reads it; a plain bool would be a data
    // race.
    std::atomic<bool> done{false};
    // Switches between the two settings as fast as it can, so table rebuilds fall at arbitrary
    // points of the frames processed below.
    std::thread setter([&] {
        for (int i = 0; !done.load(); ++i) {
            PL_SetHSB(pl.get(), i % 2 ? &a : &b);
        }
    });
    int mixed = 0;
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> out(bytes);
        auto r = raw;
        PL_ProcessFrame(pl.get(), r.data(), out.data(), nullptr, nullptr, 1, false);
        // Either picture is acceptable, since the setting in force when a frame starts is not
        // predictable; only a frame that equals neither counts as mixed. Failures are counted here
        // and checked after the join, because leaving the test with the thread still joinable
        // would end the program.
        mixed += out != refA && out != refB;
    }
    // Must be set before the join, or the setter would loop on and the join would never return.
    done = true;
    setter.join();
    EXPECT_EQ(mixed, 0);
}

} // namespace
