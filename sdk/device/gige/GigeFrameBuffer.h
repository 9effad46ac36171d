// GigeFrameBuffer: the part of a camera object's front buffer that the GigE device fills with a
// frame.
#pragma once

#include "sdk/device/ICam.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace pelmora::gige {

// The frame information record in the layout the camera object hands to
// callers (40 bytes); the device sets the flag, sequence number, time stamp
// and the transport values of the frame trailer.
struct TransportFrameInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t flag = 0;
    uint32_t sequence = 0;
    uint64_t timestamp = 0;
    uint8_t transport[16] = {}; // bytes 24..39
};
static_assert(sizeof(TransportFrameInfo) == 40);
static_assert(offsetof(TransportFrameInfo, flag) == 8);
static_assert(offsetof(TransportFrameInfo, timestamp) == 16);
static_assert(offsetof(TransportFrameInfo, transport) == 24);

// Flag bits set from the frame and its trailer items.
namespace GigeFrameFlag {
constexpr uint32_t Sequence = 0x1;
constexpr uint32_t Timestamp = 0x2; // item kind 0, uint64
constexpr uint32_t Value28 = 0x4;   // item kind 1, uint32 at bytes 28..31
constexpr uint32_t Value32 = 0x8;   // item kind 2, uint16 at bytes 32..33
constexpr uint32_t Value34 = 0x10;  // item kind 3, uint16 at bytes 34..35
constexpr uint32_t Value24 = 0x20;  // item kind 4, uint32 at bytes 24..27
} // namespace GigeFrameFlag

struct GigeFrameBuffer {
    void* owner = nullptr; // the camera object's own front buffer
    uint8_t* data = nullptr;
    uint64_t capacity = 0; // bytes at data
    uint8_t pixelFormat = 0;
    bool roi = false;
    RoiRect rect; // requested rectangle when roi is set
    // Set by the device:
    uint32_t trailerLength = 0;
    TransportFrameInfo info;
};

// The camera object's side of frame delivery: a free front buffer (false:
// none, the frame is dropped) and the notice of a filled or failed one.
using FrontBufferProvider = std::function<bool(GigeFrameBuffer& buffer)>;
using FrameDoneNotice = std::function<void(bool success, GigeFrameBuffer& buffer)>;
// A provided buffer given back unused (its frame never completed). A camera object that has it
// lets frames be received straight into its front buffers while they arrive.
using FrontBufferReturn = std::function<void(GigeFrameBuffer& buffer)>;

} // namespace pelmora::gige
