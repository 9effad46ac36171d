// Numeric edit rules, in the C runtime's locale as the numbers are typed.
#include "analysis/NumEditRules.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

char DecimalPoint()
{
    const lconv* conv = std::localeconv();
    return conv && conv->decimal_point && conv->decimal_point[0] ? conv->decimal_point[0] : '.';
}

} // namespace

int32_t ValidateNumberText(const QString& text, float minimum, float maximum, float* value)
{
    if (text.size() == 1 && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')))
        return NUM_LONE_SIGN;
    const QByteArray bytes = text.toLocal8Bit();
    float number = 0;
    char rest[2] = {};
    // One number and nothing after it: a second conversion means trailing characters.
    const int read = std::sscanf(bytes.constData(), "%f%1s", &number, rest);
    if (read != 1 || !std::isfinite(number))
        return NUM_NOT_A_NUMBER;
    if (number > maximum || number < minimum)
        return NUM_OUT_OF_RANGE;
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
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%G", double(x));
    const char* point = std::strchr(buffer, DecimalPoint());
    if (!point)
        return decimals;
    size_t digits = 0;
    for (const char* p = point + 1; *p >= '0' && *p <= '9'; ++p)
        ++digits;
    return uint8_t(std::max<size_t>(decimals, digits));
}

QString NumFormatString(uint8_t decimals)
{
    return QStringLiteral("%.%1f").arg(decimals);
}

QString FormatNumber(float x, uint8_t decimals)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", int(decimals), double(x));
    return QString::fromLocal8Bit(buffer);
}

float NumChangeBy(float value, int n, float delta, float minimum, float maximum)
{
    float next = value + float(n) * delta;
    if (next > maximum)
        next = maximum;
    if (next < minimum)
        next = minimum;
    return next;
}

int NumSpinPosition(int pos, int delta)
{
    if (pos <= delta || pos >= NumSpinRange - delta)
        return NumSpinRest;
    return pos;
}
