// NetworkSource: opening an address through the network-camera library and taking its pushed
// pictures into the mailbox.
#include "platform/tesvik/NetworkSource.h"
#include "platform/tesvik/Utf8Path.h"

#include <dlfcn.h>

#include <cstring>

namespace {

constexpr int32_t MaxSide = 32768;
// Limits the area beyond what MaxSide does: 16384 x 8192 is exactly 2^27 and passes, while 32768 x
// 32768 does not.
constexpr int64_t MaxPixels = int64_t(1) << 27;

struct PushedHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(PushedHeader) == 40);

// A name the library lacks leaves the pointer null, which Complete() detects later.
template <typename F> void Bind(void* lib, const char* name, F& fn)
{
    fn = reinterpret_cast<F>(dlsym(lib, name));
}

// Links the library's push callback to the mailbox: Start passes this object as context, OnPush
// turns it back into an object, and Deliver checks, copies and announces the picture. The state is
// atomic because pushes arrive on the library's threads while Start and Stop are called from
// outside.
class NetworkCapture final : public CaptureSource {
public:
    // The handle may be null after a failed open. Such an object still exists, but Start reports
    // the failure and the size calls return false.
    NetworkCapture(const NetworkApi& api, void* handle, int32_t kind, TesvikNotify notify,
                   TesvikMessages messages)
        : m_api(api), m_handle(handle), m_kind(kind), m_notify(std::move(notify)),
          m_messages(messages)
    {
    }
    ~NetworkCapture() override
    {
        // Waits for the library's threads: no callback reaches this object afterwards.
        if (m_handle)
            m_api.Stop(m_handle);
    }

    int32_t Start() override
    {
        if (!m_handle)
            return TesvikNetworkOpenFailed;
        if (m_state == TesvikSourceState::Running)
            return 0;
        // Set before pushing begins: a stream that ends in its very first callback sets Stopped,
        // and setting Running afterwards would overwrite that.
        m_state = TesvikSourceState::Running;
        if (m_api.StartPushMode(m_handle, &NetworkCapture::OnPush, 0, this) < 0) {
            m_state = TesvikSourceState::Stopped;
            return TesvikNetworkOpenFailed;
        }
        Post(m_messages.captureState, TesvikSourceState::Running, 0);
        return 0;
    }

    void Stop(int32_t code) override
    {
        // Replaces the callback with null but keeps the handle open, so Start can run again; the
        // handle is closed in the destructor.
        if (m_handle)
            m_api.StartPushMode(m_handle, nullptr, 0, nullptr);
        // The exchange lets just the call that really ends the running state post the message, so
        // a second Stop is silent.
        if (m_state.exchange(TesvikSourceState::Stopped) != TesvikSourceState::Stopped)
            Post(m_messages.captureState, TesvikSourceState::Stopped, code);
    }

    int32_t State() const override { return m_state.load(); }

    bool VideoSize(int32_t& width, int32_t& height) const override
    {
        // Read into locals first, so the caller's values stay untouched when the call fails or
        // gives an empty size.
        int w = 0, h = 0;
        if (!m_handle || m_api.get_Size(m_handle, &w, &h) < 0 || w <= 0 || h <= 0)
            return false;
        width = w;
        height = h;
        return true;
    }

    bool StillSize(int32_t& width, int32_t& height) const override
    {
        int w = 0, h = 0;
        if (!m_handle || m_api.get_CapSize(m_handle, &w, &h) < 0 || w <= 0 || h <= 0)
            return false;
        width = w;
        height = h;
        return true;
    }

    // Stills of network cameras go through the network library's own capture call.
    bool RequestStill(int32_t) override { return false; }
    // The handle is given out for kind 2 only; callers must expect null for other kinds.
    void* Interface() const override { return m_kind == 2 ? m_handle : nullptr; }

private:
    static void OnPush(const void* pixels, const void* header, void* context)
    {
        static_cast<NetworkCapture*>(context)->Deliver(pixels, header);
    }

    void Deliver(const void* pixels, const void* headerBytes)
    {
        // A push without pixels or header is taken as the end of the stream, and the kind decides
        // which event code is posted.
        if (!pixels || !headerBytes) {
            m_state = TesvikSourceState::Stopped;
            const int32_t code = m_kind == 2 ? TesvikEventCameraFailed : TesvikEventStreamEnd;
            Post(m_messages.cameraEvent, uint64_t(int64_t(code)), 0);
            Post(m_messages.captureState, TesvikSourceState::Stopped, code);
            return;
        }
        PushedHeader h;
        std::memcpy(&h, headerBytes, sizeof h);
        // Only 24-bit bottom-up rows of a sane size are taken; anything else is skipped.
        if (h.biSize < sizeof h || h.biBitCount != 24 || h.biCompression != 0 || h.biWidth <= 0 ||
            h.biHeight <= 0 || h.biWidth > MaxSide || h.biHeight > MaxSide ||
            int64_t(h.biWidth) * h.biHeight > MaxPixels)
            return;
        const int64_t stride = TesvikStride24(h.biWidth);
        auto frame = m_frames.Acquire(h.biWidth, h.biHeight);
        // The picture is copied in one piece, so the frame must have the same row length and
        // enough room; otherwise the picture is dropped.
        if (frame->stride != stride || int64_t(frame->pixels.size()) < stride * h.biHeight)
            return;
        std::memcpy(frame->pixels.data(), pixels, size_t(stride) * size_t(h.biHeight));
        frame->topDown = false;
        frame->sequence = m_sequence++;
        frame->timestamp = 0;
        frame->flag = 0;
        // The first picture sets the size silently, as m_width is still 0. A later change, say
        // from 640 x 480 to 1280 x 720, posts the new size.
        if (h.biWidth != m_width || h.biHeight != m_height) {
            const bool first = m_width == 0;
            m_width = h.biWidth;
            m_height = h.biHeight;
            if (!first)
                Post(m_messages.videoSize, uint64_t(h.biWidth), h.biHeight);
        }
        // The hook runs before the frame enters the mailbox, while this call still owns it; after
        // Put the pointer has been moved away.
        RunFrameHook(*frame);
        const bool notify = m_frames.Put(std::move(frame));
        FrameDelivered();
        if (notify)
            Post(m_messages.redraw, 0, 0);
    }

    void PostRedraw() override { Post(m_messages.redraw, 0, 0); }
    void Post(uint32_t message, uint64_t wParam, int64_t lParam) const
    {
        // A message number of 0 means that this notice is not wanted.
        if (m_notify && message)
            m_notify(message, wParam, lParam);
    }

    NetworkApi m_api;
    void* m_handle;
    int32_t m_kind;
    TesvikNotify m_notify;
    TesvikMessages m_messages;
    std::atomic<int32_t> m_state{TesvikSourceState::Stopped};
    uint32_t m_sequence = 0;
    int32_t m_width = 0, m_height = 0;
};

} // namespace

NetworkApi BindNetworkApi(const std::u16string& libraryPath)
{
    NetworkApi api;
    if (libraryPath.empty())
        return api;
    // Kept loaded for the life of the process, as the program keeps it.
    void* lib = dlopen(TesvikUtf8(libraryPath).c_str(), RTLD_NOW);
    if (!lib)
        return api;
    Bind(lib, "Varnest_Open", api.Open);
    Bind(lib, "Varnest_StartPushMode", api.StartPushMode);
    Bind(lib, "Varnest_Stop", api.Stop);
    Bind(lib, "Varnest_get_Size", api.get_Size);
    Bind(lib, "Varnest_get_CapSize", api.get_CapSize);
    // All or nothing: if one name is missing, the calls already bound are dropped too, so callers
    // see an empty api.
    return api.Complete() ? api : NetworkApi{};
}

std::unique_ptr<CaptureSource> NetworkSource::Open(const NetworkApi& api,
                                                   const std::u16string& address, int32_t kind,
                                                   TesvikNotify notify, TesvikMessages messages)
{
    if (!api.Complete() || address.empty())
        return nullptr;
    // A null result is not checked here. The source is still returned and its Start gives
    // TesvikNetworkOpenFailed, while a null source means an incomplete api or an empty address.
    void* handle = api.Open(TesvikUtf8(address).c_str());
    return std::make_unique<NetworkCapture>(api, handle, kind, std::move(notify), messages);
}
