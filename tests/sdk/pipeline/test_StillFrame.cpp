// Tests of still frames: working buffers, depth conversion, orientation by bit count, vignetting.
#include "sdk/pipeline/FrameProcessor.h"

#include "PipelineCamera.h"

#include "sdk/pipeline/PlWorkers.h"

#include <gtest/gtest.h>

#include <thread>

using namespace pel;
using pipeline_test::Camera;

namespace {

// Feeds synthetic sensor data to PL_ProcessStillFrame and reads single output pixels back. A
// Camera builds the processing instance, a test may then set options or a demosaic callback on it,
// and the still call turns the raw buffer into output of the requested bits per pixel. Flat
// mosaics make colour values predictable, while the gradient callback makes positions recognisable
// after a mirror or turn. The last test runs stills and video on one instance from two threads and
// compares both with results taken beforehand.
TEST(StillFrame, EightBitAtEqualSizesWritesTheOutput)
{
    Camera cam(16, 8);
    auto pl = cam.New<uint8_t>();
    auto raw = pipeline_test::Mosaic<uint8_t>(16, 8, 200, 100, 50);
    std::vector<uint8_t> out(Stride8(16, 3) * 8, 0);
    EXPECT_TRUE(PL_ProcessStillFrame(pl.get(), raw.data(), out.data(), 24, 16, 8, 16, 8));
    const uint8_t* p = out.data() + 4 * Stride8(16, 3) + 3 * 8;
    EXPECT_EQ(p[0], 200);
    EXPECT_EQ(p[1], 100);
    EXPECT_EQ(p[2], 50);
    EXPECT_FALSE(
        PL_ProcessStillFrame(static_cast<PL8*>(nullptr), raw.data(), out.data(), 24, 16, 8, 16, 8));
}

// Flat 12-bit input makes the depth conversion readable: dropping four bits divides by 16, so
// 1600, 3200 and 800 become 100, 200 and 50.
TEST(StillFrame, DeepStillToEightBitSamples)
{
    Camera cam(16, 8);
    cam.Deep12();
    auto pl = cam.New<uint16_t>();
    auto raw = pipeline_test::Mosaic<uint16_t>(16, 8, 1600, 3200, 800);
    std::vector<uint8_t> out(Stride8(16, 3) * 8, 0);
    EXPECT_TRUE(PL_ProcessStillFrame(pl.get(), raw.data(), out.data(), 24, 16, 8, 16, 8));
    const uint8_t* p = out.data() + 4 * Stride8(16, 3) + 3 * 8;
    EXPECT_EQ(p[0], 100);
    EXPECT_EQ(p[1], 200);
    EXPECT_EQ(p[2], 50);
    // 48 bits: the 16-bit samples themselves.
    raw = pipeline_test::Mosaic<uint16_t>(16, 8, 1600, 3200, 800);
    std::vector<uint16_t> out48(Stride16(16, 3) / 2 * 8, 0);
    EXPECT_TRUE(PL_ProcessStillFrame(pl.get(), raw.data(), out48.data(), 48, 16, 8, 16, 8));
    EXPECT_EQ(out48[4 * Stride16(16, 3) / 2 + 3 * 8 + 1], 3200);
}

// A still whose pixel x of every row is grey 10 x (x + 1), through the user demosaic.
void GradientDemosaic(uint32_t, int32_t w, int32_t h, const void*, void* out, uint8_t, void*)
{
    const std::size_t stride = Stride8(static_cast<uint32_t>(w), 3);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = static_cast<uint8_t*>(out) + y * stride + 3 * x;
            // The row number is added as well, so a step in x changes the value by 10 and a step
            // in y by 1, and the two axes can be told apart after a turn. In a 6 x 4 still the
            // values run from 10 to 63 and fit a byte.
            p[0] = p[1] = p[2] = static_cast<uint8_t>(10 * (x + 1) + y);
        }
    }
}

TEST(StillFrame, OrientationOnlyForTwentyFourAndFortyEightBits)
{
    Camera cam(6, 4);
    auto pl = cam.New<uint8_t>();
    pl->demosaicCallback = GradientDemosaic;
    pl->params.mirrorDirection = 1;
    pl->params.options |= kOptNegative;
    std::vector<uint8_t> raw(24, 0);
    std::vector<uint8_t> out(Stride8(6, 3) * 6, 0);
    for (const uint8_t bits : {32, 8, 16, 64}) {
        EXPECT_TRUE(PL_ProcessStillFrame(pl.get(), raw.data(), out.data(), bits, 6, 4, 6, 4));
        EXPECT_EQ(out[0], 10) << int(bits) << ": neither mirrored nor inverted";
    }
    EXPECT_TRUE(PL_ProcessStillFrame(pl.get(), raw.data(), out.data(), 24, 6, 4, 6, 4));
    // Mirroring brings pixel 5 of row 0, value 60, to the front, and the negative makes it 195.
    // Swapping the rows instead would have brought 13 there.
    EXPECT_EQ(out[0], 255 - 60) << "mirrored and inverted";
}

TEST(StillFrame, FirstRotationBitWins)
{
    Camera cam(6, 4);
    auto pl = cam.New<uint8_t>();
    pl->demosaicCallback = GradientDemosaic;
    pl->params.options |= kOptRotate90 | kOptRotate180 | kOptRotate270;
    std::vector<uint8_t> raw(24, 0);
    // A turned still has different row padding: 6 x 4 needs 4 rows of 20 bytes, 4 x 6 needs 6 rows
    // of 12. The larger size, 80, holds either.
    std::vector<uint8_t> out(std::max(Stride8(6, 3) * 4, Stride8(4, 3) * 6), 0);
    EXPECT_TRUE(PL_ProcessStillFrame(pl.get(), raw.data(), out.data(), 24, 6, 4, 6, 4));
    // Now 4 wide and 6 high: each column of the still is a row of the result.
    const std::size_t stride = Stride8(4, 3);
    std::vector<int> row0, firstColumn;
    for (int x = 0; x < 4; ++x) {
        row0.push_back(out[3 * x]);
    }
    for (int y = 0; y < 6; ++y) {
        firstColumn.push_back(out[y * stride]);
    }
    // A quarter turn: one row of the result holds one column of the still (values 10 x + y
    // differ by 1 along it), and the rows step by 10.
    EXPECT_EQ(std::abs(row0[1] - row0[0]), 1);
    EXPECT_EQ(std::abs(firstColumn[1] - firstColumn[0]), 10);
}

TEST(StillFrame, VignettingUsesTheStillsOwnGeometry)
{
    Camera cam(16, 8); // video frames of 16 x 8
    auto pl = cam.New<uint8_t>();
    pl->params.vignetEnable = 1;
    pl->params.vignetAmount = 0.8;
    pl->params.vignetMidPoint = 0;
    // The centre of this still is (20, 10), whereas a correction laid out for the 16 x 8 video
    // frame would be centred at (8, 4).
    const int32_t w = 40, h = 20;
    auto raw = pipeline_test::Mosaic<uint8_t>(w, h, 100, 100, 100);
    std::vector<uint8_t> out(Stride8(w, 3) * h, 0);
    EXPECT_TRUE(PL_ProcessStillFrame(pl.get(), raw.data(), out.data(), 24, w, h, w, h));
    const std::size_t stride = Stride8(w, 3);
    auto at = [&](int x, int y) { return out[y * stride + 3 * x + 1]; };
    EXPECT_NEAR(at(20, 10), 100, 1) << "no correction at the centre";
    EXPECT_GT(at(2, 2), 110);
    // (2, 2) and (38, 18) both lie 18 columns and 8 rows from (20, 10), so the same gain must
    // apply.
    EXPECT_EQ(at(2, 2), at(w - 2, h - 2)) << "symmetric about the still's own centre";
    EXPECT_EQ(at(2, 10), at(w - 2, 10));
}

TEST(StillFrame, StillsBesideRunningVideo)
{
    // Sharpening and quarter turns on both roads: their buffers must not be shared unguarded.
    Camera cam(40, 24);
    cam.cp.multithread = 1;
    auto pl = cam.New<uint8_t>();
    PL_Stop(pl.get());
    PL_Start(pl.get(), 8);
    pl->params.options = WithUsmStrength(pl->params.options | kOptRotate90, 300);
    const auto raw = pipeline_test::RandomSamples<uint8_t>(40 * 24, 255, 21);
    const std::size_t bytes = std::max(Stride8(40, 3) * 24, Stride8(24, 3) * 40);
    auto still = [&] {
        std::vector<uint8_t> out(bytes, 0);
        // Works on a copy, since the call gets a writable pointer and raw must stay the same for
        // later runs and for the other thread.
        auto r = raw;
        PL_ProcessStillFrame(pl.get(), r.data(), out.data(), 24, 40, 24, 40, 24);
        return out;
    };
    auto video = [&] {
        std::vector<uint8_t> out(PL_OutputBytes(pl.get(), nullptr, 1, false), 0);
        auto r = raw;
        PL_ProcessFrame(pl.get(), r.data(), out.data(), nullptr, nullptr, 1, false);
        return out;
    };
    // Both references are taken before the second thread starts, so no concurrent call can affect
    // them.
    const auto stillRef = still();
    const auto videoRef = video();
    int wrongVideo = 0;
    std::thread stills([&] {
        // Counted locally and checked inside the thread; wrongVideo belongs to the main thread, so
        // neither counter is shared.
        int wrong = 0;
        for (int i = 0; i < 100; ++i) {
            wrong += still() != stillRef;
        }
        EXPECT_EQ(wrong, 0);
    });
    for (int i = 0; i < 100; ++i) {
        wrongVideo += video() != videoRef;
    }
    stills.join();
    EXPECT_EQ(wrongVideo, 0);
}

} // namespace
