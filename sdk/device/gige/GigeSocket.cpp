// GigeSocket: POSIX UDP sockets for discovery, commands and the stream.
#include "sdk/device/gige/GigeSocket.h"

#include "sdk/device/gige/DiscoveryWire.h"
#include "sdk/platform/DeviceLog.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>

namespace pelmora::gige {
namespace {

// Zero-pads a short datagram to the protocol's minimum.
std::span<const uint8_t> Padded(std::span<const uint8_t> bytes, uint8_t (&pad)[kMinDatagram])
{
    // The result refers either to the caller's bytes or to pad, so both must outlive its use. An
    // 8-byte datagram is copied and followed by 22 zero bytes.
    if (bytes.size() >= kMinDatagram)
        return bytes;
    std::memset(pad, 0, sizeof pad);
    std::memcpy(pad, bytes.data(), bytes.size());
    return {pad, sizeof pad};
}

} // namespace

uint16_t SockAddr::Port() const
{
    if (Family() == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
    if (Family() == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port);
    return 0;
}

// Takes the port in host order and stores it in network order. An empty address has no port field
// to fill and is left unchanged.
void SockAddr::SetPort(uint16_t port)
{
    if (Family() == AF_INET)
        reinterpret_cast<sockaddr_in*>(&storage)->sin_port = htons(port);
    else if (Family() == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port = htons(port);
}

uint32_t SockAddr::Ipv4() const
{
    return Family() == AF_INET ? reinterpret_cast<const sockaddr_in*>(&storage)->sin_addr.s_addr
                               : 0;
}

SockAddr MakeSockaddr(std::string_view text, uint16_t port)
{
    SockAddr a;
    // inet_pton needs terminated text, which a string_view does not promise, hence the copy.
    const std::string s(text);
    auto* v4 = reinterpret_cast<sockaddr_in*>(&a.storage);
    if (inet_pton(AF_INET, s.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        a.length = sizeof(sockaddr_in);
        return a;
    }
    // Starts the IPv6 attempt from a zeroed address, so nothing from the failed IPv4 attempt can
    // remain in it.
    a = SockAddr{};
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&a.storage);
    if (inet_pton(AF_INET6, s.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        a.length = sizeof(sockaddr_in6);
        return a;
    }
    return SockAddr{};
}

std::string AddrToText(int family, const uint8_t bytes[16])
{
    char text[128] = {};
    // An unsupported family makes inet_ntop fail, and the result is then an empty string.
    if (inet_ntop(family, bytes, text, sizeof text - 1) == nullptr)
        return {};
    return text;
}

std::string SockaddrToText(const SockAddr& a)
{
    // AddrToText takes 16 bytes for either family; an IPv4 address fills the first 4 and the rest
    // stay zero.
    uint8_t bytes[16] = {};
    if (a.Family() == AF_INET) {
        std::memcpy(bytes, &reinterpret_cast<const sockaddr_in*>(&a.storage)->sin_addr, 4);
        return AddrToText(AF_INET, bytes);
    }
    if (a.Family() == AF_INET6) {
        std::memcpy(bytes, &reinterpret_cast<const sockaddr_in6*>(&a.storage)->sin6_addr, 16);
        return AddrToText(AF_INET6, bytes);
    }
    return {};
}

void UdpSocket::Close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        // Resetting the descriptor makes a second Close harmless, which matters because the
        // destructor calls it again after an explicit Close.
        fd_ = -1;
    }
}

SockAddr UdpSocket::Local() const
{
    SockAddr a;
    // getsockname reads the length as the room available and writes back the size used. For a
    // socket bound to port 0 this is how the port chosen by the system can be learned.
    a.length = sizeof a.storage;
    if (fd_ < 0 || getsockname(fd_, a.Raw(), &a.length) != 0)
        return SockAddr{};
    return a;
}

UdpSocket socknew(const SockAddr& adapter)
{
    if (adapter.Empty())
        return {};
    // Once the socket exists, every return path is covered by its owner: a failed bind returns an
    // empty UdpSocket and the descriptor closes with s.
    UdpSocket s(::socket(adapter.Family(), SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!s.Valid()) {
        if (DevErrorOn())
            DevLog("%s: err = %u, ret = %d", "socknew", static_cast<unsigned>(errno), -1);
        return {};
    }
    const int r = ::bind(s.Fd(), adapter.Raw(), adapter.length);
    if (r != 0) {
        if (DevErrorOn())
            DevLog("%s: err = %u, ret = %d", "socknew", static_cast<unsigned>(errno), r);
        return {};
    }
    return s;
}

bool sockconn(const UdpSocket& s, const SockAddr& peer)
{
    // Connecting a UDP socket sends nothing; it fixes the destination for socksend and limits
    // reception to datagrams from that peer. An invalid socket or empty peer counts as failure
    // without a system call.
    const int r = s.Valid() && !peer.Empty() ? ::connect(s.Fd(), peer.Raw(), peer.length) : -1;
    if (r != 0 && DevErrorOn())
        DevLog("%s: err = %u, ret = %d", "sockconn", static_cast<unsigned>(errno), r);
    return r == 0;
}

int socksend(const UdpSocket& s, std::span<const uint8_t> bytes)
{
    uint8_t pad[kMinDatagram];
    const auto d = Padded(bytes, pad);
    // The result counts the bytes after padding, so a successful 8-byte send returns 30; compare
    // it with 0 and not with the size passed in. The log line gives the unpadded length. As the
    // socket is non-blocking, a full send buffer also shows up as -1.
    const int r =
        s.Valid() ? static_cast<int>(::send(s.Fd(), d.data(), d.size(), MSG_NOSIGNAL)) : -1;
    if (r <= 0 && DevErrorOn())
        DevLog("%s: err = %u, ret = %d, len = %u", "socksend", static_cast<unsigned>(errno), r,
               static_cast<unsigned>(bytes.size()));
    return r;
}

int socksendto(const UdpSocket& s, std::span<const uint8_t> bytes, const SockAddr& to)
{
    uint8_t pad[kMinDatagram];
    const auto d = Padded(bytes, pad);
    // Works on an unconnected socket, so one socket can address several peers. Padding and result
    // follow socksend.
    const int r = s.Valid() ? static_cast<int>(::sendto(s.Fd(), d.data(), d.size(), MSG_NOSIGNAL,
                                                        to.Raw(), to.length))
                            : -1;
    if (r <= 0 && DevErrorOn())
        DevLog("%s: err = %u, ret = %d, len = %u", "socksendto", static_cast<unsigned>(errno), r,
               static_cast<unsigned>(bytes.size()));
    return r;
}

} // namespace pelmora::gige
