// Text forms of measured values.
#include "measure/shapes/ValueFormat.h"

#include "measure/layers/LengthUnit.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "platform/i18n/NumberText.h"

#include <algorithm>
#include <numbers>

// Turns measured values into display text: each form ends in FormatSingle, which hands
// FormatDecimal the value and a digit count held to 0..6, and the right-angle test compares two
// such texts instead of the numbers.
int32_t CurrentPrecision()
{
    return std::clamp(MeasureDefaults.Decimal, 0, 6);
}

QString FormatSingle(double v, int32_t precision)
{
    return FormatDecimal(v, std::clamp(precision, 0, 6));
}

QString FormatSingle(double v)
{
    return FormatSingle(v, CurrentPrecision());
}

QString FormatPointForm(double x, double y)
{
    return QLatin1Char('(') + FormatPairForm(x, y) + QLatin1Char(')');
}

QString FormatPairForm(double a, double b)
{
    return FormatSingle(a) + WrittenListSeparator() + FormatSingle(b);
}

QString FormatListItem(double v)
{
    return FormatSingle(v) + WrittenListSeparator();
}

double CurrentAngleFactor()
{
    return AngleUnitFactor(CurrentAngleUnit);
}

bool IsRightAngleText(double radians)
{
    const double f = CurrentAngleFactor();
    // Equality holds at the shown precision: in degrees with one decimal, 89.96 prints as 90.0 and
    // passes, while 89.94 prints as 89.9 and fails.
    return FormatSingle(radians * f) == FormatSingle(std::numbers::pi / 2 * f);
}
