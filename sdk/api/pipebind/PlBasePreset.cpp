// PlBase: a preset record taken from the camera's state, the default record, and a record applied
// to the pipeline, the sensor and the settings store.
#include "sdk/api/Log.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/pipebind/PlBase.h"
#include "sdk/api/pipebind/PresetParams.h"
#include "sdk/api/pipebind/PresetValidate.h"
#include "sdk/pipeline/PlCreate.h"
#include "sdk/pipeline/PlSettings.h"
#include "sdk/pipeline/WhiteBalance.h"

#include <algorithm>
#include <cstring>

namespace pelmora {

// Moves camera settings between the live objects and the flat PresetRecord. Capturing copies the
// pipeline's parameter block under its lock, then adds the binding's own fields. The default
// record starts from the pipeline's defaults, lets the model's FillDefaultPreset change them, and
// then sets fixed values on top. Applying runs the other way: a list entry or the default record
// is checked and clamped first, then goes to the pipeline as one block, and the remaining fields
// go out through separate setters, many of them called only when the model's flags or the device
// report the feature.
void PlBase::CapturePreset(PresetRecord& r)
{
    r = PresetRecord{};
    const uint64_t f = model_->flags;
    WithPipeline([&](auto* pl) {
        pel::PlParams p;
        {
            // The block is copied inside the lock and converted outside it, so the fields come
            // from one moment while the lock is held only for the copy.
            std::lock_guard<std::mutex> lock(*pl->paramMutex);
            p = pl->params;
        }
        ParamsToRecord(p, r);
        // These follow ParamsToRecord so that the pixel rectangles, converted to relative ones,
        // have the last word in the record.
        pel::PL_RectToRelative(pl, pl->aeRectPx, r.aeRect);
        pel::PL_RectToRelative(pl, pl->awbRectPx, r.awbRect);
        pel::PL_RectToRelative(pl, pl->abbRectPx, r.abbRect);
        if (!settings_.wbTempTint) {
            // In RGB gain mode the two white-balance fields carry three gains: gain 0 in the low
            // half of wbTemp, gain 1 in the high half, gain 2 in wbTint. Masking keeps a negative
            // gain 0 from spilling upwards: gains 10, -20 and 5 give 0xFFEC000A and 5.
            r.wbTemp = static_cast<int32_t>(static_cast<uint32_t>(pl->wbGain[0] & 0xFFFF) |
                                            static_cast<uint32_t>(pl->wbGain[1] & 0xFFFF) << 16);
            r.wbTint = pl->wbGain[2];
        }
        return HrOk;
    });
    r.sensorLightFrequency = r.lightFrequency;
    r.frameRateLevel = static_cast<uint8_t>(frameRateLevel);
    r.skip = static_cast<uint8_t>(skipOn);
    // The limit is applied before narrowing to a byte. With a maximum of 5, a level of 300 is
    // stored as 5; narrowing first would make it 44.
    r.fanLevel = static_cast<uint8_t>(
        std::min<uint32_t>(static_cast<uint16_t>(fanLevel), model_->maxFanSpeed));
    r.tecOn = static_cast<uint8_t>(tecOn);
    if (f & ModelFlag::BlackLevel)
        r.blackLevel = blackLevel;
    r.tecTarget = std::clamp(tecTarget, -300, 400);
    r.triggerTime = triggerTime;
    r.videoTime = videoTime;
    // Only the format bits are replaced; the other flags written by ParamsToRecord stay.
    r.pipelineFlags = (r.pipelineFlags & ~PresetFlag::PixelFormatMask) |
                      (uint32_t{pixelFormat_} << PresetFlag::PixelFormatShift);
    r.binning = binning;
    r.maxAeTime = aeMaxTime;
    r.maxAeGain = aeMaxGain;
    r.precise = precise;
    r.bandwidth = bandwidth;
    r.denoise = denoise;
    r.usmStrength = usmStrength;
    r.usmRadius = usmRadius;
    r.usmThreshold = usmThreshold;
    if (f & ModelFlag::Heat)
        r.heater = static_cast<uint8_t>(heat);
    if (f & ModelFlag::LightSource)
        r.lightSource = static_cast<uint8_t>(lightSource);
    if (f & ModelFlag::LevelRange)
        r.levelRangeMode = static_cast<uint8_t>(levelRangeMode);
    int32_t reset = 0;
    // A failed read is treated like mode 0: bit 0 is not set.
    if (Succeeded(device_.ReadGlobalResetMode(&reset)) && reset != 0)
        r.globalReset |= 1;
}

// The steps build on each other: the pipeline's defaults fill the record, the model's values
// overwrite some of them, and the black level scaling and fixed values come last.
void PlBase::BuildDefaultPreset(PresetRecord& r)
{
    r = PresetRecord{};
    WithPipeline([&](auto* pl) {
        pel::PlParams p;
        pel::PL_GetDefaultParams(pl, &p);
        p.stageMask = 255;
        p.aeThreshold = 5;
        ParamsToRecord(p, r);
        return HrOk;
    });
    // Must stay after ParamsToRecord, because it edits pipelineFlags in place, and before the
    // scaling below, because it supplies the black level being scaled.
    FillDefaultPreset(r);
    const uint64_t f = model_->flags;
    r.binning = 1;
    r.maxAeTime = 350000;
    r.maxAeGain = 500;
    r.denoise = 0;
    r.usmStrength = 0;
    r.usmRadius = 2;
    r.usmThreshold = 0;
    // The model's black level is on an 8-bit scale and is multiplied by 2 to the power of the
    // extra bits: a level of 1 becomes 4, 16, 64 or 256. The first matching flag decides.
    if (f & ModelFlag::Raw10)
        r.blackLevel = static_cast<uint16_t>(r.blackLevel * 4);
    else if (f & ModelFlag::Raw12)
        r.blackLevel = static_cast<uint16_t>(r.blackLevel * 16);
    else if (f & ModelFlag::Raw14)
        r.blackLevel = static_cast<uint16_t>(r.blackLevel * 64);
    else if (f & ModelFlag::Raw16)
        r.blackLevel = static_cast<uint16_t>(r.blackLevel * 256);
    r.skip = (f & ModelFlag::BinSkip) != 0 ? 1 : 0;
    r.tecOn = (f & ModelFlag::CoolerSwitch) != 0 ? 1 : 0;
    r.sensorLightFrequency = r.lightFrequency;
    // ApplyPreset refuses a record with an empty name, so the default one needs a name too. The
    // eight units are seven letters and the terminator.
    const char16_t name[] = u"default";
    std::copy(name, name + 8, r.name);
}

// Gathers the model's limits for the free function of the same name; the qualified call is needed
// because this method hides it. The heater limit is capped at 255 before narrowing, as 256 would
// turn into 0.
void PlBase::ValidatePreset(PresetRecord& r)
{
    pelmora::ValidatePreset(
        r, PresetLimitsFor(*model_, static_cast<uint8_t>(std::min<uint16_t>(GetMaxHeat(), 255)),
                           SupportedMask()));
}

// Index -1 selects the default record, other values an entry of the list. Refusals happen before
// anything is stored or sent. After that the result is HrOk whatever the single setters return,
// and applied receives the record as clamped, not as stored in the list.
HRESULT PlBase::ApplyPreset(int32_t index, PresetRecord* applied)
{
    if (!HasPipeline())
        return static_cast<HRESULT>(-1);
    PresetRecord r{};
    if (index == -1) {
        BuildDefaultPreset(r);
    } else if (index >= 0 && static_cast<size_t>(index) < preset_.list().size()) {
        r = preset_.list()[static_cast<size_t>(index)];
    }
    // An index outside the list leaves the record as constructed, so this one test catches both
    // that case and an unnamed entry.
    if (r.name[0] == 0)
        return static_cast<HRESULT>(-1);
    // A damaged record (a settings file gone bad) changes nothing.
    if (!PresetRecordSound(r))
        return HrInvalidArg;
    ValidatePreset(r);
    ClampPresetSensor(r, timeMin, timeMax, gainMin, gainMax);
    // Read after validation, so the format stored here and used for the black balance is the
    // validated one.
    const auto format = static_cast<uint8_t>((r.pipelineFlags & PresetFlag::PixelFormatMask) >>
                                             PresetFlag::PixelFormatShift);
    settings_.PutUChar("PixelFormat", format);

    const bool colour = (model_->flags & ModelFlag::Mono) == 0;
    ClampPresetParameters(r, colour, settings_.wbTempTint);
    if (!colour) {
        r.monochrome = 1;
        r.aePercent = 0;
        r.videoDemosaic = 0;
        r.stillDemosaic = 0;
    }
    const pel::PlParams block = RecordToParams(r);
    WithPipeline([&](auto* pl) {
        pel::PL_ApplyParams(pl, block);
        {
            // The preset's rectangles are the ones asked for now.
            std::lock_guard<std::mutex> params(*pl->paramMutex);
            heldRects_ = {};
        }
        pel::PL_SaveCfg(pl);
        return HrOk;
    });

    // The gain is limited while still 32 bits wide: 70000 becomes 5000, where a plain cast would
    // give 4464.
    SetMaxAutoExpoTimeAGain(r.maxAeTime,
                            static_cast<uint16_t>(std::min<uint32_t>(r.maxAeGain, 5000)));
    StoreBlackBalance(format, r.blackBalance);
    ApplyLightFrequency(r.sensorLightFrequency);
    if (Succeeded(ExpoProcTime(true))) {
        // The gain is read back from the pipeline, which has taken the preset's block by now, and
        // is sent only if the exposure time went through. gainDefault covers the case where the
        // lambda does not run.
        uint16_t g = gainDefault;
        WithPipeline([&](auto* pl) {
            std::lock_guard<std::mutex> lock(*pl->paramMutex);
            g = pl->params.expoGain;
            return HrOk;
        });
        ExpoProcGain(g, true);
    }
    const uint64_t f = model_->flags;
    FrameRateLevel(r.frameRateLevel, false);
    SetSkip(r.skip != 0);
    if (f & ModelFlag::Fan)
        SetFanLevel(r.fanLevel);
    if ((f & ModelFlag::CoolerSwitch) && (f & ModelFlag::Cooler)) {
        SetTec(r.tecOn != 0);
        SetTecTarget(r.tecTarget);
    }
    if (f & ModelFlag::Heat)
        SetHeat(r.heater);
    if (f & ModelFlag::LightSource)
        SetLightSource(r.lightSource);
    if (device_.HasDenoise())
        Denoise(r.denoise);
    if (device_.HasAutoExpoPercent())
        SetAutoExpoPercent(r.aePercent);
    if (device_.HasAntiShutterEffect())
        SetAntiShutter(r.antiShutter);
    // One word carries the three values: strength from bit 0, radius from bit 16, threshold from
    // bit 24. The default record's 0, 2 and 0 give 0x00020000.
    if (device_.HasCameraUsm())
        PL_SetUSM(r.usmStrength | uint32_t{r.usmRadius} << 16 | uint32_t{r.usmThreshold} << 24);
    triggerTime = r.triggerTime;
    videoTime = r.videoTime;
    if (f & ModelFlag::BlackLevel)
        PutBlackLevel(r.blackLevel);
    if (f & ModelFlag::ConversionGain)
        PL_SetCG(static_cast<uint8_t>(((r.pipelineFlags & pel::kOptCgBit0) ? 1 : 0) |
                                      ((r.pipelineFlags & pel::kOptCgBit1) ? 2 : 0)));
    if (f & ModelFlag::LowNoise)
        PL_SetLowNoise((r.pipelineFlags & PresetFlag::LowNoise) != 0);
    binning = r.binning;
    if (preciseSupport_) {
        // A value outside 1 to 100, such as 0, is replaced by 90. It is stored even when the
        // device is not ready to take it.
        bandwidth = r.bandwidth >= 1 && r.bandwidth <= 100 ? r.bandwidth : 90;
        if (DeviceReady())
            device_.WriteBandwidth(bandwidth);
        settings_.PutUChar("Bandwidth", bandwidth);
        SetPrecise(FixPrecise(r.precise));
        StoreCurrentPrecise();
    }
    if (f & ModelFlag::LevelRange) {
        const uint16_t low[4] = {r.levelLow[0], r.levelLow[1], r.levelLow[2], r.levelLow[3]};
        const uint16_t high[4] = {r.levelHigh[0], r.levelHigh[1], r.levelHigh[2], r.levelHigh[3]};
        SetLevelRangeV2(static_cast<int16_t>(r.levelRangeMode), nullptr, low, high);
    }
    int32_t reset = 0;
    // The read only tests whether the camera has this mode; its value is not used, and a failed
    // read skips the write.
    if (Succeeded(device_.ReadGlobalResetMode(&reset)))
        device_.WriteGlobalResetMode((r.globalReset & 1) != 0);
    if (applied != nullptr)
        *applied = r;
    return HrOk;
}

} // namespace pelmora
