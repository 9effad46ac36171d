// GigeSocket: UDP sockets of the GigE transport: addresses, creation bound to an adapter, sends.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pelmora::gige {

// A socket address of either family; family 0 when empty.
struct SockAddr {
    sockaddr_storage storage{};
    socklen_t length = 0;

    int Family() const { return storage.ss_family; }
    bool Empty() const { return Family() == 0; }
    uint16_t Port() const;
    void SetPort(uint16_t port);
    const sockaddr* Raw() const { return reinterpret_cast<const sockaddr*>(&storage); }
    sockaddr* Raw() { return reinterpret_cast<sockaddr*>(&storage); }
    // The IPv4 address in network order (0 for another family).
    uint32_t Ipv4() const;
};

// IPv4 text gives an IPv4 address, IPv6 text an IPv6 one (port in network
// order); anything else an empty address.
SockAddr MakeSockaddr(std::string_view text, uint16_t port);
// The address without its port, as text (at most 127 characters).
std::string SockaddrToText(const SockAddr& address);
std::string AddrToText(int family, const uint8_t bytes[16]);

// One UDP socket; closed when the object goes.
class UdpSocket {
public:
    UdpSocket() = default;
    explicit UdpSocket(int fd) : fd_(fd) {}
    ~UdpSocket() { Close(); }
    UdpSocket(UdpSocket&& o) noexcept : fd_(o.Release()) {}
    UdpSocket& operator=(UdpSocket&& o) noexcept
    {
        if (this != &o) {
            Close();
            fd_ = o.Release();
        }
        return *this;
    }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    bool Valid() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    void Close();
    int Release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // The bound local address (empty when unknown).
    SockAddr Local() const;

private:
    int fd_ = -1;
};

// A non-blocking UDP socket of the address's family bound to it (port 0: the
// system chooses); invalid after a failure, which is logged.
UdpSocket socknew(const SockAddr& adapter);
// Connects a socket to a peer; false (logged with "sockconn") on failure.
bool sockconn(const UdpSocket& socket, const SockAddr& peer);
// Sends on a connected socket; datagrams shorter than 30 bytes go out
// zero-padded to 30. The send's result; 0 or less is logged.
int socksend(const UdpSocket& socket, std::span<const uint8_t> bytes);
// The same to a given address.
int socksendto(const UdpSocket& socket, std::span<const uint8_t> bytes, const SockAddr& to);

} // namespace pelmora::gige
