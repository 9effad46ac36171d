// GEng: stream sockets, the receive loop with batched reads, keep-alive and the fatal step.
#include "sdk/device/gige/GEng.h"

#include "sdk/device/gige/DiscoveryRules.h"
#include "sdk/device/gige/GCam.h"
#include "sdk/device/gige/StreamWire.h"
#include "sdk/device/gige/WireBytes.h"
#include "sdk/platform/DeviceLog.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <exception>

namespace pelmora::gige {
namespace {

constexpr int kReceiveBuffer = 0x1000000;
// Asked for beyond the usual cap where the process may raise it: two frames of the largest
// cameras in flight with the kernel's per-datagram overhead.
constexpr int kReceiveBufferWanted = 0x4000000;
// Datagrams taken per system call at most, and at least prepared for.
constexpr unsigned kBatch = 256;
constexpr unsigned kBatchMin = 16;
// Below this many datagrams in a read, the next read waits a moment first.
constexpr unsigned kBatchGather = 32;
constexpr std::chrono::microseconds kGatherTime{250};
// How long one receive waits for the first datagram before the loop looks at its flags, the
// start repetition and the keep-alive.
constexpr long kWaitUs = 10000;

// The data socket blocks in its receive for at most kWaitUs: one system call per wake, where a
// non-blocking read, a poll and a read again took three.
bool WaitInReceive(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return false;
    const timeval wait{0, kWaitUs};
    return setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) == 0;
}

} // namespace

GEng::GEng(GCam& camera) : camera_(camera)
{
    const GCamInfo& info = camera.Info();
    if (DevTraceOn())
        DevLog("%s: %s", "GEng", info.ip.c_str());
    const uint32_t maxnum = PacketSlotsPerFrame(info, camera.PayloadSize());
    assembler_ = FrameAssembler::Create(camera.HeaderSize(), camera.PacketSize(), maxnum, *this);
    if (!assembler_)
        return;
    if (DevTraceOn())
        DevLog("%s: gsize = %u, maxnum = %u, mem = %uK", "GEng", assembler_->SlotSize(), maxnum,
               static_cast<unsigned>(uint64_t{assembler_->SlotSize()} * maxnum * kBaskets / 1024));
    start_ = EncodeStreamStart(camera.PayloadSize());
    stop_ = EncodeStreamStop(camera.PayloadSize());
    ack_ = EncodeStreamAck(0, kKeepAliveMs);

    const SockAddr peer = MakeSockaddr(info.ip, info.streamPort);
    if (peer.Family() != camera.Adapter().address.Family())
        return;
    dataSocket_ = socknew(camera.Adapter().address);
    if (!dataSocket_.Valid())
        return;
    if (dataSocket_.Local().Empty()) {
        if (DevErrorOn())
            DevLog("%s: getsockname", "GEng");
        dataSocket_.Close();
        return;
    }
    // A privileged process may go beyond the system's cap; anyone else gets the cap quietly.
    const int wanted = kReceiveBufferWanted;
    const int size = kReceiveBuffer;
    const int r =
        setsockopt(dataSocket_.Fd(), SOL_SOCKET, SO_RCVBUFFORCE, &wanted, sizeof wanted) == 0
            ? 0
            : setsockopt(dataSocket_.Fd(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    if (r != 0) {
        if (DevErrorOn())
            DevLog("%s: err = %u, ret = %d", "socksetopt", static_cast<unsigned>(errno), r);
        dataSocket_.Close();
        return;
    }
    if (!sockconn(dataSocket_, peer)) {
        dataSocket_.Close();
        return;
    }
    const bool waits = WaitInReceive(dataSocket_.Fd());
    if (!waits && DevErrorOn())
        DevLog("%s: err = %u", "socksetopt", static_cast<unsigned>(errno));
    waitsInReceive_ = waits;
    // Acknowledgements and resend requests go to the camera itself, never to
    // every host of the network.
    ackSocket_ = socknew(camera.Adapter().address);
    if (ackSocket_.Valid() && !sockconn(ackSocket_, peer))
        ackSocket_.Close();
}

GEng::~GEng()
{
    StopAndJoin();
    const GigeStreamStatistics s = Statistics();
    if (DevTraceOn())
        DevLog("%s: %s, totalframe = %u, recv = %llu, lost = %llu, ack = %u, discard = %u", "~GEng",
               camera_.Info().ip.c_str(), s.frames, static_cast<unsigned long long>(s.received),
               static_cast<unsigned long long>(s.lost), s.acks, s.discarded);
}

void GEng::Start()
{
    if (thread_.joinable())
        return;
    state_.store(3);
    thread_ = std::thread([this] { ThreadProc(); });
}

void GEng::StopAndJoin()
{
    state_.store(0);
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

GigeStreamStatistics GEng::Statistics() const
{
    GigeStreamStatistics s;
    if (!assembler_)
        return s;
    auto& c = assembler_->Counters();
    s.received = c.received.load();
    s.lost = c.lost.load();
    s.frames = c.frames.load();
    s.discarded = c.discarded.load();
    s.acks = c.acks.load();
    return s;
}

void GEng::ThreadProc()
{
    if (!assembler_ || !dataSocket_.Valid()) {
        // Nothing can be received: the stream has failed from the start.
        Fatal();
        return;
    }
    socksend(dataSocket_, start_);
    socksend(ackSocket_, ack_);
    try {
        LoopSock();
    } catch (const std::exception&) {
        // Nothing leaves the stream thread: the stream ends as failed.
        Fatal();
    }
    // Frames in assembly are given up, and their lent buffers go back.
    assembler_->Flush();
    socksend(dataSocket_, stop_);
}

void GEng::Fatal()
{
    if (DevErrorOn())
        DevLog("%s", "fatal");
    state_.store(0);
    camera_.RaiseEvent(kEventStreamFailed, 0);
    // Without its stream the camera is of no use to its owner any more.
    camera_.RaiseEvent(kEventCameraLost, 0);
}

void GEng::LoopSock()
{
    if (DevTraceOn())
        DevLog("%s: <--", "loopsock");
    FrameAssembler& a = *assembler_;
    const uint32_t room = a.SlotSize() - kSlotExtra;
    const uint32_t header = a.HeaderSize();
    const uint32_t payload = a.PayloadRoom();
    mmsghdr msgs[kBatch];
    iovec iovs[kBatch][2];
    ReceivedDatagram batch[kBatch];
    bool heard = false;
    uint64_t lastKeepAlive = NowMs();
    // Slots and places are prepared for about twice what the last read found queued: a wake
    // that finds a few datagrams must not pay for a full batch.
    unsigned want = kBatchMin;
    while (state_.load(std::memory_order_relaxed) != 0) {
        if (flush_.exchange(false))
            a.Flush();
        if (pause_.load(std::memory_order_relaxed)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        a.SetWaitPercent(waitPercent_.load(std::memory_order_relaxed));
        // Each datagram's header goes into its slot; its payload, when the frame has a lent
        // buffer, straight to the place of the packet expected next, else behind the header.
        a.BeginBatch();
        unsigned count = 0;
        while (count < want) {
            const int32_t s = a.TakeSlot();
            if (s < 0)
                break;
            ReceivedDatagram& d = batch[count];
            d.slot = s;
            d.place = a.NextPlace();
            msgs[count] = {};
            if (d.place.data != nullptr) {
                iovs[count][0] = {a.SlotData(s), header};
                iovs[count][1] = {d.place.data, payload};
                msgs[count].msg_hdr.msg_iovlen = 2;
            } else {
                iovs[count][0] = {a.SlotData(s), room};
                msgs[count].msg_hdr.msg_iovlen = 1;
            }
            msgs[count].msg_hdr.msg_iov = iovs[count];
            ++count;
        }
        if (count == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        // Waits (up to kWaitUs) for the first datagram only, then takes what is queued.
        const int got = recvmmsg(dataSocket_.Fd(), msgs, count,
                                 waitsInReceive_ ? MSG_WAITFORONE : MSG_DONTWAIT, nullptr);
        const int error = errno;
        const unsigned n = got < 0 ? 0 : static_cast<unsigned>(got);
        want = std::clamp(2 * n, kBatchMin, kBatch);
        for (unsigned i = 0; i < n; ++i) {
            // Larger than a packet: not one of ours.
            batch[i].length = (msgs[i].msg_hdr.msg_flags & MSG_TRUNC) ? 0 : msgs[i].msg_len;
        }
        for (unsigned i = n; i < count; ++i)
            a.GiveSlot(batch[i].slot);
        a.OnBatch(std::span<ReceivedDatagram>(batch, n));
        if (got > 0) {
            heard = true;
            // A read that emptied the queue with a small batch: let datagrams gather for a
            // moment (the receive buffer holds several milliseconds of the link), so that the
            // next wake takes many at once.
            if (n < count && n < kBatchGather)
                std::this_thread::sleep_for(kGatherTime);
            continue;
        }
        if (got < 0 && error != EAGAIN && error != EWOULDBLOCK && error != EINTR) {
            if (DevErrorOn())
                DevLog("%s: err = %u", "loopsock", static_cast<unsigned>(error));
            Fatal();
            break;
        }
        if (!waitsInReceive_) {
            pollfd p{dataSocket_.Fd(), POLLIN, 0};
            poll(&p, 1, 10);
        }
        if (!heard) {
            // The start repeats every 10 ms until the camera's first packet.
            socksend(dataSocket_, start_);
        } else if (NowMs() - lastKeepAlive >= kKeepAliveMs) {
            StoreU32(ack_.data() + kAckFrameOffset, a.LastDone());
            StoreU32(ack_.data() + kAckIntervalOffset, kKeepAliveMs);
            socksend(ackSocket_, ack_);
            lastKeepAlive = NowMs();
        }
    }
    if (DevTraceOn())
        DevLog("%s: -->", "loopsock");
}

void GEng::RequestResend(uint32_t fno, uint32_t first, uint32_t last)
{
    socksend(ackSocket_, EncodeResendRequest(fno, first, last));
}

void GEng::Deliver(uint32_t fno, std::span<GigePacket* const> packets, const FrameTarget* target)
{
    GigeFrameBuffer* buffer = nullptr;
    if (target != nullptr && target->id < lent_.size() && lentInUse_[target->id]) {
        buffer = &lent_[target->id];
        lentInUse_[target->id] = false;
    }
    camera_.DeliverFrame(fno, packets, buffer);
}

bool GEng::TakeTarget(FrameTarget& target)
{
    const auto free = std::find(lentInUse_.begin(), lentInUse_.end(), false);
    if (free == lentInUse_.end())
        return false;
    const auto id = static_cast<uint32_t>(free - lentInUse_.begin());
    GigeFrameBuffer& b = lent_[id];
    b = GigeFrameBuffer{};
    if (!camera_.TakeFrameBuffer(b))
        return false;
    *free = true;
    target = {b.data, b.data != nullptr ? b.capacity : 0, id};
    return true;
}

void GEng::GiveTarget(const FrameTarget& target)
{
    if (target.id >= lent_.size() || !lentInUse_[target.id])
        return;
    lentInUse_[target.id] = false;
    camera_.GiveFrameBuffer(lent_[target.id]);
}

void GEng::Acknowledge(uint32_t fno)
{
    StoreU32(ack_.data() + kAckFrameOffset, fno);
    socksend(ackSocket_, ack_);
}

} // namespace pelmora::gige
