// SdkSource: pull-mode streaming of an SDK camera on the capture library's own thread.
#include "platform/tesvik/SdkSource.h"
#include "platform/tesvik/RawMosaicCode.h"
#include "platform/tesvik/SdkStillCalls.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// A frame of the given size in the capture format: raw (8- or 16-bit samples, rows packed) or
// 48-bit (rows padded to 4 bytes, as the SDK writes them).
void ShapeCaptureFrame(TesvikFrame& f, int32_t w, int32_t h, bool raw, uint32_t fourcc,
                       uint32_t depth)
{
    f.width = w;
    f.height = h;
    f.topDown = true;
    f.bitDepth = depth;
    f.fourcc = raw ? fourcc : 0;
    f.bitCount = raw ? (depth > 8 ? 16 : 8) : 48;
    f.stride = raw ? int64_t(w) * (f.bitCount / 8) : ((int64_t(w) * 48 + 31) / 32) * 4;
    f.pixels.resize(size_t(f.stride) * size_t(h));
}

// The top eight of the camera's bits of each 48-bit sample, as a 24-bit picture.
void PictureOfDeep(const TesvikFrame& deep, TesvikFrame& picture)
{
    const uint32_t depth = std::clamp(deep.bitDepth, 8u, 16u);
    const int shift = int(depth) - 8;
    const uint16_t top = uint16_t((1u << depth) - 1);
    for (int32_t y = 0; y < deep.height; ++y) {
        const uint8_t* in = deep.row(y);
        uint8_t* out = picture.pixels.data() + size_t(y) * size_t(picture.stride);
        for (int32_t i = 0; i < deep.width * 3; ++i) {
            uint16_t v;
            std::memcpy(&v, in + 2 * size_t(i), 2);
            out[i] = uint8_t(std::min(v, top) >> shift);
        }
    }
}

// Bytes of one raw sample by the camera's pixel-format code: 8-bit codes 0 and 9, the deeper
// raw codes 1..4, 10 and 11; 0 for the others (not raw samples).
uint32_t RawSampleBytes(int32_t code)
{
    switch (code) {
    case 0:
    case 9:
        return 1;
    case 1:
    case 2:
    case 3:
    case 4:
    case 10:
    case 11:
        return 2;
    default:
        return 0;
    }
}

} // namespace

std::unique_ptr<SdkSource> SdkSource::Open(const SdkCameraApi& api, const std::u16string& id,
                                           TesvikNotify notify, TesvikMessages messages)
{
    if (!api.complete())
        return nullptr;
    void* camera = api.open(id.c_str());
    if (!camera)
        return nullptr;
    return std::unique_ptr<SdkSource>(new SdkSource(api, camera, std::move(notify), messages));
}

SdkSource::SdkSource(const SdkCameraApi& api, void* camera, TesvikNotify notify,
                     TesvikMessages messages)
    : m_api(api), m_camera(camera), m_notify(std::move(notify)), m_messages(messages)
{
    m_state = TesvikSourceState::Stopped;
}

SdkSource::~SdkSource()
{
    Stop(0);
    m_api.close(m_camera);
}

void SdkSource::Post(uint32_t message, uint64_t wParam, int64_t lParam) const
{
    if (m_notify && message != 0)
        m_notify(message, wParam, lParam);
}

int32_t SdkSource::Start()
{
    if (m_state == TesvikSourceState::Running)
        return 0;
    const int32_t hr = StartStreaming();
    if (hr >= 0)
        Post(m_messages.captureState, TesvikSourceState::Running, 0);
    return hr;
}

int32_t SdkSource::StartStreaming()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = false;
        m_imageEvents = m_stillEvents = 0;
    }
    // Frames are kept as bitmap rows: blue, green, red.
    if (m_api.putOption) {
        m_api.putOption(m_camera, SdkOptionByteOrder, SdkByteOrderBgr);
        // Cameras without an event pipe refuse this, and lose nothing.
        m_api.putOption(m_camera, SdkOptionEventHardware, 1);
    }
    // A monochrome camera's pictures are grey; a recording keeps them as one sample a pixel.
    uint32_t fourcc = 0, depth = 0;
    m_mono = m_api.getRawFormat && m_api.getRawFormat(m_camera, &fourcc, &depth) >= 0 &&
             fourcc == RawCodeOf("YYYY");
    InstallRawHook(true);
    m_thread = std::thread([this] { Run(); });
    const int32_t hr = m_api.startPull(m_camera, &SdkSource::OnEvent, this);
    if (hr < 0) {
        InstallRawHook(false);
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
        return hr;
    }
    m_state = TesvikSourceState::Running;
    return hr;
}

void SdkSource::Stop(int32_t code)
{
    if (m_state != TesvikSourceState::Running && !m_thread.joinable())
        return;
    StopStreaming();
    if (m_stillMode.exchange(-1) >= 0)
        PutStill(nullptr);
    Post(m_messages.captureState, TesvikSourceState::Stopped, code);
}

void SdkSource::StopStreaming()
{
    // The SDK's threads end first, so no event arrives for a thread that is gone.
    m_api.stop(m_camera);
    InstallRawHook(false);
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_state = TesvikSourceState::Stopped;
}

bool SdkSource::PutCaptureFormat(int32_t format)
{
    if (format < 0 || format > 2)
        return false;
    std::lock_guard lock(m_formatMutex);
    if (m_rawForRecording) {
        // A recording keeps the camera's raw frames; the program's choice comes back after it.
        // Asked again (a new bit depth), the raw stream takes the camera's new depth.
        if (!StreamFormat(1))
            return false;
        if (format == 2 && m_rawDepth <= 8)
            return false;
        m_programFormat = format;
        if (format == 1)
            m_rawForRecording = false;
        return true;
    }
    if (!StreamFormat(format))
        return false;
    m_programFormat = format;
    // A recording that keeps raw samples goes on taking them in the new format: from the RAW
    // stream itself, or from the hook when the camera now processes its frames.
    if (format != 1 && m_recording.WantsRaw() && !m_rawHookFeeds.load() && !FeedRawHook())
        m_rawForRecording = StreamFormat(1);
    return true;
}

bool SdkSource::StreamFormat(int32_t format)
{
    if (format == 0 && m_captureFormat.load() == 0)
        return true;
    uint32_t fourcc = 0, depth = 0;
    if (format != 0) {
        if (!m_api.putOption || !m_api.getRawFormat ||
            m_api.getRawFormat(m_camera, &fourcc, &depth) < 0 || depth < 8 || depth > 16)
            return false;
        // Asked again after a change of bit depth: the stream restarts with the new depth.
        if (format == m_captureFormat.load() && fourcc == m_rawFourcc && depth == m_rawDepth)
            return true;
        if (format == 1 && !m_api.deBayer)
            return false;
        if (format == 2 && depth <= 8)
            return false;
    }
    // The camera changes what it hands over only while it does not stream.
    const bool running = m_state == TesvikSourceState::Running;
    if (running && m_stillMode.load() >= 0)
        return false; // a still is on its way
    if (running)
        StopStreaming();
    bool ok = true;
    if (m_api.putOption) {
        ok = m_api.putOption(m_camera, SdkOptionRaw, format == 1 ? 1 : 0) >= 0 &&
             m_api.putOption(m_camera, SdkOptionRgb, format == 2 ? 1 : 0) >= 0;
        if (!ok) {
            // Back to what streamed before.
            const int32_t was = m_captureFormat.load();
            m_api.putOption(m_camera, SdkOptionRaw, was == 1 ? 1 : 0);
            m_api.putOption(m_camera, SdkOptionRgb, was == 2 ? 1 : 0);
        }
    }
    if (ok) {
        m_rawFourcc = fourcc;
        m_rawDepth = depth;
        m_captureFormat = format;
        PutCaptureFrame(nullptr);
    }
    if (running && StartStreaming() < 0) {
        Post(m_messages.captureState, TesvikSourceState::Stopped, 0);
        return false;
    }
    return ok;
}

bool SdkSource::PutPreviewResolution(uint32_t index)
{
    if (!m_api.putESize)
        return false;
    uint32_t current = 0;
    if (m_api.getESize && m_api.getESize(m_camera, &current) >= 0 && current == index)
        return true;
    const bool running = m_state == TesvikSourceState::Running;
    if (running)
        Stop(0);
    const bool ok = m_api.putESize(m_camera, index) >= 0;
    // The camera streams again, at the old size when the new one was refused.
    if (running && Start() < 0)
        return false;
    if (ok) {
        int32_t w = 0, h = 0;
        if (VideoSize(w, h))
            Post(m_messages.videoSize, uint64_t(w), h);
    }
    return ok;
}

void SdkSource::OnEvent(uint32_t id, void* ctx)
{
    // The SDK's callback thread: count and wake, or report; never pull here.
    auto* self = static_cast<SdkSource*>(ctx);
    switch (id) {
    case SdkEvent::Image:
    case SdkEvent::StillImage: {
        {
            std::lock_guard lock(self->m_mutex);
            if (id == SdkEvent::Image)
                ++self->m_imageEvents;
            else
                ++self->m_stillEvents;
        }
        self->m_wake.notify_one();
        break;
    }
    default:
        self->Post(self->m_messages.cameraEvent, uint64_t(int64_t(int32_t(id))), 0);
        break;
    }
}
bool SdkSource::RecordRaw(bool on)
{
    std::lock_guard lock(m_formatMutex);
    if (!on) {
        m_rawHookFeeds = false;
        if (m_rawForRecording) {
            m_rawForRecording = false;
            StreamFormat(m_programFormat.load());
        }
        return false;
    }
    // RAW streams already: the recording takes the frames the window is made from.
    if (m_programFormat.load() == 1)
        return true;
    // RGB24 and RGB48 alike, the file keeps the camera's samples at the depth it streams. They
    // are taken as the camera hands them to its processing, so the picture the user watches and
    // the exposure the camera settled on stay as they are: streaming RAW in their place showed
    // the mosaic without its white balance and had auto exposure measure it anew.
    if (FeedRawHook())
        return true;
    // A camera without the hook streams its raw frames while the recording runs.
    if (!m_rawForRecording)
        m_rawForRecording = StreamFormat(1);
    return m_rawForRecording;
}

bool SdkSource::FeedRawHook()
{
    uint32_t fourcc = 0, depth = 0;
    int32_t width = 0, height = 0, binning = 1;
    if (!m_rawHookInstalled || !m_api.getRawFormat ||
        m_api.getRawFormat(m_camera, &fourcc, &depth) < 0 || fourcc == 0 || depth < 8 ||
        depth > 16 || m_api.getSize(m_camera, &width, &height) < 0 || width <= 0 || height <= 0)
        return false;
    if (m_api.getOption && m_api.getOption(m_camera, SdkOptionBinning, &binning) < 0)
        binning = 1;
    m_hookFourcc = fourcc;
    m_hookDepth = depth;
    m_hookWidth = width;
    m_hookHeight = height;
    m_hookBinning = std::clamp(binning & 0x0F, 1, 8);
    m_rawHookFeeds = true;
    return true;
}

void SdkSource::InstallRawHook(bool on)
{
    // Set while the camera does not stream: the fill thread reads the hook without a lock.
    if (!m_api.putRawFrameHook)
        return;
    m_rawHookInstalled = on && m_api.putRawFrameHook(m_camera, &SdkSource::OnRawFrame, this) >= 0;
    if (!on)
        m_api.putRawFrameHook(m_camera, nullptr, nullptr);
}

void SdkSource::OnRawFrame(const void* raw, const int32_t* roi, int32_t pixelFormat, void* ctx)
{
    auto* self = static_cast<SdkSource*>(ctx);
    // A still on its way may come at another size through the same hook: it is no frame of the
    // recording.
    if (!raw || !self->m_rawHookFeeds.load() || self->m_stillMode.load() >= 0 ||
        !self->m_recording.WantsRaw())
        return;
    // The frame's own sample size must be the one the shape was taken for (a depth changed
    // behind the source's back would make the copy read past the frame).
    const uint32_t depth = self->m_hookDepth.load();
    if (RawSampleBytes(pixelFormat) != (depth > 8 ? 2 : 1))
        return;
    // The region's size, or the resolution's; binning leaves a smaller frame, even in both.
    int32_t w = roi ? roi[2] - roi[0] : self->m_hookWidth.load();
    int32_t h = roi ? roi[3] - roi[1] : self->m_hookHeight.load();
    const int32_t bin = self->m_hookBinning.load();
    if (bin > 1) {
        w = (w / bin) & ~1;
        h = (h / bin) & ~1;
    }
    if (w <= 0 || h <= 0)
        return;
    auto frame = std::make_shared<TesvikFrame>();
    ShapeCaptureFrame(*frame, w, h, true, self->m_hookFourcc.load(), self->m_hookDepth.load());
    std::memcpy(frame->pixels.data(), raw, frame->pixels.size());
    self->m_recording.OfferRaw(frame);
}

void SdkSource::DropProcessedFrames()
{
    // The hook hands a recording each raw frame as the camera starts processing it, some time
    // before its picture is taken from the camera: pictures already processed when the
    // recording began would reach the window without their raw frames in the file. The camera
    // drops what it holds for the taking (the frames it has read but not yet processed go too,
    // keeping their order); the next picture's raw frame went to the recording.
    if (m_rawHookFeeds.load() && m_api.putOption)
        m_api.putOption(m_camera, SdkOptionFlush, SdkFlushQueued);
}

TesvikFramePtr SdkSource::DeepFrameOfRaw(const TesvikFrame& raw) const
{
    if (!m_api.deBayer || raw.fourcc == 0 || raw.bitCount != 16 || raw.width <= 0 ||
        raw.height <= 0 || raw.stride != int64_t(raw.width) * 2 ||
        raw.pixels.size() < size_t(raw.stride) * size_t(raw.height))
        return nullptr;
    auto deep = std::make_shared<TesvikFrame>();
    ShapeCaptureFrame(*deep, raw.width, raw.height, false, 0, raw.bitDepth);
    deep->sequence = raw.sequence;
    deep->timestamp = raw.timestamp;
    deep->flag = raw.flag;
    m_api.deBayer(raw.fourcc, raw.width, raw.height, raw.pixels.data(), deep->pixels.data(),
                  uint8_t(raw.bitDepth), 48);
    return deep;
}

void SdkSource::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait_for(lock, std::chrono::milliseconds(250),
                        [this] { return m_quit || m_imageEvents || m_stillEvents; });
        if (m_quit)
            return;
        const bool video = m_imageEvents != 0;
        const bool still = m_stillEvents != 0;
        m_imageEvents = 0;
        m_stillEvents = 0;
        lock.unlock();
        if (still)
            PullStill();
        const bool videoLeft = video && !PullVideo();
        lock.lock();
        // Frames left behind for a still are pulled on the next turn, after the still.
        if (videoLeft)
            ++m_imageEvents;
    }
}

bool SdkSource::StillWaiting()
{
    std::lock_guard lock(m_mutex);
    return m_stillEvents != 0;
}

bool SdkSource::PullVideo()
{
    // Every queued frame is pulled so the SDK's queue never grows; only the newest is kept. A
    // camera that delivers faster than its frames are converted (a deep raw stream at full size)
    // keeps the queue full: a still waiting behind it is pulled first, or it would never be.
    for (;;) {
        if (StillWaiting())
            return false;
        // Read before the frame leaves the camera: a recording that begins meanwhile does not
        // take it, so neither does the window.
        const uint64_t fence = DeliveryFence();
        SdkFrameInfo info{};
        if (m_api.pullImage(m_camera, nullptr, 0, 24, 0, &info) != SdkOk)
            return true;
        if (m_captureFormat.load() != 0) {
            if (!PullCaptureFrame(info, fence))
                return true;
            continue;
        }
        auto frame = m_frames.Acquire(int32_t(info.width), int32_t(info.height));
        if (m_api.pullImage(m_camera, frame->pixels.data(), 0, 24, 0, &info) != SdkOk ||
            int32_t(info.width) != frame->width || int32_t(info.height) != frame->height)
            return true;
        frame->sequence = info.sequence;
        frame->timestamp = info.timestamp;
        frame->flag = info.flag;
        frame->mono = m_mono;
        const bool notify = Deliver(std::move(frame), fence);
        FrameDelivered();
        if (notify)
            Post(m_messages.redraw, 0, 0);
    }
}

void SdkSource::PictureOf(const TesvikFrame& captured, TesvikFrame& picture) const
{
    // Shaped as RAW (one 8- or 16-bit sample a pixel) or as 48-bit colour: the frame's own
    // layout decides, so a RAW frame is never read as three samples a pixel.
    if (captured.bitCount != 48)
        m_api.deBayer(captured.fourcc, captured.width, captured.height, captured.pixels.data(),
                      picture.pixels.data(), uint8_t(captured.bitDepth), 24);
    else
        PictureOfDeep(captured, picture);
}

bool SdkSource::PullCaptureFrame(const SdkFrameInfo& peeked, uint64_t fence)
{
    const int32_t format = m_captureFormat.load();
    const int32_t w = int32_t(peeked.width), h = int32_t(peeked.height);
    if (w <= 0 || h <= 0)
        return false;
    const bool raw = format == 1;
    std::shared_ptr<TesvikFrame> kept = AcquireCaptureFrame();
    ShapeCaptureFrame(*kept, w, h, raw, m_rawFourcc, m_rawDepth);
    SdkFrameInfo info{};
    if (m_api.pullImage(m_camera, kept->pixels.data(), 0, raw ? 0 : 48, 0, &info) != SdkOk ||
        int32_t(info.width) != w || int32_t(info.height) != h)
        return false;
    kept->sequence = info.sequence;
    kept->timestamp = info.timestamp;
    kept->flag = info.flag;

    // The window and the recording see the same picture in 24 bits.
    auto frame = m_frames.Acquire(w, h);
    PictureOf(*kept, *frame);
    frame->sequence = info.sequence;
    frame->timestamp = info.timestamp;
    frame->flag = info.flag;
    frame->mono = m_mono;
    // The raw frame goes with its picture: a recording that began after the frame was taken
    // gets neither, and neither does the window, so the frame a grab would take stays the one
    // of the picture shown.
    if (fence == DeliveryFence()) {
        if (raw)
            m_recording.OfferRaw(kept);
        PutCaptureFrame(std::move(kept));
    }
    const bool notify = Deliver(std::move(frame), fence);
    FrameDelivered();
    if (notify)
        Post(m_messages.redraw, 0, 0);
    return true;
}

void SdkSource::PullStill()
{
    SdkFrameInfo info{};
    const int32_t peeked = m_api.pullImage(m_camera, nullptr, 1, 24, 0, &info);
    if (peeked != SdkOk) {
        FailStill(peeked);
        return;
    }
    const int32_t w = int32_t(info.width), h = int32_t(info.height);
    if (w <= 0 || h <= 0) {
        FailStill(SdkFail);
        return;
    }
    // A camera that streams RAW or RGB48 takes its still in that format too: kept as it came
    // for grabs in that format, and as a 24-bit picture for the rest.
    const int32_t format = m_captureFormat.load();
    auto frame = std::make_shared<TesvikFrame>();
    frame->width = w;
    frame->height = h;
    frame->stride = TesvikStride24(w);
    frame->pixels.resize(size_t(frame->stride) * size_t(h));
    std::shared_ptr<TesvikFrame> capture;
    int32_t pulled = SdkOk;
    if (format == 1 || format == 2) {
        capture = std::make_shared<TesvikFrame>();
        ShapeCaptureFrame(*capture, w, h, format == 1, m_rawFourcc, m_rawDepth);
        pulled = m_api.pullImage(m_camera, capture->pixels.data(), 1, format == 1 ? 0 : 48, 0,
                                 &info);
    } else {
        pulled = m_api.pullImage(m_camera, frame->pixels.data(), 1, 24, 0, &info);
    }
    if (pulled != SdkOk || int32_t(info.width) != w || int32_t(info.height) != h) {
        FailStill(pulled != SdkOk ? pulled : SdkFail);
        return;
    }
    if (capture) {
        PictureOf(*capture, *frame);
        capture->sequence = info.sequence;
        capture->timestamp = info.timestamp;
        capture->flag = info.flag | 0x8000;
    }
    frame->sequence = info.sequence;
    frame->timestamp = info.timestamp;
    frame->flag = info.flag | 0x8000;
    frame->mono = m_mono;
    // A still nobody waits for any more (the request was given up) is dropped.
    const int32_t mode = m_stillMode.exchange(-1);
    if (mode < 0)
        return;
    PutStill(std::move(frame), std::move(capture));
    Post(m_messages.stillDone, 0, mode);
}

void SdkSource::FailStill(int32_t reason)
{
    const int32_t mode = m_stillMode.exchange(-1);
    if (mode < 0)
        return;
    PutStill(nullptr);
    Post(m_messages.stillDone, uint64_t(uint32_t(reason)), mode);
}

bool SdkSource::VideoSize(int32_t& width, int32_t& height) const
{
    int32_t w = 0, h = 0;
    if (m_api.getSize(m_camera, &w, &h) < 0 || w <= 0 || h <= 0)
        return false;
    width = w;
    height = h;
    return true;
}

bool SdkSource::CanStill() const
{
    return m_api.snap && m_api.getStillResolutionNumber &&
           m_api.getStillResolutionNumber(m_camera) > 0;
}

uint32_t SdkSource::StillIndex() const
{
    // The still resolution the camera was told to take; the preview index for a camera whose
    // still interface does not answer.
    uint32_t index = 0;
    if (SdkStillCalls::GetIndex(m_camera, &index) >= 0)
        return index;
    if (m_api.getESize)
        m_api.getESize(m_camera, &index);
    return index;
}

bool SdkSource::StillSize(int32_t& width, int32_t& height) const
{
    if (!CanStill() || !m_api.getStillResolution)
        return VideoSize(width, height);
    const uint32_t index = StillIndex();
    int32_t w = 0, h = 0;
    if (m_api.getStillResolution(m_camera, index, &w, &h) < 0 || w <= 0 || h <= 0)
        return false;
    width = w;
    height = h;
    return true;
}

bool SdkSource::RequestStill(int32_t mode)
{
    if (m_state != TesvikSourceState::Running || !m_api.snap)
        return false;
    int32_t idle = -1;
    if (!m_stillMode.compare_exchange_strong(idle, mode < 0 ? 0 : mode))
        return false; // one still at a time
    const uint32_t index = StillIndex();
    if (m_api.snap(m_camera, index) < 0) {
        m_stillMode = -1;
        return false;
    }
    return true;
}

bool SdkSource::CancelStill()
{
    return m_stillMode.exchange(-1) >= 0;
}
