// BaseImpl: the front-buffer hooks of transports that deliver frames on their own thread.
#include "sdk/api/camera/BaseImpl.h"

namespace pelmora {

void BaseImpl::OpenTransportSupply()
{
    std::lock_guard lock(transportMutex_);
    transportOpen_ = true;
}

void BaseImpl::CloseTransportSupply()
{
    {
        std::lock_guard lock(transportMutex_);
        transportOpen_ = false;
    }
    RecallTransportBuffers();
    std::unique_lock lock(transportMutex_);
    // A frame being copied finishes first: its buffer must not be freed under it.
    transportCond_.wait(lock, [&] { return transportHeld_ == 0; });
    transportId_ = std::thread::id{};
}

FrontBuffer* BaseImpl::SupplyFrontBuffer()
{
    std::lock_guard lock(transportMutex_);
    if (!transportOpen_ || paused_ || grabStatus_ < 0)
        return nullptr;
    FrontBuffer* fb = front_.Acquire(BinningByte());
    if (fb == nullptr)
        return nullptr;
    pipeline_->PrepareFrame(*fb);
    ++transportHeld_;
    // Calls back into the camera from this thread (events, exposure) must not stop it.
    transportId_ = std::this_thread::get_id();
    return fb;
}

void BaseImpl::ReturnFrontBuffer(FrontBuffer* buffer, bool filled)
{
    if (buffer == nullptr)
        return;
    if (filled) {
        pipeline_->FinishFrame(*buffer);
        const uint32_t now = TickCount();
        lastPollTick_ = now;
        lastFrameTick_ = now;
        stats_.CountGrabbed(now);
        front_.PushFilled(buffer, RealTimeDrop());
    } else {
        front_.ReturnUnused(buffer);
    }
    {
        std::lock_guard lock(transportMutex_);
        --transportHeld_;
    }
    transportCond_.notify_all();
}

} // namespace pelmora
