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

// What the assembler asks of its stream: resend requests, frames and acknowledgements.
class AssemblerSink {
public:
    virtual ~AssemblerSink() = default;
    virtual void RequestResend(uint32_t fno, uint32_t first, uint32_t last) = 0;
    // The frame's packets in order; the slots return to the assembler afterwards.
    virtual void Deliver(uint32_t fno, std::span<GigePacket* const> packets) = 0;
    virtual void Acknowledge(uint32_t fno) = 0;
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
    };

    FrameAssembler(uint32_t headerSize, uint32_t packetSize, uint32_t maxnum, AssemblerSink& sink,
                   std::unique_ptr<uint8_t[]> block);
    Basket* Find(uint32_t fno);
    Basket* FreeBasket();
    bool HeldBack(const Basket& b) const;
    void OnPacket(int32_t slot, uint32_t n, const struct StreamHeader& h);
    void OnAnnouncement(uint32_t fno);
    void RequestRun(Basket& b, uint32_t first, uint32_t last, const char* what);
    void ScanFrame(Basket& b);
    void DeliverReady();
    void Discard(Basket& b);
    int32_t SlotOf(const GigePacket* p) const { return static_cast<int32_t>(p - packets_.data()); }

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
};

} // namespace pelmora::gige
