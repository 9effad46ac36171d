// The rules of the ST4 guiding dialog: the pulse duration as stored and as typed.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace St4Guide {
inline constexpr uint32_t MinDuration = 100;   // milliseconds
inline constexpr uint32_t MaxDuration = 60000; // milliseconds
inline constexpr uint32_t DefaultDuration = 2000;
inline constexpr uint32_t Stop = 4; // the direction that ends every pulse
} // namespace St4Guide

// Settings\St4DlgDuration as the dialog starts with it: clamped to 100..60000.
uint32_t St4DurationFromProfile(int32_t stored);
// The duration edit's text: an unsigned decimal number in 100..60000 (blanks around it are
// ignored), else nothing.
std::optional<uint32_t> ParseSt4Duration(const QString& text);
