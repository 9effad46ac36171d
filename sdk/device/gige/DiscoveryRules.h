// DiscoveryRules: which discovery answers make a usable camera, their repairs, and the sizes taken
// from them.
#pragma once

#include "sdk/device/gige/GCamInfo.h"

#include <cstdint>
#include <string>

namespace pelmora::gige {

// The greatest frame a camera may describe. Packet slots, baskets and the raw
// frame buffer are all sized from the camera's own first resolution, so a
// description beyond this is refused before anything is allocated.
constexpr uint64_t kMaxGigeFrameBytes = uint64_t{256} << 20;
// Cameras the engine keeps at once; answers of further cameras are ignored.
constexpr size_t kMaxGigeCameras = 64;
// Resolutions a model record holds.
constexpr size_t kMaxGigeResolutions = 16;

// Model flags with two bytes per raw sample on the stream.
constexpr uint64_t kDeepStreamFlags = 0xF000;
// Model flags whose raw frames take two bytes per pixel in the camera object.
constexpr uint64_t kDeepRawFlags = 0x21800F000;
// Bits 45 and 46 mark a GigE model; an answer with neither gets bit 45.
constexpr uint64_t kGigeModelBit = uint64_t{1} << 45;
constexpr uint64_t kGigeModelMask = uint64_t{3} << 45;

// Repairs an accepted answer in place (model bit, address, id and serial
// defaults, mono Bayer code, trailer items that point past the end); false
// rejects a colour camera that reports the mono code.
bool gige_fix(GCamInfo& info, const std::string& senderText);

enum class Acceptance {
    Accepted,
    NoModel,
    NoResolution,
    NoCapability,
    BadHeaderKind,
    Rejected, // gige_fix refused it
    TooLarge, // the first resolution is empty or beyond kMaxGigeFrameBytes
};
// Checks an answer and, when it is acceptable, repairs it with gige_fix.
Acceptance AcceptCamera(GCamInfo& info, const std::string& senderText);

// Bytes per frame on the stream at the first resolution (w0 x h0, two bytes
// per pixel for deep models), in 64 bits.
uint64_t StreamFrameBytes(const GCamInfo& info);
// The camera object's raw frame size: (h0 + 1) x w0 x 2 + 1024 for deep raw
// models, else (h0 + 1) x w0 + 512; in 64 bits.
uint64_t MaxRawFrameBytes(const GCamInfo& info);
// Packet slots per frame: the stream frame in payloads, rounded up to a
// multiple of 32; 0 when the frame is beyond the limit.
uint32_t PacketSlotsPerFrame(const GCamInfo& info, uint32_t payloadSize);

} // namespace pelmora::gige
