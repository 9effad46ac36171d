// BaseImpl: the worker loops: grab (device reads), fill (processing and delivery), callback
// (events in posting order) and event (the device's event pipe).
#include "sdk/api/Log.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/camera/BaseImpl.h"

#include <chrono>

namespace pelmora {
namespace {

void ThreadSleepMs(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

// Reads one frame into the buffer and sorts the outcome for GrabLoop: above 0 is a frame to pass
// on, 0 an empty read to repeat, below 0 an error that ends the stream. It also keeps the clocks
// for the no-frame timeout.
int BaseImpl::PriPreviewFrame(FrontBuffer* buffer)
{
    if (ThreadTraceOn())
        LogPrintf("%s: <--", "PriPreviewFrame");
    int r = pipeline_->PL_AutoExposure(*buffer, &grabWake_, RequestFlags());
    // The clock is read after the read: an empty read that waited its whole time-out counts.
    const uint32_t now = TickCount();
    if (r == -1 || r == -2) {
        ++errorCount_;
        if (ErrorLogOn())
            LogPrintf("%s: -->, %d, err = %u", "PriPreviewFrame", r, errorCount_);
        return r;
    }
    // Only a result of exactly 1 restarts the clocks; other positive results are passed on as
    // frames but leave them alone.
    if (r == 1) {
        lastPollTick_ = now;
        lastFrameTick_ = now;
    }
    if (r > 0) {
        if (buffer->info.flag & 1) {
            const uint32_t seq = buffer->info.sequence;
            // 0xFFFFFFFF stands for no earlier frame. After sequence 10, frame 11 leaves the gap
            // alone, while frame 13 gives 13 - 10 - 1 = 2 missing frames.
            if (lastSequence_ != 0xFFFFFFFF && lastSequence_ < seq - 1)
                sequenceGap_ = seq - lastSequence_ - 1;
            lastSequence_ = seq;
        }
        ++okCount_;
        if ((PrivateFlags() & Flag::VerboseLog) != 0)
            LogPrintf("%s: -->, %d, ok = %u", "PriPreviewFrame", r, okCount_);
        return r;
    }
    // A packet timeout is reported but turned into an empty read, so GrabLoop tries again and does
    // not stop the stream.
    if (r == -3) {
        EvtCallback(CameraEvent::NoPacketTimeout);
        r = 0;
    } else if (r < 0) {
        ++errorCount_;
        if (ErrorLogOn())
            LogPrintf("%s: -->, %d, err = %u", "PriPreviewFrame", r, errorCount_);
        return r;
    }
    lastPollTick_ = now;
    // The first empty read after a reset only starts the clock. Later ones are measured against
    // it, except while paused or in a trigger mode, where silence is normal.
    if (lastFrameTick_ == 0) {
        lastFrameTick_ = now;
    } else if (!paused_ && device_->triggerMode == 0) {
        uint32_t timeout = noFrameTimeout_;
        // The value 1 asks for a limit derived from the exposure, and 0 turns the check off. A
        // timeMax of 1000000 gives 1000000 / 500 + 2000 = 4000.
        if (timeout == 1)
            timeout = (pipeline_->timeMax & 0x7FFFFFFF) / 500 + 2000;
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
        // 32. lastFrameTick_ is not reset here, so the event repeats with each further empty read.
        if (timeout != 0 && now - lastFrameTick_ > timeout) {
            if (ErrorLogOn())
                LogPrintf("%s: no frame timeout, timeout = %u", "PriPreviewFrame", timeout);
            EvtCallback(CameraEvent::NoFrameTimeout);
        }
    }
    ++retryCount_;
    if (TraceOn())
        LogPrintf("%s: -->, %d, retry = %u", "PriPreviewFrame", r, retryCount_);
    return r;
}

// Moves buffers from the free side of front_ to the filled side, where FillLoop picks them up.
// Each buffer acquired is either pushed as filled or returned unused, on errors too, so that none
// is lost to the pool.
void BaseImpl::GrabLoop()
{
    SetWorkerPriority(grabThread_, threadPriority_);
    while (grabState_ != GrabState::Stopped) {
        int state = grabState_;
        if (state == GrabState::PauseRequested) {
            // The exchange succeeds only if the state is still PauseRequested, so a stop set in
            // the meantime is not overwritten by Paused.
            grabState_.compare_exchange_strong(state, GrabState::Paused);
            ThreadSleepMs(2);
            continue;
        }
        if (paused_ || state == GrabState::Paused) {
            ThreadSleepMs(10);
            continue;
        }
        bool tookUnit = false;
        if (SoftTriggerModel() && device_->triggerMode != 0) {
            int32_t units = softTriggerCount_;
            // Takes one trigger unit without a lock. A failed exchange reloads units, so the loop
            // ends either with one unit taken or with none left.
            while (units > 0 && !softTriggerCount_.compare_exchange_weak(units, units - 1)) {
            }
            if (units < 1) {
                std::unique_lock lock(softTriggerMutex_);
                const uint64_t seen = softTriggerSignals_;
                softTriggerCond_.wait(lock, [&] {
                    return softTriggerSignals_ != seen || grabState_ != GrabState::Running;
                });
                continue;
            }
            tookUnit = true;
        }
        FrontBuffer* fb = front_.Acquire(BinningByte());
        if (fb == nullptr) {
            // No frame was read for this unit, so it is given back; otherwise a software trigger
            // would vanish whenever the buffers run out. The empty read below does the same.
            if (tookUnit)
                ++softTriggerCount_;
            front_.WaitFree();
            continue;
        }
        const int r = PriPreviewFrame(fb);
        if (r < 0) {
            front_.ReturnUnused(fb);
            if (ErrorLogOn())
                LogPrintf("%s: %d", "GrabError", r);
            // The status is stored before the threads are stopped, so that FillLoop finds the
            // reason when it ends and can report it.
            grabStatus_ = r;
            stopThread();
            break;
        }
        if (r > 0) {
            stats_.CountGrabbed(TickCount());
            front_.PushFilled(fb, RealTimeDrop());
        } else {
            front_.ReturnUnused(fb);
            if (tookUnit)
                ++softTriggerCount_;
        }
    }
}

// Tells the caller once that the stream has ended in an error: first a null frame through the one
// push callback chosen in the order below, then an event. The exchange makes a second call return
// at once.
void BaseImpl::FillErrorEnd()
{
    if (errorReported_.exchange(true) || !CallbacksOpen())
        return;
    const PelmoraFrameInfo none{};
    (void)none;
    if (internalFrame_ != nullptr)
        internalFrame_(nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, 0, 0, pushContext_);
    else if (pushV4_ != nullptr)
        pushV4_(nullptr, nullptr, 0, pushContext_);
    else if (pushV2_ != nullptr)
        pushV2_(nullptr, nullptr, 0, pushContext_);
    else if (pushV1_ != nullptr)
        pushV1_(nullptr, nullptr, 0, pushContext_);
    EvtCallback(grabStatus_ == -2 ? CameraEvent::Disconnected : CameraEvent::Error);
}

// Takes filled frames and delivers them as video, as stills or as both, and switches to still_grab
// for requests the stream cannot serve. streamStill_ holds the stream request in progress; its
// count is the number of stills still owed.
void BaseImpl::FillLoop()
{
    SetWorkerPriority(fillThread_, threadPriority_);
    bool stillGrabPending = false;
    StillRequest pathRequest;
    while (fillState_ != GrabState::Stopped) {
        if (grabStatus_ < 0)
            break;
        int state = fillState_;
        if (state == GrabState::PauseRequested) {
            fillState_.compare_exchange_strong(state, GrabState::Paused);
            ThreadSleepMs(2);
            continue;
        }
        if (state == GrabState::Paused) {
            ThreadSleepMs(10);
            continue;
        }
        // Still requests, when no still from the stream is in progress. A paused stream keeps
        // them until it goes on: a paused device sends nothing, and a read begun now would give
        // up after its time-out and lose the still.
        if (streamStill_.count <= 0 && !stillGrabPending && !paused_) {
            std::lock_guard lock(stillMutex_);
            if (!stillRequests_.empty()) {
                const StillRequest req = stillRequests_.front();
                stillRequests_.pop_front();
                stillPending_ = !stillRequests_.empty();
                // A still at the preview's own resolution can be cut from the stream unless
                // UsesStillPath says otherwise. The rest go to still_grab, which runs below, after
                // stillMutex_ has been released.
                if (req.resolution == previewResolution_ && !UsesStillPath(req)) {
                    streamStill_ = req;
                } else {
                    pathRequest = req;
                    stillGrabPending = true;
                }
            }
        }
        if (paused_ || stillGrabPending) {
            // Frames already waiting are released undelivered, both during a pause and before the
            // device changes resolution for a still.
            while (FrontBuffer* fb = front_.TakeFilled(false))
                front_.Release(fb);
            if (stillGrabPending) {
                stillGrabPending = false;
                fillInStill_ = true;
                still_grab(pathRequest);
                fillInStill_ = false;
            }
            if (paused_)
                ThreadSleepMs(10);
            continue;
        }
        const bool dropOlder = RealTimeDrop();
        FrontBuffer* fb = front_.TakeFilled(dropOlder);
        if (fb == nullptr) {
            if (streamStill_.count > 0) {
                // Nothing to make the rest of the still from now: back to the queue's front.
                std::lock_guard lock(stillMutex_);
                // Only the remainder returns: a request for 3 with one delivered goes back with 2,
                // ahead of later requests. Clearing streamStill_ lets the next round pick it up
                // again.
                stillRequests_.push_front(streamStill_);
                streamStill_ = StillRequest{};
                stillPending_ = true;
            }
            front_.WaitFilled(1000);
            continue;
        }
        bool still = false;
        StillRequest req;
        if (streamStill_.count > 0) {
            still = true;
            req = streamStill_;
            // One frame makes one still, so the copy asks for 1 while streamStill_ keeps the rest.
            // The count goes down before delivery and is restored below if DeliverVideo does not
            // take the frame.
            req.count = 1;
            --streamStill_.count;
        }
        if (still && req.raw) {
            DeliverRawStill(fb, req);
        } else if (!DeliverVideo(fb, still, still ? &req : nullptr)) {
            if (still) {
                ++streamStill_.count;
            }
            // The frame goes back to be offered again, so it must not reach the Release below as
            // well.
            front_.RequeueFilled(fb);
            continue;
        }
        front_.Release(fb);
    }
    // Whoever waits for this loop to take a pause (a flush) sees it has ended.
    fillState_ = GrabState::Stopped;
    if (grabStatus_ < 0)
        FillErrorEnd();
}

// Delivers events one at a time in queue order, by window message or by callback. Events still
// queued when callbackThreadRun_ goes false are not delivered.
void BaseImpl::CallbackLoop()
{
    if (ThreadTraceOn())
        LogPrintf("%s: <--", "thread_callback");
    std::unique_lock lock(eventMutex_);
    while (callbackThreadRun_) {
        if (!eventQueue_.empty()) {
            const uint32_t id = eventQueue_.front();
            eventQueue_.pop_front();
            // The caller's code runs with eventMutex_ free, so a slow callback does not block
            // access to the queue. The lock is taken again before the queue and the run flag are
            // looked at.
            lock.unlock();
            if (!CallbacksOpen()) {
                // Held back since a stop inside a callback: nothing more reaches the caller.
            } else if (windowMode_) {
                if (poster_.post != nullptr)
                    poster_.post(poster_.ctx, message_, id, 0);
            } else if (eventCallback_ != nullptr) {
                eventCallback_(id, eventContext_);
            }
            lock.lock();
            continue;
        }
        callbackCond_.wait(lock, [&] { return !eventQueue_.empty() || !callbackThreadRun_; });
    }
    if (ThreadTraceOn())
        LogPrintf("%s: -->", "thread_callback");
}

// Turns packets from the device into camera events, which CallbackLoop then delivers. HrInvalidArg
// from the read ends the loop for good, while other failures are retried.
void BaseImpl::EventLoop()
{
    // A pipe that keeps failing is read again after a growing pause, so that a broken link does
    // not keep a processor busy.
    uint32_t backoff = 2;
    while (eventThreadRun_) {
        uint8_t packet[256] = {};
        const HRESULT hr = ReadEventPipe(packet, sizeof packet);
        if (Failed(hr)) {
            if (ErrorLogOn())
                LogPrintf("%s: hr = 0x%08x", "EventLoop", static_cast<uint32_t>(hr));
            if (hr == HrInvalidArg)
                break;
            ThreadSleepMs(backoff);
            // The pause doubles from 2 through 4, 8 and so on to 128, then stays at 200 until a
            // read succeeds.
            backoff = std::min<uint32_t>(backoff * 2, 200);
            continue;
        }
        backoff = 2;
        // A read may have been waiting when the stop came, so the flag is checked again before its
        // packet is used.
        if (!eventThreadRun_)
            break;
        const uint8_t code = packet[0];
        if (code == 255)
            continue;
        // Bytes 1 to 4 hold the value with the lowest byte first: 78 56 34 12 in hex gives
        // 0x12345678. The top byte is cast before the shift because a byte of 128 or more would
        // reach the sign bit of an int.
        const uint32_t value =
            packet[1] | packet[2] << 8 | packet[3] << 16 | static_cast<uint32_t>(packet[4]) << 24;
        uint32_t id = 0;
        // On these models the packet's code is not looked at beyond the 255 test: a packet only
        // prompts a poll of the focus position, and an unchanged position sends no event.
        if (model_->flags & ModelFlag::FocusEvents) {
            const auto pos = static_cast<uint16_t>(device_->PollFocusPos());
            if (TraceOn())
                LogPrintf("%s: CheckFocusPos, %hu", "EventLoop", pos);
            if (pos == lastFocusPosition_)
                continue;
            lastFocusPosition_ = pos;
            id = CameraEvent::FocusPosition;
        } else {
            switch (code) {
            case 1:
                if (TraceOn())
                    LogPrintf("%s: expo start, %u", "EventLoop", value);
                id = CameraEvent::ExposureStart;
                break;
            case 2:
                if (TraceOn())
                    LogPrintf("%s: expo stop, %u", "EventLoop", value);
                id = CameraEvent::ExposureStop;
                break;
            case 3:
                if (TraceOn())
                    LogPrintf("%s: trigger allow", "EventLoop");
                id = CameraEvent::TriggerAllow;
                break;
            case 4:
                if (TraceOn())
                    LogPrintf("%s: trigger in", "EventLoop");
                id = CameraEvent::TriggerIn;
                break;
            case 238:
                id = CameraEvent::HeartbeatEvent;
                break;
            default:
                if (TraceOn())
                    LogPrintf("%s: 0x%hhx", "EventLoop", code);
                continue;
            }
        }
        EvtCallback(id);
    }
}

} // namespace pelmora
