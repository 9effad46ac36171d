// The GigE device class over an emulated camera: commands, gates, notified values, regions, IO,
// UART, events and the state after close.
#include "FrameSink.h"
#include "GigeRig.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pelmora;
using namespace pelmora::testing_rig;
using namespace std::chrono_literals;

namespace {

// Members are built from top to bottom and destroyed in reverse, so the order matters: the device
// needs the camera found by the rig, and the last reference points into the rig's server. Moving
// the rig down would break both.
struct Device : ::testing::Test {
    GigeRig rig{{SmallCamera()}};
    std::shared_ptr<gige::GCam> cam = rig.Find(0);
    gige::GImpl device{cam, nullptr};
    emu::EmulatedGigeCamera& camera = rig.Server().Camera(0);

    void SetUp() override { ASSERT_TRUE(cam); }
    // A write returns before the camera has it, so the camera's log of commands is searched again
    // until the id turns up or two seconds have passed.
    bool Received(uint32_t id)
    {
        return WaitUntil(
            [&] {
                for (const auto& c : camera.Commands())
                    if (c.id == id)
                        return true;
                return false;
            },
            2s);
    }
};

TEST_F(Device, ExposureAndGainReachTheCamera)
{
    EXPECT_EQ(device.WriteExposure(20000), HrOk);
    EXPECT_EQ(device.WriteGain(250), HrOk);
    // The gain is sent last, so once it has arrived the exposure sent before it is read without a
    // wait of its own.
    EXPECT_TRUE(WaitUntil([&] { return camera.GainPercent() == 250; }, 2s));
    EXPECT_EQ(camera.ExposureUs(), 20000u);
    EXPECT_EQ(device.WriteExposureGain(30000, 300), HrOk);
    EXPECT_TRUE(WaitUntil([&] { return camera.GainPercent() == 300; }, 2s));
    EXPECT_EQ(camera.ExposureUs(), 30000u);
}

TEST_F(Device, ASetterWithoutItsCapabilityIsRefusedAndSendsNothing)
{
    EXPECT_EQ(device.WriteHeat(3), HrNotImpl);
    EXPECT_EQ(device.WriteTecTarget(-100), HrNotImpl);
    EXPECT_EQ(device.WriteDenoise(2), HrNotImpl);
    EXPECT_EQ(device.WriteLightSource(1), HrNotImpl); // not even the model flag
    EXPECT_EQ(device.WriteBandwidth(80), HrNotImpl);
    EXPECT_EQ(device.WriteExposurePostDelay(5), HrNotImpl);
    // This permitted write doubles as a marker. When command 28 has arrived, a command sent by one
    // of the refused setters before it would be in the log as well.
    EXPECT_EQ(device.WriteFan(2), HrOk); // listed: goes out
    ASSERT_TRUE(Received(28));
    for (const auto& c : camera.Commands()) {
        EXPECT_TRUE(c.id == 28) << "command " << c.id << " went out";
    }
}

TEST_F(Device, TemperatureIsTheValueTheCameraNotified)
{
    int16_t t = 0;
    // The getter reports the value last notified and does not ask the camera, so before the first
    // notification there is nothing to return.
    EXPECT_EQ(device.ReadTemperature(&t), HrInvalidArg) << "nothing notified before the open";
    FrameSink sink(device.Values().maxRawFrameBytes);
    sink.Attach(device);
    ASSERT_EQ(device.StartCamera(0), HrOk);
    ASSERT_TRUE(WaitUntil([&] { return device.ReadTemperature(&t) == HrOk; }, 2s));
    EXPECT_EQ(t, 215);
    camera.SetTemperature(-2730);
    // The notified value -2730 turns the read into a failure; it is not handed out as a
    // temperature.
    EXPECT_TRUE(WaitUntil([&] { return device.ReadTemperature(&t) == HrFail; }, 3s));
    // The sink is local and goes away before the fixture's device, so the stream has to stop
    // first.
    device.StopCamera();
}

TEST_F(Device, NamesAreSentWithoutTerminatorAndEmptyOnesRefused)
{
    EXPECT_EQ(device.WriteName(""), HrInvalidArg);
    EXPECT_EQ(device.WriteName(nullptr), HrInvalidArg);
    EXPECT_EQ(device.WriteName("Lab 3"), HrOk);
    EXPECT_TRUE(WaitUntil([&] { return camera.Name() == "Lab 3"; }, 2s));
    // The buffer starts as "x" so that the empty result below proves the call wrote a terminator.
    char name[64] = "x";
    EXPECT_EQ(device.ReadName(name), HrOk);
    EXPECT_STREQ(name, "") << "the name of the description, as discovered";
}

TEST_F(Device, UartWritesAndReads)
{
    const uint8_t out[] = {'A', 'T', '\r'};
    EXPECT_EQ(device.WriteUart(out, 3), HrOk);
    EXPECT_EQ(device.WriteUart(nullptr, 3), HrInvalidArg);
    EXPECT_EQ(device.WriteUart(out, 0), HrInvalidArg);
    ASSERT_TRUE(Received(59));
    const auto sent = camera.Bytes(59);
    // The payload may be longer than the three bytes written, so its length is a lower bound and
    // just the start is compared.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(std::memcmp(sent.data(), "AT\r", 3), 0);

    std::vector<uint8_t> answer(20);
    for (size_t i = 0; i < answer.size(); ++i)
        answer[i] = static_cast<uint8_t>('a' + i);
    camera.QueueUart(answer);
    uint8_t in[8] = {};
    // The return value can exceed the buffer: 20 bytes were queued, 8 are copied, and 20 is
    // returned. A caller has to limit it to its own size before using it as a length.
    EXPECT_EQ(device.ReadUart(in, sizeof in), 20) << "the count the camera answered with";
    EXPECT_EQ(std::memcmp(in, answer.data(), sizeof in), 0);
}

TEST_F(Device, AUartReadWithoutAnswerGivesNothingAfter150Ms)
{
    // With the camera gone no answer can come, so the read runs into its time limit and returns 0,
    // not an error code.
    rig.Server().Unplug(0);
    uint8_t in[8];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(device.ReadUart(in, sizeof in), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound sits 10 ms under the nominal wait; the upper one leaves room for a busy
    // machine.
    EXPECT_GE(took, 140ms);
    EXPECT_LT(took, 1s);
}

TEST_F(Device, IoLinesAreSetAndReadBack)
{
    // Starting from -1 shows a read that leaves the variable untouched.
    int32_t v = -1;
    EXPECT_EQ(device.IoControl(1, 6, 3, nullptr), HrOk);
    EXPECT_EQ(device.IoControl(1, 5, 0, &v), HrOk);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(device.IoControl(0, 5, 0, &v), HrOk);
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(device.HasIoControl());
    EXPECT_TRUE(device.HasIoFeature());
}

TEST_F(Device, RegionsAreAlignedToTheCameraSteps)
{
    // Left and top are rounded down, right and bottom up, and four zeros mean the whole picture.
    // In {3, 5, 61, 33} the edges become 2 and 64, which is 62 wide, so the right one moves to 2 +
    // 64 = 66. Near the far corner the left and top move instead: 160 - 64 = 96 and 120 - 16 =
    // 104.
    struct Case {
        RoiRect in, want;
    };
    // Steps 2, 2, 8, 2; minimum 64 x 16; the current resolution is 160 x 120.
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 160, 120}},
        {{3, 5, 67, 33}, {2, 4, 72, 34}},
        // Too narrow or too low: grown towards the side with more room.
        {{3, 5, 61, 33}, {2, 4, 66, 34}},
        {{10, 10, 20, 20}, {10, 10, 74, 26}},
        {{150, 110, 158, 119}, {96, 104, 160, 120}},
    };
    for (const Case& c : cases) {
        RoiRect out;
        device.AlignRoi(out, c.in);
        EXPECT_EQ(out, c.want) << c.in.x0 << "," << c.in.y0 << "," << c.in.x1 << "," << c.in.y1;
    }
    // The full region follows the current resolution, so the same request now gives 80 x 60.
    device.SetResolutionIndex(1);
    RoiRect full;
    device.AlignRoi(full, {0, 0, 0, 0});
    EXPECT_EQ(full, (RoiRect{0, 0, 80, 60}));

    device.SetResolutionIndex(0);
    // The request is merely noted here; ApplyRoi aligns it, sends it and clears the pending mark.
    // Both forms stay readable: the rectangle as asked for and the one the camera got.
    device.RequestRoi({3, 5, 67, 33});
    EXPECT_EQ(device.ApplyRoi(0, 0), HrOk);
    EXPECT_FALSE(device.NewRoiPending());
    EXPECT_EQ(device.AppliedRoi(), (RoiRect{3, 5, 67, 33}));
    EXPECT_EQ(device.AlignedRoi(), (RoiRect{2, 4, 72, 34}));
    ASSERT_TRUE(Received(39));
    for (const auto& c : camera.Commands()) {
        if (c.id == 39) {
            // The block carries the four edges, not a position with width and height.
            EXPECT_EQ(c.block, (gige::BlockPayload{2, 4, 72, 34}));
        }
    }
}


// A resolution that is no multiple of the right edge's step (8) ends where it ends: a region
// reaching it is not rounded past the picture, which the camera could not send.
TEST(GigeDeviceRegions, ARoundedEdgeStopsAtThePictureEdge)
{
    emu::GigeCameraSpec spec = SmallCamera();
    // 164 is 20 times 8 plus 4, so rounding a right edge of 161 or 164 up gives 168, four columns
    // past the picture, and it is cut back to 164. An edge of 100 rounds to 104 and needs no cut.
    spec.resolutions = {{164, 122, 1, 1, 30}};
    GigeRig rig{{spec}};
    const std::shared_ptr<gige::GCam> cam = rig.Find(0);
    ASSERT_TRUE(cam);
    gige::GImpl device{cam, nullptr};
    struct Case {
        RoiRect in, want;
    };
    const Case cases[] = {
        {{2, 0, 164, 122}, {2, 0, 164, 122}},
        {{0, 2, 161, 121}, {0, 2, 164, 122}},
        {{8, 8, 100, 100}, {8, 8, 104, 100}},
    };
    for (const Case& c : cases) {
        RoiRect out;
        device.AlignRoi(out, c.in);
        EXPECT_EQ(out, c.want) << c.in.x0 << "," << c.in.y0 << "," << c.in.x1 << "," << c.in.y1;
    }
}
TEST_F(Device, DescriptionAnswers)
{
    char text[16];
    EXPECT_EQ(device.get_FwVersion(text), HrOk);
    EXPECT_STREQ(text, "1.4.2");
    EXPECT_EQ(device.get_ProductionDate(text), HrOk);
    EXPECT_STREQ(text, "20240315");
    EXPECT_EQ(device.get_Revision(), 1);
    EXPECT_EQ(device.MaxFrameRate(1), 60u);
    // The error code comes back through the unsigned return type, so a caller must compare it with
    // the cast code before taking it for a frame rate.
    EXPECT_EQ(device.MaxFrameRate(2), static_cast<uint32_t>(HrInvalidArg));
    EXPECT_FALSE(device.NoIspGamma());
    EXPECT_FALSE(device.HasDenoise());
    EXPECT_EQ(device.GetSerialNumberText(), "GEG00000001");
    int32_t balance[3];
    EXPECT_EQ(device.GetColorBalanceFactors(balance), HrOk);
    EXPECT_EQ(balance[0], 432);
    bool on = true;
    // The sequencer state is not known at first. It becomes readable some time after a write,
    // hence the wait below.
    EXPECT_EQ(device.ReadSequencerOnOff(&on), HrInvalidArg);
    EXPECT_EQ(device.WriteSequencerOnOff(true), HrOk);
    EXPECT_TRUE(WaitUntil([&] { return device.ReadSequencerOnOff(&on) == HrOk; }, 2s));
    EXPECT_TRUE(on);
    EXPECT_EQ(device.WriteSequencerNumber(4), HrOk);
    EXPECT_EQ(device.SequencerTimes().size(), 3u);
}

TEST_F(Device, CameraEventsReachTheEventSinkAndAreAcknowledged)
{
    FrameSink sink(device.Values().maxRawFrameBytes);
    sink.Attach(device);
    ASSERT_EQ(device.StartCamera(0), HrOk);
    // Starting the camera may already have caused acknowledgements, so the test looks for growth
    // over this count and not for a fixed number.
    const uint32_t acksBefore = camera.Acks();
    rig.Server().SendEvent(0, 0x4001, 12);
    EXPECT_TRUE(sink.WaitEvent(0x4001, 2s));
    EXPECT_TRUE(WaitUntil([&] { return camera.Acks() > acksBefore; }, 2s));
    device.StopCamera();
}

TEST_F(Device, TriggerModeDeliversOneFramePerTrigger)
{
    FrameSink sink(device.Values().maxRawFrameBytes);
    sink.Attach(device);
    // The mode is set and sent before the start; otherwise the camera could begin with
    // free-running frames.
    device.triggerMode = 1;
    EXPECT_EQ(device.RestartTrigger(), HrOk);
    ASSERT_TRUE(Received(40));
    ASSERT_EQ(device.StartCamera(0), HrOk);
    // Without a trigger nothing may arrive, and the pause gives a stray frame time to show up.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(sink.TakeFrames().empty());
    EXPECT_EQ(device.WriteTrigger(3), HrOk);
    ASSERT_TRUE(sink.WaitFrames(3, 5s));
    // Three frames are already there; this second pause would reveal a fourth.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(sink.TakeFrames().size(), 3u);
    device.StopCamera();
}

TEST_F(Device, AfterCloseEveryOperationFindsNoCamera)
{
    device.Close();
    int16_t t;
    EXPECT_EQ(device.WriteExposure(1), HrUnexpected);
    EXPECT_EQ(device.ReadTemperature(&t), HrUnexpected);
    EXPECT_EQ(device.StartCamera(0), HrUnexpected);
    EXPECT_EQ(device.IoControl(0, 6, 1, nullptr), HrUnexpected);
    // Not every call fails after the close: this one and the statistics still answer HrOk, the
    // latter with zero counts.
    EXPECT_EQ(device.IoControl14(1), HrOk);
    // The open device answers HrNotImpl to the same call, so the check for a closed camera comes
    // before the one for the capability.
    EXPECT_EQ(device.WriteHeat(1), HrUnexpected);
    EXPECT_FALSE(device.HasIoControl());
    gige::GigeStreamStatistics s;
    EXPECT_EQ(device.GetTransportStatistics(&s), HrOk);
    EXPECT_EQ(s.frames, 0u);
}

} // namespace
