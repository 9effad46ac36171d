// VideoDeviceControl: a video device's controls as the panels ask for them.
#include "camerapane/VideoDeviceControl.h"

#include "platform/tesvik/TesvikSource.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cmath>

namespace {

// Translates the panels' getRange, get and put calls into kernel control numbers and sends them
// through a DeviceControlIo, which for a real device forwards to the tesvik calls on a capture
// handle. Exposure, gain and white balance pair a value control with an automatic switch; RangeOf,
// FlagsOf and SetAutomatic handle that pair, and a put sets the switch before the value. Exposure
// is also converted between kernel units and whole powers of two of a second. Nothing read from
// the device is cached, so each call asks it again.
constexpr double UnitsPerSecond = 10000.0; // the kernel counts exposure in 100 µs

// Exposure menu items: the device runs the exposure itself in AUTO and APERTURE_PRIORITY.
bool ExposureMenuIsAutomatic(int32_t item)
{
    // In the remaining items, manual and shutter priority, the exposure time is set by hand, so
    // they count as manual.
    return item == V4L2_EXPOSURE_AUTO || item == V4L2_EXPOSURE_APERTURE_PRIORITY;
}

// Holds the handle only as a number and neither opens nor closes it, so the capture must stay open
// for as long as controls are used through this object.
class TesvikControlIo final : public DeviceControlIo {
public:
    explicit TesvikControlIo(uint64_t handle) : m_handle(handle) {}
    int32_t Query(uint32_t id, TesvikControlRange* range) override
    {
        return tesvik_query_control(m_handle, id, range);
    }
    bool HasMenuItem(uint32_t id, uint32_t index) override
    {
        // An item counts as offered when the query for it succeeds; menus may have gaps, so the
        // control's range alone doesn't tell.
        return Succeeded(tesvik_query_menu(m_handle, id, index));
    }
    int32_t Get(uint32_t id, int32_t* value) override
    {
        return tesvik_get_control(m_handle, id, value);
    }
    int32_t Put(uint32_t id, int32_t value) override
    {
        return tesvik_put_control(m_handle, id, value);
    }
    int32_t GetNegative(int32_t* on) override
    {
        // tesvik_get_negative returns the state itself and not a result code, so the null check
        // has to be made here and the call then reports Ok.
        if (!on)
            return CameraResult::Pointer;
        *on = tesvik_get_negative(m_handle);
        return CameraResult::Ok;
    }
    int32_t PutNegative(int32_t on) override { return tesvik_put_negative(m_handle, on); }

private:
    uint64_t m_handle;
};

// The kernel's control for a picture property, or 0.
uint32_t ProcAmpControl(int32_t property)
{
    // 0 stands for "no such control", which the ProcAmp methods turn into NotImpl without asking
    // the device.
    switch (property) {
    case VideoProcAmpProperty::Brightness:
        return V4L2_CID_BRIGHTNESS;
    case VideoProcAmpProperty::Contrast:
        return V4L2_CID_CONTRAST;
    case VideoProcAmpProperty::Hue:
        return V4L2_CID_HUE;
    case VideoProcAmpProperty::Saturation:
        return V4L2_CID_SATURATION;
    case VideoProcAmpProperty::Sharpness:
        return V4L2_CID_SHARPNESS;
    case VideoProcAmpProperty::Gamma:
        return V4L2_CID_GAMMA;
    default:
        return 0;
    }
}

} // namespace

std::unique_ptr<DeviceControlIo> MakeTesvikControlIo(uint64_t captureHandle)
{
    return std::make_unique<TesvikControlIo>(captureHandle);
}

int32_t ExposureLog2FromUnits(int32_t units)
{
    // Units below 1 count as 1, because the logarithm of 0 is infinite. 100 units are 0.01 s,
    // whose logarithm of -6.64 rounds to -7.
    return int32_t(std::lround(std::log2(std::max(units, 1) / UnitsPerSecond)));
}

int32_t ExposureUnitsFromLog2(int32_t log2Seconds)
{
    // The way back is not exact: -7 gives 10000 / 128 = 78.125, so 78 units, where 100 units had
    // given -7. Very short times round to 0 and are lifted to 1 unit.
    const double units = std::ldexp(UnitsPerSecond, std::clamp(log2Seconds, -30, 30));
    return int32_t(std::clamp(std::lround(units), 1L, long(INT32_MAX)));
}

// Takes over the io object; it must not be null, since the methods use it without a check.
VideoDeviceControl::VideoDeviceControl(std::unique_ptr<DeviceControlIo> io) : m_io(std::move(io)) {}

bool VideoDeviceControl::HasControl(uint32_t id)
{
    // The range is thrown away; only whether the query succeeds matters.
    TesvikControlRange r;
    return Succeeded(m_io->Query(id, &r));
}

int32_t VideoDeviceControl::FlagsOf(uint32_t automatic)
{
    int32_t on = 0;
    // No switch, or one that can't be read, is reported as Manual, so a getter can still deliver
    // its value.
    if (automatic == 0 || !Succeeded(m_io->Get(automatic, &on)))
        return VideoDeviceFlags::Manual;
    // The exposure switch is a menu in which V4L2_EXPOSURE_AUTO is 0 and manual is 1, so the
    // non-zero test for boolean switches would give the wrong answer.
    const bool isAuto = automatic == V4L2_CID_EXPOSURE_AUTO ? ExposureMenuIsAutomatic(on) : on != 0;
    return isAuto ? VideoDeviceFlags::Auto : VideoDeviceFlags::Manual;
}

int32_t VideoDeviceControl::SetAutomatic(uint32_t automatic, bool on)
{
    if (automatic != V4L2_CID_EXPOSURE_AUTO)
        return m_io->Put(automatic, on ? 1 : 0);
    // Manual is sent without looking in the menu first; if the device refuses it, the caller gets
    // that result.
    if (!on)
        return m_io->Put(automatic, V4L2_EXPOSURE_MANUAL);
    // Webcams mostly offer aperture priority (the exposure free, the iris fixed) rather than
    // full auto; either lets the device choose the time.
    for (int32_t item : {V4L2_EXPOSURE_APERTURE_PRIORITY, V4L2_EXPOSURE_AUTO})
        if (m_io->HasMenuItem(automatic, uint32_t(item)) && Succeeded(m_io->Put(automatic, item)))
            return CameraResult::Ok;
    // Reached when the device offers neither item or refused each one it offers.
    return CameraResult::Fail;
}

int32_t VideoDeviceControl::RangeOf(uint32_t value, uint32_t automatic, int32_t* minimum,
                                    int32_t* maximum, int32_t* step, int32_t* defaultValue,
                                    int32_t* flags)
{
    // Checked before the device is asked, so a null pointer leaves the other outputs untouched.
    if (!minimum || !maximum || !step || !defaultValue || !flags)
        return CameraResult::Pointer;
    TesvikControlRange r;
    if (const int32_t hr = m_io->Query(value, &r); !Succeeded(hr))
        return hr;
    *minimum = r.minimum, *maximum = r.maximum, *step = r.step, *defaultValue = r.defaultValue;
    *flags = (r.flags & TesvikControlFlags::ReadOnly) ? 0 : VideoDeviceFlags::Manual;
    // The value's range is complete by now, so trouble with the switch only costs the Auto flag
    // and the result stays Ok. A read-only value has lost Manual but can still gain Auto.
    if (automatic == 0)
        return CameraResult::Ok;
    TesvikControlRange a;
    if (!Succeeded(m_io->Query(automatic, &a)) || (a.flags & TesvikControlFlags::ReadOnly))
        return CameraResult::Ok;
    // These are the two items SetAutomatic tries. An exposure menu with neither must not show
    // Auto, because switching it on would fail.
    if (automatic != V4L2_CID_EXPOSURE_AUTO ||
        m_io->HasMenuItem(automatic, V4L2_EXPOSURE_APERTURE_PRIORITY) ||
        m_io->HasMenuItem(automatic, V4L2_EXPOSURE_AUTO))
        *flags |= VideoDeviceFlags::Auto;
    return CameraResult::Ok;
}

int32_t VideoDeviceControl::getRange_Exposure(int32_t* minimum, int32_t* maximum, int32_t* step,
                                              int32_t* defaultValue, int32_t* flags)
{
    // RangeOf leaves kernel units in the caller's variables, which are converted in place below;
    // its pointer check covers those accesses too.
    const int32_t hr = RangeOf(V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO, minimum, maximum,
                               step, defaultValue, flags);
    if (!Succeeded(hr))
        return hr;
    // Whole powers of two that lie within the device's range (at least one).
    const double lo = std::log2(std::max(*minimum, 1) / UnitsPerSecond);
    // Rounding goes inward: 3..2047 units have logarithms -11.70 and -2.29, which become -11..-3.
    // The 1e-9 keeps an exact power, such as 625 units = 2^-4 s, from being lost to floating-point
    // noise.
    const double hi = std::log2(std::max(*maximum, 1) / UnitsPerSecond);
    *minimum = int32_t(std::ceil(lo - 1e-9));
    *maximum = std::max(*minimum, int32_t(std::floor(hi + 1e-9)));
    *defaultValue = std::clamp(ExposureLog2FromUnits(*defaultValue), *minimum, *maximum);
    *step = 1;
    return CameraResult::Ok;
}

int32_t VideoDeviceControl::get_Exposure(int32_t* value, int32_t* flags)
{
    if (!value || !flags)
        return CameraResult::Pointer;
    // Read into a local first, so a failed read leaves the caller's value alone.
    int32_t units = 0;
    if (const int32_t hr = m_io->Get(V4L2_CID_EXPOSURE_ABSOLUTE, &units); !Succeeded(hr))
        return hr;
    *value = ExposureLog2FromUnits(units);
    *flags = FlagsOf(HasControl(V4L2_CID_EXPOSURE_AUTO) ? V4L2_CID_EXPOSURE_AUTO : 0);
    return CameraResult::Ok;
}

int32_t VideoDeviceControl::put_Exposure(int32_t value, int32_t flags)
{
    // Flags without the Auto bit, 0 included, ask for manual.
    const bool automatic = (flags & VideoDeviceFlags::Auto) != 0;
    // The mode goes first, since a device still running its own exposure may refuse or ignore a
    // time set by hand.
    if (HasControl(V4L2_CID_EXPOSURE_AUTO)) {
        if (const int32_t hr = SetAutomatic(V4L2_CID_EXPOSURE_AUTO, automatic); !Succeeded(hr))
            return hr;
    } else if (automatic) {
        // Without a switch the device can only be manual: a request for automatic is turned down,
        // while manual goes on to set the time.
        return CameraResult::NotImpl;
    }
    // The device keeps its own time while it runs the exposure.
    if (automatic)
        return CameraResult::Ok;
    TesvikControlRange r;
    if (const int32_t hr = m_io->Query(V4L2_CID_EXPOSURE_ABSOLUTE, &r); !Succeeded(hr))
        return hr;
    // The panel's range can hold a power just outside the device's: 700..1000 units contain none,
    // so -3 is offered, which is 1250 units and is cut to 1000 here.
    const int32_t units = std::clamp(ExposureUnitsFromLog2(value), r.minimum, r.maximum);
    return m_io->Put(V4L2_CID_EXPOSURE_ABSOLUTE, units);
}

int32_t VideoDeviceControl::getRange_Gain(int32_t* minimum, int32_t* maximum, int32_t* step,
                                          int32_t* defaultValue, int32_t* flags)
{
    return RangeOf(V4L2_CID_GAIN, V4L2_CID_AUTOGAIN, minimum, maximum, step, defaultValue, flags);
}

int32_t VideoDeviceControl::get_Gain(int32_t* value, int32_t* flags)
{
    if (!value || !flags)
        return CameraResult::Pointer;
    // The device's value goes straight to the caller; if the read fails, flags stays unwritten.
    if (const int32_t hr = m_io->Get(V4L2_CID_GAIN, value); !Succeeded(hr))
        return hr;
    *flags = FlagsOf(HasControl(V4L2_CID_AUTOGAIN) ? V4L2_CID_AUTOGAIN : 0);
    return CameraResult::Ok;
}

int32_t VideoDeviceControl::put_Gain(int32_t value, int32_t flags)
{
    const bool automatic = (flags & VideoDeviceFlags::Auto) != 0;
    // As for exposure, automatic gain is switched off before a value is sent, and a device without
    // the switch accepts only manual.
    if (HasControl(V4L2_CID_AUTOGAIN)) {
        if (const int32_t hr = SetAutomatic(V4L2_CID_AUTOGAIN, automatic); !Succeeded(hr))
            return hr;
    } else if (automatic) {
        return CameraResult::NotImpl;
    }
    // In automatic mode the value passed in is ignored. In manual it goes out unclamped, unlike an
    // exposure.
    return automatic ? CameraResult::Ok : m_io->Put(V4L2_CID_GAIN, value);
}

int32_t VideoDeviceControl::getRange_CameraProperty(int32_t property, int32_t* minimum,
                                                    int32_t* maximum, int32_t* step,
                                                    int32_t* defaultValue, int32_t* flags)
{
    if (property == VideoDeviceProperty::Exposure)
        return getRange_Exposure(minimum, maximum, step, defaultValue, flags);
    // This control lets automatic exposure lower the frame rate in poor light. It has no switch of
    // its own, hence the 0, and so Auto is never among its flags.
    if (property == VideoDeviceProperty::LowLightCompensation)
        return RangeOf(V4L2_CID_EXPOSURE_AUTO_PRIORITY, 0, minimum, maximum, step, defaultValue,
                       flags);
    return CameraResult::NotImpl;
}

int32_t VideoDeviceControl::get_CameraProperty(int32_t property, int32_t* value, int32_t* flags)
{
    if (property == VideoDeviceProperty::Exposure)
        return get_Exposure(value, flags);
    if (property != VideoDeviceProperty::LowLightCompensation)
        return CameraResult::NotImpl;
    // Checked after the property, so an unsupported property answers NotImpl even with null
    // pointers.
    if (!value || !flags)
        return CameraResult::Pointer;
    *flags = VideoDeviceFlags::Manual;
    return m_io->Get(V4L2_CID_EXPOSURE_AUTO_PRIORITY, value);
}

int32_t VideoDeviceControl::put_CameraProperty(int32_t property, int32_t value, int32_t flags)
{
    if (property == VideoDeviceProperty::Exposure)
        return put_Exposure(value, flags);
    if (property != VideoDeviceProperty::LowLightCompensation)
        return CameraResult::NotImpl;
    // The flags play no part here, and any non-zero value is sent as 1.
    return m_io->Put(V4L2_CID_EXPOSURE_AUTO_PRIORITY, value != 0 ? 1 : 0);
}

int32_t VideoDeviceControl::getRange_WhiteBalance(int32_t* minimum, int32_t* maximum, int32_t* step,
                                                  int32_t* defaultValue, int32_t* flags)
{
    // The value is the colour temperature; the automatic switch is a separate boolean control.
    return RangeOf(V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE, minimum,
                   maximum, step, defaultValue, flags);
}

int32_t VideoDeviceControl::get_WhiteBalance(int32_t* value, int32_t* flags)
{
    if (!value || !flags)
        return CameraResult::Pointer;
    if (const int32_t hr = m_io->Get(V4L2_CID_WHITE_BALANCE_TEMPERATURE, value); !Succeeded(hr))
        return hr;
    *flags = FlagsOf(HasControl(V4L2_CID_AUTO_WHITE_BALANCE) ? V4L2_CID_AUTO_WHITE_BALANCE : 0);
    return CameraResult::Ok;
}

int32_t VideoDeviceControl::put_WhiteBalance(int32_t value, int32_t flags)
{
    const bool automatic = (flags & VideoDeviceFlags::Auto) != 0;
    if (HasControl(V4L2_CID_AUTO_WHITE_BALANCE)) {
        // Turning the switch off has to come before the temperature, which a device may refuse
        // while it balances by itself.
        if (const int32_t hr = SetAutomatic(V4L2_CID_AUTO_WHITE_BALANCE, automatic); !Succeeded(hr))
            return hr;
    } else if (automatic) {
        return CameraResult::NotImpl;
    }
    return automatic ? CameraResult::Ok : m_io->Put(V4L2_CID_WHITE_BALANCE_TEMPERATURE, value);
}

int32_t VideoDeviceControl::getRange_PowerlineFrequency(int32_t* minimum, int32_t* maximum,
                                                        int32_t* step, int32_t* defaultValue,
                                                        int32_t* flags)
{
    // 0 means there is no automatic switch, so the flags are Manual, or 0 if the control is
    // read-only.
    return RangeOf(V4L2_CID_POWER_LINE_FREQUENCY, 0, minimum, maximum, step, defaultValue, flags);
}

int32_t VideoDeviceControl::get_PowerlineFrequency(int32_t* value, int32_t* flags)
{
    if (!value || !flags)
        return CameraResult::Pointer;
    if (const int32_t hr = m_io->Get(V4L2_CID_POWER_LINE_FREQUENCY, value); !Succeeded(hr))
        return hr;
    *flags = VideoDeviceFlags::Manual;
    return CameraResult::Ok;
}

int32_t VideoDeviceControl::put_PowerlineFrequency(int32_t value, int32_t)
{
    // A device offers only some of the menu's items.
    if (!m_io->HasMenuItem(V4L2_CID_POWER_LINE_FREQUENCY, uint32_t(value)))
        return CameraResult::InvalidArg;
    return m_io->Put(V4L2_CID_POWER_LINE_FREQUENCY, value);
}

int32_t VideoDeviceControl::getRange_ProcAmp(int32_t property, int32_t* minimum, int32_t* maximum,
                                             int32_t* step, int32_t* defaultValue, int32_t* flags)
{
    // The panels drive these by hand only: an automatic hue stays the device's own business.
    const uint32_t id = ProcAmpControl(property);
    // An unknown property ends in NotImpl before the pointers are looked at; a known one with a
    // null pointer gives Pointer from RangeOf.
    return id ? RangeOf(id, 0, minimum, maximum, step, defaultValue, flags) : CameraResult::NotImpl;
}

int32_t VideoDeviceControl::get_ProcAmp(int32_t property, int32_t* value, int32_t* flags)
{
    const uint32_t id = ProcAmpControl(property);
    if (!id)
        return CameraResult::NotImpl;
    if (!value || !flags)
        return CameraResult::Pointer;
    *flags = VideoDeviceFlags::Manual;
    // The flags are already written at this point, so they say Manual even when this read fails;
    // only the returned result tells.
    return m_io->Get(id, value);
}

int32_t VideoDeviceControl::put_ProcAmp(int32_t property, int32_t value, int32_t)
{
    const uint32_t id = ProcAmpControl(property);
    // The value goes out as given, without a check against the range from getRange_ProcAmp.
    return id ? m_io->Put(id, value) : CameraResult::NotImpl;
}

int32_t VideoDeviceControl::get_Negative(int32_t* on)
{
    // The null check is left to the io object, so any other DeviceControlIo has to make it as
    // well.
    return m_io->GetNegative(on);
}

int32_t VideoDeviceControl::put_Negative(int32_t on)
{
    // Reduced to 0 or 1, as the flips are, so any non-zero value means on.
    return m_io->PutNegative(on != 0 ? 1 : 0);
}

int32_t VideoDeviceControl::get_HFlip(int32_t* flip)
{
    // Here the null check comes first, because Get passes the pointer on unchecked.
    return flip ? m_io->Get(V4L2_CID_HFLIP, flip) : CameraResult::Pointer;
}

int32_t VideoDeviceControl::put_HFlip(int32_t flip)
{
    return m_io->Put(V4L2_CID_HFLIP, flip != 0 ? 1 : 0);
}

int32_t VideoDeviceControl::get_VFlip(int32_t* flip)
{
    return flip ? m_io->Get(V4L2_CID_VFLIP, flip) : CameraResult::Pointer;
}

int32_t VideoDeviceControl::put_VFlip(int32_t flip)
{
    return m_io->Put(V4L2_CID_VFLIP, flip != 0 ? 1 : 0);
}
