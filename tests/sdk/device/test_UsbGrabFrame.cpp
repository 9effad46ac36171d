// The frame read's block plan and its state machine over scripted bulk reads.
#include "RecordingRig.h"

#include "sdk/device/GrabPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <thread>

using namespace pelmora;
using namespace pelmora::testing_rig;
using Kind = TransportCall::Kind;

namespace {

constexpr uint32_t kBlock = 1024;

ScriptedRead Bytes(uint32_t n, uint8_t first = 0)
{
    std::vector<uint8_t> d(n);
    std::iota(d.begin(), d.end(), first);
    return {UsbError::None, d, UsbError::None};
}
ScriptedRead Error(uint32_t e)
{
    return {e, {}, UsbError::None};
}

size_t Count(const RecordingTransport& t, Kind k)
{
    size_t n = 0;
    for (const TransportCall& c : t.Calls())
        n += c.kind == k;
    return n;
}

template <class Device> class GrabTest : public ::testing::Test {
protected:
    explicit GrabTest(bool bridge = false)
        : dev(nullptr, kBlock, 1, nullptr, nullptr, bridge ? u"0-1399" : u"0-4000", bridge ? 14 : 4,
              bridge)
    {
        UseRecording(dev, t);
        AnswerOpenExchange(t, bridge);
        EXPECT_EQ(dev.bOpenUSB(false), HrOk);
        t.ClearCalls();
    }
    int Grab(uint32_t frameLength, uint32_t timeoutMs = 200, Event* stop = nullptr)
    {
        return dev.UsbGrabFrame(dest.data(), dest.size(), stop, kBlock, frameLength, timeoutMs);
    }

    RecordingTransport t;
    Device dev;
    std::vector<uint8_t> dest = std::vector<uint8_t>(8 * kBlock);
};

class PlainGrab : public GrabTest<CUsb> {};
class BridgeGrab : public GrabTest<C2630> {
protected:
    BridgeGrab() : GrabTest<C2630>(true) {}
};

} // namespace

TEST(GrabPlan, PlainAndBridgePlans)
{
    const struct {
        uint32_t frame;
        BlockPlan plain, bridge;
    } cases[] = {
        {2048, {0, 3, 0}, {1, 3, 0}},              // exact: full blocks and a zero-length one
        {2500, {0, 3, 452}, {4, 4, 452}},          // a rest: behind the bridge one more block
        {3 * 16384, {0, 2, 16384}, {2, 2, 16384}}, // block 16384 x 2: aligned rest
    };
    for (const auto& c : cases) {
        const uint32_t block = c.frame == 3 * 16384 ? 2 * 16384 : kBlock;
        const BlockPlan p = PlainPlan(c.frame, block), b = BridgePlan(c.frame, block);
        EXPECT_EQ(p.blockCount, c.plain.blockCount) << c.frame;
        EXPECT_EQ(p.lastLength, c.plain.lastLength) << c.frame;
        EXPECT_EQ(b.mode, c.bridge.mode) << c.frame;
        EXPECT_EQ(b.blockCount, c.bridge.blockCount) << c.frame;
        EXPECT_EQ(b.lastLength, c.bridge.lastLength) << c.frame;
    }
    // Mode 4: the final data block is the one before the zero-length block.
    const BlockPlan b = BridgePlan(2500, kBlock);
    EXPECT_EQ(ExpectedBridgeLength(b, kBlock, 3), 452u);
    EXPECT_EQ(ExpectedBridgeLength(b, kBlock, 4), 0u);
    EXPECT_TRUE(BridgeShortAcceptable(b, 3, 452 - 32, 452));
    EXPECT_FALSE(BridgeShortAcceptable(b, 3, 452 - 33, 452));
    EXPECT_FALSE(BridgeShortAcceptable(b, 2, kBlock - 1, kBlock));
}

TEST_F(PlainGrab, FullBlocksAndAZeroLengthBlockCloseAnExactFrame)
{
    t.QueueRead(Bytes(kBlock, 0));
    t.QueueRead(Bytes(kBlock, 100));
    t.QueueRead(Bytes(0));
    EXPECT_EQ(Grab(2 * kBlock), Grab::Frame);
    EXPECT_EQ(dest[0], 0);
    EXPECT_EQ(dest[kBlock], 100);
    EXPECT_EQ(dest[2 * kBlock - 1], static_cast<uint8_t>(100 + kBlock - 1));
    EXPECT_EQ(dev.Packets(), 2u);
    // Every read asked for a whole block on the frame pipe.
    for (const TransportCall& c : t.Calls()) {
        if (c.kind == Kind::BeginRead) {
            EXPECT_EQ(c.length, kBlock);
            EXPECT_EQ(c.pipe, 1u);
        }
    }
}

TEST_F(PlainGrab, ABadBlockRereadsTheFrameOnceThenGivesUp)
{
    // The first try's third read is already in flight and starts the second try.
    for (ScriptedRead r : {Bytes(kBlock), Bytes(1000), Bytes(kBlock, 7), Bytes(kBlock), Bytes(452)})
        t.QueueRead(r);
    EXPECT_EQ(Grab(2500), Grab::Frame);
    EXPECT_EQ(dest[0], 7);
    EXPECT_EQ(dev.Retries(), 1u);
    EXPECT_EQ(dev.BadPackets(), 1u);

    for (ScriptedRead r : {Bytes(kBlock), Bytes(1000), Bytes(1000), Bytes(kBlock), Bytes(452)})
        t.QueueRead(r);
    EXPECT_EQ(Grab(2500), Grab::None);
    EXPECT_EQ(dev.BadPackets(), 3u);
    EXPECT_EQ(t.PendingReads(), 0u);
}

TEST_F(PlainGrab, AbortedReadGivesUpWithoutSpendingTheResetBudget)
{
    const int32_t budget = dev.ResetBudget();
    t.QueueRead(Error(UsbError::OperationAborted));
    t.QueueRead(Bytes(kBlock));
    t.QueueRead(Bytes(452));
    EXPECT_EQ(Grab(2500), Grab::None);
    EXPECT_EQ(dev.ResetBudget(), budget);
    EXPECT_EQ(Count(t, Kind::ResetPipe), 0u);
}

TEST_F(PlainGrab, TimeOuts)
{
    // Video mode with a no-packet time-out: -3, after aborting and resetting the pipe.
    dev.noPacketTimeout = 30;
    EXPECT_EQ(Grab(2500, 5000), Grab::NoPacket);
    EXPECT_EQ(Count(t, Kind::AbortPipe), 1u);
    EXPECT_EQ(Count(t, Kind::ResetPipe), 1u);
    EXPECT_EQ(t.PendingReads(), 0u);

    // Trigger mode waits the caller's time and gives up with 0.
    t.ClearCalls();
    dev.triggerMode = 1;
    EXPECT_EQ(Grab(2500, 30), Grab::None);
    EXPECT_EQ(t.PendingReads(), 0u);
}

TEST_F(PlainGrab, TransferErrorsResetThePipeOrReportTheLostDevice)
{
    const int32_t budget = dev.ResetBudget();
    t.QueueRead(Error(UsbError::IoDevice));
    t.QueueRead(Bytes(kBlock));
    t.QueueRead(Bytes(452));
    EXPECT_EQ(Grab(2500), Grab::None);
    EXPECT_EQ(dev.ResetBudget(), budget - 1);
    EXPECT_EQ(Count(t, Kind::ResetPipe), 1u);

    // A general failure on a device the link saw leave: lost.
    t.SetDeviceGone(true);
    t.QueueRead(Error(UsbError::GenFailure));
    EXPECT_EQ(Grab(2500), Grab::DeviceLost);
    EXPECT_TRUE(dev.IsDeviceLost(0)); // latched until the next open
}

TEST_F(PlainGrab, ResetBudgetRunsOut)
{
    for (int i = 0; i < 5; ++i) {
        t.QueueRead({UsbError::None, {}, UsbError::IoDevice}); // the read cannot even start
        EXPECT_EQ(Grab(2500), Grab::None) << i;
    }
    EXPECT_EQ(dev.ResetBudget(), 0);
    t.QueueRead({UsbError::None, {}, UsbError::IoDevice});
    EXPECT_EQ(Grab(2500), Grab::Failure);
}

TEST_F(PlainGrab, StopEventEndsTheWait)
{
    Event stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.Set();
    });
    t.QueueRead(Bytes(kBlock));
    EXPECT_EQ(Grab(2500, kInfiniteWait, &stop), Grab::None);
    stopper.join();
}

TEST_F(PlainGrab, NothingLandsBeyondTheCallersSizeEvenFromAnOverlongBlock)
{
    // The caller lends 2500 bytes of a larger allocation. Blocks are read straight into it where
    // a whole block fits; the last one does not, and arrives too long.
    std::fill(dest.begin(), dest.end(), 0xEE);
    for (ScriptedRead r : {Bytes(kBlock), Bytes(kBlock), Bytes(kBlock, 9), Bytes(kBlock, 1),
                           Bytes(kBlock, 3), Bytes(452, 5)})
        t.QueueRead(r);
    EXPECT_EQ(dev.UsbGrabFrame(dest.data(), 2500, nullptr, kBlock, 2500, 200), Grab::Frame);
    EXPECT_EQ(dev.BadPackets(), 1u);
    EXPECT_EQ(dest[0], 1);
    EXPECT_EQ(dest[kBlock], 3);
    EXPECT_EQ(dest[2 * kBlock], 5);
    EXPECT_TRUE(std::all_of(dest.begin() + 2500, dest.end(), [](uint8_t b) { return b == 0xEE; }));
}

TEST_F(PlainGrab, AReadIntoTheCallersFrameDoesNotOutliveTheCall)
{
    // Stopped while reads wait for data that never comes, with a wait too short to abort them:
    // once the drain's time is up they are cancelled, since they would write into a buffer the
    // caller takes back when the call returns.
    Event stop(true);
    EXPECT_EQ(Grab(2500, 100, &stop), Grab::Failure);
    EXPECT_EQ(t.PendingReads(), 0u);
    EXPECT_EQ(Count(t, Kind::AbortPipe), 1u);
}

TEST_F(PlainGrab, SizesAreCheckedBeforeAnyRead)
{
    EXPECT_EQ(Grab(static_cast<uint32_t>(dest.size()) + 1), Grab::Failure);
    EXPECT_EQ(dev.UsbGrabFrame(dest.data(), dest.size(), nullptr, kBlock + 1, 100, 10),
              Grab::Failure);
    EXPECT_EQ(Count(t, Kind::BeginRead), 0u);
}

TEST_F(BridgeGrab, FinalBlockUpTo32BytesShortThenTheRest)
{
    for (ScriptedRead r :
         {Bytes(kBlock), Bytes(kBlock), Bytes(452 - 32, 50), Bytes(32, 200), Bytes(0)})
        t.QueueRead(r);
    EXPECT_EQ(Grab(2500), Grab::Frame);
    EXPECT_EQ(dest[2 * kBlock], 50);
    EXPECT_EQ(dest[2 * kBlock + 420], 200);
    EXPECT_EQ(dev.BadPackets(), 0u);
}

TEST_F(BridgeGrab, FinalBlock33BytesShortIsBadAndRereadUpToThreeTimes)
{
    for (ScriptedRead r : {Bytes(kBlock), Bytes(kBlock), Bytes(452 - 33)})
        t.QueueRead(r);
    for (int i = 0; i < 3; ++i) {
        for (ScriptedRead r : {Bytes(kBlock), Bytes(kBlock), Bytes(452), Bytes(0)})
            t.QueueRead(r);
    }
    EXPECT_EQ(Grab(2500), Grab::Frame);
    EXPECT_EQ(dev.BadPackets(), 1u);
    EXPECT_EQ(dev.Retries(), 1u);
}
