// GCam: queueing, sending, retrying and answering of numbered commands; camera datagrams.
#include "sdk/device/gige/GCam.h"

#include "sdk/device/gige/DiscoveryWire.h"
#include "sdk/device/gige/EngineWaker.h"
#include "sdk/device/gige/GEng.h"
#include "sdk/platform/DeviceLog.h"

#include <sys/socket.h>

#include <chrono>
#include <exception>

namespace pelmora::gige {
namespace {

// A waiting caller gives up after this even if the engine never answers (the
// engine thread has stopped); normally the engine drops a command first.
constexpr auto kCallerLimit = std::chrono::seconds(5);

} // namespace

uint64_t NowMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// record_ is built from info_, not from the moved-from parameter; this works because info_ is
// declared before record_. lastHeard_ starts at the construction time, so a new camera has the
// full kDisconnectMs before its silence counts as a loss.
GCam::GCam(const AdapterRecord& adapter, uint32_t headerSize, uint32_t payloadSize, GCamInfo info,
           const ModelRecord* model, std::shared_ptr<EngineWaker> waker)
    : adapter_(adapter), headerSize_(headerSize), payloadSize_(payloadSize), info_(std::move(info)),
      record_(MakeDeviceRecord(info_, model)), waker_(std::move(waker)), lastHeard_(NowMs())
{
    if (DevTraceOn())
        DevLog("%s: ip = %s, name = %s", "GCam", info_.ip.c_str(), info_.model.c_str());
    const SockAddr peer = MakeSockaddr(info_.ip, info_.commandPort);
    // With an adapter address of another family, or when the connect fails, the command socket is
    // left closed; the object still exists with its description and record.
    if (peer.Family() == adapter_.address.Family()) {
        commandSocket_ = socknew(adapter_.address);
        if (commandSocket_.Valid() && !sockconn(commandSocket_, peer))
            commandSocket_.Close();
    }
}

GCam::~GCam()
{
    if (DevTraceOn())
        DevLog("%s: ip = %s", "~GCam", info_.ip.c_str());
    // The stream holds a reference to this object, so it is stopped before anything else goes.
    // Stop leaves the command queue alone; Abandon then ends what is still queued or in flight.
    Stop();
    Abandon();
}

HRESULT GCam::Put(uint32_t id, uint32_t value)
{
    if (id < 0x20000000) {
        auto cmd = std::make_shared<GCmd>();
        cmd->id = id;
        cmd->payload = {value, 0, 0, 0};
        Queue(std::move(cmd));
        return HrOk;
    }
    if (id < 0x40000000)
        return HrOk;
    std::shared_ptr<GEng> stream = Stream();
    // Stream parameters act on a running stream only: without one the value is not kept for a
    // later Start, and the caller still gets HrOk.
    if (!stream)
        return HrOk;
    switch (id) {
    case kParamWaitPercent:
        if (DevTraceOn())
            DevLog("%s: wait percent = %d", "put", static_cast<int>(value));
        stream->SetWaitPercent(value);
        break;
    case kParamFlush:
        if (DevTraceOn())
            DevLog("%s: flush", "put");
        stream->RequestFlush();
        break;
    case kParamPause:
        if (DevTraceOn())
            DevLog("%s: pause = %d", "put", static_cast<int>(value));
        stream->SetPause(value != 0);
        break;
    default:
        break;
    }
    return HrOk;
}

HRESULT GCam::PutBlock(uint32_t id, const BlockPayload& payload)
{
    auto cmd = std::make_shared<GCmd>();
    cmd->id = id;
    cmd->payload = payload;
    Queue(std::move(cmd));
    return HrOk;
}

HRESULT GCam::PutBytes(uint32_t id, std::span<const uint8_t> bytes)
{
    // An empty span is accepted too, but Transmit tells the two forms apart by bytes being empty,
    // so it goes out as a block payload of four zeros.
    if (bytes.size() > kMaxCommandBytes)
        return HrInvalidArg;
    auto cmd = std::make_shared<GCmd>();
    cmd->id = id;
    cmd->bytes.assign(bytes.begin(), bytes.end());
    Queue(std::move(cmd));
    return HrOk;
}

// Queues the command and blocks until Finish sets its state. It must not run on the engine thread,
// which is the one that sends the command and reads its answer. A dropped command and an expired
// caller limit both give HrRpcTimeout.
HRESULT GCam::Get(uint32_t id, const BlockPayload& payload, std::vector<uint8_t>& out)
{
    if (Disconnected())
        return HrDeviceLost;
    auto cmd = std::make_shared<GCmd>();
    cmd->id = id;
    cmd->payload = payload;
    cmd->result = std::make_shared<GRes>();
    // A reference of its own, as cmd is moved into the queue. If the wait runs out first, a later
    // Finish still writes into a live GRes.
    const std::shared_ptr<GRes> res = cmd->result;
    Queue(std::move(cmd));
    std::unique_lock lock(res->mutex);
    // The command's time-out runs from its sending (the engine drops it 150 ms
    // after), so a command queued behind others is not cut short.
    res->cv.wait_for(lock, kCallerLimit, [&] { return res->state != GRes::State::Waiting; });
    if (res->state != GRes::State::Answered)
        return HrRpcTimeout;
    out = std::move(res->bytes);
    return HrOk;
}

HRESULT GCam::GetValue(uint32_t id, int32_t* out)
{
    std::lock_guard lock(mutex_);
    const auto it = values_.find(id);
    if (it == values_.end())
        return HrInvalidArg;
    // A null out just asks whether a value is known for the id.
    if (out != nullptr)
        *out = it->second;
    return HrOk;
}

void GCam::Queue(std::shared_ptr<GCmd> cmd)
{
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        // Checked under the same lock in which Abandon empties the queue, so a command is either
        // swept up there or dropped here, and no Get is left waiting for the caller limit.
        if (abandoned_) {
            Finish(cmd, GRes::State::Dropped, {});
            return;
        }
        // Only the first command in an empty queue needs a wake-up. Later ones are picked up by
        // SendNextCommand as the command before them is answered or dropped.
        wake = queue_.empty();
        queue_.push_back(std::move(cmd));
    }
    if (wake && waker_)
        waker_->Wake();
}

HRESULT GCam::Start(FrameCallback onFrame, EventCallback onEvent, FrameBufferLending lending)
{
    {
        std::lock_guard cb(callbackMutex_);
        std::lock_guard lock(mutex_);
        if (onFrame_ || onEvent_ || stream_) {
            if (DevErrorOn())
                DevLog("%s: duplicated, ip = %s", "start", info_.ip.c_str());
            return HrAccessDenied;
        }
    }
    if (DevTraceOn())
        DevLog("%s: ip = %s", "start", info_.ip.c_str());
    std::vector<uint8_t> answer;
    // No lock is held during this wait, because the engine thread needs mutex_ to send the request
    // and to take in the response.
    const HRESULT hr = Get(kOpenRequestId, {}, answer);
    if (Failed(hr)) {
        if (DevErrorOn())
            DevLog("%s: err, hr = 0x%08x, ip = %s", "start", static_cast<unsigned>(hr),
                   info_.ip.c_str());
        return hr;
    }
    {
        // Set once the camera has answered, so a failed open leaves no callbacks behind, and
        // before the stream starts, because the stream thread reads onFrame_ and lending_ without
        // this lock.
        std::lock_guard cb(callbackMutex_);
        onFrame_ = std::move(onFrame);
        lending_ = std::move(lending);
        onEvent_ = std::move(onEvent);
    }
    std::shared_ptr<GEng> stream;
    try {
        stream = std::make_shared<GEng>(*this);
        {
            std::lock_guard lock(mutex_);
            // Stored before the stream starts, so that the Stop in the handler below finds it and
            // shuts it down if starting throws.
            stream_ = stream;
        }
        stream->Start();
    } catch (const std::exception&) {
        // No memory or no thread: the start fails and leaves nothing behind.
        Stop();
        return HrOutOfMemory;
    }
    if (DevTraceOn())
        DevLog("%s: ok, ip = %s", "start", info_.ip.c_str());
    return HrOk;
}

void GCam::Stop()
{
    std::shared_ptr<GEng> stream;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the lock but joined outside it: the stream thread may itself need
        // mutex_, for instance in RaiseEvent, and a join with the lock held would then never end.
        stream = std::move(stream_);
    }
    if (stream)
        stream->StopAndJoin();
    {
        std::lock_guard cb(callbackMutex_);
        // Cleared after the join, since DeliverFrame and TakeFrameBuffer use these members without
        // callbackMutex_.
        onFrame_ = nullptr;
        lending_ = {};
        onEvent_ = nullptr;
    }
}

bool GCam::Started()
{
    std::lock_guard lock(mutex_);
    return stream_ != nullptr;
}

std::shared_ptr<GEng> GCam::Stream()
{
    std::lock_guard lock(mutex_);
    return stream_;
}

void GCam::Finish(const std::shared_ptr<GCmd>& cmd, GRes::State state,
                  std::span<const uint8_t> data)
{
    // Null for a reply that matched no command in flight; a command without a result has no one
    // waiting.
    if (!cmd || !cmd->result)
        return;
    {
        std::lock_guard lock(cmd->result->mutex);
        cmd->result->bytes.assign(data.begin(), data.end());
        cmd->result->state = state;
    }
    cmd->result->cv.notify_all();
}

// Sends one command, for the first time or as a retry. A retry reuses sequence_, so a response to
// either attempt matches. Call it without mutex_ held, as a failed send goes on to RaiseEvent,
// which locks it.
void GCam::Transmit(const GCmd& cmd)
{
    std::vector<uint8_t> d;
    if (cmd.id == kOpenRequestId) {
        if (DevTraceOn())
            DevLog("%s: open req, ip = %s", "req", info_.ip.c_str());
        d = EncodeOpenRequest();
    } else if (!cmd.bytes.empty()) {
        d = EncodeCommandBytes(cmd.id, sequence_, cmd.bytes);
    } else {
        d = EncodeCommand(cmd.id, sequence_, cmd.payload);
    }
    if (socksend(commandSocket_, d) <= 0) {
        if (DevErrorOn())
            DevLog("%s: fatal", "req");
        // The camera cannot be reached: the device is gone for its owner.
        RaiseEvent(kEventCameraLost, 0);
    }
}

// Moves the head of the queue in flight, one command at a time; with one already in flight it does
// nothing, so callers may call it after any reply. The local reference keeps the command alive
// while it is sent outside the lock.
void GCam::SendNextCommand(uint64_t now)
{
    std::shared_ptr<GCmd> cmd;
    {
        std::lock_guard lock(mutex_);
        if (inFlight_ || queue_.empty())
            return;
        inFlight_ = std::move(queue_.front());
        queue_.pop_front();
        sequence_ = nextSequence_++;
        retries_ = 0;
        sentAt_ = now;
        cmd = inFlight_;
    }
    Transmit(*cmd);
}

void GCam::OnReadable(uint64_t now)
{
    uint8_t buffer[kMaxControlDatagram];
    for (;;) {
        // Reads until the socket has nothing more to give; MSG_DONTWAIT turns an empty socket into
        // an error return instead of blocking the engine thread.
        const ssize_t n = ::recv(commandSocket_.Fd(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0)
            return;
        // Any datagram counts as a sign of life, even one that is then ignored.
        Heard(now);
        const std::span<const uint8_t> d(buffer, static_cast<size_t>(n));
        const CameraDatagram dg = DecodeCameraDatagram(d);
        switch (dg.kind) {
        case CameraDatagramKind::OpenResponse: {
            std::shared_ptr<GCmd> done;
            {
                std::lock_guard lock(mutex_);
                // The open request is encoded without a sequence number, so its response is
                // matched by the id in flight. A repeated response finds nothing and leaves done
                // null.
                if (inFlight_ && inFlight_->id == kOpenRequestId)
                    done = std::move(inFlight_);
            }
            Finish(done, GRes::State::Answered, {});
            SendNextCommand(now);
            break;
        }
        case CameraDatagramKind::Event:
            if (DevTraceOn())
                DevLog("%s: ip = %s, evt = 0x%08x", "onread", info_.ip.c_str(), dg.event);
            RaiseEvent(dg.event, dg.eventValue);
            socksend(commandSocket_, EncodeAck(d));
            break;
        case CameraDatagramKind::Notification: {
            std::lock_guard lock(mutex_);
            values_[dg.id] = dg.value;
        }
            socksend(commandSocket_, EncodeAck(d));
            break;
        case CameraDatagramKind::Response: {
            std::shared_ptr<GCmd> done;
            {
                std::lock_guard lock(mutex_);
                // A late response to a dropped command is passed over: with sequence_ at 8, one
                // numbered 7 completes nothing. The open request also uses up a number, hence the
                // check on the id.
                if (inFlight_ && inFlight_->id != kOpenRequestId && dg.sequence == sequence_) {
                    done = std::move(inFlight_);
                    // With no caller waiting, the returned value is kept for GetValue; a Get
                    // receives the data itself.
                    if (!done->result)
                        values_[dg.id] = dg.value;
                }
            }
            Finish(done, GRes::State::Answered, dg.data);
            SendNextCommand(now);
            break;
        }
        case CameraDatagramKind::Ignored:
            break;
        }
    }
}

// Decides under the lock and acts after it, because RaiseEvent and SendNextCommand lock mutex_
// themselves. disconnected_ stays set until Heard clears it, so one silence raises a single loss
// event.
void GCam::Supervise(uint64_t now)
{
    bool lost = false;
    std::shared_ptr<GCmd> resend;
    std::shared_ptr<GCmd> dropped;
    {
        std::lock_guard lock(mutex_);
        if (ElapsedMs(now, lastHeard_) > kDisconnectMs && !disconnected_) {
            disconnected_ = true;
            lost = true;
            if (DevErrorOn())
                DevLog("%s: ip = %s, disconnect", "timeout", info_.ip.c_str());
        }
        if (inFlight_ && ElapsedMs(now, sentAt_) >= kCommandRetryMs) {
            // Sent at 1000 ms and checked on time, a command is resent at 1050 (retries_ 1) and
            // 1100 (2) and dropped at 1150 (3): three sends within 150 ms. Later checks stretch
            // this, as each retry counts from its own sending.
            if (++retries_ < kCommandExpiries) {
                if (DevTraceOn())
                    DevLog("%s: ip = %s, cmd retry, %u", "timeout", info_.ip.c_str(), retries_);
                sentAt_ = now;
                resend = inFlight_;
            } else {
                if (DevErrorOn())
                    DevLog("%s: ip = %s, cmd timeout", "timeout", info_.ip.c_str());
                dropped = std::move(inFlight_);
            }
        }
    }
    if (lost)
        RaiseEvent(kEventCameraLost, 0);
    if (resend)
        Transmit(*resend);
    if (dropped) {
        Finish(dropped, GRes::State::Dropped, {});
        // The queue moves on at once rather than waiting for another wake-up.
        SendNextCommand(now);
    }
}

void GCam::Heard(uint64_t now)
{
    std::lock_guard lock(mutex_);
    lastHeard_ = now;
    disconnected_ = false;
}

uint64_t GCam::LastHeard()
{
    std::lock_guard lock(mutex_);
    return lastHeard_;
}

bool GCam::Disconnected()
{
    std::lock_guard lock(mutex_);
    return disconnected_;
}

void GCam::Abandon()
{
    std::deque<std::shared_ptr<GCmd>> pending;
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
        pending.swap(queue_);
        // The command in flight goes to the front, so commands end in the order they were queued.
        if (inFlight_)
            pending.push_front(std::move(inFlight_));
    }
    for (const auto& cmd : pending)
        Finish(cmd, GRes::State::Dropped, {});
}

bool GCam::TakeFrameBuffer(GigeFrameBuffer& buffer)
{
    // Both functions are required: a buffer taken without a way to give it back could not be
    // returned when its frame is given up.
    return lending_.take && lending_.give && lending_.take(buffer);
}

void GCam::GiveFrameBuffer(GigeFrameBuffer& buffer)
{
    if (lending_.give)
        lending_.give(buffer);
}

void GCam::DeliverFrame(uint32_t fno, std::span<GigePacket* const> packets, GigeFrameBuffer* lent)
{
    if (onFrame_)
        onFrame_(fno, packets, lent);
    else if (lent != nullptr)
        GiveFrameBuffer(*lent);
}

void GCam::RaiseEvent(uint32_t event, uint32_t value)
{
    if (event == kEventCameraLost) {
        // Gone until it is heard from again: what is asked of it meanwhile is answered as such
        // at once, rather than after every command's time-out.
        std::lock_guard lock(mutex_);
        disconnected_ = true;
    }
    // Held during the call so that Stop cannot clear the callback while it runs. The callback must
    // therefore not call Start or Stop, which lock the same non-recursive mutex. mutex_ is already
    // released here, since Start takes the two in the opposite order.
    std::lock_guard cb(callbackMutex_);
    if (onEvent_)
        onEvent_(event, value);
}

} // namespace pelmora::gige
