// SdkSource: pull-mode streaming of an SDK camera on the capture library's own thread.
#include "platform/tesvik/SdkSource.h"
#include "platform/tesvik/SdkStillCalls.h"

#include <chrono>

namespace {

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
    {
        std::lock_guard lock(m_mutex);
        m_quit = false;
        m_imageEvents = m_stillEvents = 0;
    }
    // Frames are kept as bitmap rows: blue, green, red.
    if (m_api.putOption)
        m_api.putOption(m_camera, SdkOptionByteOrder, SdkByteOrderBgr);
    m_thread = std::thread([this] { Run(); });
    const int32_t hr = m_api.startPull(m_camera, &SdkSource::OnEvent, this);
    if (hr < 0) {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
        return hr;
    }
    m_state = TesvikSourceState::Running;
    Post(m_messages.captureState, TesvikSourceState::Running, 0);
    return hr;
}

void SdkSource::Stop(int32_t code)
{
    if (m_state != TesvikSourceState::Running && !m_thread.joinable())
        return;
    // The SDK's threads end first, so no event arrives for a thread that is gone.
    m_api.stop(m_camera);
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_state = TesvikSourceState::Stopped;
    if (m_stillMode.exchange(-1) >= 0)
        PutStill(nullptr);
    Post(m_messages.captureState, TesvikSourceState::Stopped, code);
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
        if (video)
            PullVideo();
        lock.lock();
    }
}

void SdkSource::PullVideo()
{
    // Every queued frame is pulled so the SDK's queue never grows; only the newest is kept.
    for (;;) {
        SdkFrameInfo info{};
        if (m_api.pullImage(m_camera, nullptr, 0, 24, 0, &info) != SdkOk)
            return;
        auto frame = m_frames.Acquire(int32_t(info.width), int32_t(info.height));
        if (m_api.pullImage(m_camera, frame->pixels.data(), 0, 24, 0, &info) != SdkOk ||
            int32_t(info.width) != frame->width || int32_t(info.height) != frame->height)
            return;
        frame->sequence = info.sequence;
        frame->timestamp = info.timestamp;
        frame->flag = info.flag;
        const bool notify = Deliver(std::move(frame));
        FrameDelivered();
        if (notify)
            Post(m_messages.redraw, 0, 0);
    }
}

void SdkSource::PullStill()
{
    SdkFrameInfo info{};
    if (m_api.pullImage(m_camera, nullptr, 1, 24, 0, &info) != SdkOk)
        return;
    auto frame = std::make_shared<TesvikFrame>();
    frame->width = int32_t(info.width);
    frame->height = int32_t(info.height);
    frame->stride = TesvikStride24(frame->width);
    frame->pixels.resize(size_t(frame->stride) * info.height);
    if (m_api.pullImage(m_camera, frame->pixels.data(), 1, 24, 0, &info) != SdkOk ||
        int32_t(info.width) != frame->width || int32_t(info.height) != frame->height)
        return;
    frame->sequence = info.sequence;
    frame->timestamp = info.timestamp;
    frame->flag = info.flag | 0x8000;
    PutStill(std::move(frame));
    const int32_t mode = m_stillMode.exchange(-1);
    Post(m_messages.stillDone, 0, mode < 0 ? 0 : mode);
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
