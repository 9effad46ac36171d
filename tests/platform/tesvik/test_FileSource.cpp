// Video files as capture sources: small lossless files written through FFmpeg's encoders, read
// back through the library's calls and compared with OpenCV's decode of the same file.
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikSource.h"

#include "../StreamFixture.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t MsgCameraEvent = 1128;

struct Posted {
    uint64_t window;
    uint32_t message;
    uint64_t wParam;
};

struct Inbox {
    std::mutex mutex;
    std::condition_variable cond;
    std::deque<Posted> messages;

    bool WaitFor(uint32_t message, Posted* out, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex);
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            while (!messages.empty()) {
                const Posted p = messages.front();
                messages.pop_front();
                if (p.message == message) {
                    *out = p;
                    return true;
                }
            }
            if (cond.wait_until(lock, end) == std::cv_status::timeout && messages.empty())
                return false;
        }
    }
    void Clear()
    {
        std::lock_guard lock(mutex);
        messages.clear();
    }
};

Inbox& TheInbox()
{
    static Inbox inbox;
    return inbox;
}

void Record(uint64_t window, uint32_t message, uint64_t wParam, int64_t)
{
    {
        std::lock_guard lock(TheInbox().mutex);
        TheInbox().messages.push_back(Posted{window, message, wParam});
    }
    TheInbox().cond.notify_all();
}

// The synthetic picture of frame i: every channel a different ramp, so a swapped channel, a
// flipped row or a frame out of order shows.
void Synthetic(int i, int x, int y, uint8_t& b, uint8_t& g, uint8_t& r)
{
    b = uint8_t(x * 7 + i * 13);
    g = uint8_t(y * 5 + i * 3);
    r = uint8_t(x + y * 3 + i * 29);
}

// Writes frames of the synthetic picture with the encoder into the container the name picks.
bool WriteVideo(const fs::path& path, AVCodecID id, AVPixelFormat format, int width, int height,
                int frames, int fps)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, nullptr, path.c_str()) < 0)
        return false;
    const AVCodec* codec = avcodec_find_encoder(id);
    AVStream* stream = avformat_new_stream(out, nullptr);
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = codec && stream && ctx && frame && packet;
    if (ok) {
        ctx->width = width;
        ctx->height = height;
        ctx->pix_fmt = format;
        ctx->time_base = AVRational{1, fps};
        ctx->framerate = AVRational{fps, 1};
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(ctx, codec, nullptr) >= 0 &&
             avcodec_parameters_from_context(stream->codecpar, ctx) >= 0;
        stream->time_base = ctx->time_base;
        ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
             avformat_write_header(out, nullptr) >= 0;
    }
    const int bytes = format == AV_PIX_FMT_BGR0 ? 4 : 3;
    auto drain = [&] {
        while (avcodec_receive_packet(ctx, packet) == 0) {
            av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(out, packet) < 0)
                return false;
        }
        return true;
    };
    for (int i = 0; ok && i < frames; ++i) {
        frame->format = format;
        frame->width = width;
        frame->height = height;
        ok = av_frame_get_buffer(frame, 0) >= 0 && av_frame_make_writable(frame) >= 0;
        for (int y = 0; ok && y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = frame->data[0] + y * frame->linesize[0] + x * bytes;
                Synthetic(i, x, y, p[0], p[1], p[2]);
                if (bytes == 4)
                    p[3] = 0;
            }
        frame->pts = i;
        ok = ok && avcodec_send_frame(ctx, frame) >= 0 && drain();
        av_frame_unref(frame);
    }
    ok = ok && avcodec_send_frame(ctx, nullptr) >= 0 && drain() && av_write_trailer(out) >= 0;
    if (out && out->pb)
        avio_closep(&out->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    avformat_free_context(out);
    return ok;
}

std::u16string Wide(const fs::path& path)
{
    const std::string s = path.string();
    return std::u16string(s.begin(), s.end());
}

// The library's frame as a top-down BGR image.
cv::Mat AsMat(const TesvikFrame& f)
{
    cv::Mat m(f.height, f.width, CV_8UC3);
    for (int y = 0; y < f.height; ++y)
        std::memcpy(m.ptr(y), f.row(f.topDown ? y : f.height - 1 - y), size_t(f.width) * 3);
    return m;
}

bool Same(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

class FileSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("tesvik-file-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        tesvik_put_poster(&Record);
        TheInbox().Clear();
    }
    void TearDown() override
    {
        tesvik_put_poster(nullptr);
        fs::remove_all(dir);
    }
    fs::path dir;
};

struct LosslessCase {
    const char* name;
    AVCodecID codec;
    AVPixelFormat format;
};

constexpr LosslessCase Lossless[] = {
    {"raw.avi", AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_BGR24},
    {"ffv1.mkv", AV_CODEC_ID_FFV1, AV_PIX_FMT_BGR0},
};

// Stepped frame by frame every frame arrives, equal to OpenCV's decode and to the picture that
// was encoded; the end is reported as a completion event.
TEST_F(FileSourceTest, SteppedFramesMatchThePeerDecode)
{
    constexpr int W = 37, H = 21, N = 6; // odd width: rows are padded
    for (const LosslessCase& c : Lossless) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / c.name;
        ASSERT_TRUE(WriteVideo(file, c.codec, c.format, W, H, N, 25));
        const std::vector<cv::Mat> peer = PeerFrames(file);
        ASSERT_EQ(peer.size(), size_t(N));

        const std::u16string path = Wide(file);
        const TesvikHandle h = tesvik_file(0, 55, path.c_str());
        ASSERT_NE(h, 0u);
        int32_t w = 0, hgt = 0;
        ASSERT_NE(tesvik_video_size(h, &w, &hgt), 0);
        EXPECT_EQ(w, W);
        EXPECT_EQ(hgt, H);
        int64_t duration = 0;
        EXPECT_EQ(tesvik_get_seek(h, &duration, 0), 0);
        EXPECT_NEAR(double(duration), N * 1e7 / 25, 1e7 / 25);

        int frames = 0;
        while (tesvik_step(h) == 0) {
            EXPECT_EQ(tesvik_get_state(h), 2);
            const TesvikFramePtr f = tesvik_take_frame(h);
            ASSERT_NE(f, nullptr);
            ASSERT_LT(frames, N);
            const cv::Mat mine = AsMat(*f);
            EXPECT_TRUE(Same(mine, peer[size_t(frames)])) << "frame " << frames;
            uint8_t b, g, r;
            Synthetic(frames, 30, 17, b, g, r);
            EXPECT_EQ(mine.at<cv::Vec3b>(17, 30), cv::Vec3b(b, g, r));
            EXPECT_EQ(tesvik_get_pos(h), int64_t(frames) * 10000000 / 25);
            ++frames;
        }
        EXPECT_EQ(frames, N);
        Posted p{};
        ASSERT_TRUE(TheInbox().WaitFor(MsgCameraEvent, &p, std::chrono::seconds(1)));
        EXPECT_EQ(p.wParam, 0x01u);
        EXPECT_EQ(p.window, 55u);
        tesvik_free(h);
    }
}

// Played, the file runs at its own rate (doubled by one speed step), every frame is delivered,
// the newest is grabbed as a bottom-up bitmap, and the end stops the source.
TEST_F(FileSourceTest, PlaybackIsPacedAndEndsWithCompletion)
{
    constexpr int W = 16, H = 8, N = 12, Fps = 40;
    const fs::path file = dir / "paced.avi";
    ASSERT_TRUE(WriteVideo(file, AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_BGR24, W, H, N, Fps));
    const std::vector<cv::Mat> peer = PeerFrames(file);
    ASSERT_EQ(peer.size(), size_t(N));

    for (const int32_t step : {0, 1}) {
        SCOPED_TRACE(step);
        TheInbox().Clear();
        const std::u16string path = Wide(file);
        const TesvikHandle h = tesvik_file(0, 9, path.c_str());
        ASSERT_NE(h, 0u);
        EXPECT_EQ(tesvik_put_speed(h, step), 0);
        int32_t got = -9;
        EXPECT_EQ(tesvik_get_speed(h, &got), 0);
        EXPECT_EQ(got, step);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(tesvik_start(h, nullptr), 0);
        EXPECT_EQ(tesvik_get_state(h), 1);
        Posted p{};
        ASSERT_TRUE(TheInbox().WaitFor(MsgCameraEvent, &p, std::chrono::seconds(5)));
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(p.wParam, 0x01u);
        const double expected = double(N) / Fps / double(1 << step);
        EXPECT_GT(elapsed, expected * 0.8);
        EXPECT_LT(elapsed, expected * 3 + 0.5);
        EXPECT_EQ(tesvik_get_state(h), 3);
        EXPECT_EQ(tesvik_frame_counts(h).delivered, uint64_t(N));

        const uint32_t stride = (W * 3 + 3) & ~3u;
        std::vector<uint8_t> buffer(40 + stride * H);
        ASSERT_NE(tesvik_grab(h, buffer.data(), nullptr, uint32_t(buffer.size()), 0, 0, 0, 0, 0, 0),
                  0);
        // Bottom-up rows: the file's last row comes first.
        const cv::Mat& last = peer.back();
        for (int y = 0; y < H; ++y)
            EXPECT_EQ(std::memcmp(buffer.data() + 40 + size_t(H - 1 - y) * stride, last.ptr(y),
                                  size_t(W) * 3),
                      0)
                << "row " << y;
        // Started again after the end, the file plays from its beginning.
        TheInbox().Clear();
        ASSERT_EQ(tesvik_start(h, nullptr), 0);
        ASSERT_TRUE(TheInbox().WaitFor(MsgCameraEvent, &p, std::chrono::seconds(5)));
        EXPECT_EQ(tesvik_frame_counts(h).delivered, uint64_t(2 * N));
        tesvik_free(h);
    }
    EXPECT_NE(tesvik_put_speed(1, 5), 0);
}

// Files that cannot be played give the start's error and never a frame; a cut file plays
// what it holds and ends.
TEST_F(FileSourceTest, DamagedFilesGiveErrors)
{
    constexpr int W = 24, H = 10, N = 8;
    const fs::path good = dir / "good.avi";
    ASSERT_TRUE(WriteVideo(good, AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_BGR24, W, H, N, 25));
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto write = [&](const char* name, const std::string& data) {
        std::ofstream(dir / name, std::ios::binary) << data;
        return dir / name;
    };
    // The picture width of the stream's format chunk raised far beyond any real camera.
    std::string huge = bytes;
    const size_t strf = huge.find("strf");
    ASSERT_NE(strf, std::string::npos);
    const uint32_t wide = 1000000;
    std::memcpy(huge.data() + strf + 12, &wide, 4);

    struct Case {
        fs::path file;
        int32_t start;
    };
    const Case cases[] = {
        {dir / "missing.avi", int32_t(0x80040216u)},
        {write("noise.avi", std::string(4096, '\x5a')), int32_t(0x8004022Fu)},
        {write("empty.mkv", std::string()), int32_t(0x8004022Fu)},
        {write("huge.avi", huge), int32_t(0x8004022Fu)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        const std::u16string path = Wide(c.file);
        const TesvikHandle h = tesvik_file(0, 1, path.c_str());
        ASSERT_NE(h, 0u);
        EXPECT_EQ(tesvik_start(h, nullptr), c.start);
        EXPECT_EQ(tesvik_step(h), 1);
        EXPECT_EQ(tesvik_take_frame(h), nullptr);
        tesvik_free(h);
    }

    // Cut in the middle of the frames: what is there plays, then the source stops.
    const fs::path cut = write("cut.avi", bytes.substr(0, bytes.size() / 2));
    const std::u16string path = Wide(cut);
    const TesvikHandle h = tesvik_file(0, 1, path.c_str());
    ASSERT_NE(h, 0u);
    TheInbox().Clear();
    ASSERT_EQ(tesvik_start(h, nullptr), 0);
    Posted p{};
    ASSERT_TRUE(TheInbox().WaitFor(MsgCameraEvent, &p, std::chrono::seconds(5)));
    EXPECT_EQ(tesvik_get_state(h), 3);
    EXPECT_LT(tesvik_frame_counts(h).delivered, uint64_t(N));
    tesvik_free(h);
    EXPECT_EQ(tesvik_file(0, 1, nullptr), 0u);
}

// Seeking puts the frame at the asked position next, also after the end; a paused file holds
// its place and runs on from it; positions outside the file are limited to it.
TEST_F(FileSourceTest, SeekPauseAndRunOn)
{
    constexpr int W = 20, H = 12, N = 16, Fps = 40;
    const fs::path file = dir / "seek.mkv";
    ASSERT_TRUE(WriteVideo(file, AV_CODEC_ID_FFV1, AV_PIX_FMT_BGR0, W, H, N, Fps));
    const std::vector<cv::Mat> peer = PeerFrames(file);
    ASSERT_EQ(peer.size(), size_t(N));
    const std::u16string path = Wide(file);
    const TesvikHandle h = tesvik_file(0, 3, path.c_str());
    ASSERT_NE(h, 0u);
    auto frameAt = [&](int i) { return int64_t(i) * 10000000 / Fps; };

    struct Case {
        int64_t position;
        int frame;
    };
    const Case cases[] = {
        {frameAt(9), 9}, {frameAt(2), 2}, {frameAt(0), 0}, {-500, 0}, {frameAt(N - 1), N - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ASSERT_EQ(tesvik_put_pos(h, c.position), 0);
        ASSERT_EQ(tesvik_step(h), 0);
        const TesvikFramePtr f = tesvik_take_frame(h);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(Same(AsMat(*f), peer[size_t(c.frame)]));
        EXPECT_EQ(tesvik_get_pos(h), frameAt(c.frame));
    }

    // Run from frame 3, pause, and run on to the end: every frame after 3 arrives once.
    ASSERT_EQ(tesvik_put_pos(h, frameAt(3)), 0);
    const uint64_t before = tesvik_frame_counts(h).delivered;
    TheInbox().Clear();
    ASSERT_EQ(tesvik_put_state(h, 1), 0);
    EXPECT_EQ(tesvik_get_state(h), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    ASSERT_EQ(tesvik_put_state(h, 2), 0);
    EXPECT_EQ(tesvik_get_state(h), 2);
    const uint64_t held = tesvik_frame_counts(h).delivered;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(tesvik_frame_counts(h).delivered, held);
    ASSERT_EQ(tesvik_put_state(h, 1), 0);
    Posted p{};
    ASSERT_TRUE(TheInbox().WaitFor(MsgCameraEvent, &p, std::chrono::seconds(5)));
    EXPECT_EQ(p.wParam, 0x01u);
    EXPECT_EQ(tesvik_frame_counts(h).delivered - before, uint64_t(N - 3));
    EXPECT_TRUE(Same(AsMat(*tesvik_take_frame(h)), peer.back()));

    // Stopped at the end, a seek and a step show that frame and leave the file paused there.
    EXPECT_EQ(tesvik_get_state(h), 3);
    ASSERT_EQ(tesvik_put_pos(h, frameAt(5)), 0);
    ASSERT_EQ(tesvik_step(h), 0);
    EXPECT_EQ(tesvik_get_state(h), 2);
    EXPECT_TRUE(Same(AsMat(*tesvik_take_frame(h)), peer[5]));
    ASSERT_EQ(tesvik_step(h), 0);
    EXPECT_TRUE(Same(AsMat(*tesvik_take_frame(h)), peer[6]));
    EXPECT_EQ(tesvik_put_state(h, 7), int32_t(0x80070057u));
    tesvik_free(h);
    EXPECT_EQ(tesvik_put_pos(h, 0), int32_t(0x8000FFFFu));
}

} // namespace

// Seeking: a position inside the file shows that frame next (every frame of a raw file is a
// key frame); positions beyond either end go to the last or the first frame.
TEST_F(FileSourceTest, SeekGoesToThePositionAndClampsOutside)
{
    constexpr int W = 16, H = 8, N = 10;
    const fs::path file = dir / "seek.avi";
    ASSERT_TRUE(WriteVideo(file, AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_BGR24, W, H, N, 25));
    const std::vector<cv::Mat> peer = PeerFrames(file);
    ASSERT_EQ(peer.size(), size_t(N));
    const std::u16string path = Wide(file);
    const TesvikHandle h = tesvik_file(0, 55, path.c_str());
    ASSERT_NE(h, 0u);
    struct Case {
        int64_t position;
        int frame; // the frame shown next
    } cases[] = {
        {6 * 10000000LL / 25, 6}, {-5, 0}, {3 * 10000000LL / 25, 3}, {int64_t(1) << 60, N - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ASSERT_EQ(tesvik_put_pos(h, c.position), 0);
        ASSERT_EQ(tesvik_step(h), 0);
        const TesvikFramePtr f = tesvik_take_frame(h);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(Same(AsMat(*f), peer[size_t(c.frame)]));
        EXPECT_EQ(tesvik_get_pos(h), int64_t(c.frame) * 10000000 / 25);
    }
    ASSERT_EQ(tesvik_put_pos(h, 0), 0);
    EXPECT_EQ(tesvik_step(h), 0) << "plays again from the start";
    tesvik_free(h);
    EXPECT_NE(tesvik_put_pos(h, 0), 0) << "no source";
}
