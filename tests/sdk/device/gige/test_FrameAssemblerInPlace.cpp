// Payloads received straight into a lent frame buffer: batches in order, reordered, with losses,
// duplicates, announcements and frames given up, each against the same datagrams taken one by one
// into slots, and against the frame bytes written out by hand.
#include "sdk/device/gige/FrameAssembler.h"
#include "sdk/device/gige/StreamWire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

using namespace pelmora::gige;

namespace {

// Replays scripted datagram batches through a FrameAssembler twice, once with a sink that lends
// frame buffers and once with one that lends none, and demands the same outcome from both. Scripts
// become wire bytes, ReadBatch or the slot loop in Play feeds them in, and Lender records what
// comes out. Lender also tracks which buffers are out, so a buffer returned twice or never
// returned fails the test. The remaining tests drive ReadBatch directly to check how much is
// received in place, an exhausted pool and a flush.
constexpr uint32_t kInPlacePayload = 8;
// Also sizes the lent buffers: 32 packets of 8 bytes make 256 bytes, so a frame of kMaxnum packets
// fills one exactly.
constexpr uint32_t kMaxnum = 32;

using Datagram = std::vector<uint8_t>;
using Resend = std::tuple<uint32_t, uint32_t, uint32_t>;

// Packet pno of frame fno: 8 payload bytes "f<fno>p<pno>" padded with '.'.
Datagram Packet(uint32_t header, uint32_t fno, uint32_t pno, uint32_t total)
{
    Datagram d(header + kInPlacePayload);
    EncodeStreamHeader(d.data(), header, {fno, pno, total});
    char text[16];
    // The eight dots guarantee at least 8 characters to copy whatever the numbers are: frame 1
    // packet 0 gives "f1p0....", frame 7 packet 31 gives "f7p31...".
    std::snprintf(text, sizeof text, "f%up%u........", fno, pno);
    std::memcpy(d.data() + header, text, kInPlacePayload);
    return d;
}

// What a stream's owner sees: frames (their bytes as the device puts them together), requests
// and counters.
struct Outcome {
    std::vector<uint32_t> delivered;
    std::vector<std::string> contents;
    std::vector<Resend> resends;
    std::vector<uint32_t> acks;
    uint64_t received = 0;
    uint64_t lost = 0;
    uint32_t discarded = 0;
    uint32_t announcements = 0;
    // Compares member by member, so the order of frames and resend requests counts, not just their
    // number.
    bool operator==(const Outcome&) const = default;
};

// A sink that lends buffers from a small pool (or none), and puts delivered frames together
// as the device does: payloads one after the other, those already in place left where they are.
struct Lender : AssemblerSink {
    explicit Lender(bool lend) : lend(lend), pool(6, std::vector<uint8_t>(kMaxnum * kInPlacePayload)), out(6)
    {
    }

    void RequestResend(uint32_t fno, uint32_t first, uint32_t last) override
    {
        seen.resends.emplace_back(fno, first, last);
    }
    void Deliver(uint32_t fno, std::span<GigePacket* const> packets,
                 const FrameTarget* target) override
    {
        seen.delivered.push_back(fno);
        std::string s;
        if (target == nullptr) {
            for (const GigePacket* p : packets)
                s.append(reinterpret_cast<const char*>(p->payload), p->length);
        } else {
            uint8_t* data = target->data;
            uint64_t at = 0;
            for (const GigePacket* p : packets) {
                // The right place for a payload is the sum of the lengths before it, so with
                // 8-byte payloads packet 3 belongs at data + 24. One found there was received in
                // place; another may still lie elsewhere in this same buffer, hence memmove rather
                // than memcpy.
                if (p->payload == data + at)
                    ++inPlace;
                else
                    std::memmove(data + at, p->payload, p->length);
                at += p->length;
            }
            // The bytes are copied out before the buffer is returned, because TakeTarget may lend
            // it again and overwrite it.
            s.assign(reinterpret_cast<const char*>(data), at);
            Return(*target);
        }
        seen.contents.push_back(s);
    }
    void Acknowledge(uint32_t fno) override { seen.acks.push_back(fno); }
    bool TakeTarget(FrameTarget& t) override
    {
        if (!lend)
            return false;
        for (uint32_t i = 0; i < pool.size(); ++i) {
            if (!out[i]) {
                out[i] = true;
                ++lent;
                // The fill makes a payload that was never written show up as '#' in the frame's
                // contents instead of as leftovers from an earlier frame.
                std::fill(pool[i].begin(), pool[i].end(), '#');
                t = {pool[i].data(), pool[i].size(), i};
                return true;
            }
        }
        return false;
    }
    void GiveTarget(const FrameTarget& t) override
    {
        // Counts only buffers handed back without a delivery; Deliver calls Return directly and
        // leaves this count alone.
        ++givenBack;
        Return(t);
    }
    // Takes back a buffer from either route, delivered or given up. The id is the pool index set
    // by TakeTarget, and the buffer must be marked as out and still have its original address.
    void Return(const FrameTarget& t)
    {
        ASSERT_LT(t.id, out.size());
        ASSERT_TRUE(out[t.id]) << "a buffer came back twice";
        ASSERT_EQ(t.data, pool[t.id].data());
        out[t.id] = false;
    }
    size_t Outstanding() const { return static_cast<size_t>(std::count(out.begin(), out.end(), true)); }

    const bool lend;
    std::vector<std::vector<uint8_t>> pool;
    std::vector<bool> out;
    Outcome seen;
    size_t lent = 0;
    size_t givenBack = 0;
    size_t inPlace = 0;
};

// Reads the datagrams as one batch the way the kernel scatters them: the header into the slot,
// the rest to the place planned for that datagram (or all of it into the slot).
void ReadBatch(FrameAssembler& a, const std::vector<Datagram>& datagrams)
{
    // The order matters: the batch is opened, a slot and then a place are taken for each datagram,
    // and OnBatch comes last. NextPlace is asked without any knowledge of the datagram, so a
    // reordered or lost packet puts other bytes in the planned place, which OnBatch has to sort
    // out.
    a.BeginBatch();
    std::vector<ReceivedDatagram> batch;
    for (const Datagram& d : datagrams) {
        ReceivedDatagram r;
        r.slot = a.TakeSlot();
        ASSERT_GE(r.slot, 0);
        r.place = a.NextPlace();
        r.length = static_cast<uint32_t>(d.size());
        if (r.place.data != nullptr) {
            // A datagram shorter than the header goes entirely into the slot, leaving zero bytes
            // for the place.
            const size_t head = std::min<size_t>(d.size(), a.HeaderSize());
            std::memcpy(a.SlotData(r.slot), d.data(), head);
            std::memcpy(r.place.data, d.data() + head, d.size() - head);
        } else {
            std::memcpy(a.SlotData(r.slot), d.data(), d.size());
        }
        batch.push_back(r);
    }
    a.OnBatch(batch);
}

// The in-place count stays outside Outcome because it differs between the two roads by design,
// while Outcome must be equal.
struct Played {
    Outcome outcome;
    size_t inPlace = 0;
};

// Runs one script through a fresh assembler. With `lend` the datagrams go in as batches; without
// it the batch borders are ignored and each datagram is handled before the next one is read.
Played Play(uint32_t header, bool lend, uint32_t waitPercent,
         const std::vector<std::vector<Datagram>>& batches)
{
    Lender sink(lend);
    auto a = FrameAssembler::Create(header, header + kInPlacePayload, kMaxnum, sink);
    a->SetWaitPercent(waitPercent);
    for (const auto& b : batches) {
        if (lend) {
            ReadBatch(*a, b);
        } else {
            for (const Datagram& d : b) {
                const int32_t slot = a->TakeSlot();
                std::memcpy(a->SlotData(slot), d.data(), d.size());
                a->OnDatagram(slot, static_cast<uint32_t>(d.size()));
            }
        }
    }
    // Frames still in assembly hold their buffers until the flush, so the check for outstanding
    // buffers is only meaningful after it.
    a->Flush();
    EXPECT_EQ(sink.Outstanding(), 0u) << "a lent buffer never came back";
    Played r;
    r.outcome = sink.seen;
    r.outcome.received = a->Counters().received.load();
    r.outcome.lost = a->Counters().lost.load();
    r.outcome.discarded = a->Counters().discarded.load();
    r.outcome.announcements = a->Counters().acks.load();
    r.inPlace = sink.inPlace;
    return r;
}

struct Case {
    const char* name;
    uint32_t waitPercent;
    // Frame fno, packet pno of total; fno 0 is an announcement of frame `total` (padded to 30
    // bytes, as it comes from a camera).
    std::vector<std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>> batches;
    std::vector<std::string> contents;
    std::vector<Resend> resends;
    uint32_t discarded;
    bool someInPlace;
};

const std::string kFrame1of6 = "f1p0....f1p1....f1p2....f1p3....f1p4....f1p5....";

// Every script opens with a batch of first packets only, so the frame is known before later
// packets are planned. In the reordered case packet 2 follows 0 and asks for 1..1, then packet 4
// asks for 3..3. In the announcement case 2..3 is requested, and packet 3 arriving before 2 asks
// for 2..2 again. The duplicate is dropped without counting as discarded, whereas the two packets
// of the frame given up do count.
const Case kCases[] = {
    {"in order", 1, {{{1, 0, 6}}, {{1, 1, 6}, {1, 2, 6}, {1, 3, 6}, {1, 4, 6}, {1, 5, 6}}},
     {kFrame1of6}, {}, 0, true},
    {"reordered within a batch", 1,
     {{{1, 0, 6}}, {{1, 2, 6}, {1, 1, 6}, {1, 4, 6}, {1, 3, 6}, {1, 5, 6}}},
     {kFrame1of6}, {{1, 1, 1}, {1, 3, 3}}, 0, true},
    {"a loss repaired by a resend in the next batch", 1,
     {{{1, 0, 6}}, {{1, 1, 6}, {1, 3, 6}, {1, 4, 6}, {1, 5, 6}}, {{1, 2, 6}}},
     {kFrame1of6}, {{1, 2, 2}}, 0, true},
    {"a duplicate and the next frame within a batch", 0,
     {{{1, 0, 3}}, {{1, 1, 3}, {1, 1, 3}, {1, 2, 3}, {2, 0, 3}, {2, 1, 3}}, {{2, 2, 3}}},
     {"f1p0....f1p1....f1p2....", "f2p0....f2p1....f2p2...."}, {}, 0, true},
    {"an announcement where a packet was expected", 1,
     {{{1, 0, 4}}, {{1, 1, 4}, {0, 0, 1}}, {{1, 3, 4}, {1, 2, 4}}},
     {"f1p0....f1p1....f1p2....f1p3...."}, {{1, 2, 3}, {1, 2, 2}}, 0, true},
    {"a frame given up while later packets of it wait in its buffer", 0,
     {{{1, 0, 4}}, {{2, 0, 1}, {1, 2, 4}, {1, 1, 4}}}, {"f2p0...."}, {}, 2, false},
    {"an older frame completing while a newer one waits for it", 100,
     {{{1, 0, 4}, {2, 0, 2}}, {{2, 1, 2}, {1, 2, 4}, {1, 1, 4}, {1, 3, 4}}},
     {"f1p0....f1p1....f1p2....f1p3....", "f2p0....f2p1...."}, {{1, 1, 1}}, 0, true},
};

TEST(AssemblerInPlace, BatchesGiveTheFramesRequestsAndCountersOfTheSlotRoad)
{
    for (const uint32_t header : {16u, 18u}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + ", header " + std::to_string(header));
            std::vector<std::vector<Datagram>> batches;
            for (const auto& b : c.batches) {
                batches.emplace_back();
                for (const auto& [fno, pno, total] : b)
                {
                    Datagram d = fno == 0 ? EncodeAnnouncement(total)
                                          : Packet(header, fno, pno, total);
                    // Padding to 30 bytes makes the announcement longer than either header size,
                    // so its tail can land in a frame buffer where a payload was planned.
                    if (fno == 0)
                        d.resize(30, 0);
                    batches.back().push_back(std::move(d));
                }
            }
            const Played inPlace = Play(header, true, c.waitPercent, batches);
            const Played slots = Play(header, false, c.waitPercent, batches);
            EXPECT_EQ(inPlace.outcome.contents, c.contents);
            EXPECT_EQ(inPlace.outcome.resends, c.resends);
            EXPECT_EQ(inPlace.outcome.discarded, c.discarded);
            // The hand-written values pin contents, requests and discards; this comparison adds
            // the delivered frame numbers, acknowledgements and remaining counters.
            EXPECT_TRUE(inPlace.outcome == slots.outcome) << "differs from the slot road";
            EXPECT_EQ(inPlace.inPlace > 0, c.someInPlace);
        }
    }
}

TEST(AssemblerInPlace, ALongFrameInOrderIsReceivedInPlaceButForItsFirstPacket)
{
    Lender sink(true);
    auto a = FrameAssembler::Create(16, 16 + kInPlacePayload, kMaxnum, sink);
    std::string want;
    std::vector<Datagram> rest;
    for (uint32_t p = 0; p < kMaxnum; ++p) {
        const Datagram d = Packet(16, 7, p, kMaxnum);
        want.append(reinterpret_cast<const char*>(d.data()) + 16, kInPlacePayload);
        if (p > 0)
            rest.push_back(d);
    }
    // Packet 0 goes in a batch of its own: nothing is known of frame 7 until it is handled, so it
    // stays in its slot and is copied at delivery. The other 31 packets can then be planned and
    // must all be in place.
    ReadBatch(*a, {Packet(16, 7, 0, kMaxnum)});
    ReadBatch(*a, rest);
    ASSERT_EQ(sink.seen.contents, std::vector<std::string>{want});
    EXPECT_EQ(sink.inPlace, kMaxnum - 1);
    EXPECT_EQ(sink.Outstanding(), 0u);
}

TEST(AssemblerInPlace, WithoutABufferToLendTheSlotRoadCarriesOn)
{
    Lender sink(true);
    std::fill(sink.out.begin(), sink.out.end(), true); // every buffer is out
    auto a = FrameAssembler::Create(16, 16 + kInPlacePayload, kMaxnum, sink);
    ReadBatch(*a, {Packet(16, 1, 0, 2)});
    ReadBatch(*a, {Packet(16, 1, 1, 2)});
    EXPECT_EQ(sink.seen.contents, std::vector<std::string>{"f1p0....f1p1...."});
    // Zero confirms that no buffer was lent, so the frame was put together from slots alone.
    EXPECT_EQ(sink.lent, 0u);
}

TEST(AssemblerInPlace, FlushGivesTheBuffersOfFramesInAssemblyBack)
{
    Lender sink(true);
    auto a = FrameAssembler::Create(16, 16 + kInPlacePayload, kMaxnum, sink);
    // One packet of each frame is enough to take a buffer, and neither frame of three can
    // complete, so both buffers must come back through GiveTarget.
    ReadBatch(*a, {Packet(16, 1, 0, 3), Packet(16, 2, 0, 3)});
    EXPECT_EQ(sink.Outstanding(), 2u);
    a->Flush();
    EXPECT_EQ(sink.Outstanding(), 0u);
    EXPECT_EQ(sink.givenBack, 2u);
    EXPECT_TRUE(sink.seen.delivered.empty());
}

} // namespace
