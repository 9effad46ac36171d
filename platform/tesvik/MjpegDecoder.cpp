// MjpegDecoder: libavcodec decodes, libswscale turns the planes into BGR rows.
#include "platform/tesvik/MjpegDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

// Turns one JPEG frame at a time into BGR rows: Create opens the codec, then Decode sends it a
// packet, takes the picture back and converts it into the caller's memory. The codec, frame,
// packet and scaler are kept here between calls, so two threads must not decode through one object
// at once. The free calls accept null, so a half-built decoder can be dropped.
struct MjpegDecoder::Impl {
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scale = nullptr;
    ~Impl()
    {
        sws_freeContext(scale);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
    }
};

std::unique_ptr<MjpegDecoder> MjpegDecoder::Create()
{
    const AVCodec* mjpeg = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (!mjpeg)
        return nullptr;
    std::unique_ptr<MjpegDecoder> d(new MjpegDecoder);
    d->m_impl = std::make_unique<Impl>();
    d->m_impl->codec = avcodec_alloc_context3(mjpeg);
    d->m_impl->frame = av_frame_alloc();
    d->m_impl->packet = av_packet_alloc();
    if (!d->m_impl->codec || !d->m_impl->frame || !d->m_impl->packet ||
        avcodec_open2(d->m_impl->codec, mjpeg, nullptr) < 0)
        return nullptr;
    return d;
}

MjpegDecoder::~MjpegDecoder() = default;

bool MjpegDecoder::Decode(const uint8_t* data, size_t size, int32_t width, int32_t height,
                          uint8_t* dst, int64_t dstStride)
{
    Impl& m = *m_impl;
    if (!data || size == 0 || size > size_t(INT32_MAX))
        return false;
    av_packet_unref(m.packet);
    // The packet borrows the device's buffer for this call only.
    m.packet->data = const_cast<uint8_t*>(data);
    m.packet->size = int(size);
    if (avcodec_send_packet(m.codec, m.packet) < 0)
        return false;
    if (avcodec_receive_frame(m.codec, m.frame) < 0)
        return false;
    const AVFrame* f = m.frame;
    // Checked before converting, because the caller's memory is laid out for the expected size.
    if (f->width != width || f->height != height)
        return false;
    // Returns the same context while size and format stay the same, otherwise frees it and makes
    // another, so the result must be stored back.
    m.scale = sws_getCachedContext(m.scale, f->width, f->height, AVPixelFormat(f->format), width,
                                   height, AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr);
    if (!m.scale)
        return false;
    uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
    int strides[4] = {int(dstStride), 0, 0, 0};
    // The scaler returns the number of rows written.
    return sws_scale(m.scale, f->data, f->linesize, 0, f->height, planes, strides) == height;
}
