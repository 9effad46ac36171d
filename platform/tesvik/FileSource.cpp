// FileSource: libavformat reads the file, libavcodec decodes its video stream, libswscale turns
// each picture into BGR rows; a thread per source delivers them at the file's frame rate.
#include "platform/tesvik/FileSource.h"

#include "platform/tesvik/StreamUrl.h"
#include "platform/tesvik/Utf8Path.h"
#include "platform/videodecode/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

constexpr int64_t NetworkTimeoutMs = 10000;

// The open input and its decoder, and the picture before the one a seek looks at.
struct Decoder : VideoDecoder {
    AVFrame* held = nullptr;

    ~Decoder() { av_frame_free(&held); }

    // To the key frame at or before the time (stream time-base units).
    bool SeekTo(int64_t timestamp)
    {
        const int r = av_seek_frame(format, stream, timestamp, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(codec);
        flushed = false;
        return r >= 0;
    }

    bool Rewind() { return SeekTo(0); }
};

class FileCapture final : public CaptureSource, public PlaybackControl {
public:
    FileCapture(TesvikNotify notify, TesvikMessages messages)
        : m_notify(std::move(notify)), m_messages(messages)
    {
    }
    ~FileCapture() override { Stop(0); }

    void Load(const std::string& path)
    {
        std::error_code error;
        if (!std::filesystem::is_regular_file(std::filesystem::u8path(path), error)) {
            m_openError = TesvikFileNotFound;
            return;
        }
        m_openError = TesvikUnsupportedFormat;
        auto d = std::make_unique<Decoder>();
        if (avformat_open_input(&d->format, path.c_str(), nullptr, nullptr) < 0)
            return;
        Prepare(std::move(d));
    }

    // A stream or a file by URL. The scheme decides which protocols FFmpeg may reach; a
    // server that does not answer in time fails the open instead of hanging the program.
    void LoadUrl(const std::string& url)
    {
        m_openError = TesvikFileNotFound;
        const std::string scheme = StreamUrlScheme(url);
        const std::string protocols = StreamProtocolWhitelist(scheme);
        if (protocols.empty())
            return;
        m_network = scheme != "file";
        m_liveScheme = LiveScheme(scheme);
        auto d = std::make_unique<Decoder>();
        d->format = avformat_alloc_context();
        if (!d->format)
            return;
        d->format->interrupt_callback = AVIOInterruptCB{&FileCapture::Interrupted, this};
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", protocols.c_str(), 0);
        if (LiveScheme(scheme)) {
            // A live stream shows its first picture as soon as it can be decoded: no wait for
            // enough frames to guess a rate (a slow camera's stream would take many seconds).
            av_dict_set(&options, "fpsprobesize", "0", 0);
            av_dict_set(&options, "analyzeduration", "1000000", 0);
        }
        ArmDeadline();
        const int r = avformat_open_input(&d->format, url.c_str(), nullptr, &options);
        av_dict_free(&options);
        if (r < 0) {
            // avformat_open_input frees the context it was given when it fails.
            d->format = nullptr;
            m_openError = r == AVERROR(ENOENT)   ? TesvikFileNotFound
                          : Unreachable(r)       ? TesvikStreamUnreachable
                                                 : TesvikUnsupportedFormat;
            return;
        }
        m_openError = TesvikUnsupportedFormat;
        Prepare(std::move(d));
        // A network source without a length is live: its frames come at the sender's pace.
        m_live = m_network && m_duration <= 0;
    }

    void Prepare(std::unique_ptr<Decoder> d)
    {
        ArmDeadline();
        if (!d->OpenVideoStream())
            return;
        AVStream* stream = d->format->streams[d->stream];
        const AVCodecParameters* par = stream->codecpar;

        AVRational rate = av_guess_frame_rate(d->format, stream, nullptr);
        if (rate.num > 0 && rate.den > 0)
            m_frameSeconds = std::clamp(av_q2d(av_inv_q(rate)), 0.001, 10.0);
        m_timeBase = stream->time_base;
        m_startTime = stream->start_time;
        // The video stream's own length first: a container's length may count other streams
        // or be estimated from the bit rate.
        if (stream->duration > 0 && m_timeBase.num > 0 && m_timeBase.den > 0)
            m_duration = av_rescale_q(stream->duration, m_timeBase, AVRational{1, 10000000});
        else if (d->format->duration > 0)
            m_duration = av_rescale(d->format->duration, 10000000, AV_TIME_BASE);
        m_width = par->width;
        m_height = par->height;
        m_decoder = std::move(d);
        m_openError = 0;
    }

    int32_t Start() override
    {
        if (m_openError < 0)
            return m_openError;
        if (m_state == TesvikSourceState::Running)
            return 0;
        if (m_thread.joinable())
            m_thread.join(); // the thread that reached the end of the file
        {
            std::lock_guard lock(m_decodeMutex);
            if (m_atEnd) {
                m_pending = false;
                m_decoder->Rewind();
                m_atEnd = false;
            }
        }
        {
            std::lock_guard lock(m_waitMutex);
            m_quit = false;
        }
        m_abort = false;
        m_state = TesvikSourceState::Running;
        m_thread = std::thread([this] { Run(); });
        Post(m_messages.captureState, TesvikSourceState::Running, 0);
        return 0;
    }

    void Stop(int32_t code) override
    {
        EndThread();
        if (m_state.exchange(TesvikSourceState::Stopped) != TesvikSourceState::Stopped)
            Post(m_messages.captureState, TesvikSourceState::Stopped, code);
    }

    int32_t State() const override { return m_state.load(); }

    bool SetPaused(bool paused) override
    {
        if (!paused)
            return m_state != TesvikSourceState::Running && Start() >= 0;
        if (!m_decoder || m_state != TesvikSourceState::Running)
            return false;
        // The thread ends (a network read waiting is cut short), the position stays.
        EndThread();
        // The thread may have reached the end meanwhile; then the file stays stopped.
        int32_t running = TesvikSourceState::Running;
        if (m_state.compare_exchange_strong(running, TesvikSourceState::Paused))
            Post(m_messages.captureState, TesvikSourceState::Paused, 0);
        return true;
    }

    bool VideoSize(int32_t& width, int32_t& height) const override
    {
        if (!m_decoder)
            return false;
        width = m_width;
        height = m_height;
        return true;
    }
    bool StillSize(int32_t&, int32_t&) const override { return false; }
    bool RequestStill(int32_t) override { return false; }
    PlaybackControl* Playback() override { return this; }

    int32_t Speed() const override { return m_speed; }
    bool SetSpeed(int32_t step) override
    {
        if (step < -4 || step > 4)
            return false;
        m_speed = step;
        return true;
    }
    bool Duration(int64_t& duration) const override
    {
        duration = m_duration;
        return m_duration > 0;
    }
    // A file that played to its end stands at its end.
    int64_t Position() const override
    {
        return m_state == TesvikSourceState::Stopped && m_atEnd
                   ? std::max<int64_t>(m_duration, m_position)
                   : m_position.load();
    }

    bool Seek(int64_t position) override
    {
        // A live stream has no positions to go to.
        if (!m_decoder || m_live || m_duration <= 0)
            return false;
        // Positions outside the file go to its start or its end.
        position = std::clamp<int64_t>(position, 0, m_duration);
        std::lock_guard lock(m_decodeMutex);
        const int64_t start = m_startTime != AV_NOPTS_VALUE ? m_startTime : 0;
        const int64_t ts = m_timeBase.num > 0 && m_timeBase.den > 0
                               ? start + av_rescale_q(position, AVRational{1, 10000000}, m_timeBase)
                               : 0;
        ArmDeadline();
        Decoder& d = *m_decoder;
        m_pending = false;
        if (!d.SeekTo(ts))
            return false;
        m_atEnd = false;
        m_position = position;
        // The seek lands on a key frame; the pictures between it and the position are decoded
        // and passed over, so the one at the position (or the file's last) is shown next.
        if (!d.held)
            d.held = av_frame_alloc();
        if (!d.held)
            return true;
        av_frame_unref(d.held);
        for (;;) {
            if (d.Next() != Decoder::Result::Frame) {
                if (d.held->buf[0]) {
                    av_frame_move_ref(d.frame, d.held);
                    m_pending = true;
                } else {
                    d.SeekTo(ts);
                }
                break;
            }
            const int64_t pts = d.frame->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE || pts >= ts) {
                m_pending = true;
                break;
            }
            av_frame_unref(d.held);
            av_frame_move_ref(d.held, d.frame);
        }
        av_frame_unref(d.held);
        return true;
    }

    bool Step() override
    {
        if (!m_decoder || m_state == TesvikSourceState::Running)
            return false;
        if (m_thread.joinable())
            m_thread.join();
        std::lock_guard lock(m_decodeMutex);
        if (m_atEnd)
            return false;
        const Decoder::Result r = DecodeOne();
        if (r != Decoder::Result::Frame) {
            m_atEnd = true;
            Post(m_messages.cameraEvent,
                 r == Decoder::Result::End ? TesvikEventComplete : TesvikEventErrorAbort, 0);
            return false;
        }
        m_state = TesvikSourceState::Paused;
        return true;
    }

    bool Refresh() override
    {
        if (!m_frames.Peek())
            return false;
        Post(m_messages.redraw, 0, 0);
        return true;
    }

private:
    // Open errors that say the sender was not reached, as against a sender that answered with
    // something unplayable. Our own deadline ends a wait with AVERROR_EXIT.
    bool Unreachable(int error) const
    {
        if (!m_network)
            return false;
        for (int e : {ECONNREFUSED, ETIMEDOUT, EHOSTUNREACH, ENETUNREACH, ECONNRESET, EPIPE})
            if (error == AVERROR(e))
                return true;
        // A streaming server that took the connection and closed it (or answered no stream
        // protocol at all) never sent a stream whose format could be judged.
        if (m_liveScheme && (error == AVERROR_INVALIDDATA || error == AVERROR_EOF))
            return true;
        // A sender that took longer than the deadline (whatever FFmpeg then answers).
        return m_timedOut.load() || error == AVERROR_EXIT || error == AVERROR(EIO);
    }
    static bool LiveScheme(const std::string& scheme)
    {
        return scheme == "rtsp" || scheme == "rtsps" || scheme == "rtp" || scheme == "udp";
    }

    static int Interrupted(void* opaque)
    {
        auto* self = static_cast<FileCapture*>(opaque);
        if (self->m_abort.load())
            return 1;
        const int64_t deadline = self->m_deadline.load();
        if (deadline != 0 && NowTicks() > deadline) {
            self->m_timedOut = true;
            return 1;
        }
        return 0;
    }

    static int64_t NowTicks()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // Network reads that bring nothing for this long end the stream.
    void ArmDeadline()
    {
        if (m_network)
            m_deadline = NowTicks() + NetworkTimeoutMs;
    }

    void EndThread()
    {
        {
            std::lock_guard lock(m_waitMutex);
            m_quit = true;
        }
        m_abort = true;
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        // Single steps and seeks read again after the thread is gone.
        m_abort = false;
    }

    void PostRedraw() override { Post(m_messages.redraw, 0, 0); }
    void Post(uint32_t message, uint64_t wParam, int64_t lParam)
    {
        if (m_notify && message)
            m_notify(message, wParam, lParam);
    }

    void Run()
    {
        using Clock = std::chrono::steady_clock;
        auto due = Clock::now();
        for (;;) {
            Decoder::Result r;
            {
                std::lock_guard lock(m_decodeMutex);
                r = DecodeOne();
                // A read cut short by a stop is no end of the stream.
                if (r != Decoder::Result::Frame && m_abort.load())
                    return;
                if (r != Decoder::Result::Frame)
                    m_atEnd = true;
            }
            if (r != Decoder::Result::Frame) {
                const int32_t code =
                    r == Decoder::Result::End ? TesvikEventComplete : TesvikEventErrorAbort;
                m_state = TesvikSourceState::Stopped;
                Post(m_messages.cameraEvent, uint64_t(code), 0);
                Post(m_messages.captureState, TesvikSourceState::Stopped, code);
                return;
            }
            if (m_live) {
                // A live stream is read as fast as it arrives; waiting would only add delay.
                if (m_abort.load())
                    return;
                continue;
            }
            // Each speed step doubles or halves the file's rate.
            const int32_t step = m_speed;
            const double seconds =
                step >= 0 ? m_frameSeconds / double(1 << step) : m_frameSeconds * (1 << -step);
            due +=
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
            const auto now = Clock::now();
            if (due + std::chrono::seconds(1) < now)
                due = now; // fell far behind: keep the rate, drop the backlog
            std::unique_lock lock(m_waitMutex);
            if (m_wake.wait_until(lock, due, [this] { return m_quit; }))
                return;
        }
    }

    // Decodes the next picture and hands it over; called with the decoder locked.
    Decoder::Result DecodeOne()
    {
        ArmDeadline();
        if (m_pending) {
            // The picture a seek found.
            m_pending = false;
            return DeliverDecoded();
        }
        const Decoder::Result r = m_decoder->Next();
        if (r != Decoder::Result::Frame)
            return r;
        return DeliverDecoded();
    }

    // Converts the decoder's current picture and hands it over; called with the decoder locked.
    Decoder::Result DeliverDecoded()
    {
        Decoder& d = *m_decoder;
        const AVFrame* f = d.frame;
        if (!VideoSizeAcceptable(f->width, f->height) || f->format < 0)
            return Decoder::Result::Error;
        auto frame = m_frames.Acquire(f->width, f->height);
        frame->topDown = true;
        if (!d.ConvertToBgr24(frame->pixels.data(), int(frame->stride)))
            return Decoder::Result::Error;

        int64_t position = int64_t(double(m_sequence) * m_frameSeconds * 1e7);
        const int64_t pts = f->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE && m_timeBase.num > 0 && m_timeBase.den > 0) {
            const int64_t start = m_startTime != AV_NOPTS_VALUE ? m_startTime : 0;
            position = av_rescale_q(pts - start, m_timeBase, AVRational{1, 10000000});
        }
        m_position = position;
        frame->sequence = m_sequence++;
        frame->timestamp = uint64_t(std::max<int64_t>(position, 0) / 10);
        if (f->width != m_width || f->height != m_height) {
            m_width = f->width;
            m_height = f->height;
            Post(m_messages.videoSize, uint64_t(f->width), f->height);
        }
        const bool notify = Deliver(std::move(frame));
        FrameDelivered();
        if (notify)
            Post(m_messages.redraw, 0, 0);
        return Decoder::Result::Frame;
    }

    TesvikNotify m_notify;
    TesvikMessages m_messages;
    int32_t m_openError = TesvikUnsupportedFormat;

    std::mutex m_decodeMutex;
    std::unique_ptr<Decoder> m_decoder;
    std::atomic<bool> m_atEnd{false};
    bool m_pending = false; // the decoder's frame is a sought picture not yet delivered
    uint32_t m_sequence = 0;
    double m_frameSeconds = 1.0 / 25.0; // when the file names no rate
    AVRational m_timeBase{0, 1};
    int64_t m_startTime = AV_NOPTS_VALUE;
    int64_t m_duration = 0;
    std::atomic<int32_t> m_width{0};
    std::atomic<int32_t> m_height{0};
    std::atomic<int64_t> m_position{0};
    std::atomic<int32_t> m_speed{0};
    std::atomic<int32_t> m_state{TesvikSourceState::Stopped};
    bool m_network = false;
    bool m_liveScheme = false; // rtsp, rtp, udp: the stream protocols of cameras and senders
    bool m_live = false;
    std::atomic<bool> m_abort{false};
    std::atomic<int64_t> m_deadline{0}; // steady milliseconds; 0 none
    std::atomic<bool> m_timedOut{false}; // a network wait ran past the deadline

    std::mutex m_waitMutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace

std::unique_ptr<CaptureSource> FileSource::Open(const std::u16string& path, TesvikNotify notify,
                                                TesvikMessages messages)
{
    if (path.empty())
        return nullptr;
    auto source = std::make_unique<FileCapture>(std::move(notify), messages);
    source->Load(TesvikUtf8(path));
    return source;
}

std::unique_ptr<CaptureSource> FileSource::OpenUrl(const std::u16string& url, TesvikNotify notify,
                                                   TesvikMessages messages)
{
    if (url.empty())
        return nullptr;
    auto source = std::make_unique<FileCapture>(std::move(notify), messages);
    source->LoadUrl(TesvikUtf8(url));
    return source;
}
