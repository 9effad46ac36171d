// RecordingTransport: records calls and plays back scripted answers for tests of the device layer.
#include "sdk/platform/RecordingTransport.h"

#include <algorithm>
#include <cstring>

namespace pelmora {

// Stands in for a device by logging calls and answering them from scripts. Synchronous transfers
// append a TransportCall to calls_ and then take their answer from AnswerFor. Asynchronous reads
// occupy a slot and end through Finish, either inside BeginRead when an outcome is queued, or
// later through CompletePending or AbortPipe. No thread or lock is involved, so a read's event is
// set on the thread that makes the call.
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

// A queued answer for the request code wins, then the responder, then a default success without
// data. Pipe calls skip the queue, which is keyed by request code.
ScriptedAnswer RecordingTransport::AnswerFor(const TransportCall& call) {
    if (call.kind == TransportCall::Kind::VenReq) {
        auto it = queued_.find(call.req.request);
        // A used-up queue stays in the map, so finding the key does not mean an answer is left.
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
    // Outgoing bytes are copied, so the record stays valid after the caller reuses its buffer.
    if (req.direction == kHostToDevice && data != nullptr && length > 0) {
        const auto* p = static_cast<const uint8_t*>(data);
        call.sent.assign(p, p + length);
    }
    // Recorded before the answer is chosen, so a responder already finds this call in Calls().
    calls_.push_back(call);
    ScriptedAnswer answer = AnswerFor(calls_.back());
    uint32_t count = 0;
    if (req.direction != kHostToDevice && data != nullptr) {
        // The shorter side wins: a request for 8 bytes with a 2-byte answer copies 2 and reports
        // 2.
        count = static_cast<uint32_t>(std::min<size_t>(length, answer.data.size()));
        if (count > 0)
            std::memcpy(data, answer.data.data(), count);
    } else if (Succeeded(answer.hr)) {
        // Without a read buffer to fill, success counts as the full length transferred.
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
    // The return value carries either a byte count or the failing result, so no data is copied on
    // failure.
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
    // A successful write is taken in full; partial writes can't be scripted.
    return Failed(answer.hr) ? answer.hr : static_cast<int32_t>(length);
}

// Slots are plain members, so only the range is checked, and the call is not recorded.
HRESULT RecordingTransport::PrepareReads(uint32_t slots)
{
    return slots <= kMaxReadSlots ? HrOk : HrInvalidArg;
}

// Ends a busy read. The result is stored and the slot freed before the event is set, so whoever
// wakes can call EndRead or reuse the slot. Data beyond the slot's length is cut off, and an error
// reports zero bytes.
void RecordingTransport::Finish(Slot& slot, const ScriptedRead& read)
{
    const auto count = static_cast<uint32_t>(std::min<size_t>(slot.length, read.data.size()));
    if (count > 0 && slot.buffer != nullptr)
        std::memcpy(slot.buffer, read.data.data(), count);
    slot.result = {read.error, read.error == UsbError::None ? count : 0};
    slot.busy = false;
    slot.done->Set();
}

uint32_t RecordingTransport::BeginRead(uint32_t slot, uint8_t endpoint, void* buffer,
                                       uint32_t length, Event& done)
{
    TransportCall call;
    call.kind = TransportCall::Kind::BeginRead;
    call.pipe = endpoint;
    call.slot = slot;
    call.length = length;
    // Recorded ahead of the checks, so refused reads show up in Calls() too.
    calls_.push_back(call);
    if (slot >= kMaxReadSlots || slots_[slot].busy)
        return UsbError::InvalidParameter;
    if (gone_)
        return UsbError::GenFailure;
    Slot& s = slots_[slot];
    // Replaces the whole slot, which clears the previous result. The rising order number remembers
    // which read was issued first.
    s = Slot{true, issued_++, buffer, length, &done, {}};
    if (!reads_.empty()) {
        ScriptedRead read = std::move(reads_.front());
        reads_.pop_front();
        // A scripted refusal uses up its queue entry, frees the slot and leaves the event unset.
        if (read.submitError != UsbError::None) {
            s.busy = false;
            return read.submitError;
        }
        // The event is set before BeginRead returns, so callers must be ready for a completion
        // that early.
        Finish(s, read);
    }
    return UsbError::None;
}

// Picks by issue order, not slot index: if slot 0 was reused with order 3 while slot 1 holds order
// 1, slot 1 ends first. Returns false when nothing is in flight.
bool RecordingTransport::CompletePending(ScriptedRead read)
{
    Slot* oldest = nullptr;
    for (Slot& s : slots_) {
        if (s.busy && (oldest == nullptr || s.order < oldest->order))
            oldest = &s;
    }
    if (oldest == nullptr)
        return false;
    Finish(*oldest, read);
    return true;
}

size_t RecordingTransport::PendingReads() const
{
    return static_cast<size_t>(
        std::count_if(std::begin(slots_), std::end(slots_), [](const Slot& s) { return s.busy; }));
}

// Reading the result does not clear it; it stays until the slot's next accepted BeginRead.
PipeReadResult RecordingTransport::EndRead(uint32_t slot)
{
    return slot < kMaxReadSlots ? slots_[slot].result
                                : PipeReadResult{UsbError::InvalidParameter, 0};
}

HRESULT RecordingTransport::AbortPipe(uint8_t endpoint)
{
    TransportCall call;
    call.kind = TransportCall::Kind::AbortPipe;
    call.pipe = endpoint;
    calls_.push_back(call);
    // Ends every read in flight, whatever its endpoint, before returning. The endpoint is only
    // recorded.
    for (Slot& s : slots_) {
        if (s.busy)
            Finish(s, ScriptedRead{UsbError::OperationAborted, {}, UsbError::None});
    }
    return HrOk;
}

HRESULT RecordingTransport::ResetPipe(uint8_t endpoint)
{
    TransportCall call;
    call.kind = TransportCall::Kind::ResetPipe;
    call.pipe = endpoint;
    calls_.push_back(call);
    return HrOk;
}

// Only recorded: reads in flight and the device-gone flag keep their state.
HRESULT RecordingTransport::ResetPort()
{
    TransportCall call;
    call.kind = TransportCall::Kind::ResetPort;
    calls_.push_back(call);
    return HrOk;
}

// Records the delay without sleeping, so tests can check waits without spending the time.
void RecordingTransport::Pause(uint32_t milliseconds) {
    TransportCall call;
    call.kind = TransportCall::Kind::Pause;
    call.milliseconds = milliseconds;
    calls_.push_back(call);
}

} // namespace pelmora
