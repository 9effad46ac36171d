// A frame the capture library hands to the program: 24-bit BGR rows, shared read-only. Frames
// kept for captures in another format say so: 48-bit BGR rows of 16-bit samples, or the
// camera's raw mosaic (one 8- or 16-bit sample a site, rows packed).
#pragma once

#include "platform/tesvik/FramePixelAllocator.h"

#include <cstdint>
#include <memory>
#include <vector>

struct TesvikFrame {
    int32_t width = 0;
    int32_t height = 0;
    int64_t stride = 0;  // bytes per row, a multiple of 4
    bool topDown = true; // the first row is the picture's top row
    uint32_t sequence = 0;
    uint64_t timestamp = 0; // microseconds, as the source stamps it
    uint32_t flag = 0;      // 0x8000 still image
    int32_t bitCount = 24;  // 24, 48, or raw: 8 or 16 bits a site
    uint32_t bitDepth = 8;  // significant bits of a sample
    uint32_t fourcc = 0;    // raw frames: the mosaic's code
    bool mono = false;      // a picture of a monochrome camera: its three samples are equal
    FramePixels pixels;

    const uint8_t* row(int32_t y) const { return pixels.data() + int64_t(y) * stride; }
};
using TesvikFramePtr = std::shared_ptr<const TesvikFrame>;

// A pre-processing hook: sees every live frame on the capture thread before anyone else, and
// may change its pixels in place (the window then shows the changed frame).
using TesvikFrameCallback = void (*)(void* context, TesvikFrame* frame);

// Frame in/out: while hooked, each live 24-bit frame (top row first, rows padded to 4 bytes)
// goes to the in callback on the capture thread instead of to the window; the window shows
// what the hooker hands back through the out function with the frame's own arguments.
using TesvikFrameIn = void (*)(void* context, const void* pixels, int32_t width, int32_t height);
using TesvikFrameOut = void (*)(void* returnContext, const void* pixels, int32_t width,
                                int32_t height, const void* result);

// Bytes per row of 24-bit pixels, padded to 4 bytes.
inline int64_t TesvikStride24(int32_t width)
{
    return ((int64_t(width) * 24 + 31) / 32) * 4;
}
