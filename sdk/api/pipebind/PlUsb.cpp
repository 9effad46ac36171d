// PlUsb: the USB models' values, device open, frame read and default preset.
#include "sdk/api/pipebind/PlUsb.h"

#include <algorithm>
#include <cstring>

namespace pelmora {

// Adapts a USB camera model to the shared binding, with the model's static profile as the source
// of its values. The profile supplies the construction values, the colour data, the preset
// defaults and the focus range, while opening the device and reading frames are passed to the
// model object. That object is held by reference and must outlive the binding. A frame read fills
// the caller's buffer directly, and its size and stamp are then copied into the frame's fields.
PlModelValues ValuesOf(const ModelProfile& p)
{
    PlModelValues v;
    // At most three entries are read, however large the profile's count is. The last field is a
    // constant 1, where GigE cameras supply a factor of their own.
    for (uint32_t i = 0; i < p.resolutionCount && i < 3; ++i) {
        const ModelResolutionEntry& r = p.resolutions[i];
        v.resolutions.push_back(
            {r.width, static_cast<int32_t>(r.height), static_cast<int32_t>(r.ratio), 1});
    }
    v.bayerPattern = p.bayer;
    // The maximum size comes from entry 0, so the profile must list its largest resolution first.
    v.maxWidth = p.resolutions[0].width;
    v.maxHeight = p.resolutions[0].height;
    v.toneCurve = 1;
    v.defectTables = static_cast<uint16_t>(p.rowEntries);
    v.maxRawBytes = p.largestFrameBuffer;
    v.gainMin = p.gainMin;
    v.gainMax = p.gainMax;
    v.gainDefault = p.gainDefault;
    v.timeMin = p.exposureMin;
    v.timeMax = p.exposureMax;
    v.timeDefault = p.exposureDefault;
    v.aeMaxTime = p.aeMaxTime;
    v.aeMaxGain = p.aeMaxGain;
    v.aeMinTime = p.aeMinTime;
    v.aeMinGain = p.aeMinGain;
    v.triggerTime = p.triggerExposure;
    v.defaultSpeed = p.defaultSpeed;
    v.linear8 = p.toneTable;
    return v;
}

PlUsb::PlUsb(UsbCameraModel& model, const ModelRecord* record, Implcfg& settings,
             std::u16string_view presetOwner)
    : PlBase(record, settings, model.Device(), ValuesOf(model.Profile()), presetOwner),
      model_(model)
{
    SetModelValues(model.Profile().whiteBalance, model.Profile().colorMatrix);
    resolutionIndex = model.Profile().initialResolution;
}

// The update request has to be set before the model's InitDevice runs, or that call would not see
// it.
HRESULT PlUsb::InitDevice()
{
    model_.SetUpdateRequested(Settings().updateFw);
    return model_.InitDevice();
}

// A result other than 1 is returned as it is, with the frame's size and info fields untouched. The
// requested size and rectangle are not used; the dimensions come from the grabbed frame.
int PlUsb::GrabOneFrame(FrontBuffer& frame, uint32_t width, uint32_t height, const RoiRect* aligned,
                        Event* stop, uint32_t requestFlags)
{
    (void)width;
    (void)height;
    (void)aligned;
    GrabbedFrame g;
    const int r = model_.GrabOneFrame(frame.data, frame.capacity, stop, requestFlags, &g);
    if (r != 1)
        return r;
    // Widening the first factor keeps the product from overflowing 32 bits. Bytes beyond the
    // pixels are the trailer: 1920 x 1080 at 2 bytes is 4147200, so 4147232 received bytes leave
    // 32. A short frame gives 0 instead of a wrapped difference.
    const uint64_t pixels = uint64_t{g.width} * g.height * g.bytesPerPixel;
    frame.width = g.width;
    frame.height = g.height;
    frame.bytes = g.bytes;
    frame.trailerLength = g.bytes >= pixels ? static_cast<uint32_t>(g.bytes - pixels) : 0;
    // Only the sequence bit is passed on; other stamp flags are dropped.
    frame.info.flag = g.stamp.flags & kFrameHasSequence;
    frame.info.sequence = g.stamp.sequence;
    frame.info.timestamp = g.stamp.timestamp;
    return r;
}

void PlUsb::GetModelIntegers(int32_t* a, int32_t* b, int32_t* c)
{
    if (a)
        *a = 102;
    if (b)
        *b = 4000;
    if (c)
        *c = 8000;
}

void PlUsb::FillDefaultPreset(PresetRecord& r)
{
    const ModelProfile& p = model_.Profile();
    r.frameRateLevel = static_cast<uint8_t>(p.defaultSpeed);
    // The cap keeps a maximum above 255 from wrapping when narrowed to a byte.
    r.fanLevel = static_cast<uint8_t>(std::min<uint32_t>(model()->maxFanSpeed, 255));
    r.tecTarget = 0;
    r.triggerTime = 5000000;
    r.videoTime = p.exposureDefault;
    r.pipelineFlags = (r.pipelineFlags & ~PresetFlag::PixelFormatMask) |
                      (uint32_t{GetRawFormat()} << PresetFlag::PixelFormatShift);
    if (Flags() & ModelFlag::BlackLevel)
        r.blackLevel = 1;
}

void PlUsb::GetColorMatrix(double matrix[9])
{
    std::copy(model_.Profile().colorMatrix, model_.Profile().colorMatrix + 9, matrix);
}

void PlUsb::GetColorBalanceFactors(int32_t factors[3])
{
    std::copy(model_.Profile().whiteBalance, model_.Profile().whiteBalance + 3, factors);
}

// A null pointer or a model without a focus motor is left to the base class.
HRESULT PlUsb::GetAfParam(PelmoraAfParam* out)
{
    const ModelFocus& f = model_.Profile().focus;
    if (out == nullptr || !f.Present())
        return PlBase::GetAfParam(out);
    // Seven int32 in the record's order: steps maximum, minimum, default; micrometres maximum,
    // minimum; zone columns, rows.
    const int32_t values[7] = {f.maximum,        f.minimum,     f.defaultValue, f.maximumMicrons,
                               f.minimumMicrons, f.zoneColumns, f.zoneRows};
    static_assert(sizeof values == sizeof out->bytes);
    std::memcpy(out->bytes, values, sizeof values);
    return HrOk;
}

} // namespace pelmora
