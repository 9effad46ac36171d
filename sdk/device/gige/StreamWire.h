// StreamWire: stream packet headers and the stream's control datagrams, encoded and decoded.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pelmora::gige {

// Header sizes by the description's header kind (0 for any other kind).
constexpr uint32_t HeaderSizeOfKind(uint8_t headerKind)
{
    return headerKind == 0 ? 16 : headerKind == 1 ? 18 : 0;
}
// Kind 1 puts two uninterpreted bytes before the header.
constexpr uint32_t HeaderOffset(uint32_t headerSize)
{
    return headerSize == 18 ? 2 : 0;
}

// Payload bytes per stream packet for an adapter MTU.
constexpr uint32_t PayloadSizeForMtu(uint32_t mtu, uint32_t headerSize)
{
    if (mtu >= headerSize + 8028)
        return 8000;
    if (mtu >= headerSize + 4028)
        return 4000;
    return 1408;
}
// The start datagram's size class: 1 below 4000 payload bytes, 2 below 8000, else 0.
constexpr uint32_t SizeClass(uint32_t payloadSize)
{
    return payloadSize < 4000 ? 1 : payloadSize < 8000 ? 2 : 0;
}

constexpr uint32_t kKeepAliveMs = 500;

struct StreamHeader {
    uint32_t fno = 0;   // frame number, 1 upwards
    uint32_t pno = 0;   // packet number within the frame
    uint32_t total = 0; // packets of the frame
};

// Reads the header of a datagram of `n` bytes: true when n > headerSize and
// the header starts "X", "W". Range checks against the frame are the caller's.
bool DecodeStreamHeader(std::span<const uint8_t> datagram, uint32_t headerSize, StreamHeader& out);
// Writes a header (and the two leading bytes of kind 1) at the datagram's start.
void EncodeStreamHeader(uint8_t* datagram, uint32_t headerSize, const StreamHeader& header);

// Host to camera (each padded to 30 bytes when sent).
std::vector<uint8_t> EncodeStreamStart(uint32_t payloadSize);
std::vector<uint8_t> EncodeStreamStop(uint32_t payloadSize);
std::vector<uint8_t> EncodeStreamAck(uint32_t lastDone, uint32_t intervalMs);
std::vector<uint8_t> EncodeResendRequest(uint32_t fno, uint32_t first, uint32_t last);
// Where the acknowledgement's frame number and interval sit, for keeping a
// prepared acknowledgement up to date.
constexpr size_t kAckFrameOffset = 4;
constexpr size_t kAckIntervalOffset = 8;

// Camera to host: "X", "W", any byte, "A" and the frame number up to which
// the camera has sent everything; at least 12 bytes.
bool DecodeAnnouncement(std::span<const uint8_t> datagram, uint32_t& fno);
std::vector<uint8_t> EncodeAnnouncement(uint32_t fno);

// What a camera reads on its stream port.
enum class StreamControlKind { Ignored, Start, Stop, Ack, Resend };
struct StreamControl {
    StreamControlKind kind = StreamControlKind::Ignored;
    uint32_t a = 0; // start/stop: size class; ack: last delivered; resend: fno
    uint32_t b = 0; // ack: interval; resend: first packet
    uint32_t c = 0; // resend: last packet
};
StreamControl DecodeStreamControl(std::span<const uint8_t> datagram);

} // namespace pelmora::gige
