// BroadcastServer: an RTSP server whose one shared media is an app source of H.264 access
// units, encoded here with libavcodec (the same encoder as MP4 recordings) and packed into
// RTP by the server's payloader.
#include "platform/tesvik/BroadcastServer.h"

#include "platform/tesvik/RecordFileWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <thread>

namespace {

bool InitGstreamer(std::string* error)
{
    static std::once_flag once;
    static bool ok = false;
    static std::string why;
    std::call_once(once, [] {
        GError* err = nullptr;
        ok = gst_init_check(nullptr, nullptr, &err) != FALSE;
        if (err) {
            why = err->message ? err->message : "";
            g_error_free(err);
        }
    });
    if (!ok && error)
        *error = "the streaming library does not start: " + why;
    return ok;
}

// H.264 access units of BGR frames; the encoder is made anew when the picture size changes.
class H264Encoder {
public:
    H264Encoder() = default;
    H264Encoder(const H264Encoder&) = delete;
    H264Encoder& operator=(const H264Encoder&) = delete;
    ~H264Encoder() { Close(); }

    static bool Available() { return avcodec_find_encoder_by_name("libx264") != nullptr; }

    // Calls sink with each encoded access unit.
    // The rate the stream declares, and how many frames apart its key pictures are: the camera's
    // own rate (frames a second), taken when the encoder is made.
    void SetRate(int32_t framesPerSecond) { m_rate = std::clamp(framesPerSecond, 1, 60); }

    template <typename Sink> bool Encode(const TesvikFrame& f, bool keyFrame, Sink&& sink)
    {
        // 4:2:0 pictures need even sizes: an odd last row or column is left out.
        const int32_t w = f.width & ~1, h = f.height & ~1;
        if (w < 2 || h < 2 || f.bitCount != 24 || f.stride < int64_t(f.width) * 3 ||
            f.pixels.size() < size_t(f.stride) * size_t(f.height))
            return false;
        if (!m_codec || w != m_width || h != m_height) {
            Close();
            if (!Open(w, h))
                return false;
        }
        if (av_frame_make_writable(m_frame) < 0)
            return false;
        const uint8_t* src[1] = {f.pixels.data()};
        int stride[1] = {int(f.stride)};
        if (!f.topDown) {
            src[0] = f.pixels.data() + size_t(f.stride) * size_t(f.height - 1);
            stride[0] = -int(f.stride);
        }
        sws_scale(m_scale, src, stride, 0, h, m_frame->data, m_frame->linesize);
        m_frame->pts = m_pts++;
        m_frame->pict_type = keyFrame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        if (avcodec_send_frame(m_codec, m_frame) < 0)
            return false;
        for (;;) {
            const int r = avcodec_receive_packet(m_codec, m_packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return false;
            sink(m_packet->data, size_t(m_packet->size));
            av_packet_unref(m_packet);
        }
    }

private:
    bool Open(int32_t w, int32_t h)
    {
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (!codec)
            return false;
        m_codec = avcodec_alloc_context3(codec);
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_codec || !m_frame || !m_packet)
            return false;
        m_codec->width = w;
        m_codec->height = h;
        m_codec->pix_fmt = AV_PIX_FMT_YUV420P;
        // The camera's rate, not a nominal one: viewers size their waits by it.
        m_codec->time_base = AVRational{1, m_rate};
        m_codec->framerate = AVRational{m_rate, 1};
        // A key picture every two seconds: a viewer that lost a picture waits no longer.
        m_codec->gop_size = 2 * m_rate;
        m_codec->max_b_frames = 0;
        m_codec->thread_count = 4;
        av_opt_set(m_codec->priv_data, "preset", "ultrafast", 0);
        av_opt_set(m_codec->priv_data, "tune", "zerolatency", 0);
        // A picture asked for as a start for a new viewer must be one it can start from.
        av_opt_set(m_codec->priv_data, "forced-idr", "1", 0);
        // One slice a picture: a viewer's depayloader and decoder then see whole pictures.
        av_opt_set(m_codec->priv_data, "x264-params", "log=0:sliced-threads=0", 0);
        if (avcodec_open2(m_codec, codec, nullptr) < 0)
            return false;
        m_frame->format = AV_PIX_FMT_YUV420P;
        m_frame->width = w;
        m_frame->height = h;
        if (av_frame_get_buffer(m_frame, 0) < 0)
            return false;
        m_scale = sws_getContext(w, h, AV_PIX_FMT_BGR24, w, h, AV_PIX_FMT_YUV420P, SWS_POINT,
                                 nullptr, nullptr, nullptr);
        m_width = w;
        m_height = h;
        return m_scale != nullptr;
    }
    void Close()
    {
        sws_freeContext(m_scale);
        m_scale = nullptr;
        av_packet_free(&m_packet);
        av_frame_free(&m_frame);
        avcodec_free_context(&m_codec);
        m_width = m_height = 0;
    }

    AVCodecContext* m_codec = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scale = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int64_t m_pts = 0;
    int32_t m_rate = 25;
};

// The camera's frame rate from the times its frames are offered: a running mean of the gaps.
class FrameRateEstimate {
public:
    void Add(std::chrono::steady_clock::time_point at)
    {
        if (m_last != std::chrono::steady_clock::time_point{}) {
            const double gap = std::chrono::duration<double>(at - m_last).count();
            if (gap > 0)
                m_gap = m_gap > 0 ? 0.8 * m_gap + 0.2 * gap : gap;
        }
        m_last = at;
    }
    // Whole frames a second (at least 1); 25 until two frames were seen.
    int32_t Rate() const { return m_gap > 0 ? int32_t(std::lround(std::max(1.0, 1.0 / m_gap))) : 25; }

private:
    std::chrono::steady_clock::time_point m_last{};
    double m_gap = 0;
};

class RtspBroadcast final : public BroadcastServer {
public:
    RtspBroadcast() = default;
    RtspBroadcast(const RtspBroadcast&) = delete;
    RtspBroadcast& operator=(const RtspBroadcast&) = delete;

    ~RtspBroadcast() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        if (m_encoder.joinable())
            m_encoder.join();
        if (m_loop) {
            // Quit from inside the loop: a quit called before the server thread has entered
            // g_main_loop_run is lost (the run starts by marking the loop running), and the
            // join below would wait for ever. A source attached to the loop's context runs
            // once the loop runs, however late that is.
            GSource* quit = g_idle_source_new();
            g_source_set_callback(
                quit,
                [](gpointer loop) -> gboolean {
                    g_main_loop_quit(static_cast<GMainLoop*>(loop));
                    return G_SOURCE_REMOVE;
                },
                m_loop, nullptr);
            g_source_attach(quit, m_context);
            g_source_unref(quit);
        }
        if (m_server_thread.joinable())
            m_server_thread.join();
        if (m_server) {
            // Viewers are let go, then the listening socket closes with its source.
            gst_rtsp_server_client_filter(
                m_server,
                [](GstRTSPServer*, GstRTSPClient*, gpointer) { return GST_RTSP_FILTER_REMOVE; },
                nullptr);
            if (m_sourceId)
                if (GSource* s = g_main_context_find_source_by_id(m_context, m_sourceId))
                    g_source_destroy(s);
            g_object_unref(m_server);
        }
        {
            std::lock_guard lock(m_srcMutex);
            if (m_appsrc)
                gst_object_unref(m_appsrc);
            m_appsrc = nullptr;
        }
        if (m_loop)
            g_main_loop_unref(m_loop);
        if (m_context)
            g_main_context_unref(m_context);
    }

    bool Listen(const std::string& address, int32_t port, std::string* error)
    {
        m_url = "rtsp://" +
                (address.find(':') != std::string::npos ? "[" + address + "]" : address) + ":" +
                std::to_string(port) + BroadcastPath;
        m_context = g_main_context_new();
        m_loop = g_main_loop_new(m_context, FALSE);
        m_server = gst_rtsp_server_new();
        gst_rtsp_server_set_address(m_server, address.c_str());
        const std::string service = std::to_string(port);
        gst_rtsp_server_set_service(m_server, service.c_str());
        GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(m_server);
        GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
        gst_rtsp_media_factory_set_launch(
            factory, "( appsrc name=src is-live=true do-timestamp=true format=time "
                     "caps=video/x-h264,stream-format=byte-stream,alignment=au "
                     "! rtph264pay name=pay0 pt=96 config-interval=-1 )");
        // All viewers share one picture stream, so the camera's frames are encoded once.
        gst_rtsp_media_factory_set_shared(factory, TRUE);
        g_signal_connect(factory, "media-configure", G_CALLBACK(&RtspBroadcast::OnMedia), this);
        gst_rtsp_mount_points_add_factory(mounts, BroadcastPath, factory);
        g_object_unref(mounts);
        g_signal_connect(m_server, "client-connected", G_CALLBACK(&RtspBroadcast::OnClient), this);
        m_sourceId = gst_rtsp_server_attach(m_server, m_context);
        if (m_sourceId == 0) {
            if (error)
                *error = "cannot listen on " + address + " port " + service;
            return false;
        }
        m_server_thread = std::thread([this] {
            g_main_context_push_thread_default(m_context);
            g_main_loop_run(m_loop);
            g_main_context_pop_thread_default(m_context);
        });
        m_encoder = std::thread([this] { Run(); });
        return true;
    }

    void Offer(const TesvikFramePtr& frame) override
    {
        if (!frame || frame->bitCount != 24)
            return;
        {
            std::lock_guard lock(m_mutex);
            m_rate.Add(std::chrono::steady_clock::now());
            m_last = frame; // what a viewer that joins is shown at once
            if (!m_watched.load())
                return;
            m_next = frame; // the newest frame wins
        }
        m_wake.notify_one();
    }

    std::string url() const override { return m_url; }
    uint64_t framesSent() const override { return m_sent.load(); }

private:
    // A viewer made the shared media: frames go to its source from now on, starting with a
    // picture it can decode on its own.
    static void OnMedia(GstRTSPMediaFactory*, GstRTSPMedia* media, gpointer self)
    {
        auto* me = static_cast<RtspBroadcast*>(self);
        GstElement* bin = gst_rtsp_media_get_element(media);
        GstElement* src = gst_bin_get_by_name_recurse_up(GST_BIN(bin), "src");
        gst_object_unref(bin);
        if (!src)
            return;
        std::lock_guard lock(me->m_srcMutex);
        if (me->m_appsrc)
            gst_object_unref(me->m_appsrc);
        me->m_appsrc = src;
        me->m_watched = true;
    }

    // A viewer connected: once it asks to play, the next pictures are ones it can start from
    // (frames sent before it plays never reach it). A few, since the request comes a moment
    // before its stream runs.
    static void OnClient(GstRTSPServer*, GstRTSPClient* client, gpointer self)
    {
        g_signal_connect(client, "play-request", G_CALLBACK(&RtspBroadcast::OnPlay), self);
    }
    // The viewer gets the last picture at once, as a key picture, and again shortly after (the
    // request comes a moment before its stream runs): a slow camera's next frame may be seconds
    // away.
    static void OnPlay(GstRTSPClient*, GstRTSPContext*, gpointer self)
    {
        auto* me = static_cast<RtspBroadcast*>(self);
        me->m_keyFrames = KeyFramesForNewViewer;
        {
            std::lock_guard lock(me->m_mutex);
            me->m_resends = KeyFramesForNewViewer;
        }
        me->m_wake.notify_one();
    }
    static constexpr int KeyFramesForNewViewer = 3;
    static constexpr auto ResendGap = std::chrono::milliseconds(200);

    void Run()
    {
        H264Encoder encoder;
        bool rateSet = false;
        for (;;) {
            TesvikFramePtr frame;
            int32_t rate = 25;
            {
                std::unique_lock lock(m_mutex);
                if (m_resends > 0 && !m_next)
                    m_wake.wait_for(lock, ResendGap, [this] { return m_quit || m_next; });
                else
                    m_wake.wait(lock, [this] { return m_quit || m_next || m_resends > 0; });
                if (m_quit)
                    return;
                if (m_next) {
                    frame = std::move(m_next);
                    m_resends = 0; // a camera frame starts the viewer as well
                } else if (m_resends > 0 && m_last) {
                    --m_resends;
                    frame = m_last;
                } else {
                    m_resends = 0;
                    continue;
                }
                rate = m_rate.Rate();
            }
            if (!rateSet) {
                encoder.SetRate(rate);
                rateSet = true;
            }
            GstElement* src = nullptr;
            bool key = false;
            {
                std::lock_guard lock(m_srcMutex);
                if (m_appsrc)
                    src = GST_ELEMENT(gst_object_ref(m_appsrc));
                if (m_keyFrames.load() > 0) {
                    --m_keyFrames;
                    key = true;
                }
            }
            if (!src)
                continue;
            bool pushed = false;
            encoder.Encode(*frame, key, [&](const uint8_t* data, size_t size) {
                GstBuffer* buffer = gst_buffer_new_memdup(data, size);
                // The source takes the buffer; a media without viewers refuses it (flushing).
                if (gst_app_src_push_buffer(GST_APP_SRC(src), buffer) == GST_FLOW_OK)
                    pushed = true;
            });
            gst_object_unref(src);
            if (pushed)
                ++m_sent;
        }
    }

    std::string m_url;
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    GstRTSPServer* m_server = nullptr;
    guint m_sourceId = 0;
    std::thread m_server_thread;

    std::mutex m_srcMutex;
    GstElement* m_appsrc = nullptr;
    std::atomic<int> m_keyFrames{0};
    std::atomic<bool> m_watched{false};

    std::mutex m_mutex;
    std::condition_variable m_wake;
    TesvikFramePtr m_next;
    TesvikFramePtr m_last;
    int m_resends = 0;
    FrameRateEstimate m_rate;
    bool m_quit = false;
    std::thread m_encoder;
    std::atomic<uint64_t> m_sent{0};
};

} // namespace

std::unique_ptr<BroadcastServer> BroadcastServer::Start(const std::string& address, int32_t port,
                                                        std::string* error)
{
    if (port <= 0 || port > 65535 || address.empty()) {
        if (error)
            *error = "no address or port for the broadcast";
        return nullptr;
    }
    if (!InitGstreamer(error))
        return nullptr;
    TesvikQuietCodecLog();
    if (!H264Encoder::Available()) {
        if (error)
            *error = "no H.264 encoder";
        return nullptr;
    }
    auto server = std::make_unique<RtspBroadcast>();
    if (!server->Listen(address, port, error))
        return nullptr;
    return server;
}

bool BroadcastSlot::Start(const std::string& address, int32_t port, std::string* error)
{
    std::lock_guard lock(m_mutex);
    if (m_server)
        return true;
    std::unique_ptr<BroadcastServer> server = BroadcastServer::Start(address, port, error);
    if (!server)
        return false;
    m_server = std::move(server);
    return true;
}

void BroadcastSlot::Stop()
{
    std::shared_ptr<BroadcastServer> server;
    {
        std::lock_guard lock(m_mutex);
        server = std::move(m_server);
    }
    // The last holder (this, or a capture thread offering a frame) takes it down.
}

void BroadcastSlot::Offer(const TesvikFramePtr& frame)
{
    std::shared_ptr<BroadcastServer> server;
    {
        std::lock_guard lock(m_mutex);
        server = m_server;
    }
    if (server)
        server->Offer(frame);
}

bool BroadcastSlot::Broadcasting() const
{
    std::lock_guard lock(m_mutex);
    return m_server != nullptr;
}

std::string BroadcastSlot::url() const
{
    std::lock_guard lock(m_mutex);
    return m_server ? m_server->url() : std::string();
}
