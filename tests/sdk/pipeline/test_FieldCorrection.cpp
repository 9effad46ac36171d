// Tests of flat-field and dark-field capture, gains, apply steps, hot pixels and status codes.
#include "sdk/pipeline/FieldCorrection.h"

#include "PipelineCamera.h"

#include <gtest/gtest.h>

using namespace pel;
using pelmora::HrFalse;
using pelmora::HrInvalidArg;
using pelmora::HrOk;
using pelmora::HrUnexpected;
using pipeline_test::Camera;

namespace {

// Tallies how often each field callback has fired. The callbacks are plain function pointers that
// receive only a void pointer, so the counters travel through that context instead of a lambda
// capture.
struct Events {
    int flat = 0, dark = 0;
};

// Hooks both callbacks to one Events object. The lambdas capture nothing, which is what lets them
// convert to function pointers; each casts the context back to Events, so the context must be an
// Events object that is still alive whenever a capture or a clear reports.
template <typename S> void Watch(PL<S>* pl, Events* e)
{
    pl->callbacks.context = e;
    pl->callbacks.onFfcEvent = [](void* c) { ++static_cast<Events*>(c)->flat; };
    pl->callbacks.onDfcEvent = [](void* c) { ++static_cast<Events*>(c)->dark; };
}

TEST(FieldCorrection, CaptureAveragesTheFramesAsked)
{
    Camera cam(8, 8);
    auto pl = cam.New<uint8_t>();
    Events ev;
    Watch(pl.get(), &ev);
    EXPECT_EQ(pl->ffcFrames, 0);
    EXPECT_EQ(PL_FieldOnce(pl.get(), FieldKind::Flat), HrOk);
    EXPECT_EQ(pl->ffcFrames, 1) << "0 frames to average counts as 1";
    // Each colour has the same value at all of its sites, so every site equals its colour's mean
    // and the gain is 1.0, held in fixed point as 4096.
    const auto flat = pipeline_test::Mosaic<uint8_t>(8, 8, 100, 100, 100);
    PL_CaptureFlatFieldBayer(pl.get(), flat.data(), 8, 8, 1);
    EXPECT_EQ(ev.flat, 1);
    EXPECT_EQ(pl->ffcCapturing, 0);
    EXPECT_EQ(pl->ffcReady, 1);
    for (const uint32_t g : pl->ffcGain) {
        EXPECT_EQ(g, 4096u) << "an even field gives unit gains";
    }

    // The top byte 0xFF marks the value as a frame count and the low byte holds it, here 4. This
    // only sets the number; the capture itself starts with PL_FieldOnce.
    EXPECT_EQ(PL_SetFieldStatus(pl.get(), FieldKind::Flat, static_cast<int32_t>(0xFF000004u)),
              HrOk);
    PL_FieldOnce(pl.get(), FieldKind::Flat);
    auto uneven = flat;
    uneven[0] = 50; // one red site at half the others
    for (int i = 0; i < 4; ++i) {
        // The mask keeps the two middle bytes of the state: bits 16 to 23 give the frames asked
        // for and bits 8 to 15 those already taken. Before the third frame, i = 2, they read
        // 0x040200.
        EXPECT_EQ(PL_FieldState(pl.get(), FieldKind::Flat) & 0xFFFF00u,
                  0x040000u | static_cast<uint32_t>(i) << 8);
        PL_CaptureFlatFieldBayer(pl.get(), uneven.data(), 8, 8, 1);
    }
    // One event from the single-frame capture above plus one for each of the four frames here; the
    // event marks a frame taken, not only a finished capture.
    EXPECT_EQ(ev.flat, 5);
    EXPECT_EQ(pl->ffcCapturing, 0);
    // Red mean (15 x 100 + 50) / 16 = 96.875: the dark site gets about twice that over its own.
    EXPECT_EQ(pl->ffcGain[0], static_cast<uint32_t>(96.875 * 4 * 4096 / (50.0 * 4)));
    // Index 2 is the next red site of the first row. Its own value is 100, so its gain is 96.875 /
    // 100 x 4096 = 3968, slightly below one, while the dark site gets 7936.
    EXPECT_EQ(pl->ffcGain[2], static_cast<uint32_t>(96.875 * 4 * 4096 / (100.0 * 4)));
}

TEST(FieldCorrection, ZeroSumsBuildNothing)
{
    Camera cam(8, 8);
    auto pl = cam.New<uint8_t>();
    PL_FieldOnce(pl.get(), FieldKind::Flat);
    // A colour whose sum is zero has no usable gain, since its mean would be divided by a zero
    // site sum. The capture still ends, but no result is marked ready.
    const auto noBlue = pipeline_test::Mosaic<uint8_t>(8, 8, 100, 100, 0);
    PL_CaptureFlatFieldBayer(pl.get(), noBlue.data(), 8, 8, 1);
    EXPECT_EQ(pl->ffcCapturing, 0);
    EXPECT_EQ(pl->ffcReady, 0);
}

TEST(FieldCorrection, MultiplyAndSubtractSaturate)
{
    // Gains are fixed point with 4096 as 1.0, so these are 2, 0.5, 1 and 0. The first sample would
    // become 400 and is held at 255.
    const uint32_t gains[4] = {8192, 2048, 4096, 0};
    std::vector<uint8_t> s = {200, 200, 200, 200};
    ApplyFlatField(4, 1, s.data(), 8, gains, 0);
    EXPECT_EQ(s, (std::vector<uint8_t>{255, 100, 200, 0}));
    std::vector<uint16_t> d = {4000, 4000};
    // The upper limit comes from the bit depth passed in, not from the sample type: 4000 x 2 =
    // 8000 stops at 4095 though a uint16_t could hold it, and 4000 x 0.25 gives 1000.
    const uint32_t g16[2] = {8192, 1024};
    ApplyFlatField(2, 1, d.data(), 12, g16, 0);
    EXPECT_EQ(d, (std::vector<uint16_t>{4095, 1000}));

    // 10 - 20 must stop at 0; plain unsigned 8-bit arithmetic would wrap to 246 and turn a black
    // pixel bright.
    std::vector<uint8_t> frame = {10, 20, 30};
    const std::vector<uint8_t> dark = {20, 20, 5};
    SubtractDarkFrame(3, 1, frame.data(), dark.data());
    EXPECT_EQ(frame, (std::vector<uint8_t>{0, 0, 25}));
}

TEST(FieldCorrection, VectorFormsMatchTheScalarOnOddSizes)
{
    // 107 is no multiple of 4, 8 or 16, so a row never ends on a whole vector of those lengths.
    const int32_t w = 107, h = 16;
    const std::size_t n = static_cast<std::size_t>(w) * h;
    // One element more than the image leaves room for the run that starts one sample later. Gains
    // reach about 3.0, so many products pass the sample limit and the clamping is compared too.
    const auto gains = pipeline_test::RandomSamples<uint32_t>(n + 1, 3 * 4096, 3);
    // The two starts lie one sample apart, so at most one of them can sit on a 16-byte boundary.
    for (const std::size_t offset : {std::size_t{0}, std::size_t{1}}) {
        auto a = pipeline_test::RandomSamples<uint16_t>(n + 1, 4095, 4);
        auto b = a;
        ApplyFlatField(w, h, a.data() + offset, 12, gains.data() + offset, 0);
        ApplyFlatFieldSimd(w, h, b.data() + offset, 12, gains.data() + offset);
        // The whole buffers are compared, including the one sample outside the image: the last at
        // offset 0, the first at offset 1.
        EXPECT_EQ(a, b);
        auto a8 = pipeline_test::RandomSamples<uint8_t>(n + 1, 255, 5);
        auto b8 = a8;
        ApplyFlatField(w, h, a8.data() + offset, 8, gains.data() + offset, 0);
        ApplyFlatField(w, h, b8.data() + offset, 8, gains.data() + offset, 1);
        EXPECT_EQ(a8, b8);
    }
}

TEST(FieldCorrection, AppliedOnlyToFramesOfTheCapturedSize)
{
    Camera cam(8, 8);
    auto pl = cam.New<uint8_t>();
    PL_FieldOnce(pl.get(), FieldKind::Dark);
    std::vector<uint8_t> dark(64, 5);
    PL_AccumulateDarkField(pl.get(), dark.data(), 8, 8, 1);
    ASSERT_EQ(pl->dfcReady, 1);
    // Status 1 switches the correction on. It has to follow the capture, because without a ready
    // result the call is refused, as StatusCodes shows for the flat field.
    EXPECT_EQ(PL_SetFieldStatus(pl.get(), FieldKind::Dark, 1), HrOk);
    std::vector<uint8_t> frame(64, 50);
    // The dark table is 8 x 8, so a 4 x 4 frame has no matching entries and must pass through
    // untouched.
    PL_ApplyDarkField(pl.get(), frame.data(), 4, 4); // a region or binned frame
    EXPECT_EQ(frame[0], 50);
    PL_ApplyDarkField(pl.get(), frame.data(), 8, 8);
    EXPECT_EQ(frame[0], 45);
}

TEST(FieldCorrection, HotPixels)
{
    Camera cam(12, 12);
    auto pl = cam.New<uint8_t>();
    pl->colorSensor = 0;
    std::vector<uint8_t> dark(144, 4);
    // Index 5 x 12 + 6 is column 6 of row 5. The defect list stores column before row, flattened
    // into one array, hence {6, 5}.
    dark[5 * 12 + 6] = 200; // interior: listed
    dark[1 * 12 + 6] = 200; // within two rows of the edge: never listed
    PL_FieldOnce(pl.get(), FieldKind::Dark);
    PL_AccumulateDarkField(pl.get(), dark.data(), 12, 12, 1);
    EXPECT_EQ(pl->defectList, (std::vector<int16_t>{6, 5}));
    PL_FieldOnce(pl.get(), FieldKind::Dark);
    PL_AccumulateDarkField(pl.get(), dark.data(), 12, 12, 1);
    EXPECT_EQ(pl->defectList, (std::vector<int16_t>{6, 5, 6, 5})) << "a second capture appends";

    std::vector<uint8_t> bright(144, 200);
    PL_FieldOnce(pl.get(), FieldKind::Dark);
    PL_AccumulateDarkField(pl.get(), bright.data(), 12, 12, 1);
    EXPECT_EQ(pl->defectList.size(), 4u) << "a frame too bright to be dark adds nothing";

    // A dark capture at another frame size starts a new list.
    std::vector<uint8_t> small(64, 4);
    // Column 4 of row 4, far enough from the edges of an 8 x 8 frame to be listed. The pairs found
    // at 12 x 12 must be gone, as their coordinates belong to another frame size.
    small[4 * 8 + 4] = 200;
    PL_FieldOnce(pl.get(), FieldKind::Dark);
    PL_AccumulateDarkField(pl.get(), small.data(), 8, 8, 1);
    EXPECT_EQ(pl->defectList, (std::vector<int16_t>{4, 4}));
    EXPECT_EQ(pl->defectWidth, 8);
}

TEST(FieldCorrection, ClearDuringACaptureEndsIt)
{
    Camera cam(8, 8);
    auto pl = cam.New<uint8_t>();
    Events ev;
    Watch(pl.get(), &ev);
    // Three frames are asked for and only one is delivered before the clear, so the capture is
    // still running when it is cleared.
    PL_SetFieldStatus(pl.get(), FieldKind::Dark, static_cast<int32_t>(0xFF000003u));
    PL_FieldOnce(pl.get(), FieldKind::Dark);
    std::vector<uint8_t> dark(64, 9);
    PL_AccumulateDarkField(pl.get(), dark.data(), 8, 8, 1);
    pl->dfcReady = 1; // something present, so that the clear is carried out
    EXPECT_EQ(PL_SetFieldStatus(pl.get(), FieldKind::Dark, -1), HrOk);
    EXPECT_EQ(pl->dfcFrames, 0);
    EXPECT_EQ(pl->dfcCapturing, 0);
    // The frame that arrives after the clear must be ignored: no result appears and no third event
    // is raised.
    PL_AccumulateDarkField(pl.get(), dark.data(), 8, 8, 1);
    EXPECT_EQ(pl->dfcReady, 0);
    EXPECT_EQ(ev.dark, 2) << "one captured frame, one clear";
    // A new start averages from scratch.
    PL_FieldOnce(pl.get(), FieldKind::Dark);
    PL_AccumulateDarkField(pl.get(), dark.data(), 8, 8, 1);
    EXPECT_EQ(pl->dfcReady, 1);
    // The cleared count of 0 again means a single frame. Had the sum from before the clear
    // survived, two frames of 9 divided by one would give 18.
    EXPECT_EQ(pl->dfcFrame[0], 9);
}

TEST(FieldCorrection, StatusCodes)
{
    Camera cam(8, 8);
    auto pl = cam.New<uint8_t>();
    Events ev;
    Watch(pl.get(), &ev);
    // Switching on without a result is refused and leaves the switch off. Clearing when nothing is
    // present is no error, but it answers HrFalse and raises no event.
    EXPECT_EQ(PL_SetFieldStatus(pl.get(), FieldKind::Flat, 1), HrUnexpected);
    EXPECT_EQ(pl->ffcEnabled, 0);
    EXPECT_EQ(PL_SetFieldStatus(pl.get(), FieldKind::Flat, -1), HrFalse);
    EXPECT_EQ(ev.flat, 0);
    struct Case {
        uint32_t value;
        pelmora::HRESULT hr;
    };
    // A count is accepted only with 0xFF in the top byte and 1 to 255 in the rest. 0xFF000100 is
    // 256 and too large, and a bare 255 lacks the marker. As a signed number 0xFF000001 is
    // negative, yet distinct from the clear code -1, which is 0xFFFFFFFF.
    for (const Case c :
         {Case{0xFF000001u, HrOk}, Case{0xFF0000FFu, HrOk}, Case{0xFF000000u, HrInvalidArg},
          Case{0xFF000100u, HrInvalidArg}, Case{0xFE000001u, HrInvalidArg},
          Case{255u, HrInvalidArg}, Case{2u, HrInvalidArg}}) {
        EXPECT_EQ(PL_SetFieldStatus(pl.get(), FieldKind::Dark, static_cast<int32_t>(c.value)), c.hr)
            << std::hex << c.value;
    }
    // The last accepted count stays; the refused values after it changed nothing.
    EXPECT_EQ(pl->dfcFrames, 255);
    EXPECT_EQ(PL_FieldOnce<uint8_t>(nullptr, FieldKind::Flat), HrUnexpected);

    // Clearing keeps the buffers; a later start zeroes the sums again.
    PL_FieldOnce(pl.get(), FieldKind::Flat);
    const auto flat = pipeline_test::Mosaic<uint8_t>(8, 8, 90, 90, 90);
    PL_CaptureFlatFieldBayer(pl.get(), flat.data(), 8, 8, 1);
    EXPECT_EQ(PL_SetFieldStatus(pl.get(), FieldKind::Flat, 1), HrOk);
    // The state reads 1 when a result is present and on, 2 when present but off, and 0 when there
    // is none. The whole value is compared, so the frame-count bytes must be zero once no capture
    // runs.
    EXPECT_EQ(PL_FieldState(pl.get(), FieldKind::Flat), 1u);
    EXPECT_EQ(PL_SetFieldStatus(pl.get(), FieldKind::Flat, 0), HrOk);
    EXPECT_EQ(PL_FieldState(pl.get(), FieldKind::Flat), 2u);
    EXPECT_EQ(PL_SetFieldStatus(pl.get(), FieldKind::Flat, -1), HrOk);
    EXPECT_EQ(PL_FieldState(pl.get(), FieldKind::Flat), 0u);
    EXPECT_EQ(pl->ffcSum.size(), 64u);
    EXPECT_EQ(pl->ffcGain.size(), 64u);
    PL_FieldOnce(pl.get(), FieldKind::Flat);
    EXPECT_EQ(pl->ffcSum[0], 0u);
}

TEST(FieldCorrection, RgbFramesPerChannel)
{
    Camera cam(4, 2);
    auto pl = cam.New<uint8_t>();
    const std::size_t stride = Stride8(4, 3);
    std::vector<uint8_t> frame(stride * 2, 0);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            uint8_t* p = frame.data() + y * stride + 3 * x;
            p[0] = 100;
            p[1] = x == 0 ? 50 : 100;
            p[2] = 20;
        }
    }
    PL_FieldOnce(pl.get(), FieldKind::Flat);
    // The second channel averages (2 x 50 + 6 x 100) / 8 = 87.5, while the other two are even and
    // get unit gains. Each channel needs its own mean for that to hold.
    PL_AccumulateFlatFieldRgb(pl.get(), frame.data(), 4, 2);
    ASSERT_EQ(pl->ffcReady, 1);
    PL_SetFieldStatus(pl.get(), FieldKind::Flat, 1);
    PL_ApplyFlatFieldRgb(pl.get(), frame.data(), 4, 2);
    // Green mean 87.5: the dim column is raised to it, the others lowered to it.
    EXPECT_EQ(frame[1], 87);
    EXPECT_EQ(frame[3 + 1], 87);
    EXPECT_EQ(frame[0], 100);
    EXPECT_EQ(frame[2], 20);

    // The corrected frame itself serves as the dark field, so subtracting it must leave zeros, in
    // the second row as well, where a wrong stride would show.
    PL_FieldOnce(pl.get(), FieldKind::Dark);
    PL_AccumulateDarkFieldRgb(pl.get(), frame.data(), 4, 2);
    PL_SetFieldStatus(pl.get(), FieldKind::Dark, 1);
    PL_ApplyDarkFieldRgb(pl.get(), frame.data(), 4, 2);
    EXPECT_EQ(frame[0], 0);
    EXPECT_EQ(frame[stride + 2], 0);
}

} // namespace
