// Ruler steps and label texts.
#include "image/RulerScale.h"

#include "platform/i18n/NumberText.h"

#include <cmath>

// Picks ruler spacings and turns label values into text. A calibrated ruler's step comes out in
// two parts, a small integer as the result and a decimal exponent through the reference. The
// label, marker and status texts take that exponent back, so both parts must come from the same
// call.
int32_t ChooseRulerStep(int32_t& exponent, double unitRatio, double scale, double a, double b,
                        double factor, int dpiY)
{
    exponent = 0;
    if (scale <= 0 || a <= 0 || b <= 0 || unitRatio <= 0 || !std::isfinite(unitRatio / scale))
        return 1;
    // With dpiY 96, unitRatio 1000, scale 5000 and a equal to b, length is 36. It normalises to
    // 3.6 with exponent 1, so the step is 2, standing for 20 units.
    double length = (180.0 * dpiY / 96.0) * unitRatio / scale * b / a;
    // Catches a dpiY of zero or less, which the first test does not look at. The loops below need
    // a positive finite length: infinity would never drop below 10 and zero would never reach 1.
    if (!(length > 0) || !std::isfinite(length))
        return 1;
    while (length >= 10) {
        length /= 10;
        ++exponent;
    }
    while (length < 1) {
        length *= 10;
        --exponent;
    }
    int32_t m = 1;
    // The exponent stays as it is here; growth past 10 goes into m. A length of 3.6 with factor 5
    // becomes 18, then 1.8 with m 10, so the result is 10.
    if (factor > 1) {
        length *= factor;
        while (length > 10) {
            m *= 10;
            length /= 10;
        }
    }
    return m * (length < 2 ? 1 : length < 5 ? 2 : 5);
}

int32_t ChooseTickSpacing(int32_t a, int32_t b, int dpiY)
{
    if (a <= 0 || b <= 0 || dpiY <= 0)
        return 10;
    // MulDiv(100, 96, dpi) rounds to the nearest integer.
    const int64_t base = (int64_t(100) * 96 + dpiY / 2) / dpiY;
    // At 96 dpi base is 100, so zoom 1/2 gives 50 and a spacing of 50 pixels, while 1/1 gives 100
    // and a spacing of 10.
    const int64_t x = base * a / b;
    if (x <= 2)
        return 500;
    if (x <= 4)
        return 200;
    if (x <= 10)
        return 100;
    if (x <= 50)
        return 50;
    if (x <= 80)
        return 20;
    if (x <= 200)
        return 10;
    if (x <= 400)
        return 5;
    if (x <= 800)
        return 2;
    return 1;
}

QString RulerLabelText(int64_t value, int32_t exponent)
{
    if (exponent == 0 || value == 0)
        return QString::number(value);
    if (exponent >= 1 && exponent <= 3)
        return QString::number(value * int64_t(std::pow(10, exponent)));
    // The exponent also sets the number of decimals: value 5 with exponent -2 is written as 0.05
    // with two of them.
    if (exponent <= -1 && exponent >= -3)
        return FormatDecimal(double(value) / std::pow(10, -exponent), -exponent);
    return QString::number(value);
}

bool RulerLabelNeedsMarker(int64_t value, int32_t exponent)
{
    return value == 0 && (exponent > 3 || exponent < -3);
}

QString RulerScaleStatusText(const QString& abbreviation, int32_t exponent)
{
    // Written out digit by digit: any exponent the step can have, without overflow.
    const int64_t digits = exponent > 0 ? int64_t(exponent) : -int64_t(exponent);
    const QString power = QLatin1Char('1') + QString(qsizetype(digits), QLatin1Char('0'));
    // Exponent 0 takes the second form and reads "1/1".
    return exponent > 0 ? QStringLiteral("%1 x%2").arg(abbreviation, power)
                        : QStringLiteral("%1 1/%2").arg(abbreviation, power);
}
