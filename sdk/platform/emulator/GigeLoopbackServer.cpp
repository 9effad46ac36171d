// GigeLoopbackServer: the sockets and threads of emulated GigE cameras on the loopback interface.
#include "sdk/platform/emulator/GigeLoopbackServer.h"

#include "sdk/device/gige/DiscoveryWire.h"
#include "sdk/device/gige/StreamWire.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace pelmora::emu {
namespace {

using Clock = std::chrono::steady_clock;

// Frames the camera sends ahead of the host's acknowledgements (the host
// assembles four at a time); how long it waits for one before going on is
// part of its fault plan.
constexpr uint32_t kFramesAhead = 3;
// Also the longest a host waits for the first notification after its first command, apart from the
// loop's own delays.
constexpr auto kNotifyEvery = std::chrono::seconds(1);

uint32_t PayloadOfClass(uint32_t sizeClass)
{
    // Any class other than 1 and 2 means 8000 bytes, the size Start gives each sender, so such a
    // host keeps the first sender.
    return sizeClass == 1 ? 1408 : sizeClass == 2 ? 4000 : 8000;
}

// A camera sends with the same padding rule as the host.
void SendTo(const gige::UdpSocket& s, std::span<const uint8_t> d, const gige::SockAddr& to)
{
    // A full send buffer is retried up to 100 times with waits of at most 1 ms; after that, or on
    // another error, the datagram is dropped without notice, as a network would do.
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint8_t pad[gige::kMinDatagram] = {};
        std::span<const uint8_t> out = d;
        if (d.size() < sizeof pad) {
            std::copy(d.begin(), d.end(), pad);
            out = {pad, sizeof pad};
        }
        if (::sendto(s.Fd(), out.data(), out.size(), MSG_NOSIGNAL, to.Raw(), to.length) >= 0)
            return;
        if (errno != EAGAIN && errno != ENOBUFS)
            return;
        pollfd p{s.Fd(), POLLOUT, 0};
        poll(&p, 1, 1);
    }
}

gige::UdpSocket LoopbackSocket()
{
    // Port 0 lets the kernel choose a free port, so the ports have to be read back from the
    // sockets before they are announced.
    return gige::socknew(gige::MakeSockaddr("127.0.0.1", 0));
}

} // namespace

// Returns null if any socket cannot be made. Threads start only once all cameras are in the list,
// because the loops walk it without a lock; the list must not change afterwards.
std::unique_ptr<GigeLoopbackServer>
GigeLoopbackServer::Start(const std::vector<GigeCameraSpec>& cameras)
{
    std::unique_ptr<GigeLoopbackServer> s(new GigeLoopbackServer());
    s->discovery_ = LoopbackSocket();
    if (!s->discovery_.Valid())
        return nullptr;
    for (const GigeCameraSpec& spec : cameras) {
        auto c = std::make_unique<Cam>(spec);
        c->sender =
            std::make_shared<GigeStreamSender>(gige::HeaderSizeOfKind(spec.headerKind), 8000);
        c->command = LoopbackSocket();
        c->stream = LoopbackSocket();
        if (!c->command.Valid() || !c->stream.Valid())
            return nullptr;
        // Asks for 4 MiB so that a burst of frame packets rarely meets a full buffer; the kernel
        // may grant less.
        const int size = 0x400000;
        setsockopt(c->stream.Fd(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        s->cameras_.push_back(std::move(c));
    }
    s->control_ = std::thread([p = s.get()] { p->ControlLoop(); });
    for (auto& c : s->cameras_)
        c->thread = std::thread([p = s.get(), cam = c.get()] { p->StreamLoop(*cam); });
    return s;
}

// The threads hold raw pointers to the server and its cameras, so they must be joined before any
// member goes. The loops check the flag once per turn, so a stream thread inside SendFrame
// finishes that call first.
GigeLoopbackServer::~GigeLoopbackServer()
{
    running_.store(false);
    if (control_.joinable())
        control_.join();
    for (auto& c : cameras_)
        if (c->thread.joinable())
            c->thread.join();
}

gige::GigeAdapterOverride GigeLoopbackServer::Override(uint32_t mtu) const
{
    gige::GigeAdapterOverride o;
    o.address = "127.0.0.1";
    o.discoveryAddress = "127.0.0.1";
    o.discoveryPort = DiscoveryPort();
    o.mtu = mtu;
    return o;
}

gige::GCamInfo GigeLoopbackServer::Description(size_t i) const
{
    const Cam& c = *cameras_.at(i);
    return c.model.Describe(c.command.Local().Port(), c.stream.Local().Port());
}

// The stream thread may replace the sender when a host starts the stream with another payload
// size, so other threads reach it only under hostMutex.
GigeSenderCounters GigeLoopbackServer::StreamCounters(size_t i)
{
    Cam& c = *cameras_.at(i);
    std::lock_guard lock(c.hostMutex);
    return c.sender->Counters();
}

uint32_t GigeLoopbackServer::FramesSent(size_t i) const
{
    return cameras_.at(i)->framesSent.load();
}

void GigeLoopbackServer::SetFaults(size_t i, GigeFaultPlan plan)
{
    Cam& c = *cameras_.at(i);
    std::lock_guard lock(c.hostMutex);
    c.sender->SetFaults(std::move(plan));
}

void GigeLoopbackServer::SendEvent(size_t i, uint32_t event, uint32_t value)
{
    Cam& c = *cameras_.at(i);
    std::lock_guard lock(c.hostMutex);
    // The host is known only after its first command; an event before that is dropped.
    if (!c.host.Empty())
        SendTo(c.command, gige::EncodeEvent(event, value), c.host);
}

// Nothing clears the flag again. The sockets stay open and the threads keep running, but datagrams
// that arrive are read and discarded.
void GigeLoopbackServer::Unplug(size_t i)
{
    cameras_.at(i)->unplugged.store(true);
}

// One thread serves the discovery socket and all command sockets. fds[0] is discovery and fds[1 +
// i] belongs to camera i, so both must be filled in the same order as they are read. The 5 ms
// timeout keeps the stop flag and the notifications on time when no datagram arrives.
void GigeLoopbackServer::ControlLoop()
{
    auto nextNotify = Clock::now() + kNotifyEvery;
    std::vector<pollfd> fds;
    uint8_t buffer[gige::kMaxControlDatagram];
    while (running_.load()) {
        fds.clear();
        fds.push_back({discovery_.Fd(), POLLIN, 0});
        for (auto& c : cameras_)
            fds.push_back({c->command.Fd(), POLLIN, 0});
        poll(fds.data(), fds.size(), 5);
        if (fds[0].revents & POLLIN) {
            gige::SockAddr from;
            from.length = sizeof from.storage;
            const ssize_t n = recvfrom(discovery_.Fd(), buffer, sizeof buffer, MSG_DONTWAIT,
                                       from.Raw(), &from.length);
            // The check on n also keeps a failed receive, -1, from being cast to a huge size.
            if (n >= 4 && gige::IsDiscoveryDatagram({buffer, static_cast<size_t>(n)})) {
                for (size_t i = 0; i < cameras_.size(); ++i)
                    if (!cameras_[i]->unplugged.load())
                        SendTo(discovery_, gige::EncodeDiscoveryAnswer(Description(i)), from);
            }
        }
        for (size_t i = 0; i < cameras_.size(); ++i) {
            Cam& c = *cameras_[i];
            if (!(fds[1 + i].revents & POLLIN))
                continue;
            gige::SockAddr from;
            from.length = sizeof from.storage;
            const ssize_t n = recvfrom(c.command.Fd(), buffer, sizeof buffer, MSG_DONTWAIT,
                                       from.Raw(), &from.length);
            if (n <= 0 || c.unplugged.load())
                continue;
            {
                std::lock_guard lock(c.hostMutex);
                // The latest sender of a command becomes the target of notifications and events.
                c.host = from;
            }
            for (const auto& answer : c.model.OnCommand({buffer, static_cast<size_t>(n)}))
                SendTo(c.command, answer, from);
        }
        if (Clock::now() >= nextNotify) {
            // Counted from now instead of from the missed time, so a delayed turn does not cause a
            // burst of notifications.
            nextNotify = Clock::now() + kNotifyEvery;
            for (auto& c : cameras_) {
                std::lock_guard lock(c->hostMutex);
                if (c->unplugged.load() || c->host.Empty())
                    continue;
                for (const auto& n : c->model.Periodic())
                    SendTo(c->command, n, c->host);
            }
        }
    }
}

// Sends one camera's frames and handles its stream control on the same socket. Only this thread
// replaces c.sender, so it may read the pointer without the lock.
void GigeLoopbackServer::StreamLoop(Cam& c)
{
    const uint32_t headerSize = gige::HeaderSizeOfKind(c.model.Spec().headerKind);
    uint32_t nextFno = 1;
    auto lastProgress = Clock::now();
    uint32_t lastDelivered = 0;
    auto nextDue = Clock::now();
    std::shared_ptr<const std::vector<uint8_t>> still;
    uint8_t buffer[gige::kMaxControlDatagram];
    // Bytes on the wire and when the link lets them out, for a paced link.
    const double rate = c.model.Spec().linkBytesPerSecond;
    auto linkFree = Clock::now();
    const auto send = [&c, &linkFree, rate](std::span<const uint8_t> d) {
        gige::SockAddr to;
        {
            std::lock_guard lock(c.hostMutex);
            // Copies the address so that the lock is not held while sending.
            to = c.streamHost;
        }
        if (!c.unplugged.load() && !to.Empty())
            SendTo(c.stream, d, to);
        // Each datagram moves the time the link is free by its own duration: 8000 bytes at 1.2e9
        // bytes per second take about 6.7 us. An idle link can make up at most 1 ms.
        if (rate > 0)
            linkFree = std::max(linkFree, Clock::now() - std::chrono::milliseconds(1)) +
                       std::chrono::nanoseconds(static_cast<int64_t>(d.size() * 1e9 / rate));
    };
    // Reads until the socket is empty. It runs once per turn and again from SendFrame's callback,
    // so requests can be answered while a frame is going out.
    const auto pollControl = [&] {
        while (true) {
            gige::SockAddr from;
            from.length = sizeof from.storage;
            const ssize_t n = recvfrom(c.stream.Fd(), buffer, sizeof buffer, MSG_DONTWAIT,
                                       from.Raw(), &from.length);
            if (n <= 0)
                break;
            if (c.unplugged.load())
                continue;
            const gige::StreamControl ctl =
                gige::DecodeStreamControl({buffer, static_cast<size_t>(n)});
            switch (ctl.kind) {
            case gige::StreamControlKind::Start: {
                const uint32_t payload = PayloadOfClass(ctl.a);
                std::lock_guard lock(c.hostMutex);
                c.streamHost = from;
                if (c.sender->PayloadSize() != payload) {
                    auto sender = std::make_shared<GigeStreamSender>(headerSize, payload);
                    // The new sender takes over the fault plan, so a plan set before the host
                    // starts the stream still applies.
                    sender->SetFaults(c.sender->Faults());
                    c.sender = std::move(sender);
                }
                c.streaming.store(true);
                break;
            }
            case gige::StreamControlKind::Stop:
                c.streaming.store(false);
                break;
            case gige::StreamControlKind::Ack:
                c.sender->NoteDelivered(ctl.a);
                break;
            case gige::StreamControlKind::Resend:
                // send locks hostMutex itself, so it must not be held here.
                c.sender->Resend(ctl.a, ctl.b, ctl.c, send);
                break;
            case gige::StreamControlKind::Ignored:
                break;
            }
        }
    };
    const auto start = Clock::now();
    while (running_.load()) {
        // Sampled before the control datagrams are read, so a start or stop received in this turn
        // counts from the next one.
        const bool streaming = c.streaming.load() && !c.unplugged.load();
        pollfd p{c.stream.Fd(), POLLIN, 0};
        poll(&p, 1, streaming ? 0 : 5);
        pollControl();
        if (!streaming)
            continue;
        const auto now = Clock::now();
        const uint32_t delivered = c.sender->Delivered();
        if (delivered != lastDelivered) {
            lastDelivered = delivered;
            lastProgress = now;
        }
        const uint32_t patience = c.sender->AckPatienceMs();
        // With nothing delivered, frames 1 to 3 go out and frame 4 waits. A patience of 0 waits
        // without limit; otherwise, once it has run out, frames go on unacknowledged until the
        // delivered number changes.
        const bool ahead = nextFno > delivered + kFramesAhead &&
                           (patience == 0 || now - lastProgress < std::chrono::milliseconds(patience));
        if (ahead || now < nextDue) {
            pollfd q{c.stream.Fd(), POLLIN, 0};
            poll(&q, 1, 1);
            continue;
        }
        // Must come after the checks above: in trigger mode it uses up a trigger unit, which would
        // be lost if the frame were then held back.
        if (!c.model.TakeFrame()) {
            pollfd q{c.stream.Fd(), POLLIN, 0};
            poll(&q, 1, 2);
            continue;
        }
        if (c.model.Spec().fps > 0) {
            // A frame takes at least its exposure: a camera told to expose 250 ms cannot go on
            // sending 25 frames a second, and automatic exposure judges each change by the
            // frames that follow it.
            const double period =
                std::max(1e6 / c.model.Spec().fps, static_cast<double>(c.model.ExposureUs()));
            // Lets a late camera catch up by at most 100 ms. After a long stall at 25 frames a
            // second, nextDue becomes 60 ms ago, so two more frames are due at once before the
            // pace returns to 40 ms.
            nextDue = std::max(nextDue, now - std::chrono::milliseconds(100)) +
                      std::chrono::microseconds(static_cast<int64_t>(period));
        }
        const GigeFrameGeometry g = c.model.Geometry();
        std::shared_ptr<const std::vector<uint8_t>> frame = still;
        // A saved still is used only while its size fits the current geometry; otherwise the frame
        // is drawn anew.
        if (!frame || frame->size() != c.model.FrameBytes(g)) {
            auto bytes = std::make_shared<std::vector<uint8_t>>();
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now - start);
            c.model.RenderFrame(g, nextFno, static_cast<uint64_t>(us.count()), *bytes);
            frame = std::move(bytes);
            if (c.model.Spec().staticScene)
                still = frame;
        }
        c.framesSent.fetch_add(1);
        // Holds its own reference, because a start request handled in the callback below can
        // replace c.sender while SendFrame is still running on the old one.
        const std::shared_ptr<GigeStreamSender> sender = c.sender;
        sender->SendFrame(nextFno++, std::move(frame), send, [&] {
            pollControl();
            if (rate > 0)
                std::this_thread::sleep_until(linkFree);
        });
        const uint32_t leave = c.model.Spec().leaveAfterFrames;
        // Checked after sending, so with a limit of 60 the 60th frame still goes out; later resend
        // requests for it are discarded.
        if (leave != 0 && c.framesSent.load() >= leave)
            c.unplugged.store(true);
    }
}

} // namespace pelmora::emu
