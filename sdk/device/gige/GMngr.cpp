// GMngr: engine construction, the poll loop, discovery answers and the camera map.
#include "sdk/device/gige/GMngr.h"

#include "sdk/device/gige/DiscoveryRules.h"
#include "sdk/device/gige/DiscoveryWire.h"
#include "sdk/device/gige/EngineWaker.h"
#include "sdk/device/gige/StreamWire.h"
#include "sdk/platform/DeviceLog.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

namespace pelmora::gige {

// The waker has to exist before anything else: each camera is built with it and the loop polls its
// descriptor. Adapters are made only when it is valid.
GMngr::GMngr(std::function<void()> hotPlug)
    : hotPlug_(std::move(hotPlug)), waker_(std::make_shared<EngineWaker>())
{
    if (waker_->Valid())
        adapters_ = MakeGigeAdapters(enum_adapter());
}

GMngr::~GMngr()
{
    // The thread is joined first, because Loop uses the adapters and cameras without holding lock_
    // for most of a pass. The map is then swapped out so that Abandon runs outside the lock. A
    // camera someone else still holds outlives the engine in its abandoned state.
    StopThread();
    std::map<std::string, std::shared_ptr<GCam>> cameras;
    {
        std::lock_guard lock(lock_);
        cameras.swap(cameras_);
    }
    for (auto& [id, cam] : cameras)
        cam->Abandon();
}

bool GMngr::StartThread()
{
    if (thread_.joinable())
        return true;
    // Set before the thread exists: Loop tests the flag on entry, and setting it from inside the
    // thread could undo a StopThread that came in between.
    running_.store(true);
    try {
        thread_ = std::thread([this] {
            try {
                Loop();
            } catch (const std::exception&) {
                // Nothing leaves the engine thread; its cameras stop being served.
                if (DevErrorOn())
                    DevLog("%s: stopped", "loop");
            }
        });
    } catch (const std::system_error&) {
        running_.store(false);
        return false;
    }
    return true;
}

void GMngr::StopThread()
{
    // The flag is cleared before the wake, so a loop roused from poll finds it false and leaves.
    // In the other order it could go back to sleep for up to a tick.
    running_.store(false);
    waker_->Wake();
    if (thread_.joinable())
        thread_.join();
}

void GMngr::SetHotPlug(std::function<void()> hotPlug)
{
    std::lock_guard lock(lock_);
    hotPlug_ = std::move(hotPlug);
}

void GMngr::CallHotPlug()
{
    // The callable is copied under lock_ and called after its release, so a callback may call Enum
    // or Find without meeting a lock its own thread holds.
    std::function<void()> hotPlug;
    {
        std::lock_guard lock(lock_);
        hotPlug = hotPlug_;
    }
    if (hotPlug)
        hotPlug();
}

void GMngr::Enum(std::vector<GigeDeviceRecord>& out)
{
    // Records are appended in key order; what the caller already has in the vector stays.
    std::lock_guard lock(lock_);
    for (const auto& [id, cam] : cameras_)
        out.push_back(cam->Record());
}

std::shared_ptr<GCam> GMngr::Find(std::string_view id)
{
    if (id.empty())
        return nullptr;
    std::lock_guard lock(lock_);
    if (const auto it = cameras_.find(std::string(id)); it != cameras_.end())
        return it->second;
    // An id too long for the enumeration record is known by its shortened form.
    const std::u16string wide = u"~" + WideText(id, kRecordTextChars - 1);
    for (const auto& [key, cam] : cameras_)
        if (cam->Record().id == wide)
            return cam;
    return nullptr;
}

void GMngr::Unpack(std::span<const uint8_t> body, const GigeAdapter& adapter,
                   const SockAddr& sender)
{
    const std::string senderText = SockaddrToText(sender);
    // This key serves only to recognise a known camera cheaply, without parsing the whole answer.
    // If the body yields none, the sender's address text stands in.
    std::string key = DiscoveryKey(body);
    if (key.empty())
        key = senderText;
    const uint64_t now = NowMs();
    {
        std::lock_guard lock(lock_);
        if (const auto it = cameras_.find(key); it != cameras_.end()) {
            it->second->Heard(now);
            return;
        }
    }
    GCamInfo info;
    const AnswerParse parsed = ParseDiscoveryAnswer(body, info);
    if (parsed == AnswerParse::BadMagic) {
        if (DevErrorOn())
            DevLog("%s: bad magic", "gige_unpack");
        return;
    }
    if (parsed != AnswerParse::Ok)
        return;
    const uint32_t headerSize = HeaderSizeOfKind(info.headerKind);
    if (DevTraceOn())
        DevLog("%s: ip = %s, sn = %s, pdate = %s, model = %s, hwver = %s, fwver = %s, "
               "fpgaver = %s, res = %u, hsize = %d",
               "gige_unpack", info.ip.c_str(), info.serial.c_str(), info.productionDate.c_str(),
               info.model.c_str(), info.hwVersion.c_str(), info.fwVersion.c_str(),
               info.fpgaVersion.c_str(), static_cast<unsigned>(info.resolutions.size()),
               static_cast<int>(headerSize));
    if (AcceptCamera(info, senderText) != Acceptance::Accepted)
        return;
    {
        std::lock_guard lock(lock_);
        // A second look-up is needed because the parsed id may differ from the key tried above,
        // for instance when that key was the sender's address.
        if (const auto it = cameras_.find(info.id); it != cameras_.end()) {
            it->second->Heard(now);
            return;
        }
        if (cameras_.size() >= kMaxGigeCameras) {
            if (DevErrorOn())
                DevLog("%s: %s ignored, %u cameras known", "gige_unpack", info.id.c_str(),
                       static_cast<unsigned>(cameras_.size()));
            return;
        }
    }
    const uint32_t payloadSize = PayloadSizeForMtu(adapter.record.mtu, headerSize);
    // The model record, like the payload size, must be obtained before the next statement moves
    // info into the camera.
    const ModelRecord* model = InternModelRecord(info);
    auto cam = std::make_shared<GCam>(adapter.record, headerSize, payloadSize, std::move(info),
                                      model, waker_);
    {
        // The camera was built without the lock, so emplace decides: if the id is already present
        // the new object is dropped and no notice goes out.
        std::lock_guard lock(lock_);
        if (!cameras_.emplace(cam->Info().id, cam).second)
            return;
    }
    CallHotPlug();
}

void GMngr::ReadAdapter(GigeAdapter& adapter)
{
    uint8_t buffer[kMaxControlDatagram];
    for (;;) {
        SockAddr from;
        // recvfrom overwrites the length with that of the received address, so it is set again for
        // each datagram.
        from.length = sizeof from.storage;
        const ssize_t n = ::recvfrom(adapter.socket.Fd(), buffer, sizeof buffer, MSG_DONTWAIT,
                                     from.Raw(), &from.length);
        // The socket is read until nothing is waiting; with MSG_DONTWAIT that ends the call with
        // an error instead of blocking the engine thread.
        if (n < 0)
            return;
        const std::span<const uint8_t> d(buffer, static_cast<size_t>(n));
        if (IsDiscoveryDatagram(d))
            Unpack(d.subspan(4), adapter, from);
    }
}

void GMngr::Discover()
{
    const auto request = EncodeDiscoveryRequest();
    for (GigeAdapter& a : adapters_)
        socksendto(a.socket, request, a.discoveryTarget);
}

// A camera that has gone silent and that no open device holds leaves the
// map, so the list shows only cameras that are there and the map stays bounded.
bool GMngr::ExpireCameras(uint64_t now)
{
    std::vector<std::shared_ptr<GCam>> gone;
    {
        std::lock_guard lock(lock_);
        for (auto it = cameras_.begin(); it != cameras_.end();) {
            // A count of 1 means the map holds the sole reference. Find copies references under
            // this same lock, so no new holder can appear between the test and the erase. Loop's
            // own snapshot would count too, which is why it is cleared before this call.
            if (ElapsedMs(now, it->second->LastHeard()) > kDisconnectMs &&
                it->second.use_count() == 1) {
                gone.push_back(std::move(it->second));
                it = cameras_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& cam : gone) {
        if (DevTraceOn())
            DevLog("%s: ip = %s, removed", "timeout", cam->Info().ip.c_str());
        cam->Abandon();
    }
    return !gone.empty();
}

void GMngr::Loop()
{
    if (DevTraceOn())
        DevLog("%s: <--", "loop");
    // Makes the first discovery due at once: the first poll gets a timeout of 0.
    nextDiscovery_ = NowMs();
    discoveryInterval_ = kDiscoveryFirstMs;
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<GCam>> cams;
    while (running_.load()) {
        {
            // A snapshot lets poll and the camera calls run without lock_, and keeps the camera
            // order fixed for the descriptor indices below.
            std::lock_guard lock(lock_);
            cams.clear();
            for (const auto& [id, cam] : cameras_)
                cams.push_back(cam);
        }
        fds.clear();
        // The order of entries is relied on after poll: waker, adapters, cameras. With 2 adapters,
        // cams[1] is entry 1 + 2 + 1 = 4.
        fds.push_back({waker_->Fd(), POLLIN, 0});
        for (const GigeAdapter& a : adapters_)
            fds.push_back({a.socket.Fd(), POLLIN, 0});
        for (const auto& cam : cams)
            fds.push_back({cam->CommandFd(), POLLIN, 0});

        uint64_t now = NowMs();
        // The comparison keeps the unsigned subtraction from wrapping when discovery is overdue.
        const uint64_t untilDiscovery = nextDiscovery_ > now ? nextDiscovery_ - now : 0;
        const int timeout = static_cast<int>(std::min<uint64_t>(untilDiscovery, kEngineTickMs));
        poll(fds.data(), fds.size(), timeout);
        if (!running_.load())
            break;
        now = NowMs();

        if (fds[0].revents & POLLIN) {
            // Drained before sending, so a wake that arrives while commands go out stays pending
            // for the next poll. Draining afterwards could swallow it.
            waker_->Drain();
            for (const auto& cam : cams)
                cam->SendNextCommand(now);
        }
        // Cameras found here enter the map but not this pass's snapshot; they are polled from the
        // next pass on.
        for (size_t i = 0; i < adapters_.size(); ++i)
            if (fds[1 + i].revents & POLLIN)
                ReadAdapter(adapters_[i]);
        for (size_t i = 0; i < cams.size(); ++i)
            if (fds[1 + adapters_.size() + i].revents & (POLLIN | POLLERR))
                cams[i]->OnReadable(now);
        // Runs on every pass, also when poll timed out, so supervision does not depend on traffic.
        for (const auto& cam : cams)
            cam->Supervise(now);
        cams.clear();
        if (ExpireCameras(now))
            CallHotPlug();
        if (now >= nextDiscovery_) {
            Discover();
            // The current interval is used before it is doubled: the gaps are once, twice, then
            // four times the first one, up to the maximum.
            nextDiscovery_ = now + discoveryInterval_;
            discoveryInterval_ = std::min(discoveryInterval_ * 2, kDiscoveryMaxMs);
        }
    }
    if (DevTraceOn())
        DevLog("%s: -->", "loop");
}

namespace {

// Guards g_engine and g_initResult. It is taken before the engine's lock_, never while lock_ is
// held.
std::mutex g_engineMutex;
// The engine outlives the library's static objects: the library's unload handler stops it
// (gige_fini), and that may run after static destructors; a static owner would already have
// deleted it. So it is held by a plain pointer, which has nothing to destroy at unload and
// leaves nothing behind on the heap: gige_init hands it the engine, gige_fini takes it back.
constinit GMngr* g_engine = nullptr;
HRESULT g_initResult = HrOk;

} // namespace

HRESULT gige_init(std::function<void()> hotPlug)
{
    if (DevTraceOn())
        DevLog("%s", "gige_init");
    std::lock_guard lock(g_engineMutex);
    // A repeated call only replaces the callback and returns the first call's result, even a
    // failure; gige_fini must come before a new attempt.
    if (g_engine) {
        g_engine->SetHotPlug(std::move(hotPlug));
        return g_initResult;
    }
    g_engine = std::make_unique<GMngr>(std::move(hotPlug)).release();
    if (DevTraceOn())
        DevLog("%s", "init");
    if (!g_engine->HasAdapters())
        g_initResult = HrNoInterface;
    else
        g_initResult = g_engine->StartThread() ? HrOk : HrFail;
    return g_initResult;
}

void gige_enum(std::vector<GigeDeviceRecord>& out)
{
    std::lock_guard lock(g_engineMutex);
    if (g_engine)
        g_engine->Enum(out);
}

std::shared_ptr<GCam> gige_find(std::string_view id)
{
    std::lock_guard lock(g_engineMutex);
    return g_engine && g_engine->Running() ? g_engine->Find(id) : nullptr;
}

bool gige_running()
{
    std::lock_guard lock(g_engineMutex);
    return g_engine && g_engine->Running();
}

void gige_fini()
{
    if (DevTraceOn())
        DevLog("%s", "gige_fini");
    std::unique_ptr<GMngr> engine;
    {
        std::lock_guard lock(g_engineMutex);
        // The engine is taken out under the mutex but destroyed after its release. Its destructor
        // joins the engine thread, which may be in a hot-plug callback waiting for this mutex in
        // gige_enum; holding it here would deadlock both.
        engine.reset(std::exchange(g_engine, nullptr));
        g_initResult = HrOk;
    }
    if (engine && DevTraceOn())
        DevLog("%s", "fini");
    engine.reset();
}

} // namespace pelmora::gige
