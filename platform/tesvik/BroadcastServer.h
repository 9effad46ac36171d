// BroadcastServer: the live video of one source served as an RTSP stream (H.264 over RTP) at
// rtsp://<address>:<port>/live, for any number of viewers on the network. Frames are offered
// by the capture thread and encoded on the server's own thread, newest frame first, and only
// while somebody watches.
#pragma once

#include "platform/tesvik/TesvikFrame.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class BroadcastServer {
public:
    // Null when the server cannot listen there (address not of this machine, port taken) or
    // no H.264 encoder is at hand; error then says why.
    static std::unique_ptr<BroadcastServer> Start(const std::string& address, int32_t port,
                                                  std::string* error);
    virtual ~BroadcastServer() = default;
    // A frame from the capture thread; never blocks.
    virtual void Offer(const TesvikFramePtr& frame) = 0;
    // The address viewers open.
    virtual std::string url() const = 0;
    // Frames sent to viewers so far.
    virtual uint64_t framesSent() const = 0;
};

// The broadcast of one source, if any: started and stopped by the program, offered every frame.
class BroadcastSlot {
public:
    bool Start(const std::string& address, int32_t port, std::string* error);
    void Stop();
    void Offer(const TesvikFramePtr& frame);
    bool Broadcasting() const;
    std::string url() const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<BroadcastServer> m_server;
};

// The stream path every broadcast serves.
inline constexpr const char* BroadcastPath = "/live";
