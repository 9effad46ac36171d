// CaptureSource: one open source of the capture library (SDK camera, V4L2 device) behind a
// handle, and how it reports to the program's window.
#pragma once

#include "platform/tesvik/BroadcastServer.h"
#include "platform/tesvik/FieldCorrection.h"
#include "platform/tesvik/FrameMailbox.h"
#include "platform/tesvik/PlaybackControl.h"
#include "platform/tesvik/Recorder.h"
#include "platform/tesvik/TesvikCapability.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

struct TesvikControlRange;

// Posts one message to the program's window; called from capture threads, never blocks.
using TesvikNotify = std::function<void(uint32_t message, uint64_t wParam, int64_t lParam)>;

// Message numbers a source posts (from the start-up record).
struct TesvikMessages {
    uint32_t cameraEvent = 1128;
    uint32_t videoSize = 1131;
    uint32_t captureState = 1126;
    uint32_t redraw = 2124;
    uint32_t stillDone = 2125;
    // To the program's own window: the device changed a property by itself (wParam: bits).
    uint32_t vendorProperty = 2138;
};

// Bits of the vendor-property notice the library's sources post.
namespace TesvikVendorBits {
inline constexpr uint32_t CaptureImage = 0x10; // the device's still button was pressed
} // namespace TesvikVendorBits

// States as tesvik_get_state reports them.
namespace TesvikSourceState {
inline constexpr int32_t Closed = 0;
inline constexpr int32_t Running = 1;
inline constexpr int32_t Paused = 2;
inline constexpr int32_t Stopped = 3;
} // namespace TesvikSourceState

class CaptureSource {
public:
    virtual ~CaptureSource() = default;
    // Negative HRESULT when the source does not start.
    virtual int32_t Start() = 0;
    // Ends streaming; code is the event that made it end (0: asked to).
    virtual void Stop(int32_t code) = 0;
    virtual int32_t State() const = 0;
    virtual bool VideoSize(int32_t& width, int32_t& height) const = 0;
    virtual bool StillSize(int32_t& width, int32_t& height) const = 0;
    // Asks for a still; its completion posts the still-done message with the mode (and, when
    // the still could not be taken, the reason).
    virtual bool RequestStill(int32_t mode) = 0;
    virtual bool CanStill() const { return false; }
    // Gives up the still request on its way: a still that comes after it is dropped and posts
    // nothing. True when a request was on its way.
    virtual bool CancelStill() { return false; }
    // The camera object behind the source (the SDK's camera), or null.
    virtual void* Interface() const { return nullptr; }
    // Freezes the picture (the source goes on and a recording goes on) or lets it run again.
    virtual bool SetPaused(bool paused)
    {
        m_paused = paused;
        return true;
    }
    bool Paused() const { return m_paused.load(); }
    // The playback calls of a file source, null for cameras.
    virtual PlaybackControl* Playback() { return nullptr; }
    // Switches the preview resolution by index (the camera cannot change it while it
    // streams, so a running source stops and starts again); false when refused.
    virtual bool PutPreviewResolution(uint32_t) { return false; }
    // The sizes the source streams in (still false) or takes separate stills in (still true);
    // empty where the source has no such list.
    virtual std::vector<TesvikCapability> Capabilities(bool) const { return {}; }
    // A video device's own controls by the kernel's number; E_NOTIMPL for other sources.
    virtual int32_t QueryControl(uint32_t, TesvikControlRange*) const { return NoControls; }
    virtual int32_t QueryMenu(uint32_t, uint32_t) const { return NoControls; }
    virtual int32_t GetControl(uint32_t, int32_t*) const { return NoControls; }
    virtual int32_t PutControl(uint32_t, int32_t) { return NoControls; }
    static constexpr int32_t NoControls = int32_t(0x80004001u); // E_NOTIMPL
    // A video device's region of interest (its crop rectangle) in pixels of the current
    // format; width and height 0 ask for the whole picture. E_NOTIMPL where the source has none.
    virtual int32_t GetRoi(int32_t&, int32_t&, int32_t&, int32_t&) const { return NoControls; }
    virtual int32_t PutRoi(int32_t, int32_t, int32_t, int32_t) { return NoControls; }
    // How a video device mirrors its picture: bit 0 horizontally, bit 1 vertically.
    virtual int32_t Flip() const { return 0; }

    // Trigger mode 0..2; in modes 1 and 2 every delivered frame is a triggered one and the
    // program's callback hears of it (from the capture thread).
    void SetTrigger(int32_t mode, void (*triggered)())
    {
        m_triggerMode = mode;
        m_triggered = triggered;
    }

    // The capture format the program grabs in (0 RGB24, 1 RAW, 2 RGB48); sources that give
    // only 24-bit pictures refuse the others.
    virtual bool PutCaptureFormat(int32_t format) { return format == 0; }
    virtual int32_t CaptureFormat() const { return 0; }
    // A SER recording keeps the camera's own samples: on, a source that has its camera's raw
    // frames offers them to the recording while it runs (the window and the camera go on as
    // before); off, it stops. True when raw frames will come; sources without them ignore it.
    virtual bool RecordRaw(bool on)
    {
        (void)on;
        return false;
    }
    // A frame of the raw stream as the RGB48 frame the program asked for, while a recording
    // has the camera stream raw frames in its place; null where the source cannot.
    virtual TesvikFramePtr DeepFrameOfRaw(const TesvikFrame& raw) const
    {
        (void)raw;
        return nullptr;
    }
    // The newest frame in the capture format when that is not RGB24 (null otherwise).
    TesvikFramePtr CaptureFrame() const
    {
        std::lock_guard lock(m_captureMutex);
        return m_capture;
    }

    // Every-frame series: while on, each delivered frame (with the capture-format frame of the
    // moment) waits in a queue of its own, so a busy program still gets them all; the program
    // steps through them with NextSeriesFrame and grabs the one it stepped to.
    void SetSeries(bool on)
    {
        std::lock_guard lock(m_seriesMutex);
        m_series = on;
        m_seriesQueue.clear();
        m_seriesBytes = 0;
        m_seriesCurrent = SeriesFrame{};
    }
    bool NextSeriesFrame()
    {
        std::lock_guard lock(m_seriesMutex);
        if (!m_series || m_seriesQueue.empty()) {
            m_seriesCurrent = SeriesFrame{};
            return false;
        }
        m_seriesCurrent = std::move(m_seriesQueue.front());
        m_seriesQueue.pop_front();
        m_seriesBytes -= m_seriesCurrent.frame->pixels.size();
        return true;
    }
    // The frame stepped to (null outside a series or before the first step), in RGB24 or in
    // the capture format.
    TesvikFramePtr SeriesFrame24() const
    {
        std::lock_guard lock(m_seriesMutex);
        return m_seriesCurrent.frame;
    }
    TesvikFramePtr SeriesCaptureFrame() const
    {
        std::lock_guard lock(m_seriesMutex);
        return m_seriesCurrent.capture;
    }
    uint32_t seriesDropped() const { return m_seriesDropped.load(); }

    // The pre-processing hook (null: none). Setting waits for a call in progress.
    void SetFrameHook(TesvikFrameCallback hook, void* context)
    {
        std::lock_guard lock(m_hookMutex);
        m_hook = hook;
        m_hookContext = context;
    }

    // Frame in/out (null: none). Setting waits for a call in progress, so once unhooked the
    // source gives the old hooker nothing more.
    void SetFrameInOut(TesvikFrameIn in, void* context)
    {
        std::lock_guard lock(m_inOutMutex);
        m_in = in;
        m_inContext = context;
    }
    // A picture handed back for a hooked frame: shown in the frame's place.
    void ReturnFrame(const void* result, int32_t width, int32_t height)
    {
        if (!result || width <= 0 || height <= 0 || m_paused.load())
            return;
        auto frame = std::make_shared<TesvikFrame>();
        frame->width = width;
        frame->height = height;
        frame->stride = TesvikStride24(width);
        frame->topDown = true;
        const auto* bytes = static_cast<const uint8_t*>(result);
        frame->pixels.assign(bytes, bytes + frame->stride * height);
        if (m_frames.Put(std::move(frame)))
            PostRedraw();
    }

    // A recording has begun: from here on every frame the window is given is one the recording
    // took. Frames on their way from the camera are neither shown nor recorded, and the picture
    // waiting for the window is withdrawn (it came before the recording).
    void BeginRecordedFrames()
    {
        std::lock_guard lock(m_deliveryMutex);
        DropProcessedFrames();
        ++m_fence;
        m_frames.Withdraw();
    }

    // The library's own dark-field and flat-field correction of the live frames.
    FieldCorrection& darkField() { return m_darkField; }
    FieldCorrection& flatField() { return m_flatField; }
    // The live frames as their negative (24-bit frames only).
    bool Negative() const { return m_negative.load(); }
    void SetNegative(bool on) { m_negative.store(on); }

    FrameMailbox& frames() { return m_frames; }
    RecordingSlot& recording() { return m_recording; }
    BroadcastSlot& broadcast() { return m_broadcast; }
    // The still the last request delivered (taken once), as a 24-bit picture or, when the
    // camera streamed RAW or RGB48, in that format (null when it came as a picture only).
    TesvikFramePtr TakeStill()
    {
        std::lock_guard lock(m_stillMutex);
        return std::move(m_still);
    }
    TesvikFramePtr TakeStillCapture()
    {
        std::lock_guard lock(m_stillMutex);
        return std::move(m_stillCapture);
    }

protected:
    // A buffer for the next capture-format frame: the previous one when nobody holds it.
    std::shared_ptr<TesvikFrame> AcquireCaptureFrame()
    {
        std::lock_guard lock(m_captureMutex);
        if (m_captureSpare && m_captureSpare.use_count() == 1)
            return std::move(m_captureSpare);
        m_captureSpare.reset();
        return std::make_shared<TesvikFrame>();
    }
    void PutCaptureFrame(std::shared_ptr<TesvikFrame> frame)
    {
        std::lock_guard lock(m_captureMutex);
        // The frame it replaces is written again once the program no longer holds it.
        m_captureSpare = std::const_pointer_cast<TesvikFrame>(std::move(m_capture));
        m_capture = std::move(frame);
    }

    void PutStill(TesvikFramePtr still, TesvikFramePtr capture = nullptr)
    {
        std::lock_guard lock(m_stillMutex);
        m_still = std::move(still);
        m_stillCapture = std::move(capture);
    }

    // A new frame for the window (and the recording, when one runs); true when the window
    // has to be told. fence: DeliveryFence() as it was before the frame was taken from the
    // camera.
    bool Deliver(std::shared_ptr<TesvikFrame> frame, uint64_t fence)
    {
        m_darkField.Apply(*frame);
        m_flatField.Apply(*frame);
        if (m_negative.load())
            InvertFrame(*frame);
        RunFrameHook(*frame);
        TesvikFramePtr shared = frame;
        // What is recorded and what is shown are decided together, so a recording that begins
        // meanwhile sees the frame on both sides or on neither.
        std::lock_guard lock(m_deliveryMutex);
        const bool current = fence == m_fence;
        if (current)
            m_recording.Offer(shared);
        m_broadcast.Offer(shared);
        OfferSeries(shared);
        if (!current || m_paused.load())
            return false;
        // A hooked frame reaches the window as the picture handed back for it.
        if (RunFrameIn(*frame))
            return false;
        return m_frames.Put(std::move(frame));
    }
    bool Deliver(std::shared_ptr<TesvikFrame> frame)
    {
        return Deliver(std::move(frame), DeliveryFence());
    }
    uint64_t DeliveryFence() const
    {
        std::lock_guard lock(m_deliveryMutex);
        return m_fence;
    }
    // Frames the camera finished before a recording began, waiting to be taken from it, are
    // dropped: where the recording takes the camera's raw frames as they are processed, theirs
    // went by before it began.
    virtual void DropProcessedFrames() {}

    // Tells the window that a new frame waits (the source's redraw message).
    virtual void PostRedraw() {}

    // Gives a 24-bit top-down frame to the frame in/out hooker; false when none takes it.
    bool RunFrameIn(const TesvikFrame& frame)
    {
        std::lock_guard lock(m_inOutMutex);
        if (!m_in || frame.bitCount != 24 || !frame.topDown ||
            frame.stride != TesvikStride24(frame.width) ||
            int64_t(frame.pixels.size()) < frame.stride * frame.height)
            return false;
        m_in(m_inContext, frame.pixels.data(), frame.width, frame.height);
        return true;
    }

    // Runs the pre-processing hook on a frame nobody else holds yet.
    void RunFrameHook(TesvikFrame& frame)
    {
        std::lock_guard lock(m_hookMutex);
        if (m_hook)
            m_hook(m_hookContext, &frame);
    }

    void FrameDelivered()
    {
        if (m_triggerMode.load() != 0)
            if (auto* triggered = m_triggered.load())
                triggered();
    }

    FrameMailbox m_frames;
    RecordingSlot m_recording;
    BroadcastSlot m_broadcast;

private:
    struct SeriesFrame {
        TesvikFramePtr frame;
        TesvikFramePtr capture;
    };
    // A queue this long (or this large) means the program has stopped taking frames; later
    // frames are dropped and counted.
    static constexpr size_t MaxSeriesFrames = 256;
    static constexpr uint64_t MaxSeriesBytes = uint64_t(1) << 30;

    void OfferSeries(const TesvikFramePtr& frame)
    {
        std::lock_guard lock(m_seriesMutex);
        if (!m_series)
            return;
        if (m_seriesQueue.size() >= MaxSeriesFrames ||
            m_seriesBytes + frame->pixels.size() > MaxSeriesBytes) {
            ++m_seriesDropped;
            return;
        }
        m_seriesBytes += frame->pixels.size();
        m_seriesQueue.push_back(SeriesFrame{frame, CaptureFrame()});
    }

    static void InvertFrame(TesvikFrame& frame)
    {
        if (frame.bitCount != 24 || frame.width <= 0 || frame.height <= 0 ||
            frame.stride < int64_t(frame.width) * 3 ||
            int64_t(frame.pixels.size()) < frame.stride * frame.height)
            return;
        for (int32_t y = 0; y < frame.height; ++y) {
            uint8_t* p = frame.pixels.data() + int64_t(y) * frame.stride;
            for (int32_t x = 0; x < frame.width * 3; ++x)
                p[x] = uint8_t(255 - p[x]);
        }
    }

    // Held while a frame is offered to the recording and put out for the window, and while a
    // recording begins; the fence counts the beginnings.
    mutable std::mutex m_deliveryMutex;
    uint64_t m_fence = 0;

    FieldCorrection m_darkField{FieldCorrection::Kind::Dark};
    std::atomic<bool> m_negative{false};
    FieldCorrection m_flatField{FieldCorrection::Kind::Flat};

    std::mutex m_inOutMutex;
    TesvikFrameIn m_in = nullptr;
    void* m_inContext = nullptr;

    std::mutex m_hookMutex;
    TesvikFrameCallback m_hook = nullptr;
    void* m_hookContext = nullptr;

    mutable std::mutex m_seriesMutex;
    bool m_series = false;
    std::deque<SeriesFrame> m_seriesQueue;
    uint64_t m_seriesBytes = 0;
    SeriesFrame m_seriesCurrent;
    std::atomic<uint32_t> m_seriesDropped{0};

    mutable std::mutex m_captureMutex;
    TesvikFramePtr m_capture;
    std::shared_ptr<TesvikFrame> m_captureSpare;
    std::mutex m_stillMutex;
    TesvikFramePtr m_still;
    TesvikFramePtr m_stillCapture;
    std::atomic<bool> m_paused{false};
    std::atomic<int32_t> m_triggerMode{0};
    std::atomic<void (*)()> m_triggered{nullptr};
};
