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
    enum class Kind { VenReq, ReadPipe, WritePipe, Pause };
    Kind kind = Kind::VenReq;
    VendorRequest req{};       // VenReq only
    uint32_t length = 0;       // data length asked for
    std::vector<uint8_t> sent; // host-to-device data (VenReq out, WritePipe)
    bool notifyLoss = false;   // VenReq only
    uint32_t pipe = 0;         // pipe calls only
    uint32_t milliseconds = 0; // Pause only
};

// What the device answers to one call: a result and, for reads, its bytes.
struct ScriptedAnswer {
    HRESULT hr = HrOk;
    std::vector<uint8_t> data;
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

private:
    ScriptedAnswer AnswerFor(const TransportCall& call);

    uint16_t revision_;
    std::vector<TransportCall> calls_;
    std::map<uint8_t, std::deque<ScriptedAnswer>> queued_;
    Responder responder_;
};

} // namespace pelmora
