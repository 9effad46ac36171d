// The loopback relay of the connection-loss tests.
#include "TcpRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace {

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// send may take fewer bytes than it was offered, so the rest goes out again until size reaches 0.
// MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE would end
// the whole test program.
bool SendAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

TcpRelay::TcpRelay(uint16_t targetPort) : m_target(targetPort)
{
    if (::pipe(m_wake) != 0)
        throw std::runtime_error("relay: no pipe");
    // Called before the thread exists, so port() is known when the constructor returns and a
    // failure to listen reaches the caller.
    listen();
    m_thread = std::thread([this] { loop(); });
}

TcpRelay::~TcpRelay()
{
    run(Command::Quit);
    // The pipe may only be closed after the join, because loop() polls and reads m_wake[0].
    m_thread.join();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void TcpRelay::stop()
{
    run(Command::Stop);
}

void TcpRelay::start()
{
    run(Command::Start);
}

void TcpRelay::run(Command command)
{
    std::unique_lock lock(m_mutex);
    m_command = command;
    // Cleared under the lock before the wake byte is written, so the wait below cannot end on the
    // answer to an earlier command.
    m_done = false;
    const char wake = 1;
    if (::write(m_wake[1], &wake, 1) != 1)
        throw std::runtime_error("relay: cannot wake its thread");
    // Waiting releases m_mutex, which loop() needs to read the command. The caller goes on once
    // the command has been carried out.
    m_doneSignal.wait(lock, [this] { return m_done; });
}

void TcpRelay::listen()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // m_port is 0 on the first call, so the kernel picks a free port, which getsockname reads
    // back. Later calls bind that same number.
    sockaddr_in a = Loopback(m_port);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(m_listen, 16) != 0)
        throw std::runtime_error("relay: cannot listen");
    socklen_t length = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &length);
    m_port = ntohs(a.sin_port);
}

void TcpRelay::closeAll()
{
    for (const auto& [client, server] : m_pairs) {
        ::close(client);
        ::close(server);
    }
    m_pairs.clear();
    if (m_listen >= 0)
        ::close(m_listen);
    m_listen = -1;
}

void TcpRelay::loop()
{
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({m_wake[0], POLLIN, 0});
        if (m_listen >= 0)
            fds.push_back({m_listen, POLLIN, 0});
        const size_t firstPair = fds.size();
        for (const auto& [client, server] : m_pairs) {
            fds.push_back({client, POLLIN, 0});
            fds.push_back({server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents) {
            char c;
            (void)::read(m_wake[0], &c, 1);
            std::lock_guard lock(m_mutex);
            const Command command = m_command;
            if (command == Command::Stop || command == Command::Quit)
                closeAll();
            else if (command == Command::Start && m_listen < 0)
                listen();
            m_done = true;
            m_doneSignal.notify_all();
            if (command == Command::Quit)
                return;
            continue; // the descriptors changed
        }
        // fds[1] is the listener only while m_listen is open; otherwise that slot holds the first
        // client.
        if (m_listen >= 0 && fds[1].revents) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_in a = Loopback(m_target);
                if (::connect(server, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
                    m_pairs.emplace_back(client, server);
                } else {
                    ::close(server);
                    ::close(client);
                }
            }
        }
        std::vector<size_t> ended;
        for (size_t i = firstPair; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            // With the listener open firstPair is 2, so i = 5 gives 3 / 2 = pair 1 and an odd
            // remainder, its server. Pairs accepted above were appended to m_pairs, so these
            // numbers still fit.
            const size_t pair = (i - firstPair) / 2;
            const bool fromClient = (i - firstPair) % 2 == 0;
            const auto [client, server] = m_pairs[pair];
            char buffer[65536];
            const ssize_t n = ::recv(fromClient ? client : server, buffer, sizeof buffer, 0);
            if (n <= 0 || !SendAll(fromClient ? server : client, buffer, n))
                ended.push_back(pair);
        }
        // Both ends of a pair can fail in one round; their two entries are adjacent because i only
        // rises. Erasing from the back keeps the lower numbers valid: of 0 and 2, pair 2 goes
        // first.
        ended.erase(std::unique(ended.begin(), ended.end()), ended.end());
        for (auto it = ended.rbegin(); it != ended.rend(); ++it) {
            ::close(m_pairs[*it].first);
            ::close(m_pairs[*it].second);
            m_pairs.erase(m_pairs.begin() + std::ptrdiff_t(*it));
        }
    }
}
