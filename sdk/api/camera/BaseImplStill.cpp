// BaseImpl: still capture: snap requests, stills on the still path at another resolution, raw
// stills from the stream, the synchronous still and the direct preview read.
#include "sdk/api/Log.h"
#include "sdk/api/PixelFormatTables.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/camera/BaseImpl.h"
#include "sdk/api/camera/PullCopy.h"

#include <cstring>

namespace pelmora {
namespace {

// Snap swaps this index for stillResolution_, just as it swaps 0xFFFFFFFF for previewResolution_.
constexpr uint32_t kCurrentStill = 0xEEEEEEEE;

} // namespace

// Takes no picture itself: it checks the request and queues it for FillLoop, which makes the still
// from the stream or through still_grab. HrOk therefore means queued, and a later failure shows
// only in the callbacks.
HRESULT BaseImpl::Snap(uint32_t index, uint32_t count, int32_t raw, int32_t context)
{
    if (count == 0)
        return HrInvalidArg;
    if (!started_)
        return HrUnexpected;
    // The stream ended with its device: no still can come, whatever the mode.
    if (DeviceGone())
        return HrDeviceLost;
    if (device_->triggerMode != 0)
        return HrUnexpected;
    if (index == 0xFFFFFFFF) {
        index = previewResolution_;
    } else if (index == kCurrentStill) {
        // This index and the preview's own skip the range check below. An explicit index equal to
        // previewResolution_ is thus accepted even where stillCount is 0; with a stillCount of 3,
        // other indexes pass from 0 to 2 and 3 gives HrInvalidArg.
        index = stillResolution_;
    } else if (index != previewResolution_) {
        if (model_->stillCount == 0)
            return HrNotImpl;
        if (index >= model_->stillCount)
            return HrInvalidArg;
    }
    {
        std::lock_guard lock(stillMutex_);
        // The context goes through uint32_t first so that its sign is not extended: -1 is kept as
        // 0x00000000FFFFFFFF, not as 64 set bits.
        stillRequests_.push_back(StillRequest{index, static_cast<int32_t>(count),
                                              static_cast<uint64_t>(static_cast<uint32_t>(context)),
                                              raw != 0});
    }
    stillPending_ = true;
    front_.Wake();
    return HrOk;
}

// One size serves every pool block, so a block can be reused for raw and processed stills alike.
// It is the largest of three needs at resolutions[0]: the bitmap, the bitmap with its sides
// swapped for a transposed picture, and the raw samples.
uint64_t BaseImpl::StillBlockBytes() const
{
    const uint32_t w0 = model_->resolutions[0].width, h0 = model_->resolutions[0].height;
    const uint32_t bits = OutputBits(OutputFormat());
    const uint8_t f = pipeline_->PixelFormat();
    // The product is formed in 64 bits. Formats from 12 up lie outside the table and are counted
    // with two bytes a sample, so 1920 x 1080 takes 4147200 bytes.
    const uint64_t raw = uint64_t{w0} * h0 * (f < 12 ? kFormatBytesPerSample[f] : 2);
    return std::max({DibBytes(w0, h0, bits), DibBytes(h0, w0, bits), raw});
}

// Reuses the oldest free block or allocates a new one, and returns null when the allocation fails.
// The caller only borrows the pointer and hands it back through ReturnStillBuffer. The allocation
// itself runs without backendMutex_.
uint8_t* BaseImpl::AcquireStillBuffer()
{
    {
        std::lock_guard lock(backendMutex_);
        if (!stillPool_.empty()) {
            uint8_t* b = stillPool_.front();
            stillPool_.pop_front();
            return b;
        }
    }
    Block block = AllocateAligned(StillBlockBytes());
    if (!block)
        return nullptr;
    uint8_t* p = block.get();
    std::lock_guard lock(backendMutex_);
    // stillBlocks_ owns the memory while stillPool_ lists only the blocks that are free now.
    // Moving the owner leaves the memory where it is, so p stays valid.
    stillBlocks_.push_back(std::move(block));
    return p;
}

// Accepts null, which still_grab relies on when the buffer came from provider_ and not from the
// pool. A block must come back once only, or two stills would be given the same memory.
void BaseImpl::ReturnStillBuffer(uint8_t* block)
{
    if (block == nullptr)
        return;
    std::lock_guard lock(backendMutex_);
    stillPool_.push_back(block);
}

// With a push callback set, the still is handed over at once; otherwise it is queued as a record
// and announced by an event. The pool argument says whether data is a pool block that has to find
// its way back.
void BaseImpl::DeliverStill(uint8_t* data, const PelmoraBitmapInfoHeader& header,
                            const PelmoraFrameInfo& frameInfo, const StillRequest& req, bool pool,
                            void* deep)
{
    PelmoraBitmapInfoHeader h = header;
    PelmoraFrameInfo info = frameInfo;
    // The bitmap of a transposed picture has its sides exchanged, so 1920 x 1080 is reported as
    // 1080 x 1920. A still requested raw keeps its dimensions.
    if (!req.raw && pipeline_->IsTransposed()) {
        std::swap(h.biWidth, h.biHeight);
        std::swap(info.width, info.height);
    }
    info.flag |= 0x8000;
    const bool push = pushV1_ || pushV2_ || pushV4_ || internalFrame_;
    if (push) {
        CallDataCallback(data, h, info, true, nullptr, deep, req.context, h.biCompression);
        // The block goes back only after the callback has returned, since another still could
        // otherwise overwrite it while it is being read.
        if (pool)
            ReturnStillBuffer(data);
        return;
    }
    PelmoraFrameRecord r{};
    r.data = data;
    r.info = info;
    r.pixelFormat = pipeline_->PixelFormat();
    r.fromPool = pool ? 1 : 0;
    r.raw = req.raw ? 1 : 0;
    {
        // The record is queued before the event is sent, so whoever reacts to StillImage finds it
        // there. The lock ends with this scope and is not held during EvtCallback.
        std::lock_guard lock(backendMutex_);
        stillQueue_.push_back(r);
    }
    EvtCallback(CameraEvent::StillImage);
}

// Makes a raw still out of a stream frame that FillLoop has already taken, without leaving the
// preview. FillLoop keeps ownership of fb and releases it after this call.
void BaseImpl::DeliverRawStill(FrontBuffer* fb, const StillRequest& req)
{
    PreparedFrame p;
    if (!PrepareRaw(fb, p))
        return;
    PelmoraBitmapInfoHeader h{};
    h.biSize = 40;
    h.biPlanes = 1;
    h.biWidth = static_cast<int32_t>(p.width);
    h.biHeight = static_cast<int32_t>(p.height);
    h.biBitCount = static_cast<uint16_t>(OutputBits(OutputFormat()));
    h.biSizeImage = static_cast<uint32_t>(DibBytes(p.width, p.height, h.biBitCount));
    uint32_t fourcc = 0, bits = 0;
    get_RawFormat(&fourcc, &bits);
    h.biCompression = fourcc;
    PelmoraFrameInfo info = fb->info;
    info.width = p.width;
    info.height = p.height;
    info.flag |= 0x8000;
    const bool push = pushV1_ || pushV2_ || pushV4_ || internalFrame_;
    if (push) {
        CallDataCallback(fb->data, h, info, true, fb->data, nullptr, req.context, fourcc);
        return;
    }
    // A queued record outlives this call but fb does not, so the samples are copied into a pool
    // block. The push route above can pass fb->data directly because it is finished with it on
    // return.
    uint8_t* block = AcquireStillBuffer();
    if (block == nullptr)
        return;
    std::memcpy(block, fb->data, uint64_t{p.width} * p.height * p.bytesPerSample);
    PelmoraFrameRecord r{};
    r.data = block;
    r.info = info;
    r.pixelFormat = p.format;
    r.fromPool = 1;
    r.raw = 1;
    {
        std::lock_guard lock(backendMutex_);
        stillQueue_.push_back(r);
    }
    EvtCallback(CameraEvent::StillImage);
}

// Runs on the fill thread, from FillLoop. It interrupts the grab, switches the device to the still
// resolution, reads and delivers up to req.count stills, then restores the preview through
// end_to_still_grab.
void BaseImpl::still_grab(const StillRequest& req)
{
    if (TraceOn())
        LogPrintf("%s: snapsize = %u, num = %u", "still_grab", req.resolution,
                  static_cast<uint32_t>(req.count));
    if (req.resolution >= resolutions_.size())
        return;
    const uint32_t w = resolutions_[req.resolution].width;
    const auto h = static_cast<uint32_t>(resolutions_[req.resolution].height);
    const uint8_t format = pipeline_->PixelFormat();
    const bool raw = req.raw || settings_->rawMode;
    PelmoraBitmapInfoHeader header{};
    header.biSize = 40;
    header.biPlanes = 1;
    header.biWidth = static_cast<int32_t>(w);
    header.biHeight = static_cast<int32_t>(h);
    uint32_t bitCount;
    if (raw) {
        uint32_t fourcc = 0, bits = 0;
        get_RawFormat(&fourcc, &bits);
        header.biBitCount = static_cast<uint16_t>(format < 12 ? kFormatSampleBits[format] : 8);
        header.biCompression = fourcc;
        header.biSizeImage = w * h * (format < 12 ? kFormatBytesPerSample[format] : 1);
        bitCount = 0;
    } else {
        bitCount = OutputBits(OutputFormat());
        header.biBitCount = static_cast<uint16_t>(bitCount);
        header.biSizeImage = static_cast<uint32_t>(DibBytes(w, h, bitCount));
    }
    // Nothing has been switched at this point, so there is nothing to restore on failure. The
    // request has already left the queue and is dropped.
    if (!interrupt_grab(true))
        return;
    if (TraceOn())
        LogPrintf("%s: StillCapture: %u, true", "still_grab", req.resolution);
    SetStillMode(req.resolution, true, req.raw);
    bool ended = false;
    for (int32_t i = 0; i < req.count && grabState_ != GrabState::Stopped; ++i) {
        void* processed = nullptr;
        void* rawOut = nullptr;
        void* deep = nullptr;
        uint8_t* pooled = nullptr;
        uint32_t bits = bitCount;
        // The target is either the caller's memory from provider_ or a pool block. pooled stays
        // null in the first case, and that later tells DeliverStill and ReturnStillBuffer whether
        // there is a block to give back.
        if (provider_ != nullptr && CallbacksOpen()) {
            provider_(1, &processed, &rawOut, &deep, pushContext_);
            // A deep buffer from the provider asks for 48 bits a pixel, otherwise 24. Raw stills
            // keep the 0 set above.
            if (!raw)
                bits = deep != nullptr ? 48 : 24;
        } else {
            pooled = AcquireStillBuffer();
            if (pooled == nullptr)
                break;
            if (raw)
                rawOut = pooled;
            else
                processed = pooled;
        }
        const StillResult r =
            GrabStill(processed, rawOut, bits, &stopEvent_, w, h, w, h, req.resolution);
        // A single still lets the preview go on before delivery, so a slow callback does not hold
        // it up. Longer series stay in still mode until the loop ends; ended prevents a second
        // restore.
        if (req.count == 1) {
            end_to_still_grab(false);
            ended = true;
        }
        if (r.status <= 0) {
            if (ErrorLogOn())
                LogPrintf("%s: StillFrame: %d", "still_grab", r.status);
            ReturnStillBuffer(pooled);
            // A negative status ends the whole stream, and grabStatus_ is set so that FillLoop
            // leaves its loop and reports it. A status of 0 loses only this still: with a count of
            // 3 and one such read, two are delivered.
            if (r.status < 0) {
                if (ErrorLogOn())
                    LogPrintf("%s: %d", "GrabError", r.status);
                grabStatus_ = r.status;
                stopThread();
                return;
            }
            continue;
        }
        if (TraceOn())
            LogPrintf("%s: StillFrame: %d", "still_grab", r.status);
        // The binning makes the still smaller than its resolution.
        const uint32_t sw = r.width != 0 ? r.width : w, sh = r.height != 0 ? r.height : h;
        PelmoraBitmapInfoHeader stillHeader = header;
        stillHeader.biWidth = static_cast<int32_t>(sw);
        stillHeader.biHeight = static_cast<int32_t>(sh);
        stillHeader.biSizeImage =
            raw ? sw * sh * (format < 12 ? kFormatBytesPerSample[format] : 1)
                : static_cast<uint32_t>(DibBytes(sw, sh, header.biBitCount));
        PelmoraFrameInfo info = r.info;
        info.width = sw;
        info.height = sh;
        DeliverStill(static_cast<uint8_t*>(raw ? rawOut : processed), stillHeader, info, req,
                     pooled != nullptr, deep);
    }
    if (!ended)
        end_to_still_grab(UsesStillPath(req) && req.resolution == previewResolution_);
}

void BaseImpl::end_to_still_grab(bool flush)
{
    if (TraceOn())
        LogPrintf("%s: StillCapture: %u, false", "end_to_still_grab", previewResolution_);
    SetStillMode(previewResolution_, false, false);
    if (model_->flags & ModelFlag::Roi) {
        device_->ApplyRoi(PreviewWidth(), PreviewHeight());
        pipeline_->AfterRoiApplied();
    }
    // PriPreviewFrame takes a zero lastFrameTick_ as a clock not yet started. Clearing it before
    // the grab resumes keeps the time spent on the still out of the no-frame timeout.
    lastPollTick_ = 0;
    lastFrameTick_ = 0;
    interrupt_grab(false);
    if (flush && (model_->flags & ModelFlag::FrameMemory))
        device_->DdrFlush();
}

// Takes one still at stillResolution_ on the calling thread, straight into the caller's buffer,
// bypassing the request queue. HrFalse means that GrabStill ended with status 0, without a picture
// or an error; info is then left untouched.
HRESULT BaseImpl::pullaxstill(void* buffer, int32_t bufferSize, int32_t raw, void* waitHandle,
                              PelmoraFrameInfo* info)
{
    if (buffer == nullptr)
        return HrPointer;
    const uint32_t index = stillResolution_;
    if (index >= resolutions_.size())
        return HrInvalidArg;
    const uint32_t w = resolutions_[index].width;
    const auto h = static_cast<uint32_t>(resolutions_[index].height);
    const uint8_t format = pipeline_->PixelFormat();
    const uint64_t need = raw ? uint64_t{w} * h * (format < 12 ? kFormatBytesPerSample[format] : 1)
                              : DibBytes(w, h, 24);
    // The sign is tested before the cast, because -1 would turn into a huge unsigned size and
    // pass. The check also comes before the interruption, so a wrong size does not disturb the
    // preview.
    if (bufferSize < 0 || static_cast<uint64_t>(bufferSize) < need)
        return HrInvalidArg;
    if (!interrupt_grab(true))
        return HrFail;
    if (index != previewResolution_)
        SetStillMode(index, true, raw != 0);
    Event* wait = waitHandle != nullptr ? static_cast<Event*>(waitHandle) : &stopEvent_;
    const StillResult r = GrabStill(raw ? nullptr : buffer, raw ? buffer : nullptr, raw ? 0 : 24,
                                    wait, w, h, w, h, index);
    if (r.status < 0) {
        if (ErrorLogOn())
            LogPrintf("%s: %d", "GrabError", r.status);
        grabStatus_ = r.status;
        stopThread();
        return HrFail;
    }
    end_to_still_grab(false);
    if (info != nullptr && r.status > 0) {
        *info = r.info;
        info->width = r.width != 0 ? r.width : w;
        info->height = r.height != 0 ? r.height : h;
        info->flag |= 0x8000;
    }
    return r.status > 0 ? HrOk : HrFalse;
}

// Reads the next preview frame on the calling thread, without FillLoop delivering it. Once a frame
// is taken it is used up: a buffer that is too small gives HrFail and the frame is released all
// the same.
HRESULT BaseImpl::PullPreviewDirect(void* buffer, int32_t bufferSize, int32_t bits,
                                    int32_t rowPitch, PelmoraFrameInfo* info)
{
    (void)bits;
    (void)rowPitch;
    if (buffer == nullptr)
        return HrPointer;
    if (grabStatus_ < 0)
        return HrFail;
    if (fillState_ == GrabState::Stopped || !started_)
        return HrFalse;
    FrontBuffer* fb = front_.TakeFilled(false);
    if (fb == nullptr) {
        // The wait does not fetch the frame that ends it. The caller gets HrFalse and has to call
        // again.
        front_.WaitFilled(0xFFFFFFFF / 2);
        return HrFalse;
    }
    PreparedFrame p;
    HRESULT hr = HrOk;
    if (!PrepareRaw(fb, p)) {
        hr = HrFail;
    } else {
        // Room is required for the larger of the 24-bit bitmap and the output format's bitmap, in
        // raw mode too.
        const uint64_t need = std::max(DibBytes(p.width, p.height, 24),
                                       DibBytes(p.width, p.height, OutputBits(OutputFormat())));
        if (bufferSize < 0 || static_cast<uint64_t>(bufferSize) < need) {
            hr = HrFail;
        } else if (settings_->rawMode) {
            std::memcpy(buffer, fb->data, uint64_t{p.width} * p.height * p.bytesPerSample);
        } else {
            pipeline_->ProcessFrame(fb->data, buffer, nullptr, p.roiPtr,
                                    static_cast<int32_t>(p.factor), false);
        }
        if (Succeeded(hr) && info != nullptr) {
            *info = fb->info;
            info->width = p.width;
            info->height = p.height;
            if (!settings_->rawMode && pipeline_->IsTransposed())
                std::swap(info->width, info->height);
        }
    }
    front_.Release(fb);
    return hr;
}

} // namespace pelmora
