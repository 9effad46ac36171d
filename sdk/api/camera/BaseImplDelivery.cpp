// BaseImpl: what the fill loop does with a frame: limiter, cut to the region, binning, processing
// and delivery to a push callback or the pull queues; and the pull functions.
#include "sdk/api/Log.h"
#include "sdk/api/PixelFormatTables.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/camera/BaseImpl.h"
#include "sdk/api/camera/PullCopy.h"
#include "sdk/device/FrameConversion.h"
#include "sdk/pipeline/BinFrame.h"
#include "sdk/pipeline/Binning.h"

#include <cstring>

namespace pelmora {
namespace {

// Format codes from 12 up lie outside the tables, so they count as one byte per sample; the index
// check must stay ahead of the lookup.
uint32_t BytesPerSampleOf(uint8_t format)
{
    return format < 12 ? kFormatBytesPerSample[format] : 1;
}

// The fallback of 8 bits agrees with the one-byte fallback of BytesPerSampleOf, so an unlisted
// code still describes a consistent sample.
uint32_t SampleBitsOf(uint8_t format)
{
    return format < 12 ? kFormatSampleBits[format] : 8;
}

} // namespace

// Bins in place: the result replaces the source in data, and the caller must work out the reduced
// size itself. The last argument is true for models without the Mono flag.
void BaseImpl::BinFrame(uint8_t* data, uint32_t width, uint32_t height, uint32_t factor,
                        uint8_t mode, uint32_t bitDepth)
{
    pel::BinFrame(data, width, height, factor, mode, bitDepth,
                  (model_->flags & ModelFlag::Mono) == 0);
}

// Blocks the fill loop until the pull side returns a buffer. False means that the wait was ended
// by a stop or a stream error while the free list was still empty.
bool BaseImpl::AcquireBackendBuffer(PelmoraFrameRecord* record)
{
    std::unique_lock lock(backendMutex_);
    // A stream that ended with an error stops waiting for the caller to pull.
    backendCond_.wait(lock, [&] {
        return !freeBackend_.empty() || fillState_ != GrabState::Running || grabStatus_ < 0;
    });
    // Tests the list, not the reason for waking: a free buffer is handed out even if the stream
    // has ended meanwhile.
    if (freeBackend_.empty())
        return false;
    *record = freeBackend_.front();
    freeBackend_.pop_front();
    return true;
}

// Puts a buffer back where it came from, by fromPool. The free-list entry is rebuilt from the data
// pointer alone, so no frame info of the last use travels with it.
void BaseImpl::GiveBackRecord(const PelmoraFrameRecord& r)
{
    {
        // The inner scope releases the mutex before the notify, so a woken AcquireBackendBuffer
        // can take it at once.
        std::lock_guard lock(backendMutex_);
        if (r.fromPool)
            stillPool_.push_back(static_cast<uint8_t*>(r.data));
        else
            freeBackend_.push_back(PelmoraFrameRecord{r.data, {}, 0, 0, 0, {}});
    }
    backendCond_.notify_all();
}

// Calls at most one callback, the first that is set in the order internalFrame_, V4, V2, V1. Only
// internalFrame_ receives the raw and deep buffers, the still's context and the fourcc.
void BaseImpl::CallDataCallback(const void* data, const PelmoraBitmapInfoHeader& header,
                                const PelmoraFrameInfo& info, bool snap, const void* raw,
                                const void* deep, uint64_t snapContext, uint32_t fourcc)
{
    // Checked again here because a stop may have come while the frame was being processed.
    if (fillState_ != GrabState::Running || !CallbacksOpen())
        return;
    const int32_t s = snap ? 1 : 0;
    if (internalFrame_ != nullptr) {
        internalFrame_(data, &header, s, raw, deep, &info,
                       static_cast<int32_t>(pipeline_->PixelFormat()), fourcc, snapContext,
                       pushContext_);
    } else if (pushV4_ != nullptr) {
        pushV4_(data, &info, s, pushContext_);
    } else if (pushV2_ != nullptr) {
        // The V2 struct is filled from the first bytes of the full info, so its fields must stay a
        // prefix of PelmoraFrameInfo with the same layout.
        PelmoraFrameInfoV2 v2;
        std::memcpy(&v2, &info, sizeof v2);
        pushV2_(data, &v2, s, pushContext_);
    } else if (pushV1_ != nullptr) {
        pushV1_(data, &header, s, pushContext_);
    }
}

// True means that the frame is finished with, even if it was held back or dropped. False means
// that no pull buffer could be had and the frame must be kept.
bool BaseImpl::DeliverVideo(FrontBuffer* fb, bool still, const StillRequest* request)
{
    const uint32_t now = TickCount();
    bool pass;
    {
        std::lock_guard lock(statsMutex_);
        pass = limiter_.Pass(still, now);
    }
    if (!pass) {
        // Held back: only the raw-frame hook sees it.
        if (rawHook_ != nullptr && CallbacksOpen()) {
            const int32_t rect[4] = {fb->requested.x0, fb->requested.y0, fb->requested.x1,
                                     fb->requested.y1};
            rawHook_(fb->data, fb->roi ? rect : nullptr, fb->pixelFormat, rawHookContext_);
        }
        return true;
    }
    // Counts frames that pass the limiter, before it is known whether they can be processed or
    // delivered.
    stats_.CountProcessed(now);
    const bool push = pushV1_ || pushV2_ || pushV4_ || internalFrame_;
    if (push) {
        void* data = nullptr;
        void* raw = nullptr;
        void* deep = nullptr;
        if (!CallbacksOpen()) {
            return true; // a stop inside a callback: nothing more is delivered
        } else if (provider_ != nullptr) {
            // The provider lends the destination buffers. Leaving data null drops the frame; raw
            // and deep are optional and simply stay unfilled when null.
            provider_(0, &data, &raw, &deep, pushContext_);
        } else {
            // Allocated on the first pushed frame and reused for later ones, so its size is
            // whatever BackendBytes() gave at that moment.
            if (!pushBuffer_) {
                pushBufferBytes_ = BackendBytes();
                pushBuffer_ = AllocateAligned(pushBufferBytes_);
                if (!pushBuffer_) {
                    if (ErrorLogOn())
                        LogPrintf("%s: failed to alloc push buffer", "FillLoop");
                    // A negative status also releases a wait in AcquireBackendBuffer. The frame is
                    // reported as finished, since keeping it would not bring a buffer.
                    grabStatus_ = -1;
                    stopThread();
                    return true;
                }
            }
            data = pushBuffer_.get();
        }
        if (data != nullptr)
            ProcessAndDeliver(fb, data, raw, deep, still, request, nullptr);
        return true;
    }
    // Pull mode: the buffer is taken before any processing, so that the picture is written
    // straight into the memory the caller will later pull from.
    PelmoraFrameRecord record{};
    if (!AcquireBackendBuffer(&record))
        return false; // interrupted: the frame waits at the head of the filled list
    // False means that the record reached no queue and still belongs to this method; without the
    // return here the free list would lose one buffer for each dropped frame.
    if (!ProcessAndDeliver(fb, record.data, nullptr, nullptr, still, request, &record))
        GiveBackRecord(record);
    return true;
}

// Works in place on fb->data in a fixed order: size check, row correction, cut, binning. On
// success p describes tightly packed samples at the start of fb->data; false drops the frame.
bool BaseImpl::PrepareRaw(FrontBuffer* fb, PreparedFrame& p)
{
    const uint32_t W = PreviewWidth(), H = PreviewHeight();
    // A frame without a usable format code takes the pipeline's current one, so the lookups that
    // follow fit the data.
    p.format = fb->pixelFormat < 12 ? fb->pixelFormat : pipeline_->PixelFormat();
    p.bytesPerSample = BytesPerSampleOf(p.format);
    const uint32_t bps = p.bytesPerSample;
    // The area the camera really sent. It can be larger than the requested region, in which case
    // the rest is cut off below.
    const RoiRect hw = fb->hardwareRect
                           ? fb->hardware
                           : RoiRect{0, 0, static_cast<int32_t>(W), static_cast<int32_t>(H)};
    // A zero width or byte count skips its check. Otherwise a 1920x1080 area at 2 bytes per sample
    // needs 4147200 bytes, and a shorter read is refused. The 64-bit product keeps large sizes
    // from wrapping.
    const auto fw = static_cast<uint32_t>(hw.Width()), fh = static_cast<uint32_t>(hw.Height());
    // The read must have brought the frame the region says, or nothing of it is trusted.
    if ((fb->width != 0 && (fb->width != fw || fb->height != fh)) ||
        (fb->bytes != 0 && uint64_t{fw} * fh * bps > fb->bytes)) {
        if (ErrorLogOn())
            LogPrintf("%s: frame %ux%u, expected %ux%u", "ProcessAndDeliver", fb->width, fb->height,
                      fw, fh);
        // A stream that delivers nothing must say why: the caller hears of it once a run.
        if (!sizeMismatchReported_.exchange(true))
            EvtCallback(CameraEvent::Error);
        return false;
    }
    const RoiRect req =
        fb->roi ? fb->requested : RoiRect{0, 0, static_cast<int32_t>(W), static_cast<int32_t>(H)};
    // The request must lie inside the delivered area, or the cut would read outside the frame;
    // shared edges are allowed.
    if (req.x0 < hw.x0 || req.y0 < hw.y0 || req.x1 > hw.x1 || req.y1 > hw.y1 || req.Width() <= 0 ||
        req.Height() <= 0)
        return false;
    // Runs on the whole delivered frame, before the cut changes its width and moves its rows.
    if (RowCorrectionOn())
        CorrectBayerRows(fb->data, fw, fh, p.format);
    p.width = static_cast<uint32_t>(req.Width());
    p.height = static_cast<uint32_t>(req.Height());
    // Offsets are relative to the delivered area: with that starting at (64, 32) and the request
    // at (100, 40), the copy starts 36 samples in and 8 rows down.
    if (!(req == hw)) {
        CopyImageRows(fb->data, static_cast<int>(fw), static_cast<int>(fh),
                      static_cast<int>(p.width), static_cast<int>(p.height), req.x0 - hw.x0,
                      req.y0 - hw.y0, static_cast<uint8_t>(bps), fb->trailerLength);
    }
    p.rect = req;
    p.roiPtr = nullptr;
    // With H = 1080, rows 100 to 300 counted from the top become 780 to 980 counted from the foot;
    // the columns stay as they are.
    if (fb->roi) {
        // The pipeline's rectangles count rows from the resolution's foot; the region counts
        // the sensor's from its top, whichever way the picture leaves us.
        p.roi = pel::PlRect{req.x0, static_cast<int32_t>(H) - req.y1, req.x1,
                            static_cast<int32_t>(H) - req.y0};
        // Points into p itself, so p must neither be copied nor go out of scope while the pipeline
        // uses the pointer.
        p.roiPtr = &p.roi;
    }
    // Binning follows the cut, so p.rect and p.roi stay in unbinned sensor coordinates while width
    // and height shrink. Factors 0 and 1 leave the frame alone.
    p.factor = fb->binFactor;
    if (p.factor >= 2) {
        BinFrame(fb->data, p.width, p.height, p.factor, fb->binMode, SampleBitsOf(p.format));
        p.width = pel::BinnedSize(p.width, p.factor);
        p.height = pel::BinnedSize(p.height, p.factor);
    }
    return p.width > 0 && p.height > 0;
}

// Returns true once the frame went to the push path or into a pull queue. On false the caller
// still owns record and has to give it back.
bool BaseImpl::ProcessAndDeliver(FrontBuffer* fb, void* dest, void* rawOut, void* deep, bool still,
                                 const StillRequest* request, PelmoraFrameRecord* record)
{
    PreparedFrame p;
    if (!PrepareRaw(fb, p))
        return false;
    const uint8_t format = p.format;
    const uint32_t bps = p.bytesPerSample;
    const uint32_t rw = p.width, rh = p.height;
    const RoiRect req = p.rect;
    const uint32_t factor = p.factor;
    const pel::PlRect* roiPtr = p.roiPtr;
    PelmoraBitmapInfoHeader header{};
    // The byte size of the standard Windows bitmap info header.
    header.biSize = 40;
    header.biPlanes = 1;
    uint32_t w = rw, h = rh;
    uint32_t fourcc = 0;
    // Raw mode bypasses the pipeline: the prepared samples are copied as they are, and the size
    // fields come from the sample format instead of the output format.
    if (settings_->rawMode) {
        uint32_t bits = 0;
        get_RawFormat(&fourcc, &bits);
        const uint64_t bytes = uint64_t{rw} * rh * bps;
        std::memcpy(dest, fb->data, bytes);
        header.biBitCount = static_cast<uint16_t>(SampleBitsOf(format));
        header.biCompression = fourcc;
        header.biSizeImage = static_cast<uint32_t>(bytes);
    } else {
        // The hook sees the samples after cut and binning but before the pipeline, while the
        // rectangle still gives unbinned sensor coordinates.
        if (rawHook_ != nullptr && CallbacksOpen()) {
            const int32_t rect[4] = {req.x0, req.y0, req.x1, req.y1};
            rawHook_(fb->data, fb->roi ? rect : nullptr, format, rawHookContext_);
        }
        if (rawOut != nullptr)
            std::memcpy(rawOut, fb->data, uint64_t{rw} * rh * bps);
        pipeline_->ProcessFrame(fb->data, dest, deep, roiPtr, static_cast<int32_t>(factor), still);
        // A transposed 1920x1080 picture leaves as 1080x1920. The swap has to come before
        // DibBytes, because row padding depends on the final width.
        if (pipeline_->IsTransposed())
            std::swap(w, h);
        const uint32_t bits = OutputBits(OutputFormat());
        header.biBitCount = static_cast<uint16_t>(bits);
        header.biSizeImage = static_cast<uint32_t>(DibBytes(w, h, bits));
    }
    header.biWidth = static_cast<int32_t>(w);
    header.biHeight = static_cast<int32_t>(h);
    PelmoraFrameInfo info = fb->info;
    info.width = w;
    info.height = h;
    if (still)
        info.flag |= 0x8000;
    // Must be the same test as in DeliverVideo, which passes no record when it chooses push.
    const bool push = pushV1_ || pushV2_ || pushV4_ || internalFrame_;
    if (push) {
        CallDataCallback(dest, header, info, still, rawOut, deep, request ? request->context : 0,
                         fourcc);
        return true;
    }
    // A stop during processing keeps the frame out of the queues; the buffer goes back through the
    // caller.
    if (record == nullptr || fillState_ != GrabState::Running)
        return false;
    // All fields are set before queueing, since a puller may take the record as soon as the mutex
    // is free.
    record->info = info;
    record->pixelFormat = format;
    record->raw = 0;
    {
        std::lock_guard lock(backendMutex_);
        if (still)
            stillQueue_.push_back(*record);
        else
            videoQueue_.push_back(*record);
    }
    // Raised after the mutex is released, so a handler that pulls at once can take it.
    EvtCallback(still ? CameraEvent::StillImage : CameraEvent::Image);
    return true;
}

// --- pull ---

HRESULT BaseImpl::peekbuffer(bool still, PelmoraFrameInfo* info)
{
    // Only looks: the front record stays queued, so a caller can learn the size first and pull
    // with a fitting buffer afterwards.
    std::lock_guard lock(backendMutex_);
    const auto& q = still ? stillQueue_ : videoQueue_;
    if (q.empty()) {
        if (TraceOn())
            LogPrintf("%s: pending", still ? "pullstillimageV3" : "pullimageV3");
        return HrPending;
    }
    if (info != nullptr)
        *info = q.front().info;
    return HrOk;
}

// Takes the front record under the mutex, copies without it so the fill loop is not held up, then
// recycles the buffer whether or not the copy succeeded.
HRESULT BaseImpl::pullbuffer(bool still, void* buffer, int32_t bits, int32_t rowPitch,
                             PelmoraFrameInfo* info)
{
    const char* name = still ? "pullstillimageV3" : "pullimageV3";
    const bool rawMode = settings_->rawMode;
    const uint32_t format = OutputFormat();
    // Checked before the queue is touched, so a video call with unfit bits does not cost a frame.
    if (!still && !rawMode) {
        const HRESULT hr = CheckBits(format, bits);
        if (Failed(hr)) {
            if (ErrorLogOn())
                LogPrintf("%s: E_INVALIDARG, e = %u, bits = %d", name, format, bits);
            return hr;
        }
    }
    PelmoraFrameRecord r{};
    {
        std::lock_guard lock(backendMutex_);
        auto& q = still ? stillQueue_ : videoQueue_;
        if (q.empty() || q.front().info.width == 0 || q.front().info.height == 0) {
            if (TraceOn())
                LogPrintf("%s: E_PENDING", name);
            return HrPending;
        }
        r = q.front();
        q.pop_front();
        // Raised under the same lock as the pop, so the record is at no moment missing from both
        // the queue and the count.
        ++pullsCopying_;
    }
    const bool raw = rawMode || r.raw != 0;
    HRESULT hr = HrOk;
    // Whether a still is raw is known only from its record, so this check has to wait until after
    // the pop.
    if (still && !raw)
        hr = CheckBits(format, bits);
    if (Succeeded(hr)) {
        if (info != nullptr)
            *info = r.info;
        // Raw copies ignore bits and take the sample size from the record's own format. In the
        // processed case bits of 0 copies nothing and delivers only the info.
        if (raw) {
            hr = CopyRawFrame(static_cast<const uint8_t*>(r.data), BytesPerSampleOf(r.pixelFormat),
                              r.info.width, r.info.height, rowPitch, static_cast<uint8_t*>(buffer));
        } else if (bits != 0) {
            hr = CopyProcessedFrame(static_cast<const uint8_t*>(r.data), format, r.info.width,
                                    r.info.height, bits, rowPitch, static_cast<uint8_t*>(buffer));
        }
        if (hr == HrOutOfMemory && ErrorLogOn())
            LogPrintf("%s: E_OUTOFMEMORY, rowpitch = %d", name, rowPitch);
    } else if (ErrorLogOn()) {
        LogPrintf("%s: E_INVALIDARG, e = %u, bits = %d", name, format, bits);
    }
    // Back on the free list before the count drops: a stop clears the lists only after that.
    GiveBackRecord(r);
    {
        std::lock_guard lock(backendMutex_);
        --pullsCopying_;
    }
    // The notify inside GiveBackRecord came before the count dropped, so whoever waits for the
    // count needs this one.
    backendCond_.notify_all();
    return hr;
}

// A null buffer turns the call into a peek that leaves the frame queued.
HRESULT BaseImpl::pullimageV3(void* buffer, int32_t bits, int32_t rowPitch, PelmoraFrameInfo* info)
{
    const HRESULT hr = buffer == nullptr ? peekbuffer(false, info)
                                         : pullbuffer(false, buffer, bits, rowPitch, info);
    if (TraceOn())
        LogPrintf("%s: hr = 0x%08x", "pullimageV3", static_cast<uint32_t>(hr));
    return hr;
}

HRESULT BaseImpl::pullstillimageV3(void* buffer, int32_t bits, int32_t rowPitch,
                                   PelmoraFrameInfo* info)
{
    const HRESULT hr =
        buffer == nullptr ? peekbuffer(true, info) : pullbuffer(true, buffer, bits, rowPitch, info);
    if (TraceOn())
        LogPrintf("%s: hr = 0x%08x", "pullstillimageV3", static_cast<uint32_t>(hr));
    return hr;
}

HRESULT BaseImpl::PullImageV2(void* buffer, int32_t bits, int32_t rowPitch,
                              PelmoraFrameInfoV2* info)
{
    PelmoraFrameInfo full{};
    const HRESULT hr = pullimageV3(buffer, bits, rowPitch, &full);
    // Copies the leading part of the full info, and only on success, so the caller's struct is
    // untouched after a failure.
    if (Succeeded(hr) && info != nullptr)
        std::memcpy(info, &full, sizeof *info);
    return hr;
}

HRESULT BaseImpl::PullStillImageV2(void* buffer, int32_t bits, int32_t rowPitch,
                                   PelmoraFrameInfoV2* info)
{
    PelmoraFrameInfo full{};
    const HRESULT hr = pullstillimageV3(buffer, bits, rowPitch, &full);
    if (Succeeded(hr) && info != nullptr)
        std::memcpy(info, &full, sizeof *info);
    return hr;
}

// Hands over the buffer itself without copying. An empty queue also returns HrOk, with null data,
// so the caller must test record->data and later pass the record to ReleaseRecord or FreeRecord.
HRESULT BaseImpl::PullVideoRecord(PelmoraFrameRecord* record)
{
    if (record == nullptr)
        return HrPointer;
    *record = PelmoraFrameRecord{};
    std::lock_guard lock(backendMutex_);
    if (!videoQueue_.empty()) {
        *record = videoQueue_.front();
        videoQueue_.pop_front();
    }
    return HrOk;
}

// Same contract as PullVideoRecord, for the still queue.
HRESULT BaseImpl::PullStillRecord(PelmoraFrameRecord* record)
{
    if (record == nullptr)
        return HrPointer;
    *record = PelmoraFrameRecord{};
    std::lock_guard lock(backendMutex_);
    if (!stillQueue_.empty()) {
        *record = stillQueue_.front();
        stillQueue_.pop_front();
    }
    return HrOk;
}

// Recycles the buffer. Clearing the record makes a second call with the same struct do nothing,
// and a record from an empty pull is accepted too.
HRESULT BaseImpl::ReleaseRecord(PelmoraFrameRecord* record)
{
    if (record == nullptr)
        return HrPointer;
    if (record->data != nullptr)
        GiveBackRecord(*record);
    *record = PelmoraFrameRecord{};
    return HrOk;
}

// Frees the memory for good instead of recycling it, so the stream has one buffer less afterwards.
// Data found in neither block list is left alone.
HRESULT BaseImpl::FreeRecord(PelmoraFrameRecord* record)
{
    if (record == nullptr)
        return HrPointer;
    if (record->data != nullptr) {
        std::lock_guard lock(backendMutex_);
        for (auto* blocks : {&backendBlocks_, &stillBlocks_}) {
            for (auto it = blocks->begin(); it != blocks->end(); ++it) {
                if (it->get() == record->data) {
                    // Erasing invalidates the iterator, so the loop must be left right after it.
                    blocks->erase(it);
                    break;
                }
            }
        }
    }
    *record = PelmoraFrameRecord{};
    return HrOk;
}

} // namespace pelmora
