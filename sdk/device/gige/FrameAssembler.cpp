// FrameAssembler: baskets, backward and forward loss detection, frame delivery in order.
#include "sdk/device/gige/FrameAssembler.h"

#include "sdk/device/gige/StreamWire.h"
#include "sdk/platform/DeviceLog.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace pelmora::gige {

std::unique_ptr<FrameAssembler> FrameAssembler::Create(uint32_t headerSize, uint32_t packetSize,
                                                       uint32_t maxnum, AssemblerSink& sink)
{
    const uint64_t slotSize = uint64_t{packetSize} + kSlotExtra;
    const uint64_t bytes = slotSize * maxnum * kBaskets;
    if (maxnum == 0 || headerSize == 0 || bytes > (uint64_t{4} << 30))
        return nullptr;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[bytes]);
    if (!block) {
        if (DevErrorOn())
            DevLog("%s: out of memory", "GEng");
        return nullptr;
    }
    return std::unique_ptr<FrameAssembler>(
        new FrameAssembler(headerSize, packetSize, maxnum, sink, std::move(block)));
}

FrameAssembler::FrameAssembler(uint32_t headerSize, uint32_t packetSize, uint32_t maxnum,
                               AssemblerSink& sink, std::unique_ptr<uint8_t[]> block)
    : headerSize_(headerSize), slotSize_(packetSize + kSlotExtra), maxnum_(maxnum), sink_(sink),
      block_(std::move(block)), packets_(size_t{maxnum} * kBaskets)
{
    free_.reserve(packets_.size());
    for (size_t i = packets_.size(); i-- > 0;) {
        packets_[i].payload = block_.get() + i * slotSize_ + headerSize_;
        free_.push_back(static_cast<int32_t>(i));
    }
    for (Basket& b : baskets_) {
        b.slots.assign(maxnum_, nullptr);
        b.placed.assign(maxnum_, GigePacket{});
    }
}

int32_t FrameAssembler::TakeSlot()
{
    if (free_.empty())
        return -1;
    const int32_t s = free_.back();
    free_.pop_back();
    return s;
}

void FrameAssembler::GiveSlot(int32_t slot)
{
    free_.push_back(slot);
}

FrameAssembler::Basket* FrameAssembler::Find(uint32_t fno)
{
    for (Basket& b : baskets_)
        if (b.fno == fno)
            return &b;
    return nullptr;
}

FrameAssembler::Basket* FrameAssembler::FreeBasket()
{
    for (Basket& b : baskets_)
        if (b.fno == 0)
            return &b;
    return nullptr;
}

// An older frame that is nearly complete (missing at most waitPercent of its
// packets) holds a newer complete one back, so frames leave in order while
// the older one's resends are on their way.
bool FrameAssembler::HeldBack(const Basket& b) const
{
    if (waitPercent_ == 0)
        return false;
    for (const Basket& o : baskets_) {
        if (&o == &b || o.fno == 0 || o.fno >= b.fno)
            continue;
        const uint64_t allowance = uint64_t{waitPercent_} * o.total / 100;
        if (o.received + allowance >= o.total)
            return true;
    }
    return false;
}

void FrameAssembler::OnDatagram(int32_t slot, uint32_t n)
{
    counters_.received.fetch_add(1, std::memory_order_relaxed);
    const std::span<const uint8_t> d(SlotData(slot), n);
    StreamHeader h;
    if (DecodeStreamHeader(d, headerSize_, h) && h.fno > lastDone_ && h.total <= maxnum_ &&
        h.pno < h.total) {
        OnPacket(slot, n, h);
        return;
    }
    uint32_t announced = 0;
    if (n < 12)
        counters_.discarded.fetch_add(1, std::memory_order_relaxed);
    else if (DecodeAnnouncement(d, announced))
        OnAnnouncement(announced);
    else
        counters_.discarded.fetch_add(1, std::memory_order_relaxed);
    GiveSlot(slot);
}

void FrameAssembler::OnPacket(int32_t slot, uint32_t n, const StreamHeader& h)
{
    GigePacket* p = &packets_[static_cast<size_t>(slot)];
    p->length = n - headerSize_;
    Basket* b = Find(h.fno);
    if (b == nullptr) {
        b = FreeBasket();
        if (b == nullptr) {
            // Every basket is busy. When a newer frame is complete and only
            // waits for an older one, or when a whole frame beyond every frame
            // in assembly has already been refused (the camera has moved on
            // and keeps only a few frames for resends), the oldest frame is
            // not coming any more: give it up so the stream does not stall
            // for good.
            Basket* oldest = nullptr;
            bool newerComplete = false;
            bool newerThanAll = true;
            for (Basket& o : baskets_)
                if (oldest == nullptr || o.fno < oldest->fno)
                    oldest = &o;
            for (Basket& o : baskets_) {
                newerComplete = newerComplete || (&o != oldest && o.received >= o.total);
                newerThanAll = newerThanAll && h.fno > o.fno + 1;
            }
            if (!(newerComplete || newerThanAll) || oldest == nullptr ||
                oldest->received >= oldest->total || h.fno < oldest->fno) {
                counters_.discarded.fetch_add(1, std::memory_order_relaxed);
                GiveSlot(slot);
                return;
            }
            Discard(*oldest);
            DeliverReady();
            b = FreeBasket();
            if (b == nullptr || h.fno <= lastDone_) {
                counters_.discarded.fetch_add(1, std::memory_order_relaxed);
                GiveSlot(slot);
                return;
            }
        }
        if (DevVerboseOn())
            DevLog("%s: first packet, fno = %u, pno = %u", "loopsock", h.fno, h.pno);
        b->fno = h.fno;
        b->total = h.total;
        b->received = 1;
        b->slots[h.pno] = p;
        Lend(*b);
        Follow(*b, h.pno);
    } else {
        if (b->slots[h.pno] != nullptr || h.total != b->total) {
            if (DevVerboseOn())
                DevLog("%s: duplicated packet, fno = %u, pno = %u", "loopsock", h.fno, h.pno);
            GiveSlot(slot);
            return;
        }
        Store(*b, p, h);
    }
    Completed(*b);
}

void FrameAssembler::Store(Basket& b, GigePacket* p, const StreamHeader& h)
{
    b.slots[h.pno] = p;
    ++b.received;
    if (b.received < b.total && h.pno >= 2 && b.slots[h.pno - 1] == nullptr) {
        uint32_t first = h.pno - 1;
        while (first > 0 && b.slots[first - 1] == nullptr)
            --first;
        RequestRun(b, first, h.pno - 1, "backward_lost");
    }
    Follow(b, h.pno);
}

void FrameAssembler::Completed(Basket& b)
{
    if (b.received >= b.total && !HeldBack(b)) {
        ScanFrame(b);
        DeliverReady();
    }
}

// The packet after the newest one of the stream is the one expected next; a resend of an older
// packet or frame leaves that guess alone.
void FrameAssembler::Follow(const Basket& b, uint32_t pno)
{
    if (!b.lent)
        return;
    const int index = static_cast<int>(&b - baskets_);
    const Basket* c = cursorBasket_ >= 0 ? &baskets_[cursorBasket_] : nullptr;
    if (c == nullptr || c->fno == 0 || !c->lent || b.fno > c->fno ||
        (index == cursorBasket_ && pno + 1 > cursorPno_)) {
        cursorBasket_ = index;
        cursorPno_ = pno + 1;
    }
}

void FrameAssembler::Unfollow(const Basket& b)
{
    if (cursorBasket_ == static_cast<int>(&b - baskets_))
        cursorBasket_ = -1;
}

void FrameAssembler::Lend(Basket& b)
{
    FrameTarget t;
    if (!sink_.TakeTarget(t))
        return;
    if (t.data == nullptr || t.capacity == 0) {
        sink_.GiveTarget(t);
        return;
    }
    b.lent = true;
    b.target = t;
}

void FrameAssembler::GiveBack(Basket& b)
{
    if (!b.lent)
        return;
    b.lent = false;
    // Within a batch a later datagram may still have its payload in this buffer.
    if (inBatch_)
        givenUp_.push_back(b.target);
    else
        sink_.GiveTarget(b.target);
}

uint8_t* FrameAssembler::PlaceOf(const Basket& b, uint32_t pno) const
{
    const uint64_t room = PayloadRoom();
    const uint64_t at = uint64_t{pno} * room;
    if (!b.lent || at + room > b.target.capacity)
        return nullptr;
    return b.target.data + at;
}

FrameAssembler::Basket* FrameAssembler::Holding(uint32_t fno, const uint8_t* at)
{
    Basket* b = Find(fno);
    if (b == nullptr || !b->lent || at < b->target.data ||
        at >= b->target.data + b->target.capacity)
        return nullptr;
    return b;
}

void FrameAssembler::BeginBatch()
{
    batchPno_ = cursorPno_;
}

PayloadPlace FrameAssembler::NextPlace()
{
    if (cursorBasket_ < 0)
        return {};
    const Basket& b = baskets_[cursorBasket_];
    if (b.fno == 0 || !b.lent)
        return {};
    while (batchPno_ < b.total && b.slots[batchPno_] != nullptr)
        ++batchPno_;
    if (batchPno_ >= b.total)
        return {};
    uint8_t* at = PlaceOf(b, batchPno_);
    if (at == nullptr)
        return {};
    return {at, b.fno, batchPno_++};
}

// Before anything of the batch is taken in (which may deliver a frame or fill a place), every
// payload is where the datagram's own header says: at its expected place, moved to its own
// free place, or copied into its slot behind the header, so the slot holds the whole datagram.
void FrameAssembler::Settle(ReceivedDatagram& d, std::span<const ReceivedDatagram> batch)
{
    if (d.place.data == nullptr)
        return;
    const uint32_t payload = d.length > headerSize_ ? d.length - headerSize_ : 0;
    StreamHeader h;
    const bool packet =
        DecodeStreamHeader({SlotData(d.slot), d.length}, headerSize_, h) && h.fno > lastDone_ &&
        h.total <= maxnum_ && h.pno < h.total;
    if (packet && h.fno == d.place.fno && h.pno == d.place.pno)
        return;
    if (packet) {
        const Basket* b = Find(h.fno);
        uint8_t* own = b != nullptr && b->total == h.total && b->slots[h.pno] == nullptr
                           ? PlaceOf(*b, h.pno)
                           : nullptr;
        // Not where another datagram of this batch has landed and still waits.
        if (own != nullptr && std::none_of(batch.begin(), batch.end(), [own](const auto& o) {
                return o.place.data == own;
            })) {
            std::memcpy(own, d.place.data, payload);
            d.place = {own, h.fno, h.pno};
            return;
        }
    }
    std::memcpy(SlotData(d.slot) + headerSize_, d.place.data, payload);
    d.place = {};
}

void FrameAssembler::TakeIn(const ReceivedDatagram& d)
{
    if (d.place.data == nullptr) {
        OnDatagram(d.slot, d.length);
        return;
    }
    StreamHeader h;
    DecodeStreamHeader({SlotData(d.slot), d.length}, headerSize_, h);
    Basket* b = h.fno > lastDone_ ? Holding(h.fno, d.place.data) : nullptr;
    if (b == nullptr || b->total != h.total) {
        // Its frame was given up earlier in this batch (the buffer is still held: read the
        // payload back) or delivered (the packet is refused without its payload being read).
        if (h.fno > lastDone_)
            std::memcpy(SlotData(d.slot) + headerSize_, d.place.data, d.length - headerSize_);
        OnDatagram(d.slot, d.length);
        return;
    }
    counters_.received.fetch_add(1, std::memory_order_relaxed);
    GiveSlot(d.slot);
    if (b->slots[h.pno] != nullptr) {
        if (DevVerboseOn())
            DevLog("%s: duplicated packet, fno = %u, pno = %u", "loopsock", h.fno, h.pno);
        return;
    }
    GigePacket& p = b->placed[h.pno];
    p.payload = d.place.data;
    p.length = d.length - headerSize_;
    Store(*b, &p, h);
    Completed(*b);
}

void FrameAssembler::OnBatch(std::span<ReceivedDatagram> batch)
{
    for (ReceivedDatagram& d : batch)
        Settle(d, batch);
    inBatch_ = true;
    for (const ReceivedDatagram& d : batch)
        TakeIn(d);
    inBatch_ = false;
    for (const FrameTarget& t : givenUp_)
        sink_.GiveTarget(t);
    givenUp_.clear();
}

void FrameAssembler::RequestRun(Basket& b, uint32_t first, uint32_t last, const char* what)
{
    counters_.lost.fetch_add(last - first + 1, std::memory_order_relaxed);
    sink_.RequestResend(b.fno, first, last);
    if (DevVerboseOn())
        DevLog("%s: fno = %u, lost = [%u, %u]", what, b.fno, first, last);
}

void FrameAssembler::OnAnnouncement(uint32_t fno)
{
    counters_.acks.fetch_add(1, std::memory_order_relaxed);
    for (Basket& b : baskets_) {
        if (b.fno == 0 || b.fno > fno || b.received >= b.total)
            continue;
        // Every run of missing packets, the one reaching the frame's last
        // packet included: the camera has sent them all by now.
        uint32_t i = 0;
        while (i < b.total) {
            if (b.slots[i] != nullptr) {
                ++i;
                continue;
            }
            const uint32_t first = i;
            while (i < b.total && b.slots[i] == nullptr)
                ++i;
            RequestRun(b, first, i - 1, "forward_lost");
        }
    }
}

void FrameAssembler::ScanFrame(Basket& b)
{
    lastDone_ = b.fno;
    const uint32_t frames = counters_.frames.fetch_add(1, std::memory_order_relaxed) + 1;
    if (DevVerboseOn())
        DevLog("%s: fno = %u, num = %u, total = %u", "scan_frame", b.fno, b.received, frames);
    sink_.Deliver(b.fno, std::span<GigePacket* const>(b.slots.data(), b.total),
                  b.lent ? &b.target : nullptr);
    b.lent = false;
    Unfollow(b);
    for (uint32_t i = 0; i < b.total; ++i) {
        if (b.slots[i] != nullptr) {
            if (InSlot(b.slots[i]))
                GiveSlot(SlotOf(b.slots[i]));
            b.slots[i] = nullptr;
        }
    }
    sink_.Acknowledge(b.fno);
    b.fno = b.received = b.total = 0;
}

void FrameAssembler::Discard(Basket& b)
{
    if (DevTraceOn())
        DevLog("%s: fno = %u, num = %u, tot = %u", "discard_basket", b.fno, b.received, b.total);
    for (GigePacket*& p : b.slots) {
        if (p != nullptr) {
            if (InSlot(p))
                GiveSlot(SlotOf(p));
            p = nullptr;
        }
    }
    GiveBack(b);
    Unfollow(b);
    b.fno = b.received = b.total = 0;
}

void FrameAssembler::DeliverReady()
{
    for (Basket& b : baskets_)
        if (b.fno != 0 && b.fno < lastDone_)
            Discard(b);
    for (;;) {
        Basket* next = nullptr;
        for (Basket& b : baskets_) {
            if (b.fno == 0 || b.received < b.total || HeldBack(b))
                continue;
            if (next == nullptr || b.fno < next->fno)
                next = &b;
        }
        if (next == nullptr)
            return;
        ScanFrame(*next);
    }
}

void FrameAssembler::Flush()
{
    for (Basket& b : baskets_)
        if (b.fno != 0)
            Discard(b);
}

} // namespace pelmora::gige
