// GigeStreamSender: an emulated GigE camera's stream as datagrams: packets of each frame, resends
// from its frame memory, announcements, and packet faults on a fixed schedule.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace pelmora::emu {

enum class GigePacketFaultKind {
    Drop,       // the packet's first sending is lost
    Duplicate,  // the packet arrives twice
    Swap,       // the packet arrives after the next one
    StaleFrame, // the packet carries an already delivered frame number instead of its own
};
struct GigePacketFault {
    uint32_t frame = 0; // frame number
    uint32_t packet = 0;
    GigePacketFaultKind kind = GigePacketFaultKind::Drop;
};
struct GigeFaultPlan {
    std::vector<GigePacketFault> faults;
    // Every n-th packet sent for the first time is lost (0: none).
    uint32_t dropEvery = 0;
    // How long the camera waits for the host to acknowledge its frames before it sends on
    // regardless, leaving the oldest ones it keeps for resends behind (0: for as long as it
    // takes).
    uint32_t ackPatienceMs = 200;
};

struct GigeSenderCounters {
    uint64_t packets = 0; // first sendings
    uint64_t dropped = 0;
    uint64_t resent = 0;
    uint32_t frames = 0;
};

class GigeStreamSender {
public:
    using Send = std::function<void(std::span<const uint8_t> datagram)>;

    GigeStreamSender(uint32_t headerSize, uint32_t payloadSize);

    uint32_t PayloadSize() const { return payloadSize_; }
    void SetFaults(GigeFaultPlan plan);
    GigeFaultPlan Faults() const;
    uint32_t AckPatienceMs() const;
    // The host has delivered frames up to this number.
    void NoteDelivered(uint32_t fno);
    uint32_t Delivered() const;

    // Sends frame fno (its bytes are kept for resends), then announces it.
    // `between` (may be empty) runs after every 16 packets, so that the
    // camera answers resend requests while a long frame goes out.
    void SendFrame(uint32_t fno, std::shared_ptr<const std::vector<uint8_t>> frame,
                   const Send& send, const std::function<void()>& between = {});
    // Sends packets first..last of a frame still in memory again.
    void Resend(uint32_t fno, uint32_t first, uint32_t last, const Send& send);
    GigeSenderCounters Counters() const;

private:
    struct Stored {
        uint32_t fno = 0;
        std::shared_ptr<const std::vector<uint8_t>> bytes;
    };
    void Packet(const Stored& f, uint32_t pno, uint32_t total, uint32_t fnoOnWire,
                std::vector<uint8_t>& out) const;

    const uint32_t headerSize_;
    const uint32_t payloadSize_;
    mutable std::mutex mutex_;
    GigeFaultPlan plan_;
    std::deque<Stored> memory_; // the last frames sent, for resends
    uint32_t delivered_ = 0;
    GigeSenderCounters counters_;
};

} // namespace pelmora::emu
