// DeviceKeys: the fixed constants shared with the camera firmware and the update-file tool.
#pragma once

#include <cstdint>

namespace pelmora::keys {

// Every constant that the firmware or the update-file tool must hold too lives
// here and nowhere else, so a key change is one edit. They keep wire formats
// and files compatible; they are not secrets worth protecting.

// Register masking: mask = rotl16(sessionWord ^ kMaskXor, kMaskRotate) ^ kMaskSalt.
constexpr uint16_t kMaskXor = 0x5A3C;
constexpr int kMaskRotate = 5;
constexpr uint16_t kMaskSalt = 0xC3A5;

// Open-time exchange with the camera firmware.
// Self check: IN request, value = session word, index 0, 2 bytes back; the
// device answers kReadyCode (high byte first) once it is ready.
constexpr uint8_t kReqSelfCheck = 0x5C;
constexpr uint16_t kReadyCode = 0xA55A;
// Self check behind the 2630 bridge: IN request, value = session word, index =
// a fresh random word, 4 bytes back: two words (little-endian) from
// BridgeCheckWords.
constexpr uint8_t kReqBridgeCheck = 0x5D;
// Challenge (OUT, 16 bytes) and answer (IN, 16 bytes) request codes are drawn
// at random from these ranges, both ends included.
constexpr uint8_t kChallengeFirst = 0x60;
constexpr uint8_t kChallengeLast = 0x67;
constexpr uint8_t kAnswerFirst = 0x68;
constexpr uint8_t kAnswerLast = 0x6F;
// The bridge's ranges; its challenge range holds its own register write
// (0x51), which a draw must skip.
constexpr uint8_t kBridgeChallengeFirst = 0x50;
constexpr uint8_t kBridgeChallengeLast = 0x57;
constexpr uint8_t kBridgeAnswerFirst = 0x70;
constexpr uint8_t kBridgeAnswerLast = 0x77;

// Answer of the camera firmware: a[i] = (rotl8(c[i] ^ kAuthKey[i], 1 + i % 7)
// + c[(i + 5) % 16]) ^ (i * kAuthStep).
constexpr uint8_t kAuthKey[16] = {0x6E, 0x13, 0xC8, 0x5B, 0x97, 0x2A, 0xF4, 0x31,
                                  0x8D, 0x40, 0xE6, 0x1F, 0x72, 0xB9, 0x05, 0xDC};
constexpr uint8_t kAuthStep = 0x1D;
// Answer of the bridge firmware: each nibble of c[i] through kBridgeSbox, then
// XOR kBridgeKey[(7 i) % 16] and c[15 - i].
constexpr uint8_t kBridgeSbox[16] = {0xC, 0x5, 0x6, 0xB, 0x9, 0x0, 0xA, 0xD,
                                     0x3, 0xE, 0xF, 0x8, 0x4, 0x7, 0x1, 0x2};
constexpr uint8_t kBridgeKey[16] = {0x26, 0x30, 0x9A, 0x4E, 0x71, 0xB3, 0x0C, 0xE5,
                                    0x58, 0xD2, 0x3F, 0x84, 0x1B, 0x67, 0xA9, 0xF0};
// Bridge check words: w0 = rotl16(s ^ r, 3) ^ kBridgeCheckXor,
// w1 = (s * kBridgeCheckMul + r) ^ kBridgeCheckXor (16 bits).
constexpr uint16_t kBridgeCheckXor = 0x2630;
constexpr uint16_t kBridgeCheckMul = 0x9E37;

// Update-file scrambler: key(i) = kScramble[i % 16] ^ low byte of (i * kScrambleStep + (i >> 8)).
constexpr uint8_t kScramble[16] = {0x3B, 0xA7, 0x5E, 0x11, 0xC9, 0x64, 0xF2, 0x08,
                                   0x9D, 0x4A, 0xE3, 0x76, 0x2F, 0xB1, 0x58, 0xD0};
constexpr uint32_t kScrambleStep = 0x9D;

} // namespace pelmora::keys
