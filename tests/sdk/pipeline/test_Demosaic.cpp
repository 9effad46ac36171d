// Tests of the demosaic dispatch: the user callback and the method numbers.
#include "sdk/pipeline/Demosaic.h"

#include "sdk/pipeline/DemosaicBilinear.h"
#include "sdk/pipeline/DemosaicDirectional.h"
#include "sdk/pipeline/DemosaicVng.h"

#include "test_DemosaicSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace pel;
using namespace demosaic_test;

namespace {

// Checks how the demosaic entry point chooses between a user callback and the built-in kernels.
// RecordingCallback writes its arguments into a CallbackLog reached through the context pointer,
// and the tests compare that log with what they passed in. Without a callback, a run through the
// dispatch must equal a direct kernel call with the same arguments, sample for sample. The last
// test checks that a pipeline record's settings arrive in the setup.
struct CallbackLog {
    int calls = 0;
    uint32_t fourcc = 0;
    int32_t width = 0, height = 0;
    const void* input = nullptr;
    void* output = nullptr;
    uint8_t bitDepth = 0;
};

void RecordingCallback(uint32_t fourcc, int32_t width, int32_t height, const void* input,
                       void* output, uint8_t bitDepth, void* context)
{
    // The context must point to a live CallbackLog, because the cast is unchecked; each test keeps
    // the log on its stack past the call.
    auto* log = static_cast<CallbackLog*>(context);
    ++log->calls;
    log->fourcc = fourcc;
    log->width = width;
    log->height = height;
    log->input = input;
    log->output = output;
    log->bitDepth = bitDepth;
}

std::string Text(uint32_t fourcc)
{
    // The fifth byte stays zero and ends the string. The code is copied in memory order, so on a
    // little-endian machine 0x42474752 reads "RGGB".
    char s[5] = {};
    std::memcpy(s, &fourcc, 4);
    return s;
}

// With a callback installed no built-in code runs for any method: the output keeps its fill.
TEST(Demosaic, CallbackReplacesEveryMethod)
{
    const Frame<uint8_t> f = Random<uint8_t>(10, 8, 255, 61);
    const struct {
        uint8_t pattern;
        const char* fourcc;
    } patterns[] = {{0, "GBRG"}, {1, "RGGB"}, {2, "BGGR"}, {3, "GRBG"}, {7, "GRBG"}};
    // Pattern 7 lies outside 0 to 3 and must report the same code as pattern 3.
    for (const auto& p : patterns) {
        for (const uint8_t method : {0, 1, 2, 3, 4, 5, 255}) {
            // A fresh log for each combination makes the count of 1 below apply to a single
            // dispatch.
            CallbackLog log;
            HomogeneityWork<uint8_t> work;
            DemosaicSetup<uint8_t> setup;
            setup.callback = RecordingCallback;
            setup.context = &log;
            setup.homogeneity = &work;
            Image<uint8_t> out(10, 8, 3, 0x3C);
            PL_Demosaic(setup, p.pattern, kMapBgr, method, 10, 8, f.raw.data(), out.ptr());
            EXPECT_EQ(log.calls, 1);
            EXPECT_EQ(Text(log.fourcc), p.fourcc) << int(p.pattern);
            // The setup's bit depth was not assigned here, so this also pins the default for 8-bit
            // samples.
            EXPECT_EQ(log.bitDepth, 8);
            EXPECT_EQ(log.width, 10);
            EXPECT_EQ(log.height, 8);
            EXPECT_EQ(log.input, f.raw.data());
            EXPECT_EQ(log.output, out.ptr());
            for (const uint8_t v : out.data) {
                ASSERT_EQ(v, 0x3C) << "method " << int(method);
            }
        }
    }
}

TEST(Demosaic, CallbackGetsTheInstanceBitDepth)
{
    CallbackLog log;
    DemosaicSetup<uint16_t> setup;
    setup.callback = RecordingCallback;
    setup.context = &log;
    // A depth of 12 differs from the 16-bit width of the sample type, so a callback given the
    // type's width would fail the check.
    setup.bitDepth = 12;
    const Frame<uint16_t> f = Uniform<uint16_t>(6, 6, 1);
    Image<uint16_t> out(6, 6, 3);
    PL_Demosaic(setup, 2, kMapRgb, 1, 6, 6, f.raw.data(), out.ptr());
    EXPECT_EQ(log.bitDepth, 12);
    EXPECT_EQ(Text(log.fourcc), "BGGR");
}

// Each method number reaches its kernel; 4 and every other number give the default method.
// With four samples per pixel the fourth keeps its value on every built-in path.
TEST(Demosaic, MethodNumbersSelectTheKernels)
{
    // Random samples make the kernels disagree; a uniform frame could come out alike from several
    // methods and defeat the inequalities at the end. The maximum 1023 is the top of the 10-bit
    // range set below.
    const Frame<uint16_t> f = Random<uint16_t>(15, 12, 1023, 67);
    const auto run = [&](uint8_t method) {
        HomogeneityWork<uint16_t> work;
        DemosaicSetup<uint16_t> setup;
        setup.bitDepth = 10;
        // This counts samples, not bytes: with 16-bit samples, 4 means 8 bytes per pixel.
        setup.bytesPerPixel = 4;
        setup.colorBgr = 1;
        setup.upsideDown = 0;
        setup.homogeneity = &work;
        // The fill 0x7777 is 30583, far above 1023, so it cannot be mistaken for a 10-bit sample.
        Image<uint16_t> out(15, 12, 4, 0x7777);
        PL_Demosaic(setup, 3, kMapBgr, method, 15, 12, f.raw.data(), out.ptr());
        ExpectUntouchedBeyondSamples(out, uint16_t{0x7777});
        return out.data;
    };
    // Uses the same size and fill as run, since whole buffers are compared, fourth samples
    // included.
    const auto direct = [&](auto kernel) {
        Image<uint16_t> out(15, 12, 4, 0x7777);
        kernel(out.ptr());
        return out.data;
    };
    const auto bilinear = direct(
        [&](uint16_t* o) { DemosaicBilinear(3, kMapBgr, 15, 12, f.raw.data(), o, 10, 4, 0); });
    const auto vng =
        direct([&](uint16_t* o) { DemosaicVng(3, kMapBgr, 15, 12, f.raw.data(), o, 10, 4, 0); });
    const auto directional = direct(
        [&](uint16_t* o) { DemosaicDirectional(3, kMapBgr, 15, 12, f.raw.data(), o, 10, 4, 0); });
    const auto homogeneity = direct([&](uint16_t* o) {
        HomogeneityWork<uint16_t> work;
        DemosaicHomogeneity(work, 3, kMapBgr, 15, 12, f.raw.data(), o, 10, 1, 4, 0);
    });
    EXPECT_EQ(run(0), bilinear);
    EXPECT_EQ(run(1), vng);
    EXPECT_EQ(run(2), directional);
    EXPECT_EQ(run(3), homogeneity);
    EXPECT_EQ(run(4), bilinear);
    EXPECT_EQ(run(5), bilinear);
    EXPECT_EQ(run(255), bilinear);
    // These inequalities give the equalities above their force: if a kernel matched the bilinear
    // output, a wrong dispatch to the default would go unnoticed.
    EXPECT_NE(vng, bilinear);
    EXPECT_NE(directional, bilinear);
    EXPECT_NE(homogeneity, bilinear);
}

TEST(Demosaic, SetupFromThePipelineRecord)
{
    PL8 pl;
    pl.bitDepth = 8;
    pl.bytesPerPixel = 4;
    pl.colorBgr = 1;
    pl.upsideDown = 0;
    CallbackLog log;
    pl.demosaicContext = &log;
    pl.demosaicCallback = RecordingCallback;
    HomogeneityWork<uint8_t> work;
    const DemosaicSetup<uint8_t> s = DemosaicSetupOf(pl, &work);
    // Only the pointers are compared; the callback is not run in this test.
    EXPECT_EQ(s.callback, &RecordingCallback);
    EXPECT_EQ(s.context, &log);
    EXPECT_EQ(s.bytesPerPixel, 4);
    EXPECT_EQ(s.colorBgr, 1);
    EXPECT_EQ(s.upsideDown, 0);
    EXPECT_EQ(s.homogeneity, &work);
}

} // namespace
