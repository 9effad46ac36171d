// The rules of the numeric edit: validation codes, shown decimals, formats and spin steps.
#pragma once

#include <QString>

#include <cstdint>

// Validation results of a numeric text.
enum NumValidation : int32_t {
    NUM_VALID = 0,
    NUM_OUT_OF_RANGE = 1,
    NUM_NOT_A_NUMBER = 2,
    NUM_LONE_SIGN = 3,
};

// "+" or "-" alone is 3; text that is not exactly one finite number as the user types it
// (ParseDecimal, blanks around it allowed) is 2; a number outside min..max is 1; else 0 and value.
int32_t ValidateNumberText(const QString& text, float minimum, float maximum,
                           float* value = nullptr);
// The message a failure shows when errors are shown (codes 1 and 2), else empty.
QString NumValidationMessage(int32_t code);

// The decimals grown to the fraction digits of "%G" of x (never fewer than before).
uint8_t GrowDecimals(uint8_t decimals, float x);
// "%.<decimals>f", the format a value is shown with.
QString NumFormatString(uint8_t decimals);
// x shown with that many decimals.
QString FormatNumber(float x, uint8_t decimals);

// value + n x delta limited to minimum..maximum.
float NumChangeBy(float value, int n, float delta, float minimum, float maximum);

// The spin control's arrows: a position that reaches either end (within one step) returns to
// 50, so the arrows never stop at their range's end. The arrow range is 0..1000.
inline constexpr int NumSpinRange = 1000;
inline constexpr int NumSpinRest = 50;
int NumSpinPosition(int pos, int delta);
