// FrameTrailer: the bytes some cameras append to each frame, with sequence number and time stamp.
#pragma once

#include <cstdint>
#include <span>

namespace pelmora {

// Bits of a frame's info flags set by a stamped trailer.
constexpr uint32_t kFrameHasSequence = 0x1;
constexpr uint32_t kFrameHasTimestamp = 0x2;

// Where a model keeps its stamp, counted back from the end of the frame.
struct TrailerLayout {
    uint32_t size = 0;            // bytes after the pixels
    bool stamped = false;         // carries sequence number and time stamp
    uint32_t sequenceFromEnd = 0; // uint32, little-endian
    uint32_t timeFromEnd = 0;     // uint64, little-endian
    double timeDivisor = 1.0;     // raw count / divisor = time stamp
};

// The layout of a model whose frames carry no trailer.
inline constexpr TrailerLayout kNoTrailer{0, false, 0, 0, 1.0};

struct FrameStamp {
    uint32_t flags = 0;
    uint32_t sequence = 0;
    uint64_t timestamp = 0;
};

// Reads the stamp of a frame of `frame.size()` bytes (pixels and trailer). A
// layout whose fields would lie outside the frame is refused (false, stamp
// untouched); an unstamped layout gives true with no flags.
bool ReadTrailer(const TrailerLayout& layout, std::span<const uint8_t> frame, FrameStamp& stamp);
// Writes sequence number and raw time count into a frame's trailer (the
// emulated camera's side); false when they do not fit.
bool WriteTrailer(const TrailerLayout& layout, std::span<uint8_t> frame, uint32_t sequence,
                  uint64_t rawTime);

} // namespace pelmora
