// FrontBuffers: allocation, the free and filled lists and their waits.
#include "sdk/api/camera/FrontBuffers.h"

#include <chrono>

namespace pelmora {

// Moves raw frame buffers between a free and a filled list. all_ owns the buffers and the lists
// hold plain pointers; a buffer handed out by Acquire or TakeFilled is in neither list until its
// holder gives it back. The usual path is Acquire, PushFilled, TakeFilled, Release. List changes
// happen under the mutex, and waiters are notified after it is released.
uint32_t FrontBuffers::Init(uint32_t count, uint64_t bytes)
{
    std::lock_guard lock(mutex_);
    all_.clear();
    free_.clear();
    filled_.clear();
    bytes_ = bytes;
    for (uint32_t i = 0; i < count; ++i) {
        auto fb = std::make_unique<FrontBuffer>();
        fb->block = AllocateAligned(bytes);
        if (!fb->block)
            break;
        fb->capacity = static_cast<uint32_t>(bytes);
        fb->data = fb->block.get();
        free_.push_back(fb.get());
        all_.push_back(std::move(fb));
    }
    return static_cast<uint32_t>(all_.size());
}

void FrontBuffers::Fini()
{
    std::lock_guard lock(mutex_);
    // The lists go before all_, so they never hold pointers to buffers already freed.
    free_.clear();
    filled_.clear();
    all_.clear();
}

FrontBuffer* FrontBuffers::Acquire(uint8_t binningByte)
{
    std::lock_guard lock(mutex_);
    if (free_.empty())
        return nullptr;
    FrontBuffer* fb = free_.front();
    free_.pop_front();
    fb->Take(binningByte);
    return fb;
}

void FrontBuffers::WaitFree()
{
    std::unique_lock lock(mutex_);
    // The wait compares against the counter as it stood on entry, so a Wake during the wait ends
    // it even if no buffer came, while an earlier Wake has no effect.
    const uint64_t wakes = wakes_;
    freeCv_.wait(lock, [&] { return !free_.empty() || wakes_ != wakes; });
}

uint32_t FrontBuffers::PushFilled(FrontBuffer* buffer, bool newestOnly)
{
    uint32_t dropped = 0;
    {
        std::lock_guard lock(mutex_);
        if (newestOnly) {
            while (!filled_.empty()) {
                // Pushing to the front reverses the order: dropping A then B leaves B at the head
                // of the free list, so the next Acquire reuses B.
                free_.push_front(filled_.front());
                filled_.pop_front();
                ++dropped;
            }
        }
        filled_.push_back(buffer);
    }
    filledCv_.notify_one();
    if (dropped != 0)
        freeCv_.notify_one();
    return dropped;
}

FrontBuffer* FrontBuffers::TakeFilled(bool dropOlder, uint32_t* dropped)
{
    uint32_t n = 0;
    FrontBuffer* fb = nullptr;
    {
        std::lock_guard lock(mutex_);
        // Stopping at one entry keeps the newest frame, which is then taken below.
        while (dropOlder && filled_.size() > 1) {
            free_.push_back(filled_.front());
            filled_.pop_front();
            ++n;
        }
        if (!filled_.empty()) {
            fb = filled_.front();
            filled_.pop_front();
        }
    }
    if (n != 0)
        freeCv_.notify_one();
    if (dropped != nullptr)
        *dropped = n;
    return fb;
}

bool FrontBuffers::WaitFilled(uint32_t timeoutMs)
{
    std::unique_lock lock(mutex_);
    const uint64_t wakes = wakes_;
    filledCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return !filled_.empty() || wakes_ != wakes; });
    // The list decides the result, not the reason for waking: a timeout or a Wake with nothing
    // filled gives false.
    return !filled_.empty();
}

void FrontBuffers::Release(FrontBuffer* buffer)
{
    {
        std::lock_guard lock(mutex_);
        if (all_.size() > 4)
            free_.push_front(buffer);
        else
            free_.push_back(buffer);
    }
    freeCv_.notify_one();
}

void FrontBuffers::ReturnUnused(FrontBuffer* buffer)
{
    std::lock_guard lock(mutex_);
    free_.push_front(buffer);
}

void FrontBuffers::RequeueFilled(FrontBuffer* buffer)
{
    {
        std::lock_guard lock(mutex_);
        // The frame was taken from the head, so putting it back there keeps the frames in order of
        // arrival.
        filled_.push_front(buffer);
    }
    filledCv_.notify_one();
}

uint32_t FrontBuffers::FlushFilled()
{
    uint32_t n = 0;
    {
        std::lock_guard lock(mutex_);
        while (!filled_.empty()) {
            free_.push_back(filled_.front());
            filled_.pop_front();
            ++n;
        }
    }
    // Several buffers may have come free at once, so every waiter is woken, not just one.
    if (n != 0)
        freeCv_.notify_all();
    return n;
}

uint32_t FrontBuffers::FreeCount()
{
    std::lock_guard lock(mutex_);
    return static_cast<uint32_t>(free_.size());
}

uint32_t FrontBuffers::FilledCount()
{
    std::lock_guard lock(mutex_);
    return static_cast<uint32_t>(filled_.size());
}

void FrontBuffers::Wake()
{
    {
        std::lock_guard lock(mutex_);
        ++wakes_;
    }
    freeCv_.notify_all();
    filledCv_.notify_all();
}

} // namespace pelmora
