// BaseImpl: construction, the collaborators, the event road to the caller and the callback setters.
#include "sdk/api/camera/BaseImpl.h"

#include "sdk/api/LibraryTuning.h"
#include "sdk/api/Log.h"
#include "sdk/api/PrivateFlags.h"

#include <chrono>

namespace pelmora {

uint32_t TickCount()
{
    static const auto origin = std::chrono::steady_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - origin)
                        .count();
    // Never 0, so that 0 can stand for "not yet" in the tick fields.
    return static_cast<uint32_t>(ms) + 1;
}

BaseImpl::BaseImpl(uint32_t frameBytes, uint32_t initialResolution, const ModelRecord* model,
                   std::unique_ptr<Implcfg> settings, std::vector<ResolutionEntry> resolutions)
    : model_(model), resolutions_(std::move(resolutions)), frameBytes_(frameBytes),
      initialResolution_(initialResolution), settings_(std::move(settings)),
      previewResolution_(initialResolution), backEndCount_(Tuning().backEnd),
      frontEndCount_(Tuning().frontEnd)
{
    handle_.self = this;
    FillTables();
    callbackThreadOption_ = (model_->flags & ModelFlag::FrameCounterMask) != 0;
    realTime_ = Tuning().realTime;
}

BaseImpl::~BaseImpl()
{
    // Threads are joined by close; this is the last line of defence for an object that was
    // never started or whose owner forgot to close it.
    JoinFinisher();
    stopThread();
    for (std::thread* t : {&grabThread_, &fillThread_, &callbackThread_, &eventThread_}) {
        if (t->joinable())
            t->join();
    }
    front_.Fini();
}

void BaseImpl::Bind(ICam* device, CUsb* usb, PlBase* pipeline, CIo* io)
{
    device_ = device;
    usb_ = usb;
    pipeline_ = pipeline;
    io_ = io;
    pipeline_->SetSink(this);
}

uint32_t BaseImpl::PreviewWidth() const
{
    return previewResolution_ < resolutions_.size() ? resolutions_[previewResolution_].width : 0;
}

uint32_t BaseImpl::PreviewHeight() const
{
    return previewResolution_ < resolutions_.size()
               ? static_cast<uint32_t>(resolutions_[previewResolution_].height)
               : 0;
}

bool BaseImpl::IsStartThread() const
{
    const auto me = std::this_thread::get_id();
    return me == grabId_.load() || me == fillId_.load() || me == eventId_.load() ||
           me == callbackId_.load() || me == transportId_.load() || me == startingId_.load();
}

HRESULT BaseImpl::CheckWrongThread()
{
    if (started_ && IsStartThread()) {
        if (ErrorLogOn())
            LogPrintf("%s: wrong thread", "CheckWrongThread");
        return static_cast<HRESULT>(0x8001010Eu);
    }
    return HrOk;
}

// --- Events ---

void BaseImpl::EvtCallback(uint32_t id)
{
    if (TraceOn())
        LogPrintf("%s: 0x%x", "EvtCallback", id);
    if (id > 0xFFFFFF) {
        if (TraceOn())
            LogPrintf("%s: 0x%x", "PrivateEvent", id);
        if (id == kEventDeviceLost) {
            deviceLost_ = true;
            EndStreamOnLoss();
        }
        return;
    }
    if (!CallbacksOpen())
        return;
    // With the callback thread every event of a started camera goes through it, also those that
    // come before the thread runs (start's own exposure report): it finds them queued. Window
    // messages always take that road, so that the caller's posting hook hears from one thread.
    if ((callbackThreadOption_ || windowMode_) && started_ &&
        (eventCallback_ != nullptr || windowMode_)) {
        {
            std::lock_guard lock(eventMutex_);
            eventQueue_.push_back(id);
        }
        callbackCond_.notify_one();
        return;
    }
    if (windowMode_) {
        if (TraceOn())
            LogPrintf("%s: 0x%x", "HWND_CALLBACK", id);
        if (poster_.post != nullptr)
            poster_.post(poster_.ctx, message_, id, 0);
        return;
    }
    if (eventCallback_ != nullptr)
        eventCallback_(id, eventContext_);
}

void BaseImpl::EndStreamOnLoss()
{
    // A transport without a grab loop (GigE) learns of a lost camera only from this event;
    // its stream ends as a USB stream does when the device goes: the fill loop stops and
    // reports the disconnection.
    if (!started_ || (model_->flags & ModelFlag::FrameCounterMask) == 0)
        return;
    int32_t running = 1;
    if (!grabStatus_.compare_exchange_strong(running, -2))
        return;
    front_.Wake();
    {
        std::lock_guard lock(backendMutex_);
    }
    backendCond_.notify_all();
}

void BaseImpl::OnPipelineEvent(uint32_t id)
{
    EvtCallback(id);
}

void BaseImpl::OnExpoChanged()
{
    EvtCallback(CameraEvent::Exposure);
    if (expoCallback_ != nullptr && CallbacksOpen())
        expoCallback_(expoContext_);
}

void BaseImpl::OnTempTintChanged(int32_t temperature, int32_t tint)
{
    EvtCallback(CameraEvent::TempTint);
    if (tempTintCallback_ != nullptr && CallbacksOpen())
        tempTintCallback_(temperature, tint, tempTintContext_);
}

void BaseImpl::OnWbGainChanged(const int32_t gains[3])
{
    EvtCallback(CameraEvent::WbGain);
    if (wbGainCallback_ != nullptr && CallbacksOpen())
        wbGainCallback_(gains, wbGainContext_);
}

void BaseImpl::OnChromeChanged()
{
    EvtCallback(CameraEvent::Chrome);
    if (chromeCallback_ != nullptr && CallbacksOpen())
        chromeCallback_(chromeContext_);
}

void BaseImpl::OnBlackBalanceDone(const uint16_t values[3])
{
    EvtCallback(CameraEvent::BlackBalance);
    if (blackBalanceCallback_ != nullptr && CallbacksOpen())
        blackBalanceCallback_(values, blackBalanceContext_);
}

void BaseImpl::OnFfcDone()
{
    EvtCallback(CameraEvent::FfcDone);
}

void BaseImpl::OnDfcDone()
{
    EvtCallback(CameraEvent::DfcDone);
}

// --- Callback setters ---

HRESULT BaseImpl::put_ExpoCallback(PelmoraNotifyCallback fn, void* ctx)
{
    expoCallback_ = fn;
    expoContext_ = ctx;
    return HrOk;
}

HRESULT BaseImpl::put_ChromeCallback(PelmoraNotifyCallback fn, void* ctx)
{
    chromeCallback_ = fn;
    chromeContext_ = ctx;
    return HrOk;
}

HRESULT BaseImpl::put_RawFrameHook(PelmoraRawFrameHook fn, void* ctx)
{
    rawHook_ = fn;
    rawHookContext_ = ctx;
    return HrOk;
}

namespace {

// The pipeline's full-depth histogram hook, handed on to the caller's table callback.
struct TableForward {
    static void Call(const uint32_t* bins, uint32_t code, void* ctx)
    {
        auto* self = static_cast<std::pair<PelmoraHistogramTableCallback, void*>*>(ctx);
        if (self->first != nullptr)
            self->first(bins, static_cast<int32_t>(code), self->second);
    }
};

} // namespace

HRESULT BaseImpl::put_HistogramCallback(PelmoraHistogramTableCallback fn, void* ctx)
{
    tableCallback_ = fn;
    tableContext_ = ctx;
    // The pipeline calls a function of its own type; the pair lives in the camera object.
    pipeline_->frameHook = fn != nullptr ? &TableForward::Call : nullptr;
    pipeline_->frameHookContext = fn != nullptr ? static_cast<void*>(&tableForward_) : nullptr;
    tableForward_ = {fn, ctx};
    pipeline_->WithPipeline([&](auto* pl) {
        pl->frameHook = pipeline_->frameHook;
        pl->frameHookContext = pipeline_->frameHookContext;
        return HrOk;
    });
    return HrOk;
}

HRESULT BaseImpl::put_Demosaic(PelmoraDemosaicCallback fn, void* ctx)
{
    demosaic_ = fn;
    demosaicContext_ = ctx;
    pipeline_->demosaicCallback = fn;
    pipeline_->demosaicContext = ctx;
    pipeline_->WithPipeline([&](auto* pl) {
        pl->demosaicCallback = pipeline_->demosaicCallback;
        pl->demosaicContext = ctx;
        return HrOk;
    });
    return HrOk;
}

} // namespace pelmora
