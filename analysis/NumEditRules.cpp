// Numeric edit rules, in the user's notation as the numbers are typed.
#include "analysis/NumEditRules.h"

#include "platform/i18n/NumberText.h"

#include <algorithm>
#include <cmath>

int32_t ValidateNumberText(const QString& text, float minimum, float maximum, float* value)
{
    // Tested before parsing so that a number just begun gets its own code instead of counting as
    // bad text.
    if (text.size() == 1 && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')))
        return NUM_LONE_SIGN;
    const std::optional<double> read = ParseDecimal(text);
    // Narrowed before the checks: a value beyond float's range, such as 1e39, turns infinite and
    // is reported as not a number, not as out of range.
    const float number = read ? float(*read) : 0.0f;
    if (!read || !std::isfinite(number))
        return NUM_NOT_A_NUMBER;
    if (number > maximum || number < minimum)
        return NUM_OUT_OF_RANGE;
    // Written on success alone; after a failure the caller's value is untouched.
    if (value)
        *value = number;
    return NUM_VALID;
}

QString NumValidationMessage(int32_t code)
{
    switch (code) {
    case NUM_OUT_OF_RANGE:
        return QStringLiteral("Given value is out of range.\n");
    case NUM_NOT_A_NUMBER:
        return QStringLiteral("Characters must be a number.\n");
    default:
        return {};
    }
}

uint8_t GrowDecimals(uint8_t decimals, float x)
{
    // Qt's "%G" always writes a point: only the digits after it are counted.
    const QString text = QString::asprintf("%G", double(x));
    const qsizetype point = text.indexOf(u'.');
    if (point < 0)
        return decimals;
    qsizetype digits = 0;
    // Stops at the first non-digit, so an exponent such as E-07 adds no decimals.
    for (qsizetype p = point + 1; p < text.size() && text[p].isDigit(); ++p)
        ++digits;
    return uint8_t(std::max<qsizetype>(decimals, digits));
}

QString NumFormatString(uint8_t decimals)
{
    // Only %1 is replaced: 2 decimals give "%.2f".
    return QStringLiteral("%.%1f").arg(decimals);
}

QString FormatNumber(float x, uint8_t decimals)
{
    return FormatDecimal(double(x), decimals);
}

float NumChangeBy(float value, int n, float delta, float minimum, float maximum)
{
    // A negative n steps down. A step past a limit lands on it: 9.5 plus 1 with maximum 10 gives
    // 10.
    float next = value + float(n) * delta;
    if (next > maximum)
        next = maximum;
    if (next < minimum)
        next = minimum;
    return next;
}

int NumSpinPosition(int pos, int delta)
{
    // With delta 10, positions up to 10 and from 990 on return to rest, while 11 stays.
    if (pos <= delta || pos >= NumSpinRange - delta)
        return NumSpinRest;
    return pos;
}
