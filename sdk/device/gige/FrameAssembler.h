// FrameAssembler: stream packets into frames: packet slots, the four baskets, loss detection and
// delivery order.
#pragma once

#include "sdk/device/gige/GCam.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace pelmora::gige {

// A buffer the sink lends for one frame, so that payloads are received straight into their
// place: the payload of packet k at k x the full payload size.
struct FrameTarget {
    uint8_t* data = nullptr;
    uint64_t capacity = 0; // bytes at data
    uint32_t id = 0;       // the sink's own handle
};

// What the assembler asks of its stream: resend requests, frames, acknowledgements and, when
// the sink has them, buffers to receive frames into.
class AssemblerSink {
public:
    virtual ~AssemblerSink() = default;
    virtual void RequestResend(uint32_t fno, uint32_t first, uint32_t last) = 0;
    // The frame's packets in order; the slots return to the assembler afterwards. `target` is
    // the lent buffer the frame was received into (null: none); it goes with the frame, and
    // packets already in their place point into it.
    virtual void Deliver(uint32_t fno, std::span<GigePacket* const> packets,
                         const FrameTarget* target) = 0;
    virtual void Acknowledge(uint32_t fno) = 0;
    // A buffer for a frame whose first packet has come (false: none; the frame is kept in slots).
    virtual bool TakeTarget(FrameTarget& target)
    {
        (void)target;
        return false;
    }
    // A lent buffer comes back unused: its frame was given up.
    virtual void GiveTarget(const FrameTarget& target) { (void)target; }
};

// Where a datagram's payload was received: the place in a lent buffer of the packet expected
// next (data null: nowhere, the whole datagram is in its slot).
struct PayloadPlace {
    uint8_t* data = nullptr;
    uint32_t fno = 0;
    uint32_t pno = 0;
};
// One datagram of a batch: its first header-size bytes in the slot, the rest at the place (or
// all of it in the slot when there is no place).
struct ReceivedDatagram {
    int32_t slot = -1;
    uint32_t length = 0;
    PayloadPlace place;
};

struct GigeStreamCounters {
    std::atomic<uint64_t> received{0};
    std::atomic<uint64_t> lost{0};
    std::atomic<uint32_t> frames{0};
    std::atomic<uint32_t> discarded{0};
    std::atomic<uint32_t> acks{0};
};

constexpr int kBaskets = 4;
constexpr uint32_t kSlotExtra = 64;

// Packets are received straight into preallocated slots (4 x maxnum of them)
// and are copied only once, by the frame's consumer. Runs on one thread.
class FrameAssembler {
public:
    // Null when the slot block cannot be had.
    static std::unique_ptr<FrameAssembler> Create(uint32_t headerSize, uint32_t packetSize,
                                                  uint32_t maxnum, AssemblerSink& sink);

    uint32_t SlotSize() const { return slotSize_; }
    uint32_t MaxNum() const { return maxnum_; }
    uint32_t LastDone() const { return lastDone_; }
    GigeStreamCounters& Counters() { return counters_; }

    // A free slot's index, or -1 when every slot is held by a frame.
    int32_t TakeSlot();
    void GiveSlot(int32_t slot);
    // Where a slot's datagram goes (SlotSize() - 64 bytes room).
    uint8_t* SlotData(int32_t slot) { return block_.get() + size_t(slot) * slotSize_; }
    // A datagram of n bytes has been received into the slot; the assembler
    // keeps it or gives it back.
    void OnDatagram(int32_t slot, uint32_t n);
    // The payload bytes of a full packet (packet size - header size).
    uint32_t PayloadRoom() const { return slotSize_ - kSlotExtra - headerSize_; }
    uint32_t HeaderSize() const { return headerSize_; }
    // Receiving a batch: BeginBatch, then NextPlace for each datagram to be read (the place its
    // payload is best received at), then OnBatch with what was read.
    void BeginBatch();
    PayloadPlace NextPlace();
    // Takes in a batch: payloads that did not land where they belong move first (to their own
    // place, or into their slot), then every datagram goes through the assembly in order.
    void OnBatch(std::span<ReceivedDatagram> batch);
    // Gives up every frame in assembly.
    void Flush();
    // 0: each frame is delivered when complete; above it, an older frame that
    // misses at most this percentage of its packets holds back newer ones.
    void SetWaitPercent(uint32_t percent) { waitPercent_ = percent; }

private:
    struct Basket {
        uint32_t fno = 0; // 0: free
        uint32_t received = 0;
        uint32_t total = 0;
        std::vector<GigePacket*> slots;
        bool lent = false; // target is a buffer lent by the sink
        FrameTarget target;
        std::vector<GigePacket> placed; // packets received into the target, by pno
    };

    FrameAssembler(uint32_t headerSize, uint32_t packetSize, uint32_t maxnum, AssemblerSink& sink,
                   std::unique_ptr<uint8_t[]> block);
    Basket* Find(uint32_t fno);
    Basket* FreeBasket();
    bool HeldBack(const Basket& b) const;
    void OnPacket(int32_t slot, uint32_t n, const struct StreamHeader& h);
    void Store(Basket& b, GigePacket* p, const struct StreamHeader& h);
    void Completed(Basket& b);
    void Follow(const Basket& b, uint32_t pno);
    void Unfollow(const Basket& b);
    void Lend(Basket& b);
    void GiveBack(Basket& b);
    uint8_t* PlaceOf(const Basket& b, uint32_t pno) const;
    Basket* Holding(uint32_t fno, const uint8_t* at);
    void Settle(ReceivedDatagram& d, std::span<const ReceivedDatagram> batch);
    void TakeIn(const ReceivedDatagram& d);
    void OnAnnouncement(uint32_t fno);
    void RequestRun(Basket& b, uint32_t first, uint32_t last, const char* what);
    void ScanFrame(Basket& b);
    void DeliverReady();
    void Discard(Basket& b);
    int32_t SlotOf(const GigePacket* p) const { return static_cast<int32_t>(p - packets_.data()); }
    bool InSlot(const GigePacket* p) const
    {
        return p >= packets_.data() && p < packets_.data() + packets_.size();
    }

    const uint32_t headerSize_;
    const uint32_t slotSize_;
    const uint32_t maxnum_;
    AssemblerSink& sink_;
    std::unique_ptr<uint8_t[]> block_;
    std::vector<GigePacket> packets_;
    std::vector<int32_t> free_;
    Basket baskets_[kBaskets];
    uint32_t lastDone_ = 0;
    uint32_t waitPercent_ = 1;
    GigeStreamCounters counters_;
    // The packet expected next: the basket and pno after the last packet placed.
    int cursorBasket_ = -1;
    uint32_t cursorPno_ = 0;
    uint32_t batchPno_ = 0; // the cursor while a batch is being planned
    bool inBatch_ = false;
    std::vector<FrameTarget> givenUp_; // lent buffers of frames given up during a batch
};

} // namespace pelmora::gige
