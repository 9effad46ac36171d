// EngineWaker: how any thread wakes the GigE engine thread from its wait.
#pragma once

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace pelmora::gige {

// An eventfd in place of a loopback socket: one write wakes the engine's
// poll, one read empties it. Shared by the engine and its cameras, so a
// camera still held by an open device never writes to a closed descriptor.
class EngineWaker {
public:
    EngineWaker() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~EngineWaker()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    EngineWaker(const EngineWaker&) = delete;
    EngineWaker& operator=(const EngineWaker&) = delete;

    bool Valid() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    void Wake() const
    {
        const uint64_t one = 1;
        if (fd_ >= 0)
            (void)!::write(fd_, &one, sizeof one);
    }
    void Drain() const
    {
        uint64_t n;
        if (fd_ >= 0)
            (void)!::read(fd_, &n, sizeof n);
    }

private:
    int fd_;
};

} // namespace pelmora::gige
