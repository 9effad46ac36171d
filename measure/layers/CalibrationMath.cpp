// The calculations of the calibration dialogs.
#include "measure/layers/CalibrationMath.h"

#include <QRegularExpression>

#include <cfloat>
#include <cmath>

std::optional<double> ReadDecimal(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = text.toDouble(&ok);
    // Exponents past the double range read as infinity; they are numbers all the same.
    if (!ok && !std::isinf(v))
        return std::nullopt;
    return v;
}

QString GetMagnificationName(const QString& text)
{
    QString name = text.trimmed();
    if (ReadDecimal(name))
        return name + QLatin1Char('X');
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
    if (std::fpclassify(q) != FP_NORMAL || q <= 0) {
        out.errorKey = QStringLiteral("ids_calibratedlgtoobig");
        return out;
    }
    const double r = q * ratio;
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
    return ReadDecimal(lengthText.trimmed()).value_or(0.0);
}
