// Frames of emulated GigE cameras through the exports: a monochrome sensor's samples come out as
// the sensor took them, and automatic exposure settles.
#include "../device/gige/GigeRig.h"
#include "CameraRig.h"
#include "TempDir.h"

#include "sdk/api/CameraOpen.h"
#include "sdk/api/camera/ImplGam.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace pelmora;
using namespace pelmora::camera_test;
using namespace pelmora::testing_rig;
using namespace std::chrono_literals;

namespace {

emu::GigeCameraSpec Spec(bool mono)
{
    emu::GigeCameraSpec s = SmallCamera(11);
    s.mono = mono;
    s.fps = 25; // as the cameras of the emulate setting run
    return s;
}

struct GigeFrames : ::testing::Test {
    TempDir dir;
    ScopedConfigHome home{dir.path()};
    std::unique_ptr<GigeRig> rig;
    std::u16string id;

    void Start(const emu::GigeCameraSpec& spec)
    {
        rig = std::make_unique<GigeRig>(std::vector<emu::GigeCameraSpec>{spec});
        InstallGigeCameraSource();
        ASSERT_TRUE(rig->Find(0));
        const std::string text = "~" + rig->IdOf(0);
        id.assign(text.begin(), text.end());
    }
    void TearDown() override { SetCameraSource({}); }
};

// Mean absolute difference of samples `lag` columns apart.
template <typename T>
double ColumnContrast(const std::vector<uint8_t>& bytes, uint32_t w, uint32_t h, uint32_t lag)
{
    const auto* s = reinterpret_cast<const T*>(bytes.data());
    double sum = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x + lag < w; ++x)
            sum += std::abs(double(s[y * w + x]) - double(s[y * w + x + lag]));
    return sum / (double(h) * (w - lag));
}

TEST_F(GigeFrames, MonochromeSensorSamplesHaveNoMosaic)
{
    // Without a colour filter neighbouring sites differ by noise and the scene's own edges, which
    // reach further at two columns apart than at one; a pattern repeating every other site turns
    // that round.
    ASSERT_NO_FATAL_FAILURE(Start(Spec(true)));
    Camera h(Pelmora_Open(id.c_str()));
    ASSERT_NE(h.get(), nullptr);
    ASSERT_EQ(Pelmora_put_AutoExpoEnable(h, 0), HrOk);
    ASSERT_EQ(Pelmora_put_ExpoTime(h, 20000), HrOk);
    ASSERT_GE(Pelmora_put_Option(h, 6, 1), 0); // the camera sends 12-bit samples
    // The raw samples, the processed picture at its depth and made 8-bit.
    const struct {
        int32_t raw, bits;
    } cases[] = {{1, 16}, {0, 16}, {0, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "raw " << c.raw << ", " << c.bits << " bits");
        ASSERT_GE(Pelmora_put_Option(h, 4, c.raw), 0);
        ASSERT_GE(Pelmora_put_Option(h, 12, c.bits == 16 && c.raw == 0 ? 1 : 0), 0);
        ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, nullptr, nullptr), HrOk);
        std::vector<uint8_t> frame(160 * 120 * 2);
        PelmoraFrameInfo info{};
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(PullFrame(h, frame, &info, c.bits));
        ASSERT_EQ(info.width, 160u);
        ASSERT_EQ(info.height, 120u);
        const double one = c.bits == 16 ? ColumnContrast<uint16_t>(frame, 160, 120, 1)
                                        : ColumnContrast<uint8_t>(frame, 160, 120, 1);
        const double two = c.bits == 16 ? ColumnContrast<uint16_t>(frame, 160, 120, 2)
                                        : ColumnContrast<uint8_t>(frame, 160, 120, 2);
        EXPECT_LT(one, two) << "one column apart " << one << ", two apart " << two;
        EXPECT_EQ(Pelmora_Stop(h), HrOk);
    }
}

TEST_F(GigeFrames, StopReturnsWhileAFrameWaitsForPacketsThatNeverCome)
{
    // The camera leaves after its 30th frame, whose packets from 20 on were lost: that frame
    // stays in assembly, holding the front buffer it was being received into.
    emu::GigeCameraSpec spec = Spec(false);
    spec.leaveAfterFrames = 30;
    ASSERT_NO_FATAL_FAILURE(Start(spec));
    emu::GigeFaultPlan plan;
    for (uint32_t p = 20; p < 200; ++p)
        plan.faults.push_back({30, p, emu::GigePacketFaultKind::Drop});
    rig->Server().SetFaults(0, plan);
    Camera h(Pelmora_Open(id.c_str()));
    ASSERT_NE(h.get(), nullptr);
    ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, nullptr, nullptr), HrOk);
    std::vector<uint8_t> frame(160 * 120 * 3);
    PelmoraFrameInfo info{};
    ASSERT_TRUE(PullFrame(h, frame, &info));
    // Frames are taken as they come, so that the camera object has a buffer free to lend.
    ASSERT_TRUE(WaitUntil(
        [&] {
            PullFrame(h, frame, &info, 24, 50);
            return rig->Server().FramesSent(0) >= 30;
        },
        20000ms));
    for (int i = 0; i < 5; ++i)
        PullFrame(h, frame, &info, 24, 50);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(Pelmora_Stop(h), HrOk);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
}

// Turns automatic exposure on from the given exposure and pulls frames until the exposure has
// stayed the same for `steady` frames in a row, or `most` frames have come: the frames pulled
// up to its last change and the value it ended at. Counted in frames, not seconds, so a loaded
// machine that slows the stream does not fail a camera that settles.
struct Settling {
    int framesToSettle = -1; // -1: still changing after `most` frames
    uint32_t exposure = 0;
};

Settling Watch(IPelmora* h, uint32_t from, int steady, int most)
{
    EXPECT_EQ(Pelmora_put_AutoExpoEnable(h, 0), HrOk);
    EXPECT_EQ(Pelmora_put_ExpoTime(h, from), HrOk);
    EXPECT_EQ(Pelmora_StartPullModeWithCallback(h, nullptr, nullptr), HrOk);
    std::vector<uint8_t> frame(size_t{4096} * 4096 * 3);
    PelmoraFrameInfo info{};
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(PullFrame(h, frame, &info));
    EXPECT_EQ(Pelmora_put_AutoExpoEnable(h, 1), HrOk);
    Settling s{-1, from};
    int lastChange = 0;
    for (int n = 1; n <= most && PullFrame(h, frame, &info); ++n) {
        uint32_t t = 0;
        EXPECT_EQ(Pelmora_get_ExpoTime(h, &t), HrOk);
        if (t != s.exposure) {
            s.exposure = t;
            lastChange = n;
        } else if (n - lastChange >= steady) {
            s.framesToSettle = lastChange;
            break;
        }
    }
    EXPECT_EQ(Pelmora_Stop(h), HrOk);
    return s;
}

TEST_F(GigeFrames, AutoExposureSettlesFromEitherSide)
{
    // The camera's own resolutions (a large frame takes long on the way, so several frames of an
    // older setting arrive after each change) and its 12-bit samples.
    emu::GigeCameraSpec spec = Spec(false);
    spec.resolutions.clear();
    ASSERT_NO_FATAL_FAILURE(Start(spec));
    Camera h(Pelmora_Open(id.c_str()));
    ASSERT_NE(h.get(), nullptr);
    std::vector<uint32_t> ends;
    for (uint32_t from : {2000u, 250000u}) {
        SCOPED_TRACE(from);
        // A search that judges each frame by its own setting ends in a handful of frames; one
        // that swings keeps changing every few frames.
        const Settling s = Watch(h, from, 12, 45);
        EXPECT_GE(s.framesToSettle, 0) << "still changing after 45 frames";
        EXPECT_LE(s.framesToSettle, 25);
        ends.push_back(s.exposure);
    }
    // One scene, one exposure: from below and from above the search ends at the same place.
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_NEAR(double(ends[0]) / ends[1], 1.0, 0.1) << ends[0] << " and " << ends[1];
}

} // namespace
