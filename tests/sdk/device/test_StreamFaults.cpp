// Faults on a fixed schedule: every one ends in its reported result within a deadline, never in a
// hang.
#include "EmulatedRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using namespace pelmora;
using namespace pelmora::testing_rig;
using emu::Fault;
using emu::FaultKind;

namespace {

// Events the device raised, as the camera object's handler would see them.
struct FaultEventSink {
    std::vector<uint32_t> ids;
    static void On(void* ctx, const DeviceEventRecord& r)
    {
        static_cast<FaultEventSink*>(ctx)->ids.push_back(r.id);
    }
};

class StreamFaults : public ::testing::Test {
protected:
    void Open(const char* letter, std::vector<Fault> faults)
    {
        rig_ = std::make_unique<EmulatedRig>(letter);
        rig_->Faults(0, std::move(faults));
        model_ = rig_->Open(0);
        ASSERT_TRUE(model_);
        model_->Device().eventSink = {&FaultEventSink::On, &sink_};
        ASSERT_EQ(StartLikeTheCameraObject(*model_, 0), HrOk);
        buffer_.resize(model_->Profile().largestFrameBuffer);
    }
    int Grab(GrabbedFrame* f = nullptr)
    {
        GrabbedFrame local;
        const auto start = std::chrono::steady_clock::now();
        const int r =
            model_->GrabOneFrame(buffer_.data(), buffer_.size(), nullptr, 0, f ? f : &local);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        return r;
    }

    // The sink outlives the device, whose close may still raise events.
    FaultEventSink sink_;
    std::unique_ptr<EmulatedRig> rig_;
    std::unique_ptr<UsbCameraModel> model_;
    std::vector<uint8_t> buffer_;
};

} // namespace

TEST_F(StreamFaults, DisconnectIsReportedAsDeviceLost)
{
    Open("G", {{1, FaultKind::Disconnect, 0}});
    EXPECT_EQ(Grab(), Grab::Frame);
    EXPECT_EQ(Grab(), Grab::DeviceLost);
    EXPECT_EQ(Grab(), Grab::DeviceLost);
    // Requests now fail as a lost device and tell the camera object once each.
    EXPECT_EQ(model_->Device().WriteGain(300), HrDeviceLost);
    EXPECT_EQ(sink_.ids, std::vector<uint32_t>{kEventDeviceLost});
}

TEST_F(StreamFaults, NoPacketTimeoutInVideoModeThenTheStreamGoesOn)
{
    Open("G", {{1, FaultKind::Timeout, 600}});
    // The first frame draws the picture, which may take longer than the wait.
    EXPECT_EQ(Grab(), Grab::Frame);
    model_->Device().noPacketTimeout = 200;
    EXPECT_EQ(Grab(), Grab::NoPacket);
    GrabbedFrame f;
    EXPECT_EQ(Grab(&f), Grab::Frame);
    EXPECT_EQ(f.stamp.sequence, 2u);
}

TEST_F(StreamFaults, StallResetsThePipeAndTheNextFrameComes)
{
    Open("A", {{1, FaultKind::Stall, 1000000}});
    EXPECT_EQ(Grab(), Grab::Frame);
    const int32_t budget = model_->Device().ResetBudget();
    EXPECT_EQ(Grab(), Grab::None);
    EXPECT_EQ(model_->Device().ResetBudget(), budget - 1);
    EXPECT_EQ(Grab(), Grab::Frame);
    EXPECT_EQ(model_->Device().ResetBudget(), budget);
}

TEST_F(StreamFaults, ShortBlockRereadsTheFrameOnce)
{
    // Frame 1 ends one and a half blocks in: the short block is refused and
    // the reads in flight become the start of the next frame.
    Open("G", {{1, FaultKind::ShortBlock, 0x80000 + 0x40000}});
    EXPECT_EQ(Grab(), Grab::Frame);
    GrabbedFrame f;
    EXPECT_EQ(Grab(&f), Grab::Frame);
    EXPECT_EQ(f.stamp.sequence, 2u);
    EXPECT_EQ(model_->Device().Retries(), 1u);
    EXPECT_EQ(model_->Device().BadPackets(), 1u);
}

TEST_F(StreamFaults, BridgeAcceptsAFinalBlockUpTo32BytesShort)
{
    Open("E", {{1, FaultKind::BridgeShort, 32}});
    GrabbedFrame f;
    EXPECT_EQ(Grab(&f), Grab::Frame);
    const std::vector<uint8_t> whole(buffer_.begin(), buffer_.begin() + f.bytes);
    // The split frame is put together byte for byte (the picture stands still).
    std::fill(buffer_.begin(), buffer_.end(), 0);
    EXPECT_EQ(Grab(&f), Grab::Frame);
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), buffer_.begin()));
    EXPECT_EQ(model_->Device().BadPackets(), 0u);
    EXPECT_EQ(Grab(), Grab::Frame);
}

TEST_F(StreamFaults, BridgeRefusesAFinalBlock33BytesShort)
{
    Open("E", {{1, FaultKind::BridgeShort, 33}});
    EXPECT_EQ(Grab(), Grab::Frame);
    EXPECT_EQ(Grab(), Grab::Frame); // re-read within the bridge's three attempts
    EXPECT_GE(model_->Device().BadPackets(), 1u);
    EXPECT_GE(model_->Device().Retries(), 1u);
    EXPECT_EQ(Grab(), Grab::Frame);
}
