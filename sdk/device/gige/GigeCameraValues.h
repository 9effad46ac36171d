// GigeCameraValues: what the GigE camera object and its pipeline binding take from a camera's
// description at construction.
#pragma once

#include "sdk/device/gige/GCamInfo.h"

#include <array>
#include <cstdint>
#include <vector>

namespace pelmora::gige {

// Capability (and command) ids the construction reads.
namespace Cap {
constexpr uint32_t Exposure = 11;
constexpr uint32_t Gain = 12;
constexpr uint32_t Resolution = 13;
constexpr uint32_t Speed = 15;
constexpr uint32_t BlackLevel = 18;
constexpr uint32_t ConversionGain = 19;
constexpr uint32_t LowNoise = 22;
constexpr uint32_t SecondDefectTables = 25;
constexpr uint32_t Fan = 28;
constexpr uint32_t TecTarget = 30;
constexpr uint32_t TecVoltage = 31;
constexpr uint32_t Heat = 32;
constexpr uint32_t LightSource = 33;
} // namespace Cap

// One resolution of the camera object's table.
struct GigeResolutionEntry {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bin = 0;
    uint32_t factor = 0;
};

struct GigeCameraValues {
    // The camera object.
    std::vector<GigeResolutionEntry> resolutions; // at most 16
    uint8_t initialResolution = 0;                // capability 13's value; 0 when beyond the list
    uint64_t maxRawFrameBytes = 0;                // sizes the front buffers
    // The pipeline binding's construction.
    uint8_t bayer = 0;
    uint32_t width0 = 0;
    uint32_t height0 = 0;
    bool toneCurve = false;
    uint32_t defectTables = 0;
    bool conversionGainDefault = false;
    bool lowNoiseDefault = false;
    // The pipeline binding's defaults.
    uint32_t speedLevel = 0;
    uint32_t tecTarget = 0;
    uint32_t currentHeight = 0; // of the initial resolution, for frame-time computations
    uint32_t exposureMin = 0, exposureMax = 0, exposureDefault = 0;
    uint32_t triggerExposure = 0, videoExposure = 0;
    uint32_t aeMaxTime = 0, aeMinTime = 0;
    uint32_t gainMin = 0, gainMax = 0, gainDefault = 0;
    uint32_t aeMaxGain = 0, aeMinGain = 0;
    uint32_t heaterLevel = 0;
    uint32_t lightSource = 0;
    uint32_t tecVoltageMax = 0;
    uint32_t blackLevel = 0;
    std::array<int32_t, 3> balance{};
    std::array<double, 9> colorMatrix{};
};

GigeCameraValues MakeGigeCameraValues(const GCamInfo& info);

// The values a default parameter preset takes from the description (the
// video-mode time and pixel format are the pipeline binding's own).
struct GigePresetDefaults {
    uint32_t triggerTime = 5000000;
    uint32_t frameRateLevel = 0;
    uint32_t fanLevel = 0;
    uint32_t tecTarget = 0;
    uint32_t blackLevel = 0;
    uint32_t heaterLevel = 0;
    uint32_t lightSource = 0;
};
GigePresetDefaults MakeGigePresetDefaults(const GCamInfo& info);

} // namespace pelmora::gige
