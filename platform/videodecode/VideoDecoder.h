#pragma once
// One video stream of an input opened by libavformat: decoded by libavcodec, each picture
// converted to BGR rows by libswscale. The capture library's file and URL sources and the
// network-camera library both read their video through it.

#include <cstdint>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// Pictures larger than this are refused before anything is allocated for them.
bool VideoSizeAcceptable(int width, int height);

struct VideoDecoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scale = nullptr;
    int stream = -1;
    bool flushed = false;

    VideoDecoder() = default;
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;
    ~VideoDecoder();

    // After avformat_open_input: finds the best video stream, checks its size and opens its
    // decoder. False leaves nothing half-open that the destructor would not free.
    bool OpenVideoStream();

    enum class Result { Frame, End, Error };

    // The next picture of the video stream into frame; End once the decoder is drained.
    Result Next();

    // The current picture as 24-bit BGR rows, `stride` bytes apart (negative: bottom-up, with
    // dst at the last row). False for a picture of a refused size or a failed conversion.
    bool ConvertToBgr24(uint8_t* dst, int stride);
};
