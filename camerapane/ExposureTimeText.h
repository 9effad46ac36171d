// Display texts of exposure times (microseconds), and the number parsing the value dialogs
// share.
#pragma once

#include <QString>

#include <cstdint>

// "12.345ms", "1m30s500ms", "1h11m34s967.295ms", with the program's decimal separator.
QString FormatExposureTime(uint32_t microseconds);
// The fixed-field form ("1m30s500.000ms") used to size the value buttons.
QString FormatExposureTimeFixed(uint32_t microseconds);

// A number typed into an unsigned 16-bit field: empty reads as 0; characters after the
// number make it unusable. Values beyond 16 bits are refused rather than cut to their low
// bits. ok is false when the text is not usable; outOfRange is set when it was a number
// too large for 16 bits.
struct UShortParse {
    bool ok = false;
    bool outOfRange = false;
    uint16_t value = 0;
};
UShortParse ParseUShortText(const QString& text, int radix);

// A decimal number of the exposure dialogs as the user types it (ParseDecimal; trimmed; empty
// and trailing characters told apart).
enum class NumberTextState { Empty, Invalid, Ok };
NumberTextState ParseDoubleText(const QString& text, double& value);
NumberTextState ParseULongText(const QString& text, uint64_t& value);
