// GigeStreamSender: packetising frames, the frame memory for resends and the fault schedule.
#include "sdk/platform/emulator/GigeStreamSender.h"

#include "sdk/device/gige/StreamWire.h"

#include <algorithm>
#include <cstring>

namespace pelmora::emu {
namespace {

// Once a ninth frame is stored the oldest one goes, and a resend request for it then sends
// nothing.
constexpr size_t kFrameMemory = 8;

} // namespace

GigeStreamSender::GigeStreamSender(uint32_t headerSize, uint32_t payloadSize)
    : headerSize_(headerSize), payloadSize_(payloadSize)
{
}

void GigeStreamSender::SetFaults(GigeFaultPlan plan)
{
    std::lock_guard lock(mutex_);
    plan_ = std::move(plan);
}

GigeFaultPlan GigeStreamSender::Faults() const
{
    std::lock_guard lock(mutex_);
    return plan_;
}

uint32_t GigeStreamSender::AckPatienceMs() const
{
    std::lock_guard lock(mutex_);
    return plan_.ackPatienceMs;
}

void GigeStreamSender::NoteDelivered(uint32_t fno)
{
    std::lock_guard lock(mutex_);
    // The maximum keeps the number from going back when an older frame is reported late.
    delivered_ = std::max(delivered_, fno);
}

uint32_t GigeStreamSender::Delivered() const
{
    std::lock_guard lock(mutex_);
    return delivered_;
}

GigeSenderCounters GigeStreamSender::Counters() const
{
    std::lock_guard lock(mutex_);
    return counters_;
}

// Needs pno < total, or the subtraction below wraps round. With a payload of 1000, packet 2 of a
// 2500-byte frame starts at 2000 and carries 500 bytes. Takes no lock, so Resend can call it while
// holding mutex_.
void GigeStreamSender::Packet(const Stored& f, uint32_t pno, uint32_t total, uint32_t fnoOnWire,
                              std::vector<uint8_t>& out) const
{
    const size_t at = size_t{pno} * payloadSize_;
    const size_t n = std::min<size_t>(payloadSize_, f.bytes->size() - at);
    out.resize(headerSize_ + n);
    gige::EncodeStreamHeader(out.data(), headerSize_, {fnoOnWire, pno, total});
    std::memcpy(out.data() + headerSize_, f.bytes->data() + at, n);
}

void GigeStreamSender::SendFrame(uint32_t fno, std::shared_ptr<const std::vector<uint8_t>> frame,
                                 const Send& send, const std::function<void()>& between)
{
    std::vector<GigePacketFault> faults;
    uint32_t dropEvery = 0;
    Stored f;
    uint32_t stale = 0;
    {
        std::lock_guard lock(mutex_);
        // Copied once per frame, so a plan set while this frame goes out applies from the next
        // one.
        for (const GigePacketFault& x : plan_.faults)
            if (x.frame == fno)
                faults.push_back(x);
        dropEvery = plan_.dropEvery;
        stale = delivered_;
        // Stored before the first packet leaves, so that `between` can already resend from this
        // frame.
        memory_.push_back({fno, std::move(frame)});
        if (memory_.size() > kFrameMemory)
            memory_.pop_front();
        // Shares ownership of the bytes, which stay valid here even if the entry leaves memory_.
        f = memory_.back();
        ++counters_.frames;
    }
    // Rounds up: 2500 bytes at 1000 make 3 packets. An empty frame makes none and is only
    // announced.
    const uint32_t total =
        static_cast<uint32_t>((f.bytes->size() + payloadSize_ - 1) / payloadSize_);
    std::vector<uint8_t> packet;
    std::vector<uint8_t> held;
    for (uint32_t pno = 0; pno < total; ++pno) {
        if (between && pno % 16 == 15)
            between();
        GigePacketFaultKind kind = GigePacketFaultKind::Drop;
        bool faulted = false;
        for (const GigePacketFault& x : faults) {
            if (x.packet == pno) {
                kind = x.kind;
                faulted = true;
            }
        }
        bool drop = faulted && kind == GigePacketFaultKind::Drop;
        {
            std::lock_guard lock(mutex_);
            ++counters_.packets;
            // The count runs on across frames and includes lost packets: with dropEvery 100 and
            // 64-packet frames, the first loss is packet 35 of the second frame.
            if (dropEvery != 0 && counters_.packets % dropEvery == 0)
                drop = true;
            if (drop || (faulted && kind == GigePacketFaultKind::StaleFrame))
                ++counters_.dropped;
        }
        if (drop)
            continue;
        // Counted as dropped, since the host gets no packet under this frame's own number.
        if (faulted && kind == GigePacketFaultKind::StaleFrame) {
            Packet(f, pno, total, stale, packet);
            send(packet);
            continue;
        }
        Packet(f, pno, total, fno, packet);
        // A swap on packet 4 sends 5, then 4. The last packet has no successor and goes out in its
        // place.
        if (faulted && kind == GigePacketFaultKind::Swap && pno + 1 < total) {
            held = packet;
            continue;
        }
        send(packet);
        if (faulted && kind == GigePacketFaultKind::Duplicate)
            send(packet);
        if (!held.empty()) {
            send(held);
            held.clear();
        }
    }
    send(gige::EncodeAnnouncement(fno));
}

void GigeStreamSender::Resend(uint32_t fno, uint32_t first, uint32_t last, const Send& send)
{
    // Built under the lock but sent after it, so a slow send doesn't block the other methods.
    std::vector<std::vector<uint8_t>> packets;
    {
        std::lock_guard lock(mutex_);
        const auto it = std::find_if(memory_.begin(), memory_.end(),
                                     [&](const Stored& s) { return s.fno == fno; });
        if (it == memory_.end())
            return;
        const uint32_t total =
            static_cast<uint32_t>((it->bytes->size() + payloadSize_ - 1) / payloadSize_);
        // `last` is inclusive and cut to the frame's end. Resends skip the fault plan and leave
        // the dropEvery count alone.
        for (uint32_t pno = first; pno <= last && pno < total; ++pno) {
            packets.emplace_back();
            Packet(*it, pno, total, fno, packets.back());
            ++counters_.resent;
        }
    }
    for (const auto& p : packets)
        send(p);
}

} // namespace pelmora::emu
