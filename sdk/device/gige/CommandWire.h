// CommandWire: the command channel's datagrams in both directions, encoded and decoded.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace pelmora::gige {

// The command id of the open request; it goes out as its own datagram kind.
constexpr uint32_t kOpenRequestId = 0x10000000;
constexpr size_t kCommandHeadBytes = 12; // "XW", 0, kind, id or sequence, ...
constexpr size_t kBlockPayloadBytes = 16;

using BlockPayload = std::array<uint32_t, 4>;

// Host to camera.
std::vector<uint8_t> EncodeOpenRequest();
// "X", "W", 0, "P"; id; sequence; then the 16-byte payload.
std::vector<uint8_t> EncodeCommand(uint32_t id, uint32_t sequence, const BlockPayload& payload);
// The same with a byte payload in place of the 16 bytes.
std::vector<uint8_t> EncodeCommandBytes(uint32_t id, uint32_t sequence,
                                        std::span<const uint8_t> bytes);
// The acknowledgement of a camera datagram: its first four bytes with byte 3
// set to "A" (padded to 30 bytes when sent).
std::vector<uint8_t> EncodeAck(std::span<const uint8_t> acknowledged);

// Camera to host.
enum class CameraDatagramKind { Ignored, OpenResponse, Event, Notification, Response };

struct CameraDatagram {
    CameraDatagramKind kind = CameraDatagramKind::Ignored;
    uint32_t sequence = 0; // R
    uint32_t id = 0;       // N, and R when it answers a fire-and-forget command
    int32_t value = 0;     // N, R
    uint32_t event = 0;    // E
    uint32_t eventValue = 0;
    std::span<const uint8_t> data; // R: everything after byte 12
};

// Classifies a datagram read on a command socket; anything short, foreign or
// of another kind is Ignored.
CameraDatagram DecodeCameraDatagram(std::span<const uint8_t> datagram);

std::vector<uint8_t> EncodeOpenResponse();
std::vector<uint8_t> EncodeEvent(uint32_t event, uint32_t value);
std::vector<uint8_t> EncodeNotification(uint32_t id, int32_t value);
// "X", "W", 0, "R"; sequence; id; data (at least 16 bytes: shorter data is
// zero-filled, as the host reads a value from it).
std::vector<uint8_t> EncodeResponse(uint32_t sequence, uint32_t id, std::span<const uint8_t> data);

// What a camera reads from the host on its command port.
enum class HostCommandKind { Ignored, OpenRequest, Command, Ack };

struct HostCommand {
    HostCommandKind kind = HostCommandKind::Ignored;
    uint32_t id = 0;
    uint32_t sequence = 0;
    std::span<const uint8_t> payload; // after the 12-byte head, padding included
    BlockPayload block{};             // the first 16 payload bytes as four values
};
HostCommand DecodeHostCommand(std::span<const uint8_t> datagram);

} // namespace pelmora::gige
