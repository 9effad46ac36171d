// The colour adjustments of the camera pane: the five picture properties with their fixed
// ranges and defaults, the network parameter and picture-control number of each, how each is
// read and written on an SDK camera, and how the panels show their values.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class CameraControl;

namespace ColourAdjust {

enum Property : int { Hue, Saturation, Brightness, Contrast, Gamma };
inline constexpr int PropertyCount = 5;

struct PropertyInfo {
    int32_t minimum;
    int32_t maximum;
    int32_t defaultValue;
    uint32_t networkId;  // the network camera's parameter
    int32_t procAmp;     // the video device's picture control (VideoProcAmpProperty)
    bool colourOnly;     // hue, saturation and brightness mean nothing on a grey camera
};

const PropertyInfo& InfoOf(Property p);
// The property a network parameter id stands for (6..10), or none.
std::optional<Property> FromNetworkId(int32_t id);

// Gamma as a factor ("1.00" for 100) in the SDK panel; every other value, and gamma in the
// video-device panel, as a signed integer.
QString ValueText(Property p, int32_t value, bool gammaAsFactor);

// The SDK camera's get and put call of a property.
int32_t GetSdk(CameraControl& camera, Property p, int32_t* value);
int32_t PutSdk(CameraControl& camera, Property p, int32_t value);

} // namespace ColourAdjust
