// EmulatedDevice: an emulated camera as an open link: control requests, and a frame pipe with bulk
// semantics.
#pragma once

#include "sdk/platform/DeviceTransport.h"
#include "sdk/platform/emulator/EmulatedCamera.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pelmora::emu {

// The frame pipe behaves as a bulk IN endpoint does: a read ends when its
// buffer is full or a short (or zero-length) packet ends the data; a frame
// ends with a short packet, or with a zero-length one when it fills whole
// packets. Frames come at the camera's rate from the moment it streams.
// The event pipe (IN endpoint 0x82) is a pipe of its own: a read there ends
// with the camera's next event packet, served by a thread of its own so that
// a slow frame never holds an event back.
class EmulatedDevice final : public DeviceTransport {
public:
    // `camera` has been opened for this link.
    explicit EmulatedDevice(std::shared_ptr<EmulatedCamera> camera);
    ~EmulatedDevice() override;
    EmulatedDevice(const EmulatedDevice&) = delete;
    EmulatedDevice& operator=(const EmulatedDevice&) = delete;

    HRESULT VenReq(const VendorRequest& req, void* data, uint32_t length, uint32_t* transferred,
                   bool notifyLoss) override;
    int32_t ReadPipe(uint32_t pipe, void* data, uint32_t length) override;
    int32_t WritePipe(uint32_t pipe, const void* data, uint32_t length) override;
    void Pause(uint32_t milliseconds) override;
    uint16_t Revision() const override { return camera_->Revision(); }

    HRESULT PrepareReads(uint32_t slots) override;
    uint32_t BeginRead(uint32_t slot, uint8_t endpoint, void* buffer, uint32_t length,
                       Event& done) override;
    PipeReadResult EndRead(uint32_t slot) override;
    HRESULT AbortPipe(uint8_t endpoint) override;
    HRESULT ResetPipe(uint8_t endpoint) override;
    HRESULT ResetPort() override;
    bool DeviceGone() const override;

private:
    struct Slot {
        bool busy = false;
        uint8_t* buffer = nullptr;
        uint32_t length = 0;
        Event* done = nullptr;
        PipeReadResult result;
    };

    void Run();
    void RunEvents();
    // Serves the oldest read; false when it has to wait for the device.
    bool ServeOne(std::unique_lock<std::mutex>& lock);
    bool StartFrame(std::unique_lock<std::mutex>& lock);
    // Ends the oldest queued read.
    void Complete(uint32_t slot, uint32_t error, uint32_t bytes);
    // Ends a read already taken off the queue.
    void Finish(uint32_t slot, uint32_t error, uint32_t bytes);
    void CompleteAll(uint32_t error);
    void DropFrame();

    std::shared_ptr<EmulatedCamera> camera_;
    const uint64_t generation_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    Slot slots_[kMaxReadSlots];
    uint32_t queue_[kMaxReadSlots] = {};
    uint32_t head_ = 0;
    uint32_t queued_ = 0;
    // Reads queued so far, readable without the lock (the stream thread looks
    // at it for a moment before it sleeps).
    std::atomic<uint64_t> submitted_{0};
    // The read whose bytes are being copied with the lock released; an abort
    // meanwhile ends it as aborted once the copy is done.
    static constexpr uint32_t kNoSlot = 0xFFFFFFFF;
    uint32_t copying_ = kNoSlot;
    bool copyAborted_ = false;

    // The frame being sent.
    std::vector<uint8_t> frame_;
    EmulatorOptions options_;
    uint64_t frameLength_ = 0;
    uint64_t position_ = 0;
    uint64_t segmentEnd_ = 0; // a short packet ends the data here
    uint64_t stallAt_ = 0;    // 0: no stall in this frame
    bool frameActive_ = false;
    bool zeroOwed_ = false; // a zero-length packet ends the last read's data
    bool bridgeZeroOwed_ = false;
    bool halted_ = false;
    bool rendered_ = false;         // the static picture is in frame_
    bool dropAfterSegment_ = false; // the frame was cut short: the rest is lost
    bool bridgeZlp_ = false;
    uint64_t optionsVersion_ = 0;
    size_t nextFault_ = 0;
    uint64_t frameNumber_ = 0;
    uint64_t seenFlushes_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point nextDue_;
    std::chrono::steady_clock::time_point holdUntil_{};

    std::thread thread_;

    // The one read of the event pipe in flight (kNoSlot: none), under mutex_.
    uint32_t eventSlot_ = kNoSlot;
    std::condition_variable eventWake_;
    std::thread eventThread_;
};

} // namespace pelmora::emu
