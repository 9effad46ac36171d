// FrontBuffers: the ring of raw frame slots between the device (grab side) and the fill loop.
#pragma once

#include "sdk/api/camera/FrontBuffer.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pelmora {

// Two lists under one mutex: free (the grab side takes from the head) and filled (the fill side
// takes the oldest). Waits end when their list gets an entry or when Wake is called (stop,
// interrupts); no wait holds the mutex while it sleeps for anything else.
class FrontBuffers {
public:
    // Allocates up to `count` buffers of `bytes` each and puts them on the free list; returns how
    // many were allocated (the first failure ends the loop).
    uint32_t Init(uint32_t count, uint64_t bytes);
    // Frees every buffer; none may be in use.
    void Fini();
    uint32_t Count() const { return static_cast<uint32_t>(all_.size()); }
    uint64_t BufferBytes() const { return bytes_; }

    // The head of the free list, reset for a new frame, or null.
    FrontBuffer* Acquire(uint8_t binningByte);
    // Waits until a buffer is free or Wake is called.
    void WaitFree();
    // Appends a read frame; with newestOnly every older filled frame goes back to free first.
    // Returns the number of frames dropped.
    uint32_t PushFilled(FrontBuffer* buffer, bool newestOnly);
    // The oldest filled frame (with dropOlder and more than one waiting, the older ones go back
    // to free); null when none. dropped counts the frames given back.
    FrontBuffer* TakeFilled(bool dropOlder, uint32_t* dropped = nullptr);
    // Waits at most timeoutMs for a filled frame or a Wake; true when a frame waits.
    bool WaitFilled(uint32_t timeoutMs);
    // A processed frame back to free: the head when more than four buffers exist (most recently
    // returned first), else the tail so that they rotate.
    void Release(FrontBuffer* buffer);
    // A buffer whose read brought nothing: back to the head, no waiter woken.
    void ReturnUnused(FrontBuffer* buffer);
    // A taken frame that could not be delivered yet: back to the head of the filled list.
    void RequeueFilled(FrontBuffer* buffer);
    // Moves every filled frame to free; returns how many.
    uint32_t FlushFilled();
    uint32_t FreeCount();
    uint32_t FilledCount();
    // Ends every current wait.
    void Wake();

private:
    std::mutex mutex_;
    std::condition_variable freeCv_;
    std::condition_variable filledCv_;
    std::vector<std::unique_ptr<FrontBuffer>> all_;
    std::deque<FrontBuffer*> free_;
    std::deque<FrontBuffer*> filled_;
    uint64_t wakes_ = 0;
    uint64_t bytes_ = 0;
};

} // namespace pelmora
