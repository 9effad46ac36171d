/*
 * Turns an input already opened by libavformat into BGR pictures, one at a time. OpenVideoStream
 * has to succeed first, as it picks the stream and creates the decoder, frame and packet the other
 * methods use. Next then feeds packets until a picture lies in the shared frame, and
 * ConvertToBgr24 must run before the following Next replaces it.
 */
#include "platform/videodecode/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int32_t MaxSide = 32768;
// 2^27 is 134,217,728 pixels: 32768 x 4096 just passes, while 32768 x 32768 keeps to the side
// limit and is still refused.
constexpr int64_t MaxPixels = int64_t(1) << 27;

} // namespace

bool VideoSizeAcceptable(int width, int height)
{
    return width > 0 && height > 0 && width <= MaxSide && height <= MaxSide &&
           int64_t(width) * int64_t(height) <= MaxPixels;
}

// Also closes the format context the caller opened. The members start null and these calls accept
// null, so a failed OpenVideoStream needs no cleanup of its own.
VideoDecoder::~VideoDecoder()
{
    sws_freeContext(scale);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
}

bool VideoDecoder::OpenVideoStream()
{
    if (!format || avformat_find_stream_info(format, nullptr) < 0)
        return false;
    const AVCodec* decoder = nullptr;
    stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder)
        return false;
    const AVCodecParameters* par = format->streams[stream]->codecpar;
    if (!VideoSizeAcceptable(par->width, par->height))
        return false;
    codec = avcodec_alloc_context3(decoder);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    return codec && frame && packet && avcodec_parameters_to_context(codec, par) >= 0 &&
           avcodec_open2(codec, decoder, nullptr) >= 0;
}

VideoDecoder::Result VideoDecoder::Next()
{
    for (;;) {
        int r = avcodec_receive_frame(codec, frame);
        if (r == 0)
            return Result::Frame;
        if (r == AVERROR_EOF)
            return Result::End;
        // The decoder wants more input, which is normal until the flush; after it there is nothing
        // left to feed, so the same answer is an error.
        if (r != AVERROR(EAGAIN) || flushed)
            return Result::Error;
        r = av_read_frame(format, packet);
        if (r == AVERROR_EOF) {
            // Drain the pictures the decoder still holds.
            flushed = true;
            avcodec_send_packet(codec, nullptr);
            continue;
        }
        if (r < 0)
            return Result::Error;
        if (packet->stream_index != stream) {
            av_packet_unref(packet);
            continue;
        }
        r = avcodec_send_packet(codec, packet);
        // The decoder holds its own reference to the data, so the packet can be released and
        // reused whatever the result.
        av_packet_unref(packet);
        // A damaged packet loses its picture; anything else ends the input.
        if (r < 0 && r != AVERROR_INVALIDDATA && r != AVERROR(EAGAIN))
            return Result::Error;
    }
}

// The size is checked again because a picture can differ from what the stream announced. dst must
// have room for this picture's rows, not the announced ones.
bool VideoDecoder::ConvertToBgr24(uint8_t* dst, int stride)
{
    const AVFrame* f = frame;
    if (!VideoSizeAcceptable(f->width, f->height) || f->format < 0)
        return false;
    // Reuses the context while size and format stay the same and replaces it when either changes.
    scale = sws_getCachedContext(scale, f->width, f->height, AVPixelFormat(f->format), f->width,
                                 f->height, AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr);
    if (!scale)
        return false;
    uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    return sws_scale(scale, f->data, f->linesize, 0, f->height, planes, strides) == f->height;
}
