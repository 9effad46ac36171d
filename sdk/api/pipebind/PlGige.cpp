// PlGige: a GigE camera's construction values, defaults, default preset and identity.
#include "sdk/api/pipebind/PlGige.h"

#include "sdk/device/gige/GigeFrameBuffer.h"
#include "sdk/device/gige/WireBytes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace pelmora {

// Adapts a GigE camera to the shared binding by translating what the camera reports into the types
// PlBase works with. ValuesOf turns the camera's description into the construction values, and the
// constructor adds the state that those values do not carry. Later queries are passed on to the
// device object, which must outlive the binding because only a reference is kept. Exposure and
// gain can also be taken from a frame's own transport bytes, so a frame is labelled with the
// settings it reports.
PlModelValues ValuesOf(const gige::GigeCameraValues& g)
{
    PlModelValues v;
    // The camera's table carries bin and factor where USB models keep their aspect ratio.
    for (const gige::GigeResolutionEntry& r : g.resolutions)
        v.resolutions.push_back({r.width, static_cast<int32_t>(r.height),
                                 static_cast<int32_t>(r.bin), static_cast<int32_t>(r.factor)});
    v.bayerPattern = g.bayer;
    v.maxWidth = g.width0;
    v.maxHeight = g.height0;
    v.toneCurve = g.toneCurve ? 1 : 0;
    // This count and the byte size below stop at the target type's maximum instead of wrapping:
    // 70000 tables become 65535, not 4464.
    v.defectTables = static_cast<uint16_t>(std::min<uint32_t>(g.defectTables, 0xFFFF));
    v.maxRawBytes = static_cast<uint32_t>(std::min<uint64_t>(g.maxRawFrameBytes, UINT32_MAX));
    v.cgDefault = g.conversionGainDefault ? 1 : 0;
    v.lowNoiseDefault = g.lowNoiseDefault ? 1 : 0;
    v.gainMin = static_cast<uint16_t>(g.gainMin);
    v.gainMax = static_cast<uint16_t>(g.gainMax);
    v.gainDefault = static_cast<uint16_t>(g.gainDefault);
    v.timeMin = g.exposureMin;
    v.timeMax = g.exposureMax;
    v.timeDefault = g.exposureDefault;
    v.aeMaxTime = g.aeMaxTime;
    v.aeMinTime = g.aeMinTime;
    v.aeMaxGain = static_cast<uint16_t>(g.aeMaxGain);
    v.aeMinGain = static_cast<uint16_t>(g.aeMinGain);
    v.triggerTime = g.triggerExposure;
    v.defaultSpeed = static_cast<uint16_t>(g.speedLevel);
    return v;
}

// The base is built before device_ is bound, so its arguments use the parameter. The serial number
// is copied here and later reads do not touch the device.
PlGige::PlGige(gige::GImpl& device, const ModelRecord* record, Implcfg& settings,
               std::u16string_view presetOwner)
    : PlBase(record, settings, device, ValuesOf(device.Values()), presetOwner), device_(device),
      serial_(device.GetSerialNumberText())
{
    const gige::GigeCameraValues& g = device.Values();
    SetModelValues(g.balance.data(), g.colorMatrix.data());
    // These fields have no place in PlModelValues, so they can be set only after the base exists.
    resolutionIndex = g.initialResolution;
    tecTarget = static_cast<int32_t>(g.tecTarget);
    heat = static_cast<uint16_t>(g.heaterLevel);
    lightSource = static_cast<int16_t>(g.lightSource);
    blackLevel = static_cast<uint16_t>(g.blackLevel);
}

HRESULT PlGige::InitDevice()
{
    // The camera answered discovery and its channel is open: nothing more to initialise.
    if (device_.hrOpen == HrUnexpected)
        device_.hrOpen = HrOk;
    return device_.hrOpen;
}

// Overwrites the exposure time or gain only when the frame's flag says that value is present;
// otherwise info keeps what the caller put there.
void PlGige::LabelFrame(const FrontBuffer& frame, pel::FrameInfo& info) const
{
    using namespace gige::GigeFrameFlag;
    // The frame information record keeps the transport values at bytes 24..39.
    uint8_t transport[16];
    // The copy below runs from transportA to the end of the record, so a change to the record's
    // tail must fail here rather than read past it.
    static_assert(sizeof transport ==
                  sizeof frame.info - offsetof(PelmoraFrameInfo, transportA));
    std::memcpy(transport, &frame.info.transportA, sizeof transport);
    gige::WireReader r(transport);
    // The time takes bytes 0 to 3, six bytes are skipped, and the gain is at 10 and 11. With the
    // block starting at byte 24 of the record, the gain is at byte 34.
    const uint32_t time = r.U32();
    r.Skip(6);
    const uint16_t gain = r.U16();
    if ((frame.info.flag & Value24) != 0)
        info.expoTime = time;
    if ((frame.info.flag & Value34) != 0)
        info.expoGain = gain;
}

// Each pointer may be null on its own; that value is then left out.
void PlGige::GetModelIntegers(int32_t* a, int32_t* b, int32_t* c)
{
    const std::array<uint32_t, 3> v = device_.GetModelIntegers();
    if (a)
        *a = static_cast<int32_t>(v[0]);
    if (b)
        *b = static_cast<int32_t>(v[1]);
    if (c)
        *c = static_cast<int32_t>(v[2]);
}

uint16_t PlGige::GetMaxHeat()
{
    return static_cast<uint16_t>(device_.GetMaxHeat());
}

uint32_t PlGige::GetPackedModelPair()
{
    return device_.GetPackedModelPair();
}

uint16_t PlGige::GetMaxLightSource()
{
    return static_cast<uint16_t>(device_.GetMaxLightSource());
}

void PlGige::GetColorMatrix(double matrix[9])
{
    device_.GetColorMatrix(matrix);
}

void PlGige::GetColorBalanceFactors(int32_t factors[3])
{
    device_.GetColorBalanceFactors(factors);
}

// Runs in the middle of BuildDefaultPreset: the pipeline flags are already filled, so only the
// format bits change, and the black level is given unscaled because the caller multiplies it for
// the bit depth.
void PlGige::FillDefaultPreset(PresetRecord& r)
{
    const gige::GigePresetDefaults d = device_.PresetDefaults();
    r.triggerTime = d.triggerTime;
    r.videoTime = timeDefault;
    r.frameRateLevel = static_cast<uint8_t>(d.frameRateLevel);
    r.fanLevel = static_cast<uint8_t>(d.fanLevel);
    r.tecTarget = static_cast<int32_t>(d.tecTarget);
    r.pipelineFlags = (r.pipelineFlags & ~PresetFlag::PixelFormatMask) |
                      (uint32_t{GetRawFormat()} << PresetFlag::PixelFormatShift);
    r.blackLevel = static_cast<uint16_t>(d.blackLevel);
    r.heater = static_cast<uint8_t>(d.heaterLevel);
    r.lightSource = static_cast<uint8_t>(d.lightSource);
}

HRESULT PlGige::CopySerialNumber(char out[32]) const
{
    if (out == nullptr)
        return HrPointer;
    std::memset(out, 0, 32);
    // At most 31 characters are copied into the zeroed buffer, so the text stays terminated; a
    // longer serial number is cut.
    std::memcpy(out, serial_.data(), std::min<size_t>(serial_.size(), 31));
    return HrOk;
}

} // namespace pelmora
