// Frames from an emulated GigE camera on loopback through the engine, the stream and the device
// class, with injected packet faults and a camera that goes away.
#include "FrameSink.h"
#include "GigeRig.h"

#include "sdk/device/gige/DiscoveryRules.h"
#include "tests/RealTimeSlack.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pelmora;
using namespace pelmora::testing_rig;
using namespace std::chrono_literals;

namespace {

// What the camera drew for frame fno: its pixels, as the emulated scene renders them.
std::vector<uint8_t> ExpectedPixels(emu::EmulatedGigeCamera& camera, uint32_t fno)
{
    std::vector<uint8_t> frame;
    const emu::GigeFrameGeometry g = camera.Geometry();
    camera.RenderFrame(g, fno, 0, frame);
    frame.resize(static_cast<size_t>(g.PixelBytes()));
    return frame;
}

struct Streaming : ::testing::Test {
    // lend: the sink lends its buffers to frames while they arrive, as the camera object does.
    void Open(uint32_t mtu = 1500, emu::GigeCameraSpec spec = SmallCamera(), bool lend = true)
    {
        rig = std::make_unique<GigeRig>(std::vector{spec}, mtu);
        ASSERT_EQ(rig->InitResult(), HrOk);
        auto cam = rig->Find(0);
        ASSERT_TRUE(cam);
        device = std::make_unique<gige::GImpl>(cam, nullptr);
        sink = std::make_unique<FrameSink>(device->Values().maxRawFrameBytes);
        sink->Attach(*device, 2, lend);
    }
    void TearDown() override
    {
        device.reset();
        rig.reset();
    }
    // Streams under the fault plan until count frames arrived, then stops. Frames come in strict
    // order, each waiting for its resends (as in trigger mode): in video mode a newer complete
    // frame may overtake one still being repaired.
    // The camera waits for the host however long a loaded machine keeps it: these are tests of
    // the host's repairs, not of a camera that gives up on it (the assembler's tests have that).
    void StreamInOrder(emu::GigeFaultPlan plan, size_t count, std::chrono::seconds timeout)
    {
        plan.ackPatienceMs = 0;
        rig->Server().SetFaults(0, plan);
        ASSERT_EQ(device->StartCamera(0), HrOk);
        rig->Find(0)->Put(gige::kParamWaitPercent, 100);
        ASSERT_TRUE(sink->WaitFrames(count, timeout * ORB_REAL_TIME_SLACK));
        device->StopCamera();
    }
    // Frames in order, each equal to the scene's drawing of its frame number.
    void CheckFrames(const std::vector<ReceivedFrame>& frames)
    {
        uint32_t last = 0;
        for (const ReceivedFrame& f : frames) {
            ASSERT_NE(f.info.flag & gige::GigeFrameFlag::Sequence, 0u);
            ASSERT_GT(f.info.sequence, last) << "frames out of order";
            last = f.info.sequence;
            const auto want = ExpectedPixels(rig->Server().Camera(0), f.info.sequence);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), f.bytes.begin()))
                << "frame " << f.info.sequence << " differs from the scene";
        }
    }

    std::unique_ptr<GigeRig> rig;
    std::unique_ptr<gige::GImpl> device;
    std::unique_ptr<FrameSink> sink;
};

TEST_F(Streaming, ThousandFramesWithOnePercentLossArrivePixelExact)
{
    Open();
    emu::GigeFaultPlan plan;
    plan.dropEvery = 100;
    ASSERT_NO_FATAL_FAILURE(StreamInOrder(plan, 1000, 60s));
    const auto frames = sink->TakeFrames();
    EXPECT_EQ(sink->Failed(), 0u);
    ASSERT_GE(frames.size(), 1000u);
    CheckFrames(frames);
    const auto sent = rig->Server().StreamCounters(0);
    EXPECT_GT(sent.dropped, 0u);
    EXPECT_GT(sent.resent, 0u);
    // Every frame sent up to the last delivered one arrived: losses were all recovered.
    EXPECT_EQ(frames.back().info.sequence, frames.size());
}

TEST_F(Streaming, ACameraObjectThatTakesNoBuffersBackGetsFramesCopiedFromSlots)
{
    // Without a return for unused buffers nothing is lent while frames arrive: each frame's
    // buffer is asked for once it is complete, as before.
    Open(1500, SmallCamera(), false);
    emu::GigeFaultPlan plan;
    plan.dropEvery = 50;
    ASSERT_NO_FATAL_FAILURE(StreamInOrder(plan, 100, 30s));
    EXPECT_EQ(sink->Failed(), 0u);
    EXPECT_EQ(sink->GivenBack(), 0u);
    const auto frames = sink->TakeFrames();
    CheckFrames(frames);
    EXPECT_EQ(frames.back().info.sequence, frames.size());
}

TEST_F(Streaming, DuplicatesReorderingAndStaleFrameNumbersAreRepaired)
{
    Open(9000);
    emu::GigeFaultPlan plan;
    for (uint32_t f = 2; f <= 40; f += 3) {
        plan.faults.push_back({f, 0, emu::GigePacketFaultKind::Duplicate});
        plan.faults.push_back({f, 2, emu::GigePacketFaultKind::Swap});
        plan.faults.push_back({f + 1, 1, emu::GigePacketFaultKind::StaleFrame});
        plan.faults.push_back({f + 1, 3, emu::GigePacketFaultKind::Drop});
    }
    ASSERT_NO_FATAL_FAILURE(StreamInOrder(plan, 50, 20s));
    EXPECT_EQ(sink->Outstanding(), 0u) << "a front buffer was kept";
    const auto frames = sink->TakeFrames();
    CheckFrames(frames);
    EXPECT_EQ(frames.back().info.sequence, frames.size());
    gige::GigeStreamStatistics stats;
    // The stream is stopped: its statistics went with it.
    ASSERT_EQ(device->GetTransportStatistics(&stats), HrOk);
    EXPECT_EQ(stats.received, 0u);
}

TEST_F(Streaming, TrailerItemsFillTheFrameInformation)
{
    Open();
    ASSERT_EQ(device->StartCamera(0), HrOk);
    ASSERT_TRUE(sink->WaitFrames(3, 10s));
    device->StopCamera();
    const auto frames = sink->TakeFrames();
    ASSERT_FALSE(frames.empty());
    const ReceivedFrame& f = frames.back();
    using namespace gige::GigeFrameFlag;
    EXPECT_EQ(f.info.flag, Sequence | Timestamp | Value28 | Value32 | Value34 | Value24);
    EXPECT_EQ(f.trailerLength, emu::kEmulatedGigeTrailer);
    // The camera puts the frame number at 8 bytes before the end and its gain at the very end.
    uint32_t number = 0;
    std::memcpy(&number, f.info.transport + 4, 4);
    EXPECT_EQ(number, f.info.sequence);
    EXPECT_EQ(f.info.transport[10] | f.info.transport[11] << 8,
              rig->Server().Camera(0).GainPercent());
    // The exposure time the frame was taken with, at the trailer's start.
    uint32_t exposure = 0;
    std::memcpy(&exposure, f.info.transport, 4);
    EXPECT_EQ(exposure, rig->Server().Camera(0).ExposureUs());
}

TEST_F(Streaming, AFrameShorterThanTheBufferNeedsGoesBackAsFailed)
{
    Open();
    // The camera object asks for a 16-bit format at a region larger than the frame.
    sink->SetRoi(true, {0, 0, 200, 120});
    ASSERT_EQ(device->StartCamera(0), HrOk);
    ASSERT_TRUE(sink->WaitFrames(2, 10s));
    device->StopCamera();
    EXPECT_GE(sink->Failed(), 2u);
    EXPECT_TRUE(sink->TakeFrames().empty());
}

TEST_F(Streaming, OnlyAFrameOfExactlyTheSizeInForceIsTaken)
{
    // Frames the camera sent before a new region reach the stream restarted for it: cut to the
    // region's size they would show a sheared picture, however few bytes they are longer. The
    // camera sends 160 x 120 x 2 bytes and nothing more.
    const struct {
        const char* name;
        RoiRect region;
        bool taken;
    } cases[] = {
        {"a region of a fifth of the rows", {0, 0, 96, 24}, false},
        {"the whole width, two rows less", {0, 0, 160, 118}, false},
        {"two columns less", {2, 0, 160, 120}, false},
        {"the frame the camera sends", {0, 0, 160, 120}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        sink->SetRoi(true, c.region);
        ASSERT_EQ(device->StartCamera(0), HrOk);
        ASSERT_TRUE(sink->WaitFrames(2, 10s * ORB_REAL_TIME_SLACK));
        device->StopCamera();
        if (c.taken) {
            EXPECT_FALSE(sink->TakeFrames().empty());
        } else {
            EXPECT_GE(sink->Failed(), 2u);
            EXPECT_TRUE(sink->TakeFrames().empty());
        }
        TearDown();
    }
}

TEST_F(Streaming, ACameraThatLeavesIsReportedLost)
{
    Open();
    ASSERT_EQ(device->StartCamera(0), HrOk);
    ASSERT_TRUE(sink->WaitFrames(2, 10s));
    rig->Server().Unplug(0);
    EXPECT_TRUE(sink->WaitEvent(gige::kEventCameraLost, 8s));
    device->StopCamera();
}

TEST_F(Streaming, ASecondStartIsRefusedAndAStopAllowsAnother)
{
    Open();
    ASSERT_EQ(device->StartCamera(0), HrOk);
    EXPECT_EQ(device->StartCamera(0), HrAccessDenied);
    ASSERT_TRUE(sink->WaitFrames(2, 10s));
    device->StopCamera();
    sink->TakeFrames();
    ASSERT_EQ(device->StartCamera(0), HrOk);
    ASSERT_TRUE(sink->WaitFrames(2, 10s));
    device->StopCamera();
    CheckFrames(sink->TakeFrames());
}

} // namespace
