// The histogram panel's level range: edits per channel and the packed form of vendor devices.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// Channel index of the level arrays: 0 blue, 1 green, 2 red, 3 grey, 4 the three colours.
inline constexpr int LevelChannelAll = 4;

struct LevelRange {
    std::array<uint16_t, 4> low{0, 0, 0, 0};
    std::array<uint16_t, 4> high{255, 255, 255, 255};
    bool operator==(const LevelRange&) const = default;
};

// The text of a level edit as a level: nothing when it is no number; otherwise clamped to
// 0..255, a value that is negative as a signed 32-bit number giving 0.
std::optional<uint16_t> ParseLevelText(const QString& text);

// Stores an edited low or high level for a channel (0..4) so that low never exceeds high.
void ApplyLevelEdit(LevelRange& range, int channel, bool lowEdit, uint16_t value);

// The low and high level the edits show for a channel; for all colours the smallest low and
// the largest high of channels 0..2.
std::pair<uint16_t, uint16_t> ShownLevels(const LevelRange& range, int channel);

// Four levels as the bytes of one 32-bit vendor property value (element i in bits 8i..8i+7).
uint32_t PackLevels(const std::array<uint16_t, 4>& levels);
std::array<uint16_t, 4> UnpackLevels(uint32_t value);
