// GigeCameraValues: construction values and preset defaults from a GigE camera's description.
#include "sdk/device/gige/GigeCameraValues.h"

#include "sdk/device/ModelRecord.h"
#include "sdk/device/gige/DiscoveryRules.h"

#include <algorithm>

namespace pelmora::gige {

// Translates a camera's description into the start values of the camera object and its pipeline,
// and into the defaults of a parameter preset. Both functions only read the description and return
// a fresh structure, so they share no state and can be called in either order. Limits, defaults
// and current settings come from capability lookups, some of them clamped to fixed bounds. Values
// tied to a model flag stay at zero when the flag is absent. The two results differ in scale for
// the black level: the camera values hold it shifted to the raw bit depth, the preset holds it as
// described.
GigeCameraValues MakeGigeCameraValues(const GCamInfo& info)
{
    GigeCameraValues v;
    const size_t n = std::min(info.resolutions.size(), kMaxGigeResolutions);
    for (size_t i = 0; i < n; ++i) {
        const GigeResolution& r = info.resolutions[i];
        v.resolutions.push_back({r.width, r.height, r.bin, r.factor});
    }
    const uint32_t index = info.ValueOf(Cap::Resolution);
    // The index is checked against the capped count, so it cannot point past the copied table.
    // With an empty list it is still 0, which is why the sizes below are read only when n is above
    // 0.
    v.initialResolution = index < n ? static_cast<uint8_t>(index) : 0;
    v.maxRawFrameBytes = MaxRawFrameBytes(info);

    v.bayer = info.bayer;
    if (n > 0) {
        v.width0 = info.resolutions[0].width;
        v.height0 = info.resolutions[0].height;
        v.currentHeight = info.resolutions[v.initialResolution].height;
    }
    v.toneCurve = (info.features & GigeFeature::ToneCurve) != 0;
    v.defectTables = static_cast<uint32_t>(info.Has(Cap::SecondDefectTables) ? 2 * n - 1 : n);
    v.conversionGainDefault = info.ValueOf(Cap::ConversionGain) != 0;
    v.lowNoiseDefault = info.ValueOf(Cap::LowNoise) != 0;

    const uint64_t flags = info.flags;
    v.speedLevel = (flags & ModelFlag::Precise) ? 8 : info.ValueOf(Cap::Speed);
    v.tecTarget = info.ValueOf(Cap::TecTarget);
    v.exposureMin = info.MinOf(Cap::Exposure);
    v.exposureMax = info.MaxOf(Cap::Exposure);
    v.exposureDefault = info.ValueOf(Cap::Exposure);
    // The fixed limit gives way to a camera with a shorter range: an exposureMax of 2000000 gives
    // a triggerExposure of 2000000, while 60000000 gives 5000000.
    v.triggerExposure = std::min<uint32_t>(v.exposureMax, 5000000);
    v.videoExposure = v.exposureDefault;
    v.aeMaxTime = std::min<uint32_t>(350000, v.exposureMax);
    v.aeMinTime = std::max<uint32_t>(10000, v.exposureMin);
    v.gainMin = info.MinOf(Cap::Gain);
    v.gainMax = info.MaxOf(Cap::Gain);
    v.gainDefault = info.ValueOf(Cap::Gain);
    v.aeMaxGain = std::min<uint32_t>(500, v.gainMax);
    v.aeMinGain = std::min<uint32_t>(100, v.gainMin);
    if (flags & ModelFlag::Heat)
        v.heaterLevel = info.ValueOf(Cap::Heat);
    if (flags & ModelFlag::LightSource)
        v.lightSource = info.ValueOf(Cap::LightSource);
    if (flags & ModelFlag::CoolerSwitch)
        v.tecVoltageMax = info.ValueOf(Cap::TecVoltage);
    if (flags & ModelFlag::BlackLevel) {
        // The shift is the raw bit depth minus 8, so a level of 10 becomes 40 with Raw10, 160 with
        // Raw12 and 2560 with Raw16. The first matching flag wins, and without one the level stays
        // unshifted.
        uint32_t level = info.ValueOf(Cap::BlackLevel);
        if (flags & ModelFlag::Raw10)
            level <<= 2;
        else if (flags & ModelFlag::Raw12)
            level <<= 4;
        else if (flags & ModelFlag::Raw14)
            level <<= 6;
        else if (flags & ModelFlag::Raw16)
            level <<= 8;
        v.blackLevel = level;
    }
    for (int i = 0; i < 3; ++i)
        v.balance[i] = info.balance[i];
    v.colorMatrix = info.colorMatrix;
    return v;
}

GigePresetDefaults MakeGigePresetDefaults(const GCamInfo& info)
{
    GigePresetDefaults d;
    // This takes the described speed even for Precise models, for which MakeGigeCameraValues uses
    // a fixed 8.
    d.frameRateLevel = info.ValueOf(Cap::Speed);
    d.fanLevel = info.ValueOf(Cap::Fan);
    d.tecTarget = info.ValueOf(Cap::TecTarget);
    if (info.flags & ModelFlag::BlackLevel)
        d.blackLevel = info.ValueOf(Cap::BlackLevel);
    if (info.flags & ModelFlag::Heat)
        d.heaterLevel = info.ValueOf(Cap::Heat);
    if (info.flags & ModelFlag::LightSource)
        d.lightSource = info.ValueOf(Cap::LightSource);
    return d;
}

} // namespace pelmora::gige
