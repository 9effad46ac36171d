// DiscoveryWire: the discovery request and the camera's answer, encoded and decoded.
#pragma once

#include "sdk/device/gige/GCamInfo.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pelmora::gige {

constexpr uint16_t kDiscoveryPort = 59018;
// Every host datagram shorter than this goes out zero-padded to it.
constexpr size_t kMinDatagram = 30;
// What the engine reads of one datagram on an adapter or command socket.
constexpr size_t kMaxControlDatagram = 1500;

// Entry sizes of the answer's lists.
constexpr size_t kTrailerItemBytes = 4;
constexpr size_t kResolutionBytes = 18;
constexpr size_t kCapabilityBytes = 16;

// The 30-byte request: "X", "W", 0, "B" and zeros.
std::vector<uint8_t> EncodeDiscoveryRequest();

// True for a datagram of at least 4 bytes that begins "X", "W", any byte, "B"
// (a discovery request or answer); the answer's body follows those 4 bytes.
bool IsDiscoveryDatagram(std::span<const uint8_t> datagram);

// The camera id an answer's body begins with (after its kind byte), when the
// counted text's size and length are consistent; empty otherwise.
std::string DiscoveryKey(std::span<const uint8_t> body);

enum class AnswerParse {
    Ok,
    NotKind1, // only kind 1 answers are read
    Invalid,  // a field or a list does not fit, or a list's entries overrun it
    BadMagic, // read to the end, but it does not end "XW"
};

// Reads an answer's body into `out`. A list's entries must lie inside the
// list's own byte length; the answer is refused otherwise.
AnswerParse ParseDiscoveryAnswer(std::span<const uint8_t> body, GCamInfo& out);

// The whole answer datagram for a description (the emulated camera's side).
// Texts longer than 255 bytes and lists longer than 255 entries are cut.
std::vector<uint8_t> EncodeDiscoveryAnswer(const GCamInfo& info);

} // namespace pelmora::gige
