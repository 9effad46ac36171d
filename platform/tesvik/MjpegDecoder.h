// MjpegDecoder: the JPEG frames of MJPEG video devices to 24-bit BGR rows, through FFmpeg.
#pragma once

#include <cstdint>
#include <memory>

class MjpegDecoder {
public:
    // Null when FFmpeg has no MJPEG decoder.
    static std::unique_ptr<MjpegDecoder> Create();
    ~MjpegDecoder();
    MjpegDecoder(const MjpegDecoder&) = delete;
    MjpegDecoder& operator=(const MjpegDecoder&) = delete;

    // Decodes one frame of the expected size into dst; false for a damaged frame or another
    // size (the frame is then dropped).
    bool Decode(const uint8_t* data, size_t size, int32_t width, int32_t height, uint8_t* dst,
                int64_t dstStride);

private:
    MjpegDecoder() = default;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
