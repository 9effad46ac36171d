// Focus positions, micrometres, zoom and the value dialogs' parsing.
#include "camerapane/FocusValues.h"

#include "camerapane/ExposureTimeText.h"
#include "platform/i18n/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

int32_t MulDivRound(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    // The product of two 32-bit values fits in 64 bits, so it cannot overflow before the division.
    // llround takes halves away from zero: 5 * 1 / 2 gives 3, and -5 * 1 / 2 gives -3.
    const long double q = static_cast<long double>(int64_t(a) * int64_t(b)) / c;
    return int32_t(std::llround(q));
}

QString FocusMillimetreText(const FocusRange& r, int32_t position)
{
    if (r.maximum <= r.minimum)
        return QString();
    // Linear interpolation between the range's ends: with positions 0..1000 over 0..2000 µm,
    // position 250 is 500 µm and reads 0.50mm.
    double x = r.minimumMicrons + double(r.maximumMicrons - r.minimumMicrons) *
                                      double(position - r.minimum) / double(r.maximum - r.minimum);
    // Anything nearer to zero than 5 µm becomes plain zero, as a small negative value could
    // otherwise show as a negative zero at two decimals.
    if (std::fabs(x) < 5)
        x = 0;
    return FormatDecimal(x / 1000.0, 2) + QStringLiteral("mm");
}

int32_t MicronsOfPosition(const FocusRange& r, int32_t p)
{
    // The two end tests also catch every p when minimum equals maximum, so MulDivRound is not
    // reached with a zero divisor.
    if (p <= r.minimum)
        return r.minimumMicrons;
    if (p >= r.maximum)
        return r.maximumMicrons;
    return r.minimumMicrons +
           MulDivRound(p - r.minimum, r.maximumMicrons - r.minimumMicrons, r.maximum - r.minimum);
}

// Inverse of MicronsOfPosition up to rounding: with positions 0..100 over 0..1000 µm, 994 µm gives
// position 99, which converts back to 990 µm.
int32_t PositionOfMicrons(const FocusRange& r, int32_t v)
{
    if (v <= r.minimumMicrons)
        return r.minimum;
    if (v >= r.maximumMicrons)
        return r.maximum;
    return r.minimum + MulDivRound(v - r.minimumMicrons, r.maximum - r.minimum,
                                   r.maximumMicrons - r.minimumMicrons);
}

QString ZoomText(int32_t tenths)
{
    return QStringLiteral("%1%2%3X")
        .arg(tenths / 10)
        .arg(WrittenDecimalSeparator())
        .arg(std::abs(tenths % 10));
}

QString MillimetreText(int32_t microns)
{
    return FormatDecimal(microns / 1000.0, 2) + QStringLiteral("mm");
}

namespace {

FocusInput Refused(const char* key)
{
    return {false, 0, QString::fromLatin1(key)};
}

// A decimal fraction scaled and truncated, within the range.
FocusInput ParseScaled(const QString& text, double scale, int32_t minimum, int32_t maximum)
{
    double number = 0;
    if (ParseDoubleText(text, number) != NumberTextState::Ok)
        return Refused("ids_inputv");
    // A typed 1.001 is 1001 µm, not the 1000.9999… its binary form would truncate to.
    const double scaled = std::trunc(number * scale + std::copysign(1e-6, number));
    // Written as a negated test so that NaN, which fails every comparison, is refused too. It runs
    // on the double, before the cast, because a huge value would not fit in int32_t.
    if (!(scaled >= minimum && scaled <= maximum))
        return Refused("ids_outofrange");
    return {true, int32_t(scaled), QString()};
}

} // namespace

FocusInput ParseMillimetres(const QString& text, int32_t minimumMicrons, int32_t maximumMicrons)
{
    return ParseScaled(text, 1000.0, minimumMicrons, maximumMicrons);
}

FocusInput ParseZoom(const QString& text, int32_t minimum, int32_t maximum)
{
    // Limits and result are in tenths, and further digits are cut off: "2.55" gives 25.
    return ParseScaled(text, 10.0, minimum, maximum);
}

FocusInput ParseFocusSteps(const QString& text, int32_t minimum, int32_t maximum)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    // Empty text, fractions such as "1.5" and numbers beyond 32 bits all fail in toInt, so they
    // get this message rather than the range one.
    if (!ok)
        return Refused("ids_integerinvalid");
    if (value < minimum || value > maximum)
        return Refused("ids_outofrange");
    return {true, value, QString()};
}

int32_t MotorStepTarget(int32_t position, int32_t d, int32_t minimum, int32_t maximum)
{
    // Summed in 64 bits so that a large step cannot overflow before the limits are applied; from
    // 950, a step of 100 with maximum 1000 ends at 1000.
    int64_t target = int64_t(position) + d;
    if (target < minimum)
        target = minimum;
    if (target > maximum)
        target = maximum;
    return int32_t(target);
}

int32_t RepeatPeriodMs(int32_t speed)
{
    if (speed < 0)
        return 250;
    // Higher speeds shorten the period: 0 gives 10000 / 25 = 400 ms, and 31 or more gives 10000 /
    // 335 = 29 ms. The divisor is at least 25 because negative speeds have already returned.
    return 10000 / (std::min(speed, 31) * 10 + 25);
}
