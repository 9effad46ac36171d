// Cooling panel values: the conversions between the user's unit and tenths of a degree Celsius.
#include "camerapane/CoolingValues.h"

#include "camerapane/ExposureTimeText.h"
#include "platform/i18n/NumberText.h"

#include <algorithm>
#include <cmath>

namespace {

double ToUserUnit(double celsius, bool inCelsius)
{
    return inCelsius ? celsius : celsius * 1.8 + 32;
}

} // namespace

TecTargetInput ParseTecTarget(const QString& text, bool celsius)
{
    TecTargetInput out;
    double value = 0;
    switch (ParseDoubleText(text, value)) {
    case NumberTextState::Empty:
        return out;
    case NumberTextState::Invalid:
        out.state = TecTargetInput::State::Invalid;
        return out;
    case NumberTextState::Ok:
        break;
    }
    // "nan" and "inf" read as numbers but name no temperature.
    if (!std::isfinite(value)) {
        out.state = TecTargetInput::State::Invalid;
        return out;
    }
    const double c = celsius ? value : (value - 32) / 1.8;
    // Checked before the conversion to an integer, so that huge values cannot overflow it.
    const double tenths = std::trunc(c * 10);
    if (tenths < TecTargetMinimum || tenths > TecTargetMaximum) {
        out.state = TecTargetInput::State::OutOfRange;
        return out;
    }
    out.state = TecTargetInput::State::Ok;
    out.tenths = int32_t(tenths);
    return out;
}

double TecLimitLow(bool celsius)
{
    return ToUserUnit(TecTargetMinimum / 10.0, celsius);
}

double TecLimitHigh(bool celsius)
{
    return ToUserUnit(TecTargetMaximum / 10.0, celsius);
}

QString TecTargetText(int32_t tenths, bool celsius)
{
    return FormatDecimal(ToUserUnit(tenths / 10.0, celsius), 1);
}

std::optional<QString> TecPowerText(int32_t voltage, int32_t maximumVoltage)
{
    if (maximumVoltage <= 0)
        return std::nullopt;
    const double share = double(std::min(voltage, maximumVoltage)) * 100.0 / maximumVoltage;
    return FormatDecimal(std::min(100.0, share), 1) + QLatin1Char('%');
}

QString CaptionWithUnit(const QString& caption, const QString& unit)
{
    const qsizetype colon = caption.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return caption;
    return caption.left(colon) + QStringLiteral("(%1)").arg(unit) + caption.mid(colon);
}
