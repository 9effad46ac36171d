// The colour adjustment table and the calls behind it.
#include "camerapane/ColourAdjust.h"

#include "camerapane/CameraControl.h"
#include "platform/i18n/NumberText.h"

#include <array>

namespace ColourAdjust {

namespace {

// Rows stand in the order of the Property enum, because InfoOf uses the enum value as the index
// and FromNetworkId turns a row index back into a Property. Reordering only one of the two would
// give a property another's range and ids.
const std::array<PropertyInfo, PropertyCount> Table = {{
    {-180, 180, 0, 7, VideoProcAmpProperty::Hue, true},
    {0, 255, 128, 8, VideoProcAmpProperty::Saturation, true},
    {-64, 64, 0, 9, VideoProcAmpProperty::Brightness, true},
    {-100, 100, 0, 6, VideoProcAmpProperty::Contrast, false},
    {20, 180, 100, 10, VideoProcAmpProperty::Gamma, false},
}};

} // namespace

const PropertyInfo& InfoOf(Property p)
{
    return Table[size_t(p)];
}

std::optional<Property> FromNetworkId(int32_t id)
{
    // The network ids do not follow row order (Contrast in row 3 has 6, Hue in row 0 has 7), so
    // the row is searched for rather than computed from the id.
    for (int i = 0; i < PropertyCount; ++i)
        if (int32_t(Table[size_t(i)].networkId) == id)
            return Property(i);
    return std::nullopt;
}

QString ValueText(Property p, int32_t value, bool gammaAsFactor)
{
    if (p == Gamma && gammaAsFactor)
        return FormatDecimal(value / 100.0, 2);
    return QString::number(value);
}

int32_t GetSdk(CameraControl& c, Property p, int32_t* value)
{
    switch (p) {
    case Hue:
        return c.get_Hue(value);
    case Saturation:
        return c.get_Saturation(value);
    case Brightness:
        return c.get_Brightness(value);
    case Contrast:
        return c.get_Contrast(value);
    case Gamma:
        return c.get_Gamma(value);
    }
    // Reached only when p is none of the five enumerators; value is then left unwritten.
    return CameraResult::InvalidArg;
}

int32_t PutSdk(CameraControl& c, Property p, int32_t value)
{
    switch (p) {
    case Hue:
        return c.put_Hue(value);
    case Saturation:
        return c.put_Saturation(value);
    case Brightness:
        return c.put_Brightness(value);
    case Contrast:
        return c.put_Contrast(value);
    case Gamma:
        return c.put_Gamma(value);
    }
    return CameraResult::InvalidArg;
}

} // namespace ColourAdjust
