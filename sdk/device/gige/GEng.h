// GEng: the stream engine of one started GigE camera: its sockets, thread and receive loop.
#pragma once

#include "sdk/device/gige/FrameAssembler.h"
#include "sdk/device/gige/GigeSocket.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace pelmora::gige {

class GCam;

// The transport statistics a caller reads: a fixed 32-byte record.
struct GigeStreamStatistics {
    uint64_t received = 0;
    uint64_t lost = 0;
    uint32_t frames = 0;
    uint32_t discarded = 0;
    uint32_t acks = 0;
    uint32_t zero = 0;
};
static_assert(sizeof(GigeStreamStatistics) == 32);

class GEng final : private AssemblerSink {
public:
    explicit GEng(GCam& camera);
    ~GEng() override;
    GEng(const GEng&) = delete;
    GEng& operator=(const GEng&) = delete;

    // Starts the stream thread (nothing when construction failed).
    void Start();
    // Ends the receive loop and joins the thread (the stop datagram goes out).
    void StopAndJoin();

    void SetWaitPercent(uint32_t percent) { waitPercent_.store(percent); }
    void RequestFlush() { flush_.store(true); }
    void SetPause(bool pause) { pause_.store(pause); }
    uint32_t WaitPercent() const { return waitPercent_.load(); }
    bool Running() const { return state_.load() != 0; }

    GigeStreamStatistics Statistics() const;
    uint32_t MaxNum() const { return assembler_ ? assembler_->MaxNum() : 0; }
    // The data socket's local address (the camera's stream goes there).
    SockAddr DataAddress() const { return dataSocket_.Local(); }

private:
    void ThreadProc();
    void LoopSock();
    void Fatal();
    void RequestResend(uint32_t fno, uint32_t first, uint32_t last) override;
    void Deliver(uint32_t fno, std::span<GigePacket* const> packets,
                 const FrameTarget* target) override;
    void Acknowledge(uint32_t fno) override;
    bool TakeTarget(FrameTarget& target) override;
    void GiveTarget(const FrameTarget& target) override;

    GCam& camera_;
    std::unique_ptr<FrameAssembler> assembler_;
    UdpSocket dataSocket_;
    UdpSocket ackSocket_;
    std::vector<uint8_t> start_;
    std::vector<uint8_t> stop_;
    std::vector<uint8_t> ack_; // kept up to date with the last delivered frame
    // Front buffers lent for frames in assembly, at most one per basket.
    std::array<GigeFrameBuffer, kBaskets> lent_{};
    std::array<bool, kBaskets> lentInUse_{};

    bool waitsInReceive_ = false; // the data socket blocks in its receive, with a time-out
    std::atomic<uint32_t> state_{0}; // 3 while running
    std::atomic<uint32_t> waitPercent_{1};
    std::atomic<bool> pause_{false};
    std::atomic<bool> flush_{false};
    std::thread thread_;
};

} // namespace pelmora::gige
