// Discovery: the engine on the loopback override, answers it keeps or ignores, the bounded and
// expiring camera map, and the pace of its requests.
#include "GigeRig.h"

#include "sdk/device/ModelRecord.h"
#include "sdk/device/gige/DiscoveryRules.h"
#include "sdk/device/gige/DiscoveryWire.h"
#include "sdk/device/gige/GMngr.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

using namespace pelmora;
using namespace pelmora::gige;
using namespace pelmora::testing_rig;
using namespace std::chrono_literals;

namespace {

std::vector<GigeDeviceRecord> Listed()
{
    std::vector<GigeDeviceRecord> out;
    gige_enum(out);
    return out;
}

TEST(GigeDiscovery, EmulatedCamerasAreFoundAndListedInIdOrder)
{
    // The cameras are handed over as 2, then 1, so the sorted list cannot simply be the order they
    // were given in.
    GigeRig rig({SmallCamera(2), SmallCamera(1)});
    ASSERT_EQ(rig.InitResult(), HrOk);
    ASSERT_TRUE(rig.Find(0));
    ASSERT_TRUE(rig.Find(1));
    const auto list = Listed();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, u"~EMUG-0001");
    EXPECT_EQ(list[1].id, u"~EMUG-0002");
    EXPECT_EQ(list[0].displayName, u"GigE G");
    ASSERT_NE(list[0].model, nullptr);
    EXPECT_EQ(list[0].model, list[1].model) << "equal descriptors share one model record";
    EXPECT_EQ(list[0].model->resolutions[1].width, 80u);
    EXPECT_EQ(rig.HotPlugs(), 2);
    // Later answers of the same cameras only refresh them.
    std::this_thread::sleep_for(300ms);
    // The count stays at one announcement for each camera, although both have kept answering in
    // the meantime.
    EXPECT_EQ(rig.HotPlugs(), 2);
    EXPECT_EQ(gige_find(""), nullptr);
    EXPECT_EQ(gige_find("EMUG-0009"), nullptr);
    // A second start keeps the engine and its cameras.
    EXPECT_EQ(gige_init({}), HrOk);
    EXPECT_EQ(Listed().size(), 2u);
}

TEST(GigeDiscovery, PayloadSizeFollowsTheAdapterMtu)
{
    {
        // The blocks end one rig before the next begins, since a second start would keep the
        // running engine along with its cameras.
        GigeRig rig({SmallCamera()}, 9000);
        const auto cam = rig.Find(0);
        ASSERT_TRUE(cam);
        EXPECT_EQ(cam->HeaderSize(), 16u);
        EXPECT_EQ(cam->PayloadSize(), 8000u);
    }
    {
        GigeRig rig({SmallCamera()}, 1500);
        const auto cam = rig.Find(0);
        ASSERT_TRUE(cam);
        // 1408 bytes with 16 of header and 28 of IPv4 and UDP headers make 1452, which fits into
        // 1500.
        EXPECT_EQ(cam->PayloadSize(), 1408u);
    }
    {
        auto spec = SmallCamera();
        spec.headerKind = 1;
        GigeRig rig({spec}, 8044); // 16 + 8028 would do for kind 0, not for 18-byte headers
        const auto cam = rig.Find(0);
        ASSERT_TRUE(cam);
        EXPECT_EQ(cam->HeaderSize(), 18u);
        // With 18-byte headers a payload of 8000 needs 18 + 8000 + 28 = 8046 bytes, two more than
        // the MTU, so the size drops to 4000.
        EXPECT_EQ(cam->PayloadSize(), 4000u);
    }
}

TEST(GigeDiscovery, WithoutAUsableAdapterNoCameraIsListed)
{
    // An MTU of 1400 cannot carry even the 1408-byte payload, so the adapter is passed over and
    // the start reports that no interface is left.
    GigeRig rig({SmallCamera()}, 1400);
    EXPECT_EQ(rig.InitResult(), HrNoInterface);
    EXPECT_FALSE(gige_running());
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(gige_find(rig.IdOf(0)), nullptr);
}

TEST(GigeDiscovery, ACameraThatLeavesIsDroppedUnlessHeld)
{
    GigeRig rig({SmallCamera(1), SmallCamera(2)});
    // Holding this pointer is what keeps the second camera in the map after it has gone silent; it
    // is marked as disconnected instead.
    auto held = rig.Find(1);
    ASSERT_TRUE(held);
    ASSERT_TRUE(rig.Find(0));
    rig.Server().Unplug(0);
    rig.Server().Unplug(1);
    // The two cameras were last heard at slightly different times, so each is found gone on
    // its own pass, and the departure is announced after the map has changed.
    ASSERT_TRUE(WaitUntil(
        [&] { return Listed().size() == 1 && held->Disconnected() && rig.HotPlugs() >= 3; }, 7s));
    // Two arrivals and one departure make three announcements; the held camera's loss adds none.
    EXPECT_EQ(Listed()[0].id, u"~EMUG-0002") << "an open camera stays";
    EXPECT_EQ(rig.HotPlugs(), 3) << "the departure is announced once";
}

TEST(GigeDiscovery, IdleDiscoveryBacksOff)
{
    // Port 0 lets the system pick a free one. This socket receives the requests but does not
    // reply, so discovery stays idle and its pauses keep doubling from 10 ms.
    UdpSocket responder = socknew(MakeSockaddr("127.0.0.1", 0));
    ASSERT_TRUE(responder.Valid());
    GigeAdapterOverride o;
    o.discoveryPort = responder.Local().Port();
    SetGigeAdapterOverride(o);
    ASSERT_EQ(gige_init({}), HrOk);
    int requests = 0;
    const auto end = std::chrono::steady_clock::now() + 1500ms;
    while (std::chrono::steady_clock::now() < end) {
        // The short poll limit lets the loop notice its end time during the long gaps between
        // requests.
        pollfd p{responder.Fd(), POLLIN, 0};
        if (poll(&p, 1, 20) <= 0)
            continue;
        uint8_t buf[64];
        const ssize_t n = recv(responder.Fd(), buf, sizeof buf, 0);
        if (n == 30 && IsDiscoveryDatagram({buf, 30}))
            ++requests;
    }
    gige_fini();
    // The override outlives the engine, so it is removed here or the next test would search on
    // this port.
    SetGigeAdapterOverride(std::nullopt);
    // 0, 10, 30, 70, 150, 310, 630 and 1270 ms: eight, not a hundred and fifty.
    EXPECT_GE(requests, 6);
    EXPECT_LE(requests, 10);
}

// Answers handed to the engine directly, without a network in between.
struct Answers : ::testing::Test {
    // The counter stands before the engine because the engine's callback increments it through the
    // fixture.
    int hotPlugs = 0;
    GMngr engine{[this] { ++hotPlugs; }};
    GigeAdapter adapter;
    SockAddr sender = MakeSockaddr("10.1.2.3", 59018);

    // The adapter needs an MTU large enough for a payload, or its answers would yield no camera.
    void SetUp() override { adapter.record.mtu = 1500; }
    GCamInfo Camera(const std::string& id)
    {
        GCamInfo i;
        i.kind = 1;
        i.id = id;
        i.ip = "10.1.2.3";
        i.model = "GX";
        i.bayer = 1;
        i.resolutions = {{64, 48, 1, 1, 30}};
        i.capabilities = {{11, 10, 100000, 1000}};
        return i;
    }
    void Hand(const GCamInfo& info)
    {
        const auto d = EncodeDiscoveryAnswer(info);
        // Unpack expects the datagram without its first four bytes, so they are skipped.
        engine.Unpack({d.data() + 4, d.size() - 4}, adapter, sender);
    }
    std::vector<GigeDeviceRecord> List()
    {
        std::vector<GigeDeviceRecord> out;
        engine.Enum(out);
        return out;
    }
};

TEST_F(Answers, AnAnswerWithoutIdIsKeyedByItsSender)
{
    GCamInfo i = Camera("");
    // With the address empty too, the sender's address fills both fields and becomes the key.
    i.ip.clear();
    Hand(i);
    ASSERT_EQ(List().size(), 1u);
    EXPECT_EQ(List()[0].id, u"~10.1.2.3");
    EXPECT_TRUE(engine.Find("10.1.2.3"));
    // The repeated answer resolves to the same key, so it refreshes the entry and is not announced
    // again.
    Hand(i);
    EXPECT_EQ(hotPlugs, 1);
}

TEST_F(Answers, AnswersThatMakeNoCameraAreIgnored)
{
    GCamInfo kind2 = Camera("K2");
    kind2.headerKind = 2;
    Hand(kind2);
    GCamInfo colourAsMono = Camera("CM");
    colourAsMono.bayer = 4;
    Hand(colourAsMono);
    const uint8_t junk[] = {1, 9, 9, 9};
    engine.Unpack(junk, adapter, sender);
    // An empty datagram has to be ignored as well, without reading a first byte.
    engine.Unpack({}, adapter, sender);
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(hotPlugs, 0);
    GCamInfo mono = Camera("MONO");
    mono.flags = ModelFlag::Mono;
    Hand(mono);
    ASSERT_EQ(List().size(), 1u);
    // The answer came with code 1; its mono flag had it replaced by 4, the code that was refused
    // above without the flag.
    EXPECT_EQ(engine.Find("MONO")->Info().bayer, 4);
}

TEST_F(Answers, TheMapIsBounded)
{
    for (int n = 0; n < 70; ++n)
        Hand(Camera("C" + std::to_string(n)));
    EXPECT_EQ(List().size(), kMaxGigeCameras);
    // Answers beyond the limit are dropped silently: the 70 distinct ids cause no more
    // announcements than there are places.
    EXPECT_EQ(hotPlugs, static_cast<int>(kMaxGigeCameras));
}

TEST_F(Answers, ALongIdIsFoundByItsListedForm)
{
    const std::string id(80, 'q');
    Hand(Camera(id));
    ASSERT_EQ(List().size(), 1u);
    EXPECT_TRUE(engine.Find(id));
    // The list shows "~" and the first 62 characters, so an id taken from it is shorter than the
    // real one. Both forms must lead to the camera.
    EXPECT_TRUE(engine.Find(std::string(62, 'q')));
}

} // namespace
