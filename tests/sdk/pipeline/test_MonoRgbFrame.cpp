// Tests of monochrome frames (trailer histograms, levels, regions) and RGB frames (in place).
#include "sdk/pipeline/FrameProcessor.h"

#include "sdk/pipeline/FieldCorrection.h"
#include "sdk/pipeline/Statistics.h"
#include "sdk/pipeline/ToneCurves.h"
#include "sdk/pipeline/Vignetting.h"

#include "PipelineCamera.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

using namespace pel;
using pipeline_test::Camera;

namespace {

// A one-sample monochrome camera of w x h with a level-range trailer.
Camera MonoCamera(int32_t w, int32_t h)
{
    Camera cam(w, h, false);
    cam.cp.pixelFormat = 3;
    // With this set, a frame buffer carries kTrailerBytes after its samples, so a test that uses
    // this camera has to allocate them as well.
    cam.cp.levelTrailer = 1;
    return cam;
}

// Reached through the callback's void pointer: a lambda that converts to a plain function pointer
// cannot capture, so the count travels in histogramContext.
struct Calls {
    int histograms = 0;
};

TEST(MonoFrame, TrailerHistogramOrTheImage)
{
    auto cam = MonoCamera(8, 4);
    auto pl = cam.New<uint8_t>();
    Calls calls;
    pl->histogramContext = &calls;
    pl->histogramCallback = [](const float*, const float*, const float*, const float*, void* c) {
        ++static_cast<Calls*>(c)->histograms;
    };
    std::vector<uint8_t> frame(32 + kTrailerBytes, 50);
    // Clears the trailer, its valid byte included, so the first frame offers no histogram although
    // the counter below is already filled in.
    std::memset(frame.data() + 32, 0, kTrailerBytes);
    const uint64_t count = 32;
    // Counters are 8 bytes each, so the one for value 7 starts 56 bytes into the histogram. It
    // gets 32, the number of samples in 8 x 4, which makes the expected share 32 / 32 = 1.0.
    std::memcpy(frame.data() + 32 + kTrailerHistogram + 8 * 7, &count, sizeof count);
    std::vector<uint8_t> out(PL_OutputBytes(pl.get(), nullptr, 1, false));

    // Histogram bit of the trailer clear: the tables keep what they held.
    pl->histogram[0][7] = 0.25f;
    // The request is raised again before each of the three frames. The callback count ends at 3,
    // so the first frame is reported even though its tables were not refreshed.
    pl->histogramRequest = 1;
    PL_ProcessMonoFrame(pl.get(), frame.data(), out.data(), nullptr, nullptr, 1);
    EXPECT_EQ(pl->histogram[0][7], 0.25f);
    EXPECT_EQ(calls.histograms, 1);

    frame[32 + kTrailerHistogramValid] = 1;
    pl->histogramRequest = 1;
    PL_ProcessMonoFrame(pl.get(), frame.data(), out.data(), nullptr, nullptr, 1);
    EXPECT_EQ(pl->histogram[3][7], 1.0f) << "from the trailer";

    // A binned frame is counted from the image: 4 x 2 samples of 50.
    pl->histogramRequest = 1;
    // The trailer bytes are 50 too, so the valid byte is not zero, and the image must still win.
    // All 8 samples fall on value 50, giving 8 / 8 = 1.0, and the share left at value 7 by the
    // frame before has to drop to 0.
    std::vector<uint8_t> binned(8 + kTrailerBytes, 50);
    PL_ProcessMonoFrame(pl.get(), binned.data(), out.data(), nullptr, nullptr, 2);
    EXPECT_EQ(pl->histogram[0][50], 1.0f);
    EXPECT_EQ(pl->histogram[0][7], 0.0f);
    EXPECT_EQ(calls.histograms, 3);
}

TEST(MonoFrame, LevelRangeMapsEachSampleOnce)
{
    Camera cam(8, 4, false);
    cam.cp.pixelFormat = 3;
    auto pl = cam.New<uint8_t>();
    std::fill_n(pl->params.levelHigh, 4, uint8_t{128});
    PL_BuildLevelLut(pl.get());
    std::vector<uint8_t> frame(32, 60);
    std::vector<uint8_t> out(PL_OutputBytes(pl.get(), nullptr, 1, false));
    PL_ProcessMonoFrame(pl.get(), frame.data(), out.data(), nullptr, nullptr, 1);
    // In integers this is 15300 / 128 = 119. Mapping the sample a second time would give 119 * 255
    // / 128 = 237.
    EXPECT_EQ(out[0], 60 * 255 / 128);
    // With the camera's own level range the stage is left to the camera.
    pl->levelTrailer = 1;
    frame.assign(32 + kTrailerBytes, 60);
    PL_ProcessMonoFrame(pl.get(), frame.data(), out.data(), nullptr, nullptr, 1);
    EXPECT_EQ(out[0], 60);
}

TEST(MonoFrame, RegionFramesSkipVignettingAndTakeTheRegionSize)
{
    Camera cam(32, 16, false);
    cam.cp.pixelFormat = 3;
    auto pl = cam.New<uint8_t>();
    pl->params.vignetEnable = 1;
    pl->params.vignetAmount = 1.0;
    pl->params.vignetMidPoint = 0;
    PL_RebuildVignetCache(pl.get());
    // The region shares its top left corner with the whole frame, so vignetting applied here would
    // lift out[0] just as it lifts outWhole[0] below.
    const PlRect roi{0, 0, 8, 8};
    EXPECT_EQ(FrameGeometryOf(pl.get(), &roi, 2).w, 4);
    std::vector<uint8_t> frame(8 * 8, 80);
    std::vector<uint8_t> out(PL_OutputBytes(pl.get(), &roi, 1, false), 0);
    PL_ProcessMonoFrame(pl.get(), frame.data(), out.data(), nullptr, &roi, 1);
    EXPECT_EQ(out[0], 80) << "corner left alone";
    std::vector<uint8_t> whole(32 * 16, 80);
    std::vector<uint8_t> outWhole(PL_OutputBytes(pl.get(), nullptr, 1, false), 0);
    PL_ProcessMonoFrame(pl.get(), whole.data(), outWhole.data(), nullptr, nullptr, 1);
    EXPECT_GT(outWhole[0], 80) << "the whole frame's corner is brightened";
}

TEST(MonoFrame, FlatFieldCaptureOverThreeFrames)
{
    Camera cam(8, 4, false);
    cam.cp.pixelFormat = 3;
    auto pl = cam.New<uint8_t>();
    int events = 0;
    pl->callbacks.context = &events;
    pl->callbacks.onFfcEvent = [](void* c) { ++*static_cast<int*>(c); };
    PL_SetFieldStatus(pl.get(), FieldKind::Flat, static_cast<int32_t>(0xFF000003u));
    PL_FieldOnce(pl.get(), FieldKind::Flat);
    std::vector<uint8_t> out(PL_OutputBytes(pl.get(), nullptr, 1, false));
    // One capture takes three frames: ffcReady stays 0 until the third has been processed, while
    // onFfcEvent fires for each of them. The status and the FieldOnce call come first because they
    // arm the capture.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pl->ffcReady, 0);
        std::vector<uint8_t> frame(32, 100);
        frame[5] = 50;
        PL_ProcessMonoFrame(pl.get(), frame.data(), out.data(), nullptr, nullptr, 1);
    }
    EXPECT_EQ(events, 3);
    EXPECT_EQ(pl->ffcReady, 1);
    PL_SetFieldStatus(pl.get(), FieldKind::Flat, 1);
    std::vector<uint8_t> frame(32, 100);
    // The same scene as the one captured. Its mean is (31 * 100 + 50) / 32 = 98.4, so the gain is
    // about 0.98 for the samples of 100 and 1.97 for this one, and both land on the same output.
    frame[5] = 50;
    PL_ProcessMonoFrame(pl.get(), frame.data(), out.data(), nullptr, nullptr, 1);
    // Mean 98.4: the weak pixel is brought up to it like the others are brought down.
    EXPECT_EQ(out[5], out[6]);
}

TEST(MonoFrame, DeepFrameIntoBothOutputs)
{
    Camera cam(8, 4, false);
    cam.Deep12();
    cam.cp.pixelFormat = 3; // 8-bit grey delivered
    auto pl = cam.New<uint16_t>();
    std::vector<uint16_t> frame(32, 2000);
    std::vector<uint8_t> out(PL_OutputBytes(pl.get(), nullptr, 1, false));
    // PL_OutputBytes counts bytes, the vector 2-byte samples, hence the division.
    std::vector<uint16_t> out16(PL_OutputBytes(pl.get(), nullptr, 1, true) / 2);
    pl->params.blackLevel[0] = 400;
    PL_ProcessMonoFrame(pl.get(), frame.data(), out.data(), out16.data(), nullptr, 1);
    // The black level comes off before the two outputs part: 2000 - 400 = 1600 at full depth, then
    // 1600 / 16 = 100 when 12 bits become 8. Unsubtracted, the 8-bit value would be 125.
    EXPECT_EQ(out16[0], 1600);
    EXPECT_EQ(out[0], 100);
}

TEST(RgbFrame, InPlaceStages)
{
    Camera cam(8, 4);
    auto pl = cam.New<uint8_t>();
    const std::size_t stride = Stride8(8, 3);
    // The stages overwrite the image, so every call needs unprocessed pixels. Feeding a result
    // back in would take the black level off twice, 110 to 90.
    auto fresh = [&] {
        std::vector<uint8_t> image(stride * 4, 0);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x) {
                uint8_t* p = image.data() + y * stride + 3 * x;
                p[0] = 110;
                p[1] = 90;
                p[2] = 70;
            }
        }
        return image;
    };
    std::fill_n(pl->params.blackLevel, 3, uint16_t{10});
    pl->abbRectPx = pl->awbRectPx = PlRect{0, 0, 8, 4};
    auto image = fresh();
    PL_ProcessRgbFrame(pl.get(), image.data(), nullptr, 1, nullptr);
    EXPECT_EQ(image[0], 100);
    EXPECT_EQ(image[2], 60);
    // One-shot white balance on the delivered pixels, applied from the next frame on.
    pl->awbRequest = 1;
    image = fresh();
    PL_ProcessRgbFrame(pl.get(), image.data(), nullptr, 1, nullptr);
    image = fresh();
    PL_ProcessRgbFrame(pl.get(), image.data(), nullptr, 1, nullptr);
    // After the black level the pixel is 100, 80, 60; the gains measured on the previous frame
    // pull the outer channels to the middle one, within 2 for rounding.
    EXPECT_NEAR(image[0], image[1], 2);
    EXPECT_NEAR(image[2], image[1], 2);
}

TEST(RgbFrame, WiderFrameIsNarrowedInPlace)
{
    Camera cam(4, 2);
    cam.cp.rawWidth = 8;
    cam.cp.bufferWidth = 8;
    auto pl = cam.New<uint8_t>();
    const std::size_t stride = Stride8(8, 3);
    std::vector<uint8_t> image(stride * 2, 0);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = image.data() + y * stride + 3 * x;
            p[0] = p[1] = p[2] = static_cast<uint8_t>(10 * x);
        }
    }
    PL_ProcessRgbFrame(pl.get(), image.data(), nullptr, 1, nullptr);
    const std::size_t outStride = Stride8(4, 3);
    for (int x = 0; x < 4; ++x) {
        // Output pixel x averages source pixels 2x and 2x + 1, so the row reads 5, 25, 45, 65. The
        // second row is looked up at the narrow stride, 12 bytes instead of 24, a place that held
        // source pixel 4 of the first row (value 40) before the call.
        EXPECT_EQ(image[outStride + 3 * x], (20 * x + 20 * x + 10) / 2) << x;
    }
}

} // namespace
