// PresetValidate: table of record clamps.
#include "sdk/api/pipebind/PresetValidate.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace pelmora {
namespace {

// Forces the values of a preset record into ranges a given camera accepts, editing the record in
// place. PresetLimitsFor condenses a model's flags into a PresetLimits, which ValidatePreset
// applies; ClampPresetSensor and ClampPresetParameters get their limits or modes as plain
// arguments. PresetRecordSound rejects instead of repairing, so it belongs before the others.
// FixRect replaces a rectangle whose edges are equal or reversed with the central fifth of the
// frame in each direction, 4000000 to 6000000 in units of 1e-7.
void FixRect(int32_t r[4]) {
    if (r[0] >= r[2] || r[1] >= r[3]) {
        r[0] = r[1] = 4000000;
        r[2] = r[3] = 6000000;
    }
}

// NaN compares false with both bounds, so std::clamp alone would let it through; it becomes the
// lower bound instead.
double ClampDouble(double v, double lo, double hi) {
    return std::isnan(v) ? lo : std::clamp(v, lo, hi);
}

} // namespace

PresetLimits PresetLimitsFor(const ModelRecord& model, uint8_t maxHeatLevel,
                             uint16_t pixelFormats) {
    PresetLimits l;
    // Capped before the cast, which would otherwise turn a speed of 256 into 0.
    l.maxFanLevel = static_cast<uint8_t>(std::min<uint32_t>(model.maxFanSpeed, 255));
    l.blackLevel = (model.flags & ModelFlag::BlackLevel) != 0;
    // The tests below run from shallow to deep without else, so the deepest flag set wins: a model
    // with Raw10 and Raw12 ends at 31 << 4 = 496.
    l.maxBlackLevel = 31;
    if (model.flags & ModelFlag::Raw10)
        l.maxBlackLevel = 124;
    if (model.flags & ModelFlag::Raw12)
        l.maxBlackLevel = 496;
    if (model.flags & ModelFlag::Raw14)
        l.maxBlackLevel = 1984;
    if (model.flags & ModelFlag::Raw16)
        l.maxBlackLevel = 7936;
    l.heater = (model.flags & ModelFlag::Heat) != 0;
    l.maxHeatLevel = maxHeatLevel;
    l.levelRange = (model.flags & ModelFlag::LevelRange) != 0;
    // An empty mask would leave no valid format, so code 0 is then taken as supported.
    l.pixelFormats = pixelFormats ? pixelFormats : 1;
    return l;
}

bool PresetRecordSound(const PresetRecord& r)
{
    const auto* end = r.name + std::size(r.name);
    if (std::find(r.name, end, u'\0') == end)
        return false;
    return std::all_of(std::begin(r.zero), std::end(r.zero), [](uint8_t b) { return b == 0; });
}

void ClampPresetSensor(PresetRecord& r, uint32_t timeMin, uint32_t timeMax, uint16_t gainMin,
                       uint16_t gainMax)
{
    // The limits must arrive in order, because std::clamp is undefined when the lower bound
    // exceeds the upper one.
    r.exposureTime = std::clamp(r.exposureTime, timeMin, timeMax);
    r.aeGain = std::clamp(r.aeGain, gainMin, gainMax);
    for (uint32_t* t : {&r.triggerTime, &r.videoTime}) {
        if (*t != 0)
            *t = std::clamp(*t, timeMin, timeMax);
    }
}

void ValidatePreset(PresetRecord& r, const PresetLimits& l) {
    if (r.lightFrequency > 2)
        r.lightFrequency = 2;
    const uint32_t format =
        (r.pipelineFlags & PresetFlag::PixelFormatMask) >> PresetFlag::PixelFormatShift;
    // An unsupported code falls back to the lowest supported one. With a mask of 0x0006, a stored
    // code 5 fails the test and the scan settles on 1. If none of bits 0..11 is set, the scan runs
    // to 12 and code 0 is used.
    if (format > 11 || !(l.pixelFormats & (1u << format))) {
        uint32_t lowest = 0;
        while (lowest < 12 && !(l.pixelFormats & (1u << lowest)))
            ++lowest;
        if (lowest >= 12)
            lowest = 0;
        r.pipelineFlags = (r.pipelineFlags & ~PresetFlag::PixelFormatMask) |
                          (lowest << PresetFlag::PixelFormatShift);
    }
    FixRect(r.abbRect);
    if (r.aePolicy > 3)
        r.aePolicy = 1;
    if (r.aeThreshold < 2 || r.aeThreshold > 15)
        r.aeThreshold = 5;
    if (r.fanLevel > l.maxFanLevel)
        r.fanLevel = l.maxFanLevel;
    // Runs after the cap, so the cooler never stays on with the fan at 0 unless the model's
    // highest level is itself 0.
    if (r.tecOn && r.fanLevel == 0)
        r.fanLevel = l.maxFanLevel;
    // Bit 7 is kept apart from the factor while that is clamped: 0x8C has factor 12 and becomes
    // 0x88, and 0x80 becomes 0x81. Without bit 7, 0 becomes 1.
    if (r.binning & 0x80) {
        const uint8_t factor = r.binning & 0x0F;
        r.binning = static_cast<uint8_t>(0x80 | std::clamp<uint8_t>(factor, 1, 8));
    } else {
        r.binning = std::clamp<uint8_t>(r.binning, 1, 8);
    }
    r.blackLevel = l.blackLevel ? std::min(r.blackLevel, l.maxBlackLevel) : 0;
    // From -30.0 to 40.0 degrees.
    r.tecTarget = std::clamp(r.tecTarget, -300, 400);
    if (r.maxAeTime == 0)
        r.maxAeTime = 350000;
    if (r.maxAeGain == 0)
        r.maxAeGain = 500;
    if (r.bandwidth == 0 || r.bandwidth > 100)
        r.bandwidth = 90;
    r.denoise = std::min<uint8_t>(r.denoise, 100);
    r.heater = l.heater ? std::min(r.heater, l.maxHeatLevel) : 0;
    r.usmStrength = std::min<uint16_t>(r.usmStrength, 500);
    r.usmRadius = std::clamp<uint8_t>(r.usmRadius, 1, 10);
    // The byte form of -2 (254) also becomes 2.
    r.levelRangeMode = l.levelRange ? std::min<uint8_t>(r.levelRangeMode, 2) : 0;
}

void ClampPresetParameters(PresetRecord& r, bool colour, bool tempTintMode) {
    r.aeTarget = std::clamp<uint8_t>(r.aeTarget, 16, 220);
    if (colour) {
        r.hue = std::clamp(r.hue, -180, 180);
        r.saturation = std::clamp(r.saturation, 0, 255);
        r.brightness = std::clamp(r.brightness, -64, 64);
        // In RGB mode these fields hold packed gains that a clamp would destroy: red 10 and green
        // 0 are stored as 138 + (128 << 16) = 8388746, which would be cut to 15000.
        if (tempTintMode) {
            r.wbTemp = std::clamp(r.wbTemp, 2000, 15000);
            r.wbTint = std::clamp(r.wbTint, 200, 2500);
        }
    } else {
        // A monochrome camera gets fixed neutral values whatever the record says, and both
        // white-balance fields are overwritten in either mode.
        r.hue = 0;
        r.saturation = 128;
        r.brightness = 0;
        r.wbTemp = 6503;
        r.wbTint = 1000;
        r.monochrome = 1;
        r.aePercent = 0;
        r.videoDemosaic = 0;
        r.stillDemosaic = 0;
    }
    r.contrast = std::clamp(r.contrast, -100, 100);
    r.gamma = std::clamp(r.gamma, 20, 180);
    r.vignetAmount = ClampDouble(r.vignetAmount, -100.0, 100.0);
    r.vignetMidPoint = ClampDouble(r.vignetMidPoint, 0.0, 0.25);
    FixRect(r.abbRect);
}

} // namespace pelmora
