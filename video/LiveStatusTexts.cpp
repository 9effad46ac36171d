// The live window's size and calibration status texts.
#include "video/LiveStatusTexts.h"

#include "platform/i18n/NumberText.h"

#include <algorithm>

QString FormatLiveSizeStatus(int32_t width, int32_t height, const QString& mul)
{
    if (width <= 0 || height <= 0)
        return {};
    return QStringLiteral("%1 %2 %3").arg(uint32_t(width)).arg(mul).arg(uint32_t(height));
}

QString FormatCalibrationStatus(const LiveCalibrationText& c, const QString& pixelLabel,
                                const QString& naLabel)
{
    if (!c.active || c.name.isEmpty())
        return QStringLiteral("%1: %2").arg(pixelLabel, naLabel);
    if (c.unitRatio <= 0)
        return QStringLiteral("%1: %2 p/m").arg(c.name, FormatDecimal(c.resolution, 2));
    const int decimals = int(std::min<uint32_t>(c.decimals, 15));
    return QStringLiteral("%1: %2 p/%3")
        .arg(c.name, FormatDecimal(c.resolution / c.unitRatio, decimals), c.unitAbbreviation);
}

QString FormatTemperatureStatus(int16_t tenths, bool celsius, const QString& celsiusUnit,
                                const QString& fahrenheitUnit)
{
    const double c = tenths / 10.0;
    if (celsius)
        return FormatDecimal(c, 1) + celsiusUnit;
    return FormatDecimal(c * 1.8 + 32, 1) + fahrenheitUnit;
}

QString FormatOverlayOffsetsStatus(const QString& pattern, int32_t markerX, int32_t markerY,
                                   int32_t waterX, int32_t waterY, int32_t milliDegrees)
{
    // A translated pattern takes its values through arg(), never as a printf format. Each
    // offset is one pair in the list separator, so a decimal comma in the angle cannot run
    // into the numbers before it.
    const QString separator = WrittenListSeparator();
    return pattern.arg(QString::number(markerX) + separator + QString::number(markerY),
                       QString::number(waterX) + separator + QString::number(waterY),
                       FormatDecimal(milliDegrees / 1000.0, 1));
}
