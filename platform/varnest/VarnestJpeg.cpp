// JPEG files of stills: BGR rows to full-range YUV 4:2:0, then libavcodec's JPEG encoder.
#include "platform/varnest/VarnestJpeg.h"
#include "platform/varnest/VarnestCamera.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace {

// The avcodec and avutil free functions want the address of a pointer and null it, so these
// deleters pass their own by-value copy. With them each early return below releases what was
// allocated so far.
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScaleDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

} // namespace

std::vector<uint8_t> VarnestEncodeJpeg(const uint8_t* rows, int32_t width, int32_t height)
{
    if (!rows || width <= 0 || height <= 0)
        return {};
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec)
        return {};
    std::unique_ptr<AVCodecContext, CodecDeleter> ctx(avcodec_alloc_context3(codec));
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    if (!ctx || !frame || !packet)
        return {};
    ctx->width = width;
    ctx->height = height;
    ctx->pix_fmt = AV_PIX_FMT_YUVJ420P;
    ctx->time_base = AVRational{1, 25};
    // A fixed high quality (qscale 2) for every still.
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    // The quality is in lambda units, so the quantiser is multiplied up; the frame below repeats
    // the value because in fixed-scale mode the encoder takes it from the frame.
    ctx->global_quality = FF_QP2LAMBDA * 2;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0)
        return {};
    frame->format = ctx->pix_fmt;
    frame->width = width;
    frame->height = height;
    frame->quality = ctx->global_quality;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return {};
    std::unique_ptr<SwsContext, ScaleDeleter> scale(
        sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, AV_PIX_FMT_YUVJ420P,
                       SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scale)
        return {};
    const int64_t stride = VarnestStride24(width);
    // Bottom-up rows: start at the top row, stored last, and walk backwards.
    const uint8_t* src[4] = {rows + (height - 1) * stride, nullptr, nullptr, nullptr};
    // The negative stride makes the scaler step backwards. With width 5 and height 3 a row takes
    // 16 bytes (15 of pixels, 1 of padding), so reading starts at offset 32 and goes on to 16 and
    // 0.
    const int srcStride[4] = {-int(stride), 0, 0, 0};
    if (sws_scale(scale.get(), src, srcStride, 0, height, frame->data, frame->linesize) != height)
        return {};
    // The null frame tells the encoder that no more input follows, so the loop below can drain it
    // until it reports the end.
    if (avcodec_send_frame(ctx.get(), frame.get()) < 0 ||
        avcodec_send_frame(ctx.get(), nullptr) < 0)
        return {};
    std::vector<uint8_t> out;
    while (avcodec_receive_packet(ctx.get(), packet.get()) == 0) {
        out.insert(out.end(), packet->data, packet->data + packet->size);
        av_packet_unref(packet.get());
    }
    // Empty when the encoder gave no packet, which callers read as failure.
    return out;
}
