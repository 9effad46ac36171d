// Video files and the loopback HTTP server of the stream tests.
#include "StreamFixture.h"

#include <opencv2/videoio.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

// Each step runs only while ok holds, and every path after the context is allocated falls through
// to the same cleanup, whose free functions accept null pointers.
bool WriteRawVideo(const std::filesystem::path& path, int width, int height, int frames, int fps)
{
    AVFormatContext* out = nullptr;
    // With no format named, FFmpeg picks the container from the extension of the path.
    if (avformat_alloc_output_context2(&out, nullptr, nullptr, path.c_str()) < 0)
        return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
    AVStream* stream = avformat_new_stream(out, nullptr);
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = codec && stream && ctx && frame && packet;
    if (ok) {
        ctx->width = width;
        ctx->height = height;
        ctx->pix_fmt = AV_PIX_FMT_BGR24;
        // One tick is one frame, so the frame number serves as its timestamp: at 25 fps, frame 50
        // is shown at 2 seconds.
        ctx->time_base = AVRational{1, fps};
        ctx->framerate = AVRational{fps, 1};
        ok = avcodec_open2(ctx, codec, nullptr) >= 0 &&
             avcodec_parameters_from_context(stream->codecpar, ctx) >= 0;
        stream->time_base = ctx->time_base;
        ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
             avformat_write_header(out, nullptr) >= 0;
    }
    // Writes out the packets the encoder has ready. A nonzero receive result ends the loop, as
    // when the encoder wants more input or is fully flushed; a failed write returns false.
    auto drain = [&] {
        while (avcodec_receive_packet(ctx, packet) == 0) {
            // Writing the header may change the stream's time base, so timestamps are converted
            // from the encoder's units for each packet.
            av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(out, packet) < 0)
                return false;
        }
        return true;
    };
    for (int i = 0; ok && i < frames; ++i) {
        // The unref at the end of each round clears these fields along with the buffer, so they
        // are set again for every frame.
        frame->format = AV_PIX_FMT_BGR24;
        frame->width = width;
        frame->height = height;
        ok = av_frame_get_buffer(frame, 0) >= 0 && av_frame_make_writable(frame) >= 0;
        for (int y = 0; ok && y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Rows are stepped by linesize, which may exceed width * 3 because of padding. The
                // values below wrap at 256: x = 40 in frame 0 gives 280, stored as 24.
                uint8_t* p = frame->data[0] + y * frame->linesize[0] + x * 3;
                p[0] = uint8_t(x * 7 + i * 13);
                p[1] = uint8_t(y * 5 + i * 3);
                p[2] = uint8_t(x + y * 3 + i * 29);
            }
        frame->pts = i;
        ok = ok && avcodec_send_frame(ctx, frame) >= 0 && drain();
        av_frame_unref(frame);
    }
    // A null frame tells the encoder that input has ended, so held-back packets come out. The
    // trailer must follow the last packet and precede the closing of the file.
    ok = ok && avcodec_send_frame(ctx, nullptr) >= 0 && drain() && av_write_trailer(out) >= 0;
    if (out && out->pb)
        avio_closep(&out->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    avformat_free_context(out);
    return ok;
}

std::vector<cv::Mat> PeerFrames(const std::filesystem::path& path)
{
    std::vector<cv::Mat> frames;
    cv::VideoCapture capture(path.string(), cv::CAP_FFMPEG);
    cv::Mat m;
    // Copying a Mat shares its pixels, and the next read may reuse that buffer, so each frame is
    // cloned. A file that can't be opened gives an empty vector.
    while (capture.isOpened() && capture.read(m))
        frames.push_back(m.clone());
    return frames;
}

uint16_t ClosedLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    // The zeroed port asks the system to choose a free one, which getsockname then reports. The
    // socket never listens, and 0 is returned on failure.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    uint16_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

LoopbackHttpServer::LoopbackHttpServer(std::filesystem::path file) : m_file(std::move(file))
{
    m_listen = socket(AF_INET, SOCK_STREAM, 0);
    if (m_listen < 0)
        return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 ||
        listen(m_listen, 4) < 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) < 0) {
        close(m_listen);
        m_listen = -1;
        return;
    }
    m_port = ntohs(addr.sin_port);
    // The thread starts last, when the port is known and the socket already listens, so a client
    // may connect as soon as the constructor returns.
    m_thread = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The flag must be set before the join, or Serve would not leave its loop. The listening
    // socket is closed only after the thread has stopped polling it.
    m_quit = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0)
        close(m_listen);
}

std::string LoopbackHttpServer::url() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/" + m_file.filename().string();
}

// Serves one client at a time. The file is read once at the start, and each reply carries all of
// it, whatever path or range was requested.
void LoopbackHttpServer::Serve()
{
    std::ifstream in(m_file, std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!m_quit) {
        pollfd p{m_listen, POLLIN, 0};
        // The 50 ms limit lets an idle server notice m_quit.
        if (poll(&p, 1, 50) <= 0)
            continue;
        const int client = accept(m_listen, nullptr, nullptr);
        if (client < 0)
            continue;
        // Read the request head, then answer with the whole file.
        std::string request;
        char buffer[1024];
        // The blank line ending the head may be split between two reads, so the whole text so far
        // is searched. After a second of silence or a closed connection, the reply is attempted
        // anyway.
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd c{client, POLLIN, 0};
            if (poll(&c, 1, 1000) <= 0)
                break;
            const ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, size_t(n));
        }
        ++m_requests;
        const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: video/x-msvideo\r\n"
                                 "Content-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
        std::string reply = head + body;
        size_t sent = 0;
        while (sent < reply.size() && !m_quit) {
            // send may take only part of the data, so the loop continues from the offset reached.
            // MSG_NOSIGNAL turns a client's early disconnect into an error instead of a SIGPIPE
            // that would end the test process.
            const ssize_t n = send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += size_t(n);
        }
        close(client);
    }
}
