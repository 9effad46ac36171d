// GigeLoopbackServer: emulated GigE cameras answering on the loopback interface: discovery,
// command channel and stream, with the packet code the SDK uses.
#pragma once

#include "sdk/device/gige/GigeAdapters.h"
#include "sdk/device/gige/GigeSocket.h"
#include "sdk/platform/emulator/EmulatedGigeCamera.h"
#include "sdk/platform/emulator/GigeStreamSender.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace pelmora::emu {

class GigeLoopbackServer {
public:
    // Cameras on 127.0.0.1 with system-chosen ports; null when a socket fails.
    static std::unique_ptr<GigeLoopbackServer> Start(const std::vector<GigeCameraSpec>& cameras);
    ~GigeLoopbackServer();
    GigeLoopbackServer(const GigeLoopbackServer&) = delete;
    GigeLoopbackServer& operator=(const GigeLoopbackServer&) = delete;

    uint16_t DiscoveryPort() const { return discovery_.Local().Port(); }
    // The adapter override under which the SDK finds these cameras.
    gige::GigeAdapterOverride Override(uint32_t mtu) const;

    size_t Count() const { return cameras_.size(); }
    EmulatedGigeCamera& Camera(size_t i) { return cameras_.at(i)->model; }
    gige::GCamInfo Description(size_t i) const;
    GigeSenderCounters StreamCounters(size_t i);
    void SetFaults(size_t i, GigeFaultPlan plan);
    // The camera sends an event on its command channel.
    void SendEvent(size_t i, uint32_t event, uint32_t value);
    // The camera leaves the network: no more answers, no more packets.
    void Unplug(size_t i);
    // Frames the camera has begun to send since its stream started.
    uint32_t FramesSent(size_t i) const;

private:
    struct Cam {
        explicit Cam(const GigeCameraSpec& spec) : model(spec) {}
        EmulatedGigeCamera model;
        gige::UdpSocket command;
        gige::UdpSocket stream;
        gige::SockAddr host;       // where command answers go (the last command's sender)
        gige::SockAddr streamHost; // where the stream goes (the start datagram's sender)
        // Replaced under hostMutex by the stream thread when a start asks for
        // another packet size; a frame being sent keeps its own.
        std::shared_ptr<GigeStreamSender> sender;
        std::atomic<bool> streaming{false};
        std::atomic<bool> unplugged{false};
        std::atomic<uint32_t> framesSent{0};
        std::mutex hostMutex;
        std::thread thread;
    };

    GigeLoopbackServer() = default;
    void ControlLoop();
    void StreamLoop(Cam& c);

    gige::UdpSocket discovery_;
    std::vector<std::unique_ptr<Cam>> cameras_;
    std::atomic<bool> running_{true};
    std::thread control_;
};

} // namespace pelmora::emu
