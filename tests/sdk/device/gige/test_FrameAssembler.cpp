// Reassembly of stream packets into frames: baskets, loss requests, duplicates and delivery order.
#include "sdk/device/gige/FrameAssembler.h"
#include "sdk/device/gige/StreamWire.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

using namespace pelmora::gige;

namespace {

constexpr uint32_t kHeader = 16;
constexpr uint32_t kPayload = 8;

struct Recorder : AssemblerSink {
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> resends;
    std::vector<uint32_t> delivered;
    std::vector<std::string> contents; // payload bytes of each delivered frame
    std::vector<uint32_t> acks;

    void RequestResend(uint32_t fno, uint32_t first, uint32_t last) override
    {
        resends.emplace_back(fno, first, last);
    }
    void Deliver(uint32_t fno, std::span<GigePacket* const> packets, const FrameTarget*) override
    {
        delivered.push_back(fno);
        std::string s;
        for (const GigePacket* p : packets)
            s.append(reinterpret_cast<const char*>(p->payload), p->length);
        contents.push_back(s);
    }
    void Acknowledge(uint32_t fno) override { acks.push_back(fno); }
};

struct Assembler : ::testing::Test {
    Recorder sink;
    std::unique_ptr<FrameAssembler> a =
        FrameAssembler::Create(kHeader, kHeader + kPayload, 32, sink);

    // Packet pno of frame fno (of `total` packets): 8 payload bytes "f<fno>p<pno>" padded with '.'.
    void Packet(uint32_t fno, uint32_t pno, uint32_t total)
    {
        const int32_t slot = a->TakeSlot();
        ASSERT_GE(slot, 0);
        uint8_t* d = a->SlotData(slot);
        EncodeStreamHeader(d, kHeader, {fno, pno, total});
        char text[16];
        std::snprintf(text, sizeof text, "f%up%u........", fno, pno);
        std::memcpy(d + kHeader, text, kPayload);
        a->OnDatagram(slot, kHeader + kPayload);
    }
    void Frame(uint32_t fno, uint32_t total)
    {
        for (uint32_t p = 0; p < total; ++p)
            Packet(fno, p, total);
    }
    void Raw(std::vector<uint8_t> bytes)
    {
        const int32_t slot = a->TakeSlot();
        std::memcpy(a->SlotData(slot), bytes.data(), bytes.size());
        a->OnDatagram(slot, static_cast<uint32_t>(bytes.size()));
    }
    void Announce(uint32_t fno) { Raw(EncodeAnnouncement(fno)); }
};

TEST_F(Assembler, AFrameInOrderIsDeliveredWhole)
{
    a->SetWaitPercent(0);
    Frame(1, 3);
    ASSERT_EQ(sink.delivered, (std::vector<uint32_t>{1}));
    EXPECT_EQ(sink.contents[0], "f1p0....f1p1....f1p2....");
    EXPECT_EQ(sink.acks, (std::vector<uint32_t>{1}));
    EXPECT_TRUE(sink.resends.empty());
    EXPECT_EQ(a->Counters().received.load(), 3u);
}

TEST_F(Assembler, AMiddleLossIsRequestedAtTheNextPacketAndALateDuplicateDropped)
{
    Packet(1, 0, 6);
    Packet(1, 1, 6);
    // 2 and 3 lost: packet 4 asks for them at once.
    Packet(1, 4, 6);
    ASSERT_EQ(sink.resends.size(), 1u);
    EXPECT_EQ(sink.resends[0], std::make_tuple(1u, 2u, 3u));
    EXPECT_EQ(a->Counters().lost.load(), 2u);
    Packet(1, 2, 6);
    Packet(1, 4, 6); // a duplicate
    Packet(1, 3, 6);
    Packet(1, 5, 6);
    ASSERT_EQ(sink.delivered, (std::vector<uint32_t>{1}));
    EXPECT_EQ(sink.contents[0], "f1p0....f1p1....f1p2....f1p3....f1p4....f1p5....");
}

TEST_F(Assembler, ALossAtTheStartIsLeftToTheAnnouncement)
{
    Packet(1, 1, 4); // packet 0 missing: pno 1 does not ask
    Packet(1, 3, 4); // 2 missing: asked
    ASSERT_EQ(sink.resends.size(), 1u);
    EXPECT_EQ(sink.resends[0], std::make_tuple(1u, 2u, 2u));
    sink.resends.clear();
    Announce(1);
    // One request per missing run, the run before the last packet included.
    EXPECT_EQ(sink.resends,
              (std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{{1, 0, 0}, {1, 2, 2}}));
    EXPECT_EQ(a->Counters().acks.load(), 1u);
}

TEST_F(Assembler, AnAnnouncementAsksForEveryMissingRunOfFramesItCovers)
{
    Packet(2, 1, 8);
    Packet(2, 4, 8); // asks for 2..3 at once
    Packet(3, 0, 2);
    sink.resends.clear();
    Announce(2); // frame 3 is not covered yet
    EXPECT_EQ(sink.resends, (std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{
                                {2, 0, 0}, {2, 2, 3}, {2, 5, 7}}));
}

TEST_F(Assembler, WithWaitPercent100FramesLeaveInFrameOrder)
{
    a->SetWaitPercent(100);
    Packet(1, 0, 2);
    Frame(2, 2); // complete, but frame 1 is older
    EXPECT_TRUE(sink.delivered.empty());
    Packet(1, 1, 2);
    EXPECT_EQ(sink.delivered, (std::vector<uint32_t>{1, 2}));
}

TEST_F(Assembler, WithWaitPercent0EachFrameLeavesWhenCompleteAndOlderOnesAreDropped)
{
    a->SetWaitPercent(0);
    Packet(1, 0, 2);
    Frame(2, 2);
    EXPECT_EQ(sink.delivered, (std::vector<uint32_t>{2}));
    // Frame 1 is older than the last delivered one: its basket is given up.
    Packet(1, 1, 2);
    EXPECT_EQ(sink.delivered, (std::vector<uint32_t>{2}));
    EXPECT_EQ(a->Counters().frames.load(), 1u);
}

TEST_F(Assembler, WaitPercentHoldsBackOnlyForANearlyCompleteOlderFrame)
{
    a->SetWaitPercent(10); // frames of 20 packets: two missing packets still hold back
    for (uint32_t p = 0; p < 18; ++p)
        Packet(1, p, 20);
    Frame(2, 20);
    EXPECT_TRUE(sink.delivered.empty());
    Packet(1, 18, 20);
    Packet(1, 19, 20);
    EXPECT_EQ(sink.delivered, (std::vector<uint32_t>{1, 2}));

    for (uint32_t p = 0; p < 17; ++p) // three missing: too far from complete to wait for
        Packet(3, p, 20);
    Frame(4, 20);
    EXPECT_EQ(sink.delivered, (std::vector<uint32_t>{1, 2, 4}));
}

TEST_F(Assembler, PacketsThatCannotBelongAreDiscarded)
{
    a->SetWaitPercent(0);
    Frame(3, 1);
    const uint32_t discardedBefore = a->Counters().discarded.load();
    Packet(3, 0, 1);                    // already delivered
    Packet(2, 0, 1);                    // older than the last delivered
    Packet(4, 0, 33);                   // more packets than a frame can have
    Packet(4, 5, 5);                    // packet number beyond its frame
    Raw({'X', 'W'});                    // short
    Raw(std::vector<uint8_t>(20, 'Q')); // foreign
    EXPECT_EQ(sink.delivered, (std::vector<uint32_t>{3}));
    EXPECT_EQ(a->Counters().discarded.load() - discardedBefore, 6u);
    EXPECT_EQ(a->Counters().received.load(), 7u);
    // Every slot went back: a whole frame of 32 packets still fits, four times over.
    for (uint32_t f = 5; f < 9; ++f)
        Frame(f, 32);
    EXPECT_EQ(sink.delivered.size(), 5u);
}

TEST_F(Assembler, AFifthFrameInAssemblyIsDiscarded)
{
    a->SetWaitPercent(0);
    for (uint32_t f = 1; f <= 4; ++f)
        Packet(f, 0, 3);
    const uint32_t before = a->Counters().discarded.load();
    Packet(5, 0, 3);
    EXPECT_EQ(a->Counters().discarded.load(), before + 1);
    Packet(1, 1, 3);
    Packet(1, 2, 3);
    EXPECT_EQ(sink.delivered, (std::vector<uint32_t>{1}));
}

TEST_F(Assembler, AnOlderFrameThatNeverCompletesDoesNotStallTheStream)
{
    a->SetWaitPercent(100);
    Packet(1, 0, 2); // its second packet never comes
    Frame(2, 2);
    Frame(3, 2);
    Frame(4, 2);
    EXPECT_TRUE(sink.delivered.empty());
    // A fifth frame finds every basket busy, the newer ones complete: frame 1 is given up.
    Frame(5, 2);
    EXPECT_EQ(sink.delivered, (std::vector<uint32_t>{2, 3, 4, 5}));
}

TEST_F(Assembler, FourFramesThatNeverCompleteDoNotStallTheStream)
{
    // Each of frames 1..4 lost its last packet and the camera no longer holds them.
    for (uint32_t f = 1; f <= 4; ++f)
        Packet(f, 0, 2);
    Frame(5, 2); // the fifth frame in assembly is refused
    EXPECT_TRUE(sink.delivered.empty());
    Frame(6, 2);
    Frame(7, 2);
    EXPECT_EQ(sink.delivered, (std::vector<uint32_t>{6, 7}));
    EXPECT_EQ(sink.contents.back(), "f7p0....f7p1....");
    // A straggler of a frame given up is refused, not taken for a new frame.
    const uint64_t before = a->Counters().discarded.load();
    Packet(2, 1, 2);
    EXPECT_EQ(sink.delivered.size(), 2u);
    EXPECT_EQ(a->Counters().discarded.load(), before + 1);
}

TEST_F(Assembler, FlushGivesUpFramesInAssembly)
{
    Packet(1, 0, 2);
    a->Flush();
    Packet(1, 1, 2);
    EXPECT_TRUE(sink.delivered.empty());
    Packet(1, 0, 2);
    EXPECT_EQ(sink.delivered, (std::vector<uint32_t>{1}));
}

TEST(AssemblerSizes, SlotsAreRefusedBeyondTheirLimit)
{
    Recorder sink;
    EXPECT_EQ(FrameAssembler::Create(16, 8016, 0, sink), nullptr);
    EXPECT_EQ(FrameAssembler::Create(16, 8016, 1u << 20, sink), nullptr);
    EXPECT_NE(FrameAssembler::Create(16, 8016, 64, sink), nullptr);
}

} // namespace
