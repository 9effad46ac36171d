// VideoRecordWriter: frames encoded by libavcodec and stored by libavformat (AVI or MP4).
#include "platform/tesvik/RecordFileWriter.h"

#include "platform/tesvik/AviFrameRate.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <string>

namespace {

// The MP4 encoder's options (SetMp4EncoderOptions), read when a file opens.
std::atomic<int32_t> Mp4Quality{23};
std::atomic<int32_t> Mp4Speed{0};
const char* const Mp4Presets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast", "medium"};

} // namespace

void SetMp4EncoderOptions(int32_t quality, int32_t speed)
{
    Mp4Quality = std::clamp(quality, 0, 51);
    Mp4Speed = std::clamp(speed, 0, int32_t(std::size(Mp4Presets)) - 1);
}

void GetMp4EncoderOptions(int32_t& quality, int32_t& speed)
{
    quality = Mp4Quality.load();
    speed = Mp4Speed.load();
}

namespace {

// The system's error number behind a library result; EIO for failures that have none.
int ErrnoOf(int result)
{
    const int e = AVUNERROR(result);
    return e > 0 && e < 4096 ? e : EIO;
}

// Kept free for the index a file gets when it is completed: a fixed part and a share per frame
// (AVI and MP4 index entries take a few dozen bytes).
constexpr uint64_t IndexRoomFixed = uint64_t(1) << 20;
constexpr uint64_t IndexRoomPerFrame = 64;

class VideoRecordWriter final : public RecordFileWriter {
public:
    VideoRecordWriter() = default;
    VideoRecordWriter(const VideoRecordWriter&) = delete;
    VideoRecordWriter& operator=(const VideoRecordWriter&) = delete;
    ~VideoRecordWriter() override
    {
        if (m_headerWritten && !m_finished)
            Finish();
        sws_freeContext(m_scale);
        av_packet_free(&m_packet);
        av_frame_free(&m_frame);
        avcodec_free_context(&m_codec);
        if (m_format) {
            if (m_format->pb)
                avio_closep(&m_format->pb);
            avformat_free_context(m_format);
        }
    }

    bool Open(const std::string& path, RecordContainer container, int32_t width, int32_t height,
              int32_t quality, int32_t frameRate)
    {
        errno = 0;
        m_path = path;
        m_width = width;
        m_height = height;
        m_container = container;
        m_quality = quality;
        // Fixed-rate files count frames; MP4 of a camera keeps when each frame came in
        // milliseconds. An AVI holds one rate for all its frames: one of a camera takes each
        // frame once, in order, and states the rate the whole recording had when it is complete,
        // so it plays as long as the recording took whatever pace the frames came at on the way.
        m_fixedRate = frameRate > 0 || container == RecordContainer::Avi;
        m_rateAtEnd = frameRate <= 0 && container == RecordContainer::Avi;
        const int rate = frameRate > 0 ? frameRate : 25;
        const char* formatName = container == RecordContainer::Mp4 ? "mp4" : "avi";
        if (avformat_alloc_output_context2(&m_format, nullptr, formatName, path.c_str()) < 0 ||
            !m_format)
            return false;

        const AVCodec* codec = nullptr;
        AVPixelFormat pixels = AV_PIX_FMT_YUV420P;
        if (container == RecordContainer::Mp4) {
            codec = avcodec_find_encoder_by_name("libx264");
            if (!codec)
                codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        } else if (quality < 0) {
            codec = avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
            pixels = AV_PIX_FMT_BGR24;
        } else {
            codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
            pixels = AV_PIX_FMT_YUVJ420P;
        }
        if (!codec)
            return false;
        m_codec = avcodec_alloc_context3(codec);
        AVStream* stream = avformat_new_stream(m_format, nullptr);
        if (!m_codec || !stream)
            return false;
        m_stream = stream;
        m_codec->width = width;
        m_codec->height = height;
        m_codec->pix_fmt = pixels;
        if (m_fixedRate) {
            m_codec->time_base = AVRational{1, rate};
            m_codec->framerate = AVRational{rate, 1};
        } else {
            m_codec->time_base = AVRational{1, 1000};
            m_codec->framerate = AVRational{1000, 1};
        }
        m_codec->thread_count = 4;
        const int32_t mp4Quality = Mp4Quality.load();
        if (container == RecordContainer::Mp4 && codec->id == AV_CODEC_ID_H264) {
            av_opt_set(m_codec->priv_data, "preset", Mp4Presets[size_t(Mp4Speed.load())], 0);
            av_opt_set(m_codec->priv_data, "crf", std::to_string(mp4Quality).c_str(), 0);
            // The encoder's own log: errors only (no statistics when the file closes).
            av_opt_set(m_codec->priv_data, "x264-params", "log=0", 0);
        } else if (codec->id == AV_CODEC_ID_MPEG4) {
            // Without H.264 the quality scales the bit rate: four bits a pixel at 23.
            m_codec->bit_rate = int64_t(width) * height * 4 * 28 / (mp4Quality + 5);
        } else if (codec->id == AV_CODEC_ID_MJPEG) {
            // Quality 100 is the finest quantiser, 25 a coarse one.
            const int q = std::clamp(quality, 25, 100);
            const int qscale = 2 + (100 - q) * 29 / 75;
            m_codec->flags |= AV_CODEC_FLAG_QSCALE;
            m_codec->global_quality = FF_QP2LAMBDA * qscale;
        }
        if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
            m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(m_codec, codec, nullptr) < 0)
            return false;
        if (avcodec_parameters_from_context(stream->codecpar, m_codec) < 0)
            return false;
        stream->time_base = m_codec->time_base;
        if (const int r = avio_open(&m_format->pb, path.c_str(), AVIO_FLAG_WRITE); r < 0)
            return Fail(r);
        if (const int r = avformat_write_header(m_format, nullptr); r < 0)
            return Fail(r);
        m_headerWritten = true;

        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_frame || !m_packet)
            return false;
        m_frame->format = pixels;
        m_frame->width = width;
        m_frame->height = height;
        if (av_frame_get_buffer(m_frame, 0) < 0)
            return false;
        m_scale = sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, pixels, SWS_POINT,
                                 nullptr, nullptr, nullptr);
        return m_scale != nullptr;
    }

    bool Write(const TesvikFrame& frame, int64_t wallClockUs) override
    {
        if (m_finished || m_failed || frame.width != m_width || frame.height != m_height ||
            frame.stride < int64_t(m_width) * 3 ||
            frame.pixels.size() < size_t(frame.stride) * size_t(m_height))
            return false;
        return Encode(frame, wallClockUs);
    }

    bool Finish() override
    {
        if (!m_headerWritten)
            return !m_failed;
        if (m_finished)
            return !m_failed;
        m_finished = true;
        // A frame refused for want of room leaves room for the pictures the encoder still holds
        // and for the index; after a failed write only the index is tried. Either way the frames
        // in the file stay playable where the container allows.
        bool ok = !m_failed && Encode(nullptr) && !m_refused;
        if (const int r = av_write_trailer(m_format); r < 0) {
            Fail(r);
            ok = false;
        }
        // What is still buffered reaches the file here; a full disk may only show now.
        m_finalBytes = BytesWritten();
        if (const int r = avio_closep(&m_format->pb); r < 0) {
            Fail(r);
            ok = false;
        }
        // From one frame nothing tells the pace: the file keeps the rate it was opened with.
        if (m_rateAtEnd && m_count >= 2) {
            const AviRate rate = AviRateOfSpan(m_count, m_lastUs - m_firstUs);
            if (rate.rate != 0 && !SetAviFrameRate(m_path, rate)) {
                if (m_error == 0)
                    m_error = errno != 0 ? errno : EIO;
                ok = false;
            }
        }
        return ok;
    }

    int Error() const override { return m_error; }

    uint64_t BytesWritten() const override
    {
        if (!m_format || !m_format->pb)
            return m_finalBytes;
        const int64_t n = avio_tell(m_format->pb);
        return n > 0 ? uint64_t(n) : 0;
    }

private:
    bool Encode(const TesvikFrame& frame, int64_t wallClockUs)
    {
        if (m_refused)
            return false;
        if (!HasRoomForFrame(frame)) {
            m_error = ENOSPC;
            m_refused = true;
            return false;
        }
        if (m_count == 0)
            m_firstUs = wallClockUs;
        m_lastUs = wallClockUs;
        int64_t pts = m_count;
        if (!m_fixedRate) {
            // A frame takes the millisecond it arrived in; frames closer than that move on by
            // one. Gaps stay in the file, so it plays as long as it took.
            pts = std::max<int64_t>(m_lastPts + 1,
                                    std::llround(double(wallClockUs - m_firstUs) / 1000.0));
        }
        if (av_frame_make_writable(m_frame) < 0) {
            m_failed = true;
            return false;
        }
        const uint8_t* src[1] = {frame.pixels.data()};
        int srcStride[1] = {int(frame.stride)};
        if (!frame.topDown) {
            // Bottom-up rows: start at the last and walk backwards.
            src[0] = frame.pixels.data() + size_t(frame.stride) * size_t(m_height - 1);
            srcStride[0] = -int(frame.stride);
        }
        sws_scale(m_scale, src, srcStride, 0, m_height, m_frame->data, m_frame->linesize);
        if (m_lastPts >= 0)
            m_frameDuration = pts - m_lastPts;
        m_frame->pts = pts;
        m_lastPts = pts;
        ++m_count;
        if (!Encode(m_frame)) {
            m_failed = true;
            return false;
        }
        return true;
    }

    bool Encode(AVFrame* picture)
    {
        if (avcodec_send_frame(m_codec, picture) < 0)
            return false;
        for (;;) {
            const int r = avcodec_receive_packet(m_codec, m_packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return false;
            // Each picture lasts as long as the gap before it, so the last one counts too.
            if (m_packet->duration <= 0)
                m_packet->duration = m_fixedRate ? 1 : m_frameDuration;
            av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
            m_packet->stream_index = m_stream->index;
            const int w = av_interleaved_write_frame(m_format, m_packet);
            av_packet_unref(m_packet);
            if (w < 0)
                return Fail(w);
        }
    }

    // Records the first failure's error number; always false.
    bool Fail(int result)
    {
        if (m_error == 0)
            m_error = ErrnoOf(result);
        return false;
    }

    // The next frame, at most as large as the largest so far, and the index of every frame must
    // still fit on the disk.
    bool HasRoomForFrame(const TesvikFrame& frame)
    {
        const uint64_t written = BytesWritten();
        if (m_count > 0 && written > m_lastBytes)
            m_largestFrame = std::max(m_largestFrame, written - m_lastBytes);
        m_lastBytes = written;
        // Before the first frame is down its size is a guess: the pixels themselves uncompressed,
        // an eighth of them for a codec (a still scene compresses far better, noise worse).
        const uint64_t frameGuess =
            m_largestFrame > 0 ? m_largestFrame
                               : frame.pixels.size() /
                                     (m_quality < 0 && m_container == RecordContainer::Avi ? 1 : 8);
        const uint64_t needed =
            2 * frameGuess + IndexRoomFixed + uint64_t(m_count + 1) * IndexRoomPerFrame;
        struct statvfs s {};
        if (::statvfs(m_path.c_str(), &s) != 0)
            return true;
        return uint64_t(s.f_bavail) * uint64_t(s.f_frsize) >= needed;
    }

    std::string m_path;
    int m_error = 0;
    uint64_t m_finalBytes = 0;
    uint64_t m_lastBytes = 0;
    uint64_t m_largestFrame = 0;
    RecordContainer m_container = RecordContainer::Avi;
    int32_t m_quality = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_fixedRate = true;
    bool m_rateAtEnd = false; // an AVI at the camera's pace: the rate is stated when complete
    bool m_headerWritten = false;
    bool m_finished = false;
    bool m_failed = false;
    bool m_refused = false; // a frame found no room: the file is completed with those before
    int64_t m_count = 0;
    int64_t m_lastPts = -1;
    int64_t m_frameDuration = 40; // codec time-base units; 40 ms until two frames came
    int64_t m_firstUs = 0;        // arrival of the first and the last frame
    int64_t m_lastUs = 0;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVStream* m_stream = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scale = nullptr;
};

} // namespace

void TesvikQuietCodecLog()
{
    // The codec libraries report their settings and statistics at the informational level
    // (the H.264 encoder its whole option list with every file); only errors reach the
    // program's error output.
    static std::once_flag once;
    std::call_once(once, [] {
        if (av_log_get_level() > AV_LOG_ERROR)
            av_log_set_level(AV_LOG_ERROR);
    });
}

std::unique_ptr<RecordFileWriter> OpenVideoWriter(const std::string& path,
                                                  RecordContainer container, int32_t width,
                                                  int32_t height, int32_t quality,
                                                  int32_t frameRate, int* error)
{
    TesvikQuietCodecLog();
    if (error)
        *error = 0;
    // 4:2:0 pictures need even sizes.
    if (width <= 0 || height <= 0 || width > RecordMaxSide || height > RecordMaxSide ||
        int64_t(width) * height > RecordMaxPixels || container == RecordContainer::Ser)
        return nullptr;
    if (quality >= 0 && ((width | height) & 1))
        return nullptr;
    if (container == RecordContainer::Mp4 && ((width | height) & 1))
        return nullptr;
    // Never over a file that is there.
    std::error_code ec;
    if (std::filesystem::exists(path, ec))
        return nullptr;
    auto writer = std::make_unique<VideoRecordWriter>();
    if (!writer->Open(path, container, width, height, quality, frameRate)) {
        if (error)
            *error = writer->Error() != 0 ? writer->Error() : errno;
        writer.reset();
        ::unlink(path.c_str());
        return nullptr;
    }
    return writer;
}
