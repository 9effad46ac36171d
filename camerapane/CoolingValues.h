// Values of the cooling panel: the TEC target typed in the user's temperature unit, its
// display, the TEC power read-out and the target caption with its unit.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The TEC target's valid range in tenths of a degree Celsius.
inline constexpr int32_t TecTargetMinimum = -300;
inline constexpr int32_t TecTargetMaximum = 400;

// A typed target: Empty (nothing to do), Invalid (not a number), OutOfRange, or Ok with the
// value in tenths of a degree Celsius, truncated toward zero.
struct TecTargetInput {
    enum class State { Empty, Invalid, OutOfRange, Ok };
    State state = State::Empty;
    int32_t tenths = 0;
};
TecTargetInput ParseTecTarget(const QString& text, bool celsius);

// The range's ends in the user's unit, for the out-of-range message: -30 and 40 (Celsius) or
// -22 and 104 (Fahrenheit).
double TecLimitLow(bool celsius);
double TecLimitHigh(bool celsius);

// A target in tenths of a degree Celsius as the edit shows it, in the user's unit, with one
// decimal ("-10.0", "14.0").
QString TecTargetText(int32_t tenths, bool celsius);

// The power read-out of a switchable TEC from its voltage and the highest voltage: "%.1f%%"
// of the share, capped at 100; nothing when the highest voltage is not positive (the text is
// then left as it was).
std::optional<QString> TecPowerText(int32_t voltage, int32_t maximumVoltage);

// The caption with "(unit)" put just before its last colon; a caption without a colon is
// given back unchanged.
QString CaptionWithUnit(const QString& caption, const QString& unit);
