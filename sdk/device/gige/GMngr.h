// GMngr: the process's GigE engine: adapters, discovery, the camera map and the engine thread that
// runs every camera's command channel.
#pragma once

#include "sdk/device/gige/GCam.h"
#include "sdk/device/gige/GigeAdapters.h"
#include "sdk/device/gige/GigeModels.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pelmora::gige {

class EngineWaker;

// Discovery requests go out at once, then after 10, 20, 40 ... ms, at most
// every second: often enough that a live camera is heard well within the
// disconnect time, rarely enough not to flood a quiet network.
constexpr uint32_t kDiscoveryFirstMs = 10;
constexpr uint32_t kDiscoveryMaxMs = 1000;
// The engine looks at its cameras' commands at least this often.
constexpr int kEngineTickMs = 10;

class GMngr {
public:
    explicit GMngr(std::function<void()> hotPlug);
    ~GMngr();
    GMngr(const GMngr&) = delete;
    GMngr& operator=(const GMngr&) = delete;

    bool HasAdapters() const { return !adapters_.empty(); }
    // Starts the engine thread; false when it cannot be started.
    bool StartThread();
    void StopThread();
    bool Running() const { return thread_.joinable(); }
    void SetHotPlug(std::function<void()> hotPlug);

    void Enum(std::vector<GigeDeviceRecord>& out);
    std::shared_ptr<GCam> Find(std::string_view id);

    // One discovery answer's body from an adapter (the engine thread's; public for tests).
    void Unpack(std::span<const uint8_t> body, const GigeAdapter& adapter, const SockAddr& sender);

private:
    void Loop();
    void ReadAdapter(GigeAdapter& adapter);
    void Discover();
    bool ExpireCameras(uint64_t now);
    void CallHotPlug();

    std::mutex lock_; // the camera map and the hot-plug callable
    std::function<void()> hotPlug_;
    const std::shared_ptr<EngineWaker> waker_;
    std::vector<GigeAdapter> adapters_;
    std::map<std::string, std::shared_ptr<GCam>> cameras_;
    std::atomic<bool> running_{false};
    std::thread thread_;
    uint64_t nextDiscovery_ = 0;
    uint32_t discoveryInterval_ = kDiscoveryFirstMs;
};

// The process-wide engine. gige_init starts it (S_OK; E_NOINTERFACE without
// a usable adapter, the engine then exists without a thread; E_FAIL when its
// thread cannot start); a second call keeps the engine, takes the new
// callback and gives the first call's result again.
HRESULT gige_init(std::function<void()> hotPlug);
// Appends the record of every known camera in id order; nothing before gige_init.
void gige_enum(std::vector<GigeDeviceRecord>& out);
// The camera of an id (the text after "~"); null when unknown.
std::shared_ptr<GCam> gige_find(std::string_view id);
// True while the engine thread runs.
bool gige_running();
// Stops the engine thread, ends every waiting command and frees the engine;
// cameras still held by open devices live on with them.
void gige_fini();

} // namespace pelmora::gige
