// A viewer of a broadcast, run by the broadcast test as a process of its own: opens the stream
// with FFmpeg, decodes frames and writes the last one as a binary PPM.
// Usage: broadcast_receiver <url> <frames> <out.ppm>; prints "<frames> <width> <height> <rate>",
// the rate being the frames a second the stream declares (its stream's real base rate).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const int wanted = std::atoi(argv[2]);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "rtsp_transport", "tcp", 0);
    av_dict_set(&options, "timeout", "10000000", 0);
    AVFormatContext* format = nullptr;
    const int opened = avformat_open_input(&format, argv[1], nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 3;
    }
    if (avformat_find_stream_info(format, nullptr) < 0)
        return 4;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0)
        return 5;
    const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar);
    if (!codec || avcodec_open2(decoder, codec, nullptr) < 0)
        return 6;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int decoded = 0, packets = 0;
    while (decoded < wanted && packets < 5000 && av_read_frame(format, packet) >= 0) {
        ++packets;
        if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) >= 0)
            while (decoded < wanted && avcodec_receive_frame(decoder, frame) >= 0)
                ++decoded;
        av_packet_unref(packet);
    }
    if (decoded == 0)
        return 7;
    const int w = frame->width, h = frame->height;
    SwsContext* scale = sws_getContext(w, h, AVPixelFormat(frame->format), w, h, AV_PIX_FMT_RGB24,
                                       SWS_POINT, nullptr, nullptr, nullptr);
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    uint8_t* dst[1] = {rgb.data()};
    int dstStride[1] = {w * 3};
    sws_scale(scale, frame->data, frame->linesize, 0, h, dst, dstStride);
    if (FILE* out = std::fopen(argv[3], "wb")) {
        std::fprintf(out, "P6\n%d %d\n255\n", w, h);
        std::fwrite(rgb.data(), 1, rgb.size(), out);
        std::fclose(out);
    }
    const AVRational rate = format->streams[stream]->r_frame_rate;
    std::printf("%d %d %d %.3f\n", decoded, w, h, rate.den > 0 ? av_q2d(rate) : 0.0);
    sws_freeContext(scale);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return decoded >= wanted ? 0 : 8;
}
