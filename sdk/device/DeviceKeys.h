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

// Update-file scrambler: key(i) = kScramble[i % 16] ^ low byte of (i * kScrambleStep + (i >> 8)).
constexpr uint8_t kScramble[16] = {0x3B, 0xA7, 0x5E, 0x11, 0xC9, 0x64, 0xF2, 0x08,
                                   0x9D, 0x4A, 0xE3, 0x76, 0x2F, 0xB1, 0x58, 0xD0};
constexpr uint32_t kScrambleStep = 0x9D;

} // namespace pelmora::keys
