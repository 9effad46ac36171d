// The numbered command channel of one camera, driven step by step as the engine thread drives it,
// against a plain socket standing in for the camera.
#include "sdk/device/gige/CommandWire.h"
#include "sdk/device/gige/EngineWaker.h"
#include "sdk/device/gige/GCam.h"

#include <gtest/gtest.h>

#include <future>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace pelmora;
using namespace pelmora::gige;
using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<uint8_t>;

struct CommandChannel : ::testing::Test {
    UdpSocket camera = socknew(MakeSockaddr("127.0.0.1", 0));
    std::shared_ptr<EngineWaker> waker = std::make_shared<EngineWaker>();
    std::unique_ptr<GCam> cam;
    SockAddr host;
    uint64_t t = 1000000;

    void SetUp() override
    {
        ASSERT_TRUE(camera.Valid());
        AdapterRecord adapter;
        adapter.address = MakeSockaddr("127.0.0.1", 0);
        adapter.mtu = 1500;
        GCamInfo info;
        info.kind = 1;
        info.id = "FAKE";
        info.ip = "127.0.0.1";
        info.model = "FAKE";
        info.commandPort = camera.Local().Port();
        cam = std::make_unique<GCam>(adapter, 16, 1408, info, nullptr, waker);
        ASSERT_GE(cam->CommandFd(), 0);
    }

    // The next datagram the camera received (empty when none came).
    Bytes Received()
    {
        pollfd p{camera.Fd(), POLLIN, 0};
        poll(&p, 1, 200);
        uint8_t buf[1600];
        host.length = sizeof host.storage;
        const ssize_t n =
            recvfrom(camera.Fd(), buf, sizeof buf, MSG_DONTWAIT, host.Raw(), &host.length);
        return n > 0 ? Bytes(buf, buf + n) : Bytes{};
    }
    bool NothingReceived()
    {
        pollfd p{camera.Fd(), POLLIN, 0};
        return poll(&p, 1, 20) == 0;
    }
    // The camera answers; the engine reads it.
    void Answer(const Bytes& d)
    {
        ASSERT_GT(socksendto(camera, d, host), 0);
        pollfd p{cam->CommandFd(), POLLIN, 0};
        poll(&p, 1, 200);
        cam->OnReadable(t);
    }
    static uint32_t Word(const Bytes& d, size_t at)
    {
        return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24;
    }
};

TEST_F(CommandChannel, TwoQuickCommandsLeaveOneAfterTheOtherWithConsecutiveNumbers)
{
    cam->Put(11, 5000);
    cam->Put(12, 200);
    uint64_t wakes = 0;
    ASSERT_EQ(read(waker->Fd(), &wakes, sizeof wakes), 8);
    EXPECT_EQ(wakes, 1u) << "only the command entering an empty queue wakes the engine";

    cam->SendNextCommand(t);
    const Bytes first = Received();
    // 28 bytes of command, zero-padded to 30.
    Bytes want = EncodeCommand(11, 0, {5000, 0, 0, 0});
    want.resize(30, 0);
    EXPECT_EQ(first, want);
    cam->SendNextCommand(t);
    EXPECT_TRUE(NothingReceived()) << "the second command waits for the first's answer";

    Answer(EncodeResponse(0, 11, Bytes{0x88, 0x13, 0, 0}));
    const Bytes second = Received();
    ASSERT_EQ(second.size(), 30u);
    EXPECT_EQ(Word(second, 4), 12u);
    EXPECT_EQ(Word(second, 8), 1u);
    // The answer to a fire-and-forget command is kept as that id's value.
    int32_t v = 0;
    ASSERT_EQ(cam->GetValue(11, &v), HrOk);
    EXPECT_EQ(v, 5000);
    EXPECT_EQ(cam->GetValue(99, &v), HrInvalidArg);
}

TEST_F(CommandChannel, AnAnswerWithAnotherNumberIsIgnoredAndTheCommandResentAfter50Ms)
{
    cam->Put(15, 3);
    cam->SendNextCommand(t);
    const Bytes sent = Received();
    Answer(EncodeResponse(7, 15, Bytes{3}));
    EXPECT_TRUE(NothingReceived());
    cam->Supervise(t + 49);
    EXPECT_TRUE(NothingReceived());
    cam->Supervise(t + 50);
    EXPECT_EQ(Received(), sent);
    int32_t v = 0;
    EXPECT_EQ(cam->GetValue(15, &v), HrInvalidArg);
}

TEST_F(CommandChannel, ACommandIsDroppedAtItsThirdExpiryAndTheQueueMovesOn)
{
    cam->Put(11, 1);
    cam->Put(12, 2);
    cam->SendNextCommand(t);
    const Bytes sent = Received();
    cam->Supervise(t + 50);
    EXPECT_EQ(Received(), sent);
    cam->Supervise(t + 100);
    EXPECT_EQ(Received(), sent);
    cam->Supervise(t + 150);
    const Bytes next = Received();
    ASSERT_EQ(next.size(), 30u);
    EXPECT_EQ(Word(next, 4), 12u);
}

TEST_F(CommandChannel, AWaitingCallerTimesOutFromItsOwnSendingNotFromQueueing)
{
    cam->Put(11, 1); // in flight ahead of the question
    cam->SendNextCommand(t);
    Received();
    auto answer = std::async(std::launch::async, [&] {
        std::vector<uint8_t> out;
        return cam->Get(54, {0, 7, 0, 0}, out);
    });
    std::this_thread::sleep_for(200ms); // longer than a command's time-out, still queued
    cam->Supervise(t + 50);
    cam->Supervise(t + 100);
    cam->Supervise(t + 150); // the first is dropped: the question leaves now
    Received();
    Received();
    const Bytes question = Received();
    ASSERT_EQ(question.size(), 30u);
    EXPECT_EQ(Word(question, 4), 54u);
    EXPECT_EQ(answer.wait_for(0ms), std::future_status::timeout);
    cam->Supervise(t + 200);
    cam->Supervise(t + 250);
    cam->Supervise(t + 300);
    EXPECT_EQ(answer.get(), HrRpcTimeout);
}

TEST_F(CommandChannel, AGetReturnsTheResponseData)
{
    auto answer = std::async(std::launch::async, [&] {
        std::vector<uint8_t> out;
        const HRESULT hr = cam->Get(59, {}, out);
        return std::make_pair(hr, out);
    });
    // The question is queued from the other thread: send it once it is there.
    const auto sent = [&] {
        for (int i = 0; i < 100; ++i) {
            cam->SendNextCommand(t);
            pollfd p{camera.Fd(), POLLIN, 0};
            if (poll(&p, 1, 10) > 0)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(sent());
    const Bytes question = Received();
    Answer(EncodeResponse(Word(question, 8), 59,
                          Bytes{'o', 'k', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    const auto [hr, out] = answer.get();
    ASSERT_EQ(hr, HrOk);
    ASSERT_EQ(out.size(), 18u);
    EXPECT_EQ(out[0], 'o');
    EXPECT_EQ(out[17], 16);
}

TEST_F(CommandChannel, EventsAndNotificationsAreAcknowledgedWithTheirOwnHead)
{
    cam->Put(1, 0);
    cam->SendNextCommand(t);
    Received(); // the camera now knows where the host is
    Answer(EncodeEvent(0x4001, 9));
    Bytes ack = {'X', 'W', 0, 'A'};
    ack.resize(30, 0);
    EXPECT_EQ(Received(), ack);
    Answer(EncodeNotification(35, -41));
    EXPECT_EQ(Received(), ack);
    int32_t v = 0;
    ASSERT_EQ(cam->GetValue(35, &v), HrOk);
    EXPECT_EQ(v, -41);
}

TEST_F(CommandChannel, ASilentCameraIsNoticedAfterFourSeconds)
{
    const uint64_t heard = cam->LastHeard();
    cam->Supervise(heard + 4000);
    EXPECT_FALSE(cam->Disconnected());
    cam->Supervise(heard + 4001);
    EXPECT_TRUE(cam->Disconnected());
    cam->Heard(heard + 4002);
    EXPECT_FALSE(cam->Disconnected());
}

// The engine reads its clock before it reads the sockets, so a camera can be stamped a moment
// after the `now` it is then supervised with: that is no silence at all.
TEST_F(CommandChannel, ACameraHeardAfterTheEnginesClockIsNotLost)
{
    const uint64_t heard = cam->LastHeard();
    cam->Supervise(heard - 1);
    EXPECT_FALSE(cam->Disconnected());
}

TEST_F(CommandChannel, StreamParametersAndOversizedPayloads)
{
    EXPECT_EQ(cam->Put(0x20000001, 5), HrOk);          // ignored
    EXPECT_EQ(cam->Put(kParamWaitPercent, 100), HrOk); // no stream: nothing to apply
    cam->SendNextCommand(t);
    EXPECT_TRUE(NothingReceived());
    EXPECT_EQ(cam->PutBytes(59, Bytes(kMaxCommandBytes + 1, 1)), HrInvalidArg);
    EXPECT_EQ(cam->PutBytes(59, Bytes(kMaxCommandBytes, 1)), HrOk);
    cam->SendNextCommand(t);
    EXPECT_EQ(Received().size(), 1500u);
}

TEST_F(CommandChannel, AbandonedCommandsEndAtOnce)
{
    cam->Abandon();
    std::vector<uint8_t> out;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(cam->Get(59, {}, out), HrRpcTimeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

} // namespace
