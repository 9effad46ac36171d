// RecordingTransport: records calls and plays back scripted answers for tests of the device layer.
#include "sdk/platform/RecordingTransport.h"

#include <algorithm>
#include <cstring>

namespace pelmora {

void RecordingTransport::Queue(uint8_t request, ScriptedAnswer answer) {
    queued_[request].push_back(std::move(answer));
}

std::vector<TransportCall> RecordingTransport::VendorCalls() const {
    std::vector<TransportCall> out;
    for (const TransportCall& c : calls_) {
        if (c.kind == TransportCall::Kind::VenReq)
            out.push_back(c);
    }
    return out;
}

ScriptedAnswer RecordingTransport::AnswerFor(const TransportCall& call) {
    if (call.kind == TransportCall::Kind::VenReq) {
        auto it = queued_.find(call.req.request);
        if (it != queued_.end() && !it->second.empty()) {
            ScriptedAnswer a = std::move(it->second.front());
            it->second.pop_front();
            return a;
        }
    }
    if (responder_) {
        if (std::optional<ScriptedAnswer> a = responder_(call))
            return *a;
    }
    return {};
}

HRESULT RecordingTransport::VenReq(const VendorRequest& req, void* data, uint32_t length,
                                   uint32_t* transferred, bool notifyLoss) {
    TransportCall call;
    call.kind = TransportCall::Kind::VenReq;
    call.req = req;
    call.length = length;
    call.notifyLoss = notifyLoss;
    if (req.direction == kHostToDevice && data != nullptr && length > 0) {
        const auto* p = static_cast<const uint8_t*>(data);
        call.sent.assign(p, p + length);
    }
    calls_.push_back(call);
    ScriptedAnswer answer = AnswerFor(calls_.back());
    uint32_t count = 0;
    if (req.direction != kHostToDevice && data != nullptr) {
        count = static_cast<uint32_t>(std::min<size_t>(length, answer.data.size()));
        if (count > 0)
            std::memcpy(data, answer.data.data(), count);
    } else if (Succeeded(answer.hr)) {
        count = length;
    }
    if (transferred != nullptr)
        *transferred = Succeeded(answer.hr) ? count : 0;
    return answer.hr;
}

int32_t RecordingTransport::ReadPipe(uint32_t pipe, void* data, uint32_t length) {
    TransportCall call;
    call.kind = TransportCall::Kind::ReadPipe;
    call.pipe = pipe;
    call.length = length;
    calls_.push_back(call);
    ScriptedAnswer answer = AnswerFor(calls_.back());
    if (Failed(answer.hr))
        return answer.hr;
    const auto count = static_cast<uint32_t>(std::min<size_t>(length, answer.data.size()));
    if (data != nullptr && count > 0)
        std::memcpy(data, answer.data.data(), count);
    return static_cast<int32_t>(count);
}

int32_t RecordingTransport::WritePipe(uint32_t pipe, const void* data, uint32_t length) {
    TransportCall call;
    call.kind = TransportCall::Kind::WritePipe;
    call.pipe = pipe;
    call.length = length;
    if (data != nullptr && length > 0) {
        const auto* p = static_cast<const uint8_t*>(data);
        call.sent.assign(p, p + length);
    }
    calls_.push_back(call);
    ScriptedAnswer answer = AnswerFor(calls_.back());
    return Failed(answer.hr) ? answer.hr : static_cast<int32_t>(length);
}

void RecordingTransport::Pause(uint32_t milliseconds) {
    TransportCall call;
    call.kind = TransportCall::Kind::Pause;
    call.milliseconds = milliseconds;
    calls_.push_back(call);
}

} // namespace pelmora
