// GCam: one discovered GigE camera: its description, enumeration record and numbered command
// channel.
#pragma once

#include "sdk/device/gige/CommandWire.h"
#include "sdk/device/gige/GCamInfo.h"
#include "sdk/device/gige/GigeAdapters.h"
#include "sdk/device/gige/GigeFrameBuffer.h"
#include "sdk/device/gige/GigeModels.h"
#include "sdk/platform/HResult.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace pelmora::gige {

class EngineWaker;
class GEng;

// No response within the command's time-out.
constexpr HRESULT HrRpcTimeout = static_cast<HRESULT>(0x8001011Fu);

constexpr uint32_t kCommandTimeoutMs = 150;
constexpr uint32_t kCommandRetryMs = 50;
constexpr uint32_t kCommandExpiries = 3;
// A camera not heard from for this long is taken as gone.
constexpr uint32_t kDisconnectMs = 4000;
// A byte payload must fit one datagram of an Ethernet frame.
constexpr size_t kMaxCommandBytes = 1500 - kCommandHeadBytes;

// Command ids at or above this are parameters of the stream engine.
constexpr uint32_t kParamWaitPercent = 0x40000001;
constexpr uint32_t kParamFlush = 0x40000002;
constexpr uint32_t kParamPause = 0x40000003;

// Events the channel and the stream raise through onEvent.
constexpr uint32_t kEventStreamFailed = 0x80000001;
constexpr uint32_t kEventCameraLost = 0x8007001F;

// One packet of a complete frame as the stream hands it on.
struct GigePacket {
    const uint8_t* payload = nullptr;
    uint32_t length = 0;
};
// A complete frame: its number, its packets in packet-number order and, when the frame was
// received into a lent front buffer, that buffer (null: none; packets already in their place
// point into it).
using FrameCallback = std::function<void(uint32_t fno, std::span<GigePacket* const> packets,
                                         GigeFrameBuffer* lent)>;
// Front buffers the stream may receive a frame into while it arrives: take one (false: none)
// and give one back unused. Both empty: frames are held in packet slots until complete.
struct FrameBufferLending {
    std::function<bool(GigeFrameBuffer& buffer)> take;
    std::function<void(GigeFrameBuffer& buffer)> give;
};
using EventCallback = std::function<void(uint32_t event, uint32_t value)>;

// Milliseconds of the steady clock.
uint64_t NowMs();
// Milliseconds from `since` to `now`; 0 when `since` was read after `now` (the engine takes
// its `now` before it reads the sockets that may stamp a camera later).
inline uint64_t ElapsedMs(uint64_t now, uint64_t since)
{
    return now > since ? now - since : 0;
}

// A caller's wait for a response, signalled by the engine thread.
struct GRes {
    enum class State { Waiting, Answered, Dropped };
    std::mutex mutex;
    std::condition_variable cv;
    State state = State::Waiting;
    std::vector<uint8_t> bytes;
};

struct GCmd {
    uint32_t id = 0;
    BlockPayload payload{};
    std::vector<uint8_t> bytes;   // sent in place of the 16 bytes when not empty
    std::shared_ptr<GRes> result; // null: fire and forget
};

class GCam {
public:
    GCam(const AdapterRecord& adapter, uint32_t headerSize, uint32_t payloadSize, GCamInfo info,
         const ModelRecord* model, std::shared_ptr<EngineWaker> waker);
    ~GCam();
    GCam(const GCam&) = delete;
    GCam& operator=(const GCam&) = delete;

    const GCamInfo& Info() const { return info_; }
    const GigeDeviceRecord& Record() const { return record_; }
    const AdapterRecord& Adapter() const { return adapter_; }
    uint32_t HeaderSize() const { return headerSize_; }
    uint32_t PayloadSize() const { return payloadSize_; }
    uint32_t PacketSize() const { return headerSize_ + payloadSize_; }

    // --- Callers on any thread ---
    // Ids below 0x20000000 are camera commands (payload value, 0, 0, 0);
    // 0x20000000..0x3FFFFFFF are ignored; from 0x40000000 stream parameters.
    HRESULT Put(uint32_t id, uint32_t value);
    HRESULT PutBlock(uint32_t id, const BlockPayload& payload);
    // E_INVALIDARG for a payload that does not fit one datagram.
    HRESULT PutBytes(uint32_t id, std::span<const uint8_t> bytes);
    // Waits for the response: S_OK with its data, or RPC_E_TIMEOUT when the
    // command was dropped (150 ms after it was first sent).
    HRESULT Get(uint32_t id, const BlockPayload& payload, std::vector<uint8_t>& out);
    // The value the camera last notified for id; E_INVALIDARG when none.
    HRESULT GetValue(uint32_t id, int32_t* out);
    // Sends the open request and starts the stream engine.
    HRESULT Start(FrameCallback onFrame, EventCallback onEvent, FrameBufferLending lending = {});
    // Stops and releases the stream engine and clears the callbacks.
    void Stop();
    bool Started();
    // The running stream engine (null when stopped).
    std::shared_ptr<GEng> Stream();

    // --- The engine thread ---
    int CommandFd() const { return commandSocket_.Fd(); }
    void OnReadable(uint64_t now);
    void SendNextCommand(uint64_t now);
    // Resends and drops the in-flight command; notices a camera gone silent.
    void Supervise(uint64_t now);
    void Heard(uint64_t now);
    uint64_t LastHeard();
    bool Disconnected();
    // The engine is going: every waiting command ends as dropped.
    void Abandon();

    // --- The stream thread ---
    void DeliverFrame(uint32_t fno, std::span<GigePacket* const> packets, GigeFrameBuffer* lent);
    bool TakeFrameBuffer(GigeFrameBuffer& buffer);
    void GiveFrameBuffer(GigeFrameBuffer& buffer);
    void RaiseEvent(uint32_t event, uint32_t value);

private:
    void Queue(std::shared_ptr<GCmd> cmd);
    void Transmit(const GCmd& cmd);
    static void Finish(const std::shared_ptr<GCmd>& cmd, GRes::State state,
                       std::span<const uint8_t> data);

    const AdapterRecord adapter_;
    const uint32_t headerSize_;
    const uint32_t payloadSize_;
    const GCamInfo info_;
    const GigeDeviceRecord record_;
    const std::shared_ptr<EngineWaker> waker_;
    UdpSocket commandSocket_;

    std::mutex mutex_;
    std::map<uint32_t, int32_t> values_;
    std::deque<std::shared_ptr<GCmd>> queue_;
    std::shared_ptr<GCmd> inFlight_;
    uint64_t lastHeard_ = 0;
    uint64_t sentAt_ = 0;
    uint32_t sequence_ = 0;
    uint32_t nextSequence_ = 0;
    uint32_t retries_ = 0;
    bool disconnected_ = false;
    bool abandoned_ = false;
    std::shared_ptr<GEng> stream_;

    // Guards the callbacks against their clearing while another thread calls them.
    std::mutex callbackMutex_;
    FrameCallback onFrame_;
    FrameBufferLending lending_;
    EventCallback onEvent_;
};

} // namespace pelmora::gige
