// BaseImpl: start, stop and close, the restart of the worker threads, interrupts, pause, trigger
// and flush.
#include "sdk/api/Log.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/camera/BaseImpl.h"
#include "sdk/api/camera/CpuPolicy.h"
#include "sdk/api/camera/DeviceEeprom.h"
#include "sdk/api/camera/PullCopy.h"

#include <sys/resource.h>

#include <chrono>
#include <system_error>

namespace pelmora {
namespace {

constexpr HRESULT kWrongThread = static_cast<HRESULT>(0x8001010Eu);
constexpr uint64_t kGigeMask = ModelFlag::FrameCounterMask;
constexpr uint64_t kDeepOrPacked = 0x21800F000ull;
constexpr uint64_t kEventPipeFlag = 1ull << 42;

void SleepMs(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void DeviceEventToCamera(void* ctx, const DeviceEventRecord& record)
{
    static_cast<BaseImpl*>(ctx)->EvtCallback(record.id);
}

// Marks the calling thread as the one inside a start, for as long as the start runs.
class StartingThread {
public:
    explicit StartingThread(std::atomic<std::thread::id>& id) : id_(id)
    {
        id_ = std::this_thread::get_id();
    }
    ~StartingThread() { id_ = std::thread::id{}; }
    StartingThread(const StartingThread&) = delete;
    StartingThread& operator=(const StartingThread&) = delete;

private:
    std::atomic<std::thread::id>& id_;
};

} // namespace

bool BaseImpl::SoftTriggerModel() const
{
    return (model_->flags & ModelFlag::TriggerMask) == 0;
}

bool BaseImpl::RealTimeDrop() const
{
    return (realTime_ != 0 || settings_->god) && device_->triggerMode == 0;
}

uint64_t BaseImpl::FrontBufferBytes(bool deep) const
{
    uint64_t size = frameBytes_;
    const uint64_t w0 = model_->resolutions[0].width;
    const uint64_t h0 = model_->resolutions[0].height;
    const uint64_t w = PreviewWidth();
    const uint64_t h = PreviewHeight();
    if ((model_->flags & kDeepOrPacked) != 0) {
        if (size == (h0 + 1) * w0 * 2 + 1024) {
            size = (h + 1) * w + 512;
            if (deep)
                size *= 2;
        }
    } else if (previewResolution_ != 0 && size == (h0 + 1) * w0 + 512) {
        size = (h + 1) * w + 512;
    }
    return size;
}

uint64_t BaseImpl::BackendBytes() const
{
    const uint32_t bits = OutputBits(OutputFormat());
    const uint32_t w = PreviewWidth(), h = PreviewHeight();
    return std::max(DibBytes(w, h, bits), DibBytes(h, w, bits));
}

void BaseImpl::SetWorkerPriority(std::thread& thread, uint32_t level)
{
    (void)thread;
    // Above-normal levels need the right to raise priority; without it the thread keeps the
    // normal one, which is no error.
    static constexpr int kNice[4] = {0, -2, -5, -10};
    setpriority(PRIO_PROCESS, 0, kNice[level < 4 ? level : 1]);
}

// --- start ---

HRESULT BaseImpl::start(PelmoraPushCallbackV1 v1, PelmoraPushCallbackV2 v2,
                        PelmoraPushCallbackV4 v4, PelmoraInternalFrameCallback internal,
                        PelmoraBufferProvider provider, void* dataCtx, PelmoraEventCallback ev,
                        void* evCtx, void* window, uint32_t message, int32_t startPaused)
{
    if ((model_->flags & ModelFlag::FilterWheel) != 0)
        return HrFalse;
    if (IsStartThread())
        return kWrongThread;
    const auto life = LifeLock();
    if (started_) {
        if (ErrorLogOn())
            LogPrintf("%s: already start", "start");
        return HrUnexpected;
    }
    // Start tells the caller of its exposure (and other settings it applies) on the caller's own
    // thread: a call made in that notice is a call inside a callback.
    const StartingThread starting(startingId_);
    const HRESULT hrOpen = device_->hrOpen;
    if (Failed(hrOpen) && hrOpen != HrUnexpected) {
        if (ErrorLogOn())
            LogPrintf("%s: HrOpen = 0x%08x", "start", static_cast<uint32_t>(hrOpen));
        return hrOpen;
    }
    PelmoraMessagePoster poster{};
    if (ev == nullptr && window != nullptr) {
        poster = *static_cast<const PelmoraMessagePoster*>(window);
        if (poster.post == nullptr)
            return HrInvalidArg;
    }
    stats_.Reset();
    {
        std::lock_guard lock(eventMutex_);
        eventQueue_.clear();
    }
    okCount_ = retryCount_ = errorCount_ = sequenceGap_ = 0;
    lastSequence_ = 0xFFFFFFFF;
    callbacksHeld_ = false;
    started_ = true;
    deviceLost_ = false;
    paused_ = startPaused != 0;
    pushV1_ = v1;
    pushV2_ = v2;
    pushV4_ = v4;
    internalFrame_ = internal;
    provider_ = provider;
    pushContext_ = dataCtx;
    tempTintCallback_ = nullptr;
    tempTintContext_ = nullptr;
    wbGainCallback_ = nullptr;
    wbGainContext_ = nullptr;
    if (ev != nullptr) {
        eventCallback_ = ev;
        eventContext_ = evCtx;
        windowMode_ = false;
        poster_ = {};
        message_ = 0;
    } else if (window != nullptr) {
        eventCallback_ = nullptr;
        eventContext_ = nullptr;
        poster_ = poster;
        message_ = message;
        windowMode_ = true;
    } else {
        eventCallback_ = nullptr;
        eventContext_ = nullptr;
        windowMode_ = false;
    }
    const bool pull = v1 == nullptr && v2 == nullptr && v4 == nullptr && internal == nullptr;
    if (pull) {
        expoCallback_ = nullptr;
        expoContext_ = nullptr;
        chromeCallback_ = nullptr;
        chromeContext_ = nullptr;
        if (TraceOn())
            LogPrintf("%s: backend = %d", "start", static_cast<int>(backEndCount_));
        const uint64_t bytes = BackendBytes();
        std::lock_guard lock(backendMutex_);
        for (uint32_t i = 0; i < backEndCount_; ++i) {
            Block block = AllocateAligned(bytes);
            if (!block) {
                // A record without its block would deliver into nothing: the start fails.
                if (ErrorLogOn())
                    LogPrintf("%s: failed to alloc back buffer, %u", "start", i);
                break;
            }
            PelmoraFrameRecord r{};
            r.data = block.get();
            freeBackend_.push_back(r);
            backendBlocks_.push_back(std::move(block));
        }
    }
    if (pull && backendBlocks_.size() < backEndCount_) {
        StopLocked();
        if (ErrorLogOn())
            LogPrintf("%s: failed, hr = 0x%08x", "start", static_cast<uint32_t>(HrOutOfMemory));
        return HrOutOfMemory;
    }
    device_->eventSink = {&DeviceEventToCamera, this};
    HRESULT hr;
    try {
        hr = start_step(true, false);
    } catch (const std::bad_alloc&) {
        hr = HrOutOfMemory;
    } catch (const std::system_error&) {
        hr = HrFail;
    }
    if (Failed(hr)) {
        StopLocked();
        if (ErrorLogOn())
            LogPrintf("%s: failed, hr = 0x%08x", "start", static_cast<uint32_t>(hr));
        return hr;
    }
    if (callbacksHeld_) {
        // A stop or close asked in a notice of this start: the start ends stopped, and nothing
        // more reaches the caller (a close then finishes on its own thread).
        if (TraceOn())
            LogPrintf("%s: stopped inside its notice", "start");
        StopLocked();
        return HrOk;
    }
    if (TraceOn())
        LogPrintf("%s: ok, hr = 0x%08x", "start", static_cast<uint32_t>(hr));
    return hr;
}

HRESULT BaseImpl::start_step(bool startCamera, bool roiOnly)
{
    if (TraceOn())
        LogPrintf("%s: startcamera = %s, roi = %s", "start_step", TrueFalse(startCamera),
                  TrueFalse(roiOnly));
    {
        std::lock_guard lock(stillMutex_);
        stillRequests_.clear();
        streamStill_ = StillRequest{};
    }
    stillPending_ = false;
    softTriggerCount_ = 0;
    lastPollTick_ = 0;
    lastFrameTick_ = 0;

    if (startCamera) {
        // The pipeline follows what changed while the camera was stopped (format, output,
        // orientation options, resolution), then starts its band workers.
        pipeline_->PLInit(pipeline_->PixelFormat(), true);
    }
    const bool deep = pipeline_->IsRawBayer();
    const uint64_t bytes = FrontBufferBytes(deep);
    const uint32_t n = front_.Init(frontEndCount_, bytes);
    if (TraceOn())
        LogPrintf("%s: frontend = %d, size = %u", "start_step", static_cast<int>(n),
                  static_cast<uint32_t>(bytes));
    if (n < frontEndCount_ && ErrorLogOn())
        LogPrintf("%s: failed to alloc front buffer, %d", "start_step", static_cast<int>(n));
    if (n == 0)
        return HrOutOfMemory;
    if (RowCorrectionOn()) {
        const uint64_t scratch = uint64_t{PreviewWidth()} * PreviewHeight() *
                                 ((model_->flags & ModelFlag::OutputFormat10) ? 2 : 1);
        rowCorrection_ = AllocateAligned(scratch);
        if (!rowCorrection_)
            return HrOutOfMemory;
    }
    stopEvent_.Reset();
    grabWake_.Reset();
    {
        std::lock_guard lock(softTriggerMutex_);
        softTriggerSignals_ = 0;
    }

    if (startCamera) {
        ApplyCpuPolicy(true, model_->flags);
        HRESULT hr = device_->hrOpen;
        if (Failed(hr)) {
            if (ErrorLogOn())
                LogPrintf("%s: HrOpen = 0x%08x", "start_step", static_cast<uint32_t>(hr));
            return hr;
        }
        // The depth chosen while stopped (option, preset, stored settings) is what the start-up
        // tables write; without it the device would keep sending the depth of its last run.
        device_->PreparePixelDepth(deep);
        hr = StartCamera(previewResolution_, device_->hrOpen);
        if (Failed(hr)) {
            if (ErrorLogOn())
                LogPrintf("%s: startcamera = 0x%08x", "start_step", static_cast<uint32_t>(hr));
            return hr;
        }
        if (model_->flags & ModelFlag::FrameMemory)
            ApplyFrameMemoryMode();
        pipeline_->InitPipeLineStep2();
        if (usb_ != nullptr) {
            hr = usb_->bLegacyInit(3);
            if (Failed(hr)) {
                if (ErrorLogOn())
                    LogPrintf("%s: sysinit = 0x%08x", "start_step", static_cast<uint32_t>(hr));
                return hr;
            }
        }
        hr = device_->StartStream();
        if (Failed(hr)) {
            if (ErrorLogOn())
                LogPrintf("%s: firstpush = 0x%08x", "start_step", static_cast<uint32_t>(hr));
            return hr;
        }
    }
    if (roiOnly) {
        // The new region reaches the device with the next frame read.
    } else if (!device_->RequestedRoi().Empty()) {
        device_->ApplyRoi(PreviewWidth(), PreviewHeight());
        pipeline_->AfterRoiApplied();
        pipeline_->PL_SetDfcStatus(-1);
        pipeline_->PL_SetFfcStatus(-1);
    }

    eventThreadRun_ = true;
    callbackThreadRun_ = true;
    grabStatus_ = 1;
    errorReported_ = false;
    sizeMismatchReported_ = false;
    const bool usbGrab = (model_->flags & kGigeMask) == 0;
    const bool anyCallback =
        pushV1_ || pushV2_ || pushV4_ || internalFrame_ || eventCallback_ != nullptr || windowMode_;
    (void)anyCallback;
    // Each thread names itself before its loop runs: a callback it makes at once (an event
    // queued before it started) is known as made on the camera's own thread.
    if ((callbackThreadOption_ || windowMode_) && (eventCallback_ != nullptr || windowMode_) &&
        !callbackThread_.joinable()) {
        callbackThread_ = std::thread([this] {
            callbackId_ = std::this_thread::get_id();
            CallbackLoop();
        });
        callbackId_ = callbackThread_.get_id();
    }
    if (usbGrab) {
        grabState_ = GrabState::Running;
        grabThread_ = std::thread([this] {
            grabId_ = std::this_thread::get_id();
            GrabLoop();
        });
        grabId_ = grabThread_.get_id();
    }
    fillState_ = GrabState::Running;
    fillThread_ = std::thread([this] {
        fillId_ = std::this_thread::get_id();
        FillLoop();
    });
    fillId_ = fillThread_.get_id();
    if (eventHardwareOption_ && (model_->flags & kEventPipeFlag) != 0 && !eventThread_.joinable()) {
        if (model_->flags & ModelFlag::AfParam) {
            int32_t pos = 0;
            if (Succeeded(device_->ReadFocusPos(&pos)))
                lastFocusPosition_ = static_cast<uint16_t>(pos);
        }
        eventThread_ = std::thread([this] {
            eventId_ = std::this_thread::get_id();
            EventLoop();
        });
        eventId_ = eventThread_.get_id();
    }
    OpenTransportSupply();
    return HrOk;
}

// --- stop and close ---

void BaseImpl::stopThread()
{
    if (ThreadTraceOn())
        LogPrintf("%s", "stopThread");
    eventThreadRun_ = false;
    callbackThreadRun_ = false;
    fillState_ = GrabState::Stopped;
    grabState_ = GrabState::Stopped;
    softTriggerCount_ = 0;
    front_.Wake();
    {
        std::lock_guard lock(softTriggerMutex_);
        ++softTriggerSignals_;
    }
    softTriggerCond_.notify_all();
    {
        std::lock_guard lock(eventMutex_);
    }
    callbackCond_.notify_all();
    grabWake_.Set();
    stopEvent_.Set();
    {
        std::lock_guard lock(backendMutex_);
    }
    backendCond_.notify_all();
}

void BaseImpl::stop_step()
{
    CloseTransportSupply();
    stopThread();
    auto join = [](std::thread& t, std::atomic<std::thread::id>& id) {
        if (!t.joinable())
            return;
        if (TraceOn())
            LogPrintf("%s: begin to join thread", "stop_step");
        t.join();
        id = std::thread::id{};
        if (TraceOn())
            LogPrintf("%s: finish to join thread", "stop_step");
    };
    join(grabThread_, grabId_);
    join(fillThread_, fillId_);
    join(callbackThread_, callbackId_);
    if (eventThread_.joinable() && device_ != nullptr)
        device_->FeedPipe(2);
    join(eventThread_, eventId_);
    front_.Fini();
    RecycleBackend();
    if (TraceOn())
        LogTransportStatistics();
    rowCorrection_.reset();
}

void BaseImpl::LogTransportStatistics()
{
    DeviceStatistics s;
    device_->GetStatistics(&s);
    LogPrintf("%s: ok = %u, retry = %u, err = %u, sequencegap = %u, directretry = %u, "
              "badpacket = %u",
              "stop_step", okCount_, retryCount_, errorCount_, sequenceGap_, s.retries,
              s.badPackets);
}

void BaseImpl::RecycleBackend()
{
    std::lock_guard lock(backendMutex_);
    for (const PelmoraFrameRecord& r : videoQueue_)
        freeBackend_.push_back(PelmoraFrameRecord{r.data, {}, 0, 0, 0, {}});
    videoQueue_.clear();
    for (const PelmoraFrameRecord& r : stillQueue_) {
        if (r.fromPool)
            stillPool_.push_back(static_cast<uint8_t*>(r.data));
        else
            freeBackend_.push_back(PelmoraFrameRecord{r.data, {}, 0, 0, 0, {}});
    }
    stillQueue_.clear();
}

std::unique_lock<std::recursive_mutex> BaseImpl::LifeLock()
{
    if (IsStartThread())
        return {};
    std::unique_lock life(lifeMutex_);
    // A stop asked inside a callback comes first: what follows sees a stopped camera.
    if (stopPending_)
        StopLocked();
    return life;
}

void BaseImpl::JoinFinisher()
{
    std::thread finisher;
    {
        std::lock_guard lock(finisherMutex_);
        finisher = std::move(finisher_);
    }
    if (finisher.joinable())
        finisher.join();
}

void BaseImpl::FinishPendingStop()
{
    for (;;) {
        {
            std::lock_guard life(lifeMutex_);
            if (stopPending_)
                StopLocked();
        }
        // A stop asked again meanwhile is this thread's too: it ends only when none waits.
        std::lock_guard lock(finisherMutex_);
        if (!stopPending_) {
            finisherDone_ = true;
            return;
        }
    }
}

void BaseImpl::EndFromOwnThread()
{
    if (TraceOn())
        LogPrintf("%s", "EndFromOwnThread");
    // Whatever this callback does next, nothing more reaches the caller; the loops end at their
    // next look, this thread's own when its callback returns.
    callbacksHeld_ = true;
    stopThread();
}

HRESULT BaseImpl::Stop()
{
    if (TraceOn())
        LogPrintf("%s: <--", "stop");
    if (IsStartThread()) {
        // Inside a callback: the camera's threads cannot be joined from one of them, so the stop
        // is finished on a thread of its own, which joins this one once its callback returned.
        if (!started_ || (model_->flags & ModelFlag::FilterWheel) != 0)
            return HrOk;
        EndFromOwnThread();
        std::lock_guard lock(finisherMutex_);
        stopPending_ = true;
        if (!finisher_.joinable() || finisherDone_) {
            if (finisher_.joinable())
                finisher_.join(); // it has returned, or is about to
            finisherDone_ = false;
            finisher_ = std::thread([this] { FinishPendingStop(); });
        }
        return HrOk;
    }
    const auto life = LifeLock();
    return StopLocked();
}

HRESULT BaseImpl::StopLocked()
{
    stopPending_ = false;
    // A pipe read waits for its device whether the camera streams or not; a stop ends it.
    EndPipeReads();
    if (!started_ || (model_->flags & ModelFlag::FilterWheel) != 0)
        return HrOk;
    stop_step();
    // A pause is the stream's: the device does not keep it past the stop.
    if (paused_.exchange(false))
        device_->Pause(false);
    ApplyCpuPolicy(false, model_->flags);
    if (TraceOn())
        LogPrintf("%s", "Fini");
    const uint64_t f = model_->flags;
    pipeline_->ispActive = false;
    if ((f & ModelFlag::Fan) != 0 && pipeline_->DeviceReady())
        device_->WriteFan(0);
    if ((f & ModelFlag::CoolerSwitch) != 0 && (f & ModelFlag::Cooler) != 0 &&
        pipeline_->DeviceReady())
        device_->WriteTecOnOff(false);
    if (f & ModelFlag::Precise)
        pipeline_->precise = 0;
    pipeline_->StopWorkers();
    settings_->PutUInt("PreviewSize", previewResolution_);
    settings_->PutUInt("StillSize", stillResolution_);
    pipeline_->FlushCfg();
    if (dumpCfgOption_ && settings_->tree && settings_->backend != 0) {
        DeviceEeprom eeprom(*device_);
        settings_->dump(&eeprom);
    }
    if (TraceOn())
        LogPrintf("%s", "StopCamera");
    StopCamera();
    device_->eventSink = {};
    pushBuffer_.reset();
    pushBufferBytes_ = 0;
    {
        // A pull copying out of a record's block keeps the block until it is done.
        std::unique_lock lock(backendMutex_);
        backendCond_.wait(lock, [&] { return pullsCopying_ == 0; });
        freeBackend_.clear();
        videoQueue_.clear();
        stillQueue_.clear();
        stillPool_.clear();
        backendBlocks_.clear();
        stillBlocks_.clear();
    }
    {
        std::lock_guard lock(stillMutex_);
        stillRequests_.clear();
        streamStill_ = StillRequest{};
    }
    stillPending_ = false;
    started_ = false;
    if (TraceOn())
        LogPrintf("%s: -->", "stop");
    return HrOk;
}

void BaseImpl::EndPipeReads()
{
    std::unique_lock lock(pipeMutex_);
    if (pipeReaders_ == 0)
        return;
    pipeAbort_.Set();
    pipeCond_.wait(lock, [&] { return pipeReaders_ == 0; });
    pipeAbort_.Reset();
}

HRESULT BaseImpl::Close()
{
    if (TraceOn())
        LogPrintf("%s", "close");
    if (IsStartThread())
        return kWrongThread;
    const auto life = LifeLock();
    {
        // From here on a pipe read is refused, so none waits on the device that goes below. A
        // second close (one inside a callback racing one outside) finds the camera closed.
        std::lock_guard lock(pipeMutex_);
        if (closing_)
            return HrOk;
        closing_ = true;
    }
    EndPipeReads();
    if ((model_->flags & ModelFlag::FilterWheel) == 0)
        StopLocked();
    device_->eventSink = {};
    CloseDevice();
    return HrOk;
}

// --- restarts and interrupts ---

HRESULT BaseImpl::RestartWith(bool roiOnly, const std::function<HRESULT()>& change)
{
    const HRESULT wrong = CheckWrongThread();
    if (Failed(wrong))
        return wrong;
    const auto life = LifeLock();
    if (!started_)
        return change();
    // A stream that lost its device cannot come back by a restart.
    if (DeviceGone())
        return HrDeviceLost;
    stop_step();
    const HRESULT hr = change();
    started_ = true;
    const HRESULT restart = start_step(false, roiOnly);
    return Failed(restart) ? restart : hr;
}

bool BaseImpl::interrupt_grab(bool interrupt)
{
    if (!interrupt) {
        int expected = GrabState::Paused;
        grabState_.compare_exchange_strong(expected, GrabState::Running);
        grabWake_.Reset();
        return true;
    }
    int expected = GrabState::Running;
    if (!grabState_.compare_exchange_strong(expected, GrabState::PauseRequested)) {
        if (ThreadTraceOn())
            LogPrintf("%s: <--, false", "interrupt_grab");
        return false;
    }
    grabWake_.Set();
    front_.Wake();
    {
        std::lock_guard lock(softTriggerMutex_);
        ++softTriggerSignals_;
    }
    softTriggerCond_.notify_all();
    while (grabState_ == GrabState::PauseRequested)
        SleepMs(2);
    const bool ok = grabState_ == GrabState::Paused;
    if (ThreadTraceOn())
        LogPrintf("%s: <--, %s", "interrupt_grab", TrueFalse(ok));
    return ok;
}

int BaseImpl::interrupt_fill(bool interrupt)
{
    if (!interrupt) {
        // The pause asked may not have been taken yet (the loop was in a still read): either way
        // the loop runs on, unless it stopped meanwhile.
        for (;;) {
            int state = fillState_;
            if (state != GrabState::Paused && state != GrabState::PauseRequested)
                return state;
            if (fillState_.compare_exchange_weak(state, GrabState::Running))
                return state;
        }
    }
    int expected = GrabState::Running;
    if (!fillState_.compare_exchange_strong(expected, GrabState::PauseRequested))
        return expected;
    front_.Wake();
    {
        std::lock_guard lock(backendMutex_);
    }
    backendCond_.notify_all();
    // A fill loop in a still read takes no stream frame until it looks at its state again; that
    // read may wait for a paused device, so it is not waited for. A loop that ended (its device
    // went) has left the state stopped.
    while (fillState_ == GrabState::PauseRequested && !fillInStill_)
        SleepMs(2);
    return GrabState::Running;
}

HRESULT BaseImpl::Pause(int32_t pause)
{
    const auto life = LifeLock();
    if (!started_)
        return HrUnexpected;
    // The grab is held first, then the device told: a device paused under a read in progress
    // never completes it, and the grab would give its frame up as failed after its time-out,
    // ending the stream.
    const bool onGrab = std::this_thread::get_id() == grabId_.load();
    const bool interrupted = !onGrab && interrupt_grab(true);
    device_->Pause(pause != 0);
    paused_ = pause != 0;
    if (interrupted)
        interrupt_grab(false);
    lastPollTick_ = 0;
    lastFrameTick_ = 0;
    return HrOk;
}

HRESULT BaseImpl::Trigger(uint16_t count)
{
    if (TraceOn())
        LogPrintf("%s: %hu", "trigger", count);
    if ((model_->flags & ModelFlag::TriggerPanel) != 0 && count > 1)
        return HrInvalidArg;
    const auto life = LifeLock();
    if (!started_ || device_->triggerMode == 0)
        return HrUnexpected;
    if (DeviceGone())
        return HrDeviceLost;
    if (!SoftTriggerModel())
        return device_->WriteTrigger(count);
    flush(3);
    softTriggerCount_ = count == 0xFFFF ? 0x7FFFFFFF : count;
    {
        std::lock_guard lock(softTriggerMutex_);
        ++softTriggerSignals_;
    }
    softTriggerCond_.notify_all();
    return HrOk;
}

HRESULT BaseImpl::Flush()
{
    const auto life = LifeLock();
    const uint32_t n = flush(3);
    return static_cast<HRESULT>(n & 0x7FFFFFFF);
}

uint32_t BaseImpl::flush(uint32_t mode)
{
    uint32_t front = 0, back = 0;
    if (mode & 2) {
        const bool pull = !(pushV1_ || pushV2_ || pushV4_ || internalFrame_);
        if (pull && started_) {
            const bool onFill = std::this_thread::get_id() == fillId_.load();
            const int was = onFill ? GrabState::Stopped : interrupt_fill(true);
            front = front_.FlushFilled();
            if (was == GrabState::Running)
                interrupt_fill(false);
        }
        {
            std::lock_guard lock(backendMutex_);
            while (!videoQueue_.empty()) {
                freeBackend_.push_back(
                    PelmoraFrameRecord{videoQueue_.front().data, {}, 0, 0, 0, {}});
                videoQueue_.pop_front();
                ++back;
            }
        }
        backendCond_.notify_all();
        if (TraceOn())
            LogPrintf("%s: front = %u, back = %u", "flush", front, back);
    }
    if ((mode & 1) && (model_->flags & ModelFlag::FrameMemory)) {
        const HRESULT hr = device_->DdrFlush();
        if (Failed(hr))
            return static_cast<uint32_t>(hr);
    }
    return front + back;
}

HRESULT BaseImpl::ApplyFrameMemoryMode()
{
    if ((model_->flags & ModelFlag::FrameMemory) == 0)
        return HrNotImpl;
    uint32_t aeOn = settings_->autoExposure ? 1 : 0;
    pipeline_->WithPipeline([&](auto* pl) {
        aeOn = pl->params.aeEnable;
        return HrOk;
    });
    const bool on = realTime_ == 1 || ddrDepth_ == 1 ||
                    (softTriggerCount_ == 0 && device_->triggerMode == 0 && aeOn != 0);
    return device_->DdrRealtime(on);
}

} // namespace pelmora
