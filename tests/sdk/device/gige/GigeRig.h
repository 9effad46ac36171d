// GigeRig: emulated GigE cameras on loopback, the engine pointed at them, and waits with deadlines.
#pragma once

#include "sdk/device/gige/GMngr.h"
#include "sdk/platform/emulator/GigeLoopbackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace pelmora::testing_rig {

// Polls `done` until it holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A small colour camera, so that frames are quick to draw and check:
// 160 x 120 and 80 x 60 (binned), 12-bit samples in two bytes.
inline emu::GigeCameraSpec SmallCamera(uint32_t serial = 1)
{
    emu::GigeCameraSpec s;
    s.letter = 'G';
    s.serial = serial;
    s.resolutions = {{160, 120, 1, 1, 30}, {80, 60, 2, 1, 60}};
    return s;
}

class GigeRig {
public:
    explicit GigeRig(std::vector<emu::GigeCameraSpec> cameras, uint32_t mtu = 1500)
        : server_(emu::GigeLoopbackServer::Start(cameras))
    {
        EXPECT_TRUE(server_);
        if (!server_)
            return;
        gige::SetGigeAdapterOverride(server_->Override(mtu));
        initResult_ = gige::gige_init([this] { hotPlugs_.fetch_add(1); });
    }
    ~GigeRig()
    {
        gige::gige_fini();
        gige::SetGigeAdapterOverride(std::nullopt);
    }

    emu::GigeLoopbackServer& Server() { return *server_; }
    HRESULT InitResult() const { return initResult_; }
    int HotPlugs() const { return hotPlugs_.load(); }
    std::string IdOf(size_t i) { return server_->Description(i).id; }

    // The engine's camera i once it has been discovered.
    std::shared_ptr<gige::GCam>
    Find(size_t i, std::chrono::milliseconds limit = std::chrono::milliseconds(3000))
    {
        std::shared_ptr<gige::GCam> cam;
        WaitUntil([&] { return (cam = gige::gige_find(IdOf(i))) != nullptr; }, limit);
        return cam;
    }

private:
    std::unique_ptr<emu::GigeLoopbackServer> server_;
    HRESULT initResult_ = HrFail;
    std::atomic<int> hotPlugs_{0};
};

} // namespace pelmora::testing_rig
