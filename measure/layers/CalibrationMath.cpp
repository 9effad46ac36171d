// The calculations of the calibration dialogs.
#include "measure/layers/CalibrationMath.h"

#include "platform/i18n/NumberText.h"

#include <cfloat>
#include <cmath>

// Reads typed numbers and derives magnification names and resolutions from them. ReadDecimal
// refuses blanks at either end, so the other functions trim their text first. ComputeCalibration
// leaves the resolution at -1 on every early return and tells the failures apart by the error key.
std::optional<double> ReadDecimal(const QString& text)
{
    // "10 x" names a magnification of its own: the number must be the whole text.
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return std::nullopt;
    if (const std::optional<double> v = ParseDecimal(text))
        return v;
    // Exponents past the double range read as infinity; they are numbers all the same.
    if (!IsDecimalText(text))
        return std::nullopt;
    const bool negative = text.startsWith(u'-');
    return negative ? -HUGE_VAL : HUGE_VAL;
}

QString GetMagnificationName(const QString& text)
{
    QString name = text.trimmed();
    if (ReadDecimal(name))
        return name + QLatin1Char('X');
    // The shortened text is not trimmed again: "10 x" leaves "10 ", which is refused, so that name
    // stays as typed.
    if (name.size() >= 2 && name.endsWith(QLatin1Char('x')) && ReadDecimal(name.chopped(1))) {
        name.back() = QLatin1Char('X');
        return name;
    }
    return name;
}

CalibrationResult ComputeCalibration(double pixelDistance, const QString& lengthText, double ratio)
{
    CalibrationResult out;
    const std::optional<double> length = ReadDecimal(lengthText.trimmed());
    if (!length)
        return out;
    if (*length < 0) {
        out.errorKey = QStringLiteral("ids_calibratedlgtoosmall");
        return out;
    }
    if (*length == 0) {
        out.errorKey = QStringLiteral("ids_calibratedlgtoobig");
        return out;
    }
    const double q = pixelDistance / *length;
    // Catches a zero distance, and an infinite length, which makes the quotient 0.
    if (std::fpclassify(q) != FP_NORMAL || q <= 0) {
        out.errorKey = QStringLiteral("ids_calibratedlgtoobig");
        return out;
    }
    const double r = q * ratio;
    // Written as a negated comparison so that a NaN fails it as well. 500 pixels over a length of
    // 2 at a ratio of 1000 give 250000.
    if (!(r < double(FLT_MAX))) {
        out.errorKey = QStringLiteral("ids_calibratedlgtoobig");
        return out;
    }
    if (!(r > double(FLT_MIN))) {
        out.errorKey = QStringLiteral("ids_calibratedlgtoosmall");
        return out;
    }
    out.resolution = r;
    return out;
}

double TypedLength(const QString& lengthText)
{
    // Only unreadable text becomes 0; a negative or infinite length passes through unchanged.
    return ReadDecimal(lengthText.trimmed()).value_or(0.0);
}
