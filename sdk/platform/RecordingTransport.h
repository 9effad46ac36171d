// RecordingTransport: a DeviceTransport fake that records every call and answers from a script.
#pragma once

#include "sdk/platform/DeviceTransport.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace pelmora {

// One call seen by the fake, in order.
struct TransportCall {
    enum class Kind {
        VenReq,
        ReadPipe,
        WritePipe,
        Pause,
        BeginRead,
        AbortPipe,
        ResetPipe,
        ResetPort
    };
    Kind kind = Kind::VenReq;
    VendorRequest req{};       // VenReq only
    uint32_t length = 0;       // data length asked for
    std::vector<uint8_t> sent; // host-to-device data (VenReq out, WritePipe)
    bool notifyLoss = false;   // VenReq only
    uint32_t pipe = 0;         // pipe calls only (the endpoint for BeginRead, AbortPipe, ResetPipe)
    uint32_t slot = 0;         // BeginRead only
    uint32_t milliseconds = 0; // Pause only
};

// What the device answers to one call: a result and, for reads, its bytes.
struct ScriptedAnswer {
    HRESULT hr = HrOk;
    std::vector<uint8_t> data;
};

// How one asynchronous bulk read ends: with `error` and these bytes, at once.
struct ScriptedRead {
    uint32_t error = UsbError::None;
    std::vector<uint8_t> data;
    // Refuse to start the read with this error instead (the event is not set).
    uint32_t submitError = UsbError::None;
};

class RecordingTransport : public DeviceTransport {
public:
    using Responder = std::function<std::optional<ScriptedAnswer>(const TransportCall&)>;

    explicit RecordingTransport(uint16_t revision = 0x0100) : revision_(revision) {}

    // The answer to the next vendor request with this request code (first in, first out).
    void Queue(uint8_t request, ScriptedAnswer answer);
    // Consulted when no queued answer applies; returning nothing gives success with no data.
    void SetResponder(Responder responder) { responder_ = std::move(responder); }
    void SetRevision(uint16_t revision) { revision_ = revision; }
    // The outcome of the next asynchronous read; a read with nothing queued
    // stays in flight until the pipe is aborted.
    void QueueRead(ScriptedRead read) { reads_.push_back(std::move(read)); }
    // Completes the oldest read still in flight with this outcome.
    bool CompletePending(ScriptedRead read);
    size_t PendingReads() const;
    void SetDeviceGone(bool gone) { gone_ = gone; }

    const std::vector<TransportCall>& Calls() const { return calls_; }
    // Only the vendor requests, in order.
    std::vector<TransportCall> VendorCalls() const;
    void ClearCalls() { calls_.clear(); }

    HRESULT VenReq(const VendorRequest& req, void* data, uint32_t length, uint32_t* transferred,
                   bool notifyLoss) override;
    int32_t ReadPipe(uint32_t pipe, void* data, uint32_t length) override;
    int32_t WritePipe(uint32_t pipe, const void* data, uint32_t length) override;
    void Pause(uint32_t milliseconds) override;
    uint16_t Revision() const override { return revision_; }

    HRESULT PrepareReads(uint32_t slots) override;
    uint32_t BeginRead(uint32_t slot, uint8_t endpoint, void* buffer, uint32_t length,
                       Event& done) override;
    PipeReadResult EndRead(uint32_t slot) override;
    HRESULT AbortPipe(uint8_t endpoint) override;
    HRESULT ResetPipe(uint8_t endpoint) override;
    HRESULT ResetPort() override;
    bool DeviceGone() const override { return gone_; }

private:
    struct Slot {
        bool busy = false;
        uint64_t order = 0;
        void* buffer = nullptr;
        uint32_t length = 0;
        Event* done = nullptr;
        PipeReadResult result;
    };
    void Finish(Slot& slot, const ScriptedRead& read);

    ScriptedAnswer AnswerFor(const TransportCall& call);

    uint16_t revision_;
    std::vector<TransportCall> calls_;
    std::map<uint8_t, std::deque<ScriptedAnswer>> queued_;
    Responder responder_;
    std::deque<ScriptedRead> reads_;
    Slot slots_[kMaxReadSlots];
    uint64_t issued_ = 0;
    bool gone_ = false;
};

} // namespace pelmora
