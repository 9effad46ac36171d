// A relay on loopback between the program and a test server: stopping it is, for the
// connections through it, the server going away (open connections cut, new ones refused);
// starting it again is the server coming back on the same address.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class TcpRelay {
public:
    // Relays 127.0.0.1:port() to 127.0.0.1:targetPort; started.
    explicit TcpRelay(uint16_t targetPort);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    uint16_t port() const { return m_port; }
    // Cuts every relayed connection and refuses new ones.
    void stop();
    // Accepts connections again on the same port.
    void start();

private:
    enum class Command { None, Stop, Start, Quit };
    void run(Command command);
    void loop();
    void listen();
    void closeAll();

    uint16_t m_target;
    uint16_t m_port = 0;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::vector<std::pair<int, int>> m_pairs; // client, server
    std::mutex m_mutex;
    std::condition_variable m_doneSignal;
    Command m_command = Command::None;
    bool m_done = false;
    std::thread m_thread;
};
