// PlBase: the property bridges between the camera object, the pipeline, the sensor and the
// settings store.
#include "sdk/api/LibraryTuning.h"
#include "sdk/api/Log.h"
#include "sdk/api/PixelFormatTables.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/pipebind/PlBase.h"
#include "sdk/pipeline/ColorAdjust.h"
#include "sdk/pipeline/FieldCorrection.h"
#include "sdk/pipeline/FrameProcessor.h"
#include "sdk/pipeline/PlSettings.h"
#include "sdk/pipeline/Statistics.h"
#include "sdk/pipeline/ToneCurves.h"
#include "sdk/pipeline/Vignetting.h"
#include "sdk/pipeline/WhiteBalance.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace pelmora {
namespace {

// A busy byte taken in one atomic step; waiters poll every 10 ms.
class BusyHold {
public:
    // The constructor returns only after this object itself has changed the flag from false to
    // true. A thread that already holds the flag must not build a second BusyHold on it, since it
    // would wait for itself forever.
    explicit BusyHold(std::atomic<bool>& flag) : flag_(flag)
    {
        bool expected = false;
        while (!flag_.compare_exchange_weak(expected, true)) {
            // A failed exchange writes the value it found into expected. Without this reset the
            // next round would compare against true, succeed at once and enter while another
            // holder still owns the flag.
            expected = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // The flag is cleared without a test, which is right only because the constructor cannot
    // finish before owning it.
    ~BusyHold() { flag_.store(false); }
    // A copy would clear the flag a second time, perhaps while another thread holds it, so copying
    // is ruled out.
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;

private:
    // Held by reference, so the flag must outlive this object.
    std::atomic<bool>& flag_;
};

} // namespace

// The limit is 31 at 8 bits, scaled by the extra sample bits: 31 * 4 = 124, 31 * 16 = 496, 31 * 64
// = 1984 and 31 * 256 = 7936. The shallowest depth is tested first and wins if a model carries
// several flags. PutBlackLevel uses the same order for its shifts, so the two must change
// together.
uint16_t PlBase::BlackLevelMax() const
{
    const uint64_t f = model_->flags;
    if (f & ModelFlag::Raw10)
        return 124;
    if (f & (ModelFlag::Raw12 | ModelFlag::OutputFormat10))
        return 496;
    if (f & ModelFlag::Raw14)
        return 1984;
    if (f & ModelFlag::Raw16)
        return 7936;
    return 31;
}

// Refused outright while the settings select temperature and tint. On a sensor without colour the
// call returns HrOk but stores and changes nothing.
HRESULT PlBase::PL_SetWhiteBalanceGain(const int32_t gains[3])
{
    if (settings_.wbTempTint)
        return HrNotImpl;
    if (!HasPipeline())
        return HrUnexpected;
    if (TraceOn())
        LogPrintf("%s: %d, %d, %d", "PL_SetWhiteBalanceGain", gains[0], gains[1], gains[2]);
    return WithPipeline([&](auto* pl) {
        if (pl->colorSensor) {
            // The clamped gains are what both the settings and the pipeline receive, so a request
            // of 200 is saved as 127. The trace line above shows the numbers as they were given.
            const int32_t g[3] = {std::clamp(gains[0], -127, 127), std::clamp(gains[1], -127, 127),
                                  std::clamp(gains[2], -127, 127)};
            settings_.PutInt("WBGainR", g[0]);
            settings_.PutInt("WBGainG", g[1]);
            settings_.PutInt("WBGainB", g[2]);
            pel::PL_SetWhiteBalanceGain(pl, g);
        }
        return HrOk;
    });
}

// Changes only the live pipeline parameters. The values reach the settings store later, when
// FlushCfg copies them out and files them under the current pixel format.
HRESULT PlBase::PL_SetBlackBalance(const uint16_t v[3])
{
    if (!HasPipeline())
        return HrUnexpected;
    if (TraceOn())
        LogPrintf("%s: %d, %d, %d", "PL_SetBlackBalance", v[0], v[1], v[2]);
    return WithPipeline([&](auto* pl) {
        pel::TableWrite lock(*pl);
        std::copy(v, v + 3, pl->params.blackLevel);
        return HrOk;
    });
}

HRESULT PlBase::PL_SetLowNoise(bool on)
{
    if ((model_->flags & ModelFlag::LowNoise) == 0)
        return HrNotImpl;
    if (TraceOn())
        LogPrintf("%s: %d", "PL_SetLowNoise", on ? 1 : 0);
    // The pipeline's result is dropped on purpose of the return value: the caller learns only how
    // the device write went. HrFalse therefore means that the device was not ready, even though
    // the option bit may already have changed.
    WithPipeline([&](auto* pl) {
        pel::TableWrite lock(*pl);
        pl->params.options = on ? (pl->params.options | pel::kOptLowNoise)
                                : (pl->params.options & ~pel::kOptLowNoise);
        return HrOk;
    });
    return DeviceReady() ? device_.WriteLowNoise(on) : HrFalse;
}

HRESULT PlBase::PL_SetLightFrquency(uint32_t code)
{
    if (code > 2)
        return HrInvalidArg;
    if (TraceOn())
        LogPrintf("%s: %u", "PL_SetLightFrquency", code);
    bool changed = false;
    bool ae = false;
    // A generic lambda, because the 8-bit and 16-bit pipelines are different types. It runs on
    // each one that exists, and changed stays true once either of them differed.
    auto apply = [&](auto* pl) {
        std::lock_guard<std::mutex> lock(*pl->paramMutex);
        if (pl->params.lightFrequency != code) {
            pl->params.lightFrequency = static_cast<uint8_t>(code);
            changed = true;
        }
        // Read under the same lock as the frequency. If both pipelines exist, the 16-bit one is
        // visited last and its value is the one that counts.
        ae = pl->params.aeEnable != 0;
        return HrOk;
    };
    if (pl8_)
        apply(pl8_.get());
    if (pl16_)
        apply(pl16_.get());
    // The exposure step runs only for a real change and only with auto exposure off. It sits
    // outside the lambda so that the parameter mutex is already released; std::mutex cannot be
    // taken twice by one thread.
    if (changed && !ae)
        ExpoProcTime(false);
    return HrOk;
}

HRESULT PlBase::PL_SetRotate(int32_t degrees)
{
    if (!HasPipeline())
        return HrUnexpected;
    if (TraceOn())
        LogPrintf("%s: %d", "PL_SetRotate", degrees);
    // An angle other than 90, 180 or 270 yields 0, which removes the rotation. That includes 0,
    // 360 and -90, none of which is reported as an error.
    const uint32_t bits = degrees == 90    ? pel::kOptRotate90
                          : degrees == 180 ? pel::kOptRotate180
                          : degrees == 270 ? pel::kOptRotate270
                                           : 0u;
    constexpr uint32_t mask = pel::kOptRotate90 | pel::kOptRotate180 | pel::kOptRotate270;
    return WithPipeline([&](auto* pl) {
        pel::TableWrite lock(*pl);
        // The whole rotation field is compared, so asking for the angle already in force returns
        // HrFalse and leaves the options untouched.
        if ((pl->params.options & mask) == bits)
            return HrFalse;
        // The old rotation bits are cleared first; merely OR-ing in the new ones would leave two
        // angles mixed.
        pl->params.options = (pl->params.options & ~mask) | bits;
        return HrOk;
    });
}

// True when rotation swaps width and height. The 270 setting counts only while the 180 setting is
// clear, and without a pipeline the answer stays false.
bool PlBase::IsTransposed()
{
    bool t = false;
    WithPipeline([&](auto* pl) {
        const uint32_t o = pl->params.options;
        t = (o & pel::kOptRotate90) != 0 ||
            ((o & pel::kOptRotate270) != 0 && (o & pel::kOptRotate180) == 0);
        return HrOk;
    });
    return t;
}

// The pipeline keeps the two low bits of the value, while the device is told only the lowest. A
// value of 2 thus sets kOptCgBit1 in the pipeline and writes false to the device; a value of 3
// sets both bits and writes true.
HRESULT PlBase::PL_SetCG(uint8_t value)
{
    if ((model_->flags & ModelFlag::ConversionGain) == 0)
        return HrNotImpl;
    if (TraceOn())
        LogPrintf("%s: %hhu", "PL_SetCG", value);
    WithPipeline([&](auto* pl) {
        if (pl->hasCg) {
            pel::TableWrite lock(*pl);
            uint32_t o = pl->params.options & ~(pel::kOptCgBit0 | pel::kOptCgBit1);
            o |= (value & 1 ? pel::kOptCgBit0 : 0u) | (value & 2 ? pel::kOptCgBit1 : 0u);
            pl->params.options = o;
        }
        return HrOk;
    });
    return DeviceReady() ? device_.WriteConversionGain((value & 1) != 0) : HrFalse;
}

uint8_t PlBase::GetCG()
{
    // The default is returned only if no pipeline answers. A pipeline without hasCg overrides it
    // with 0.
    uint8_t v = cgDefault_;
    WithPipeline([&](auto* pl) {
        const uint32_t o = pl->params.options;
        v = pl->hasCg ? static_cast<uint8_t>(((o & pel::kOptCgBit0) ? 1 : 0) |
                                             ((o & pel::kOptCgBit1) ? 2 : 0))
                      : 0;
        return HrOk;
    });
    return v;
}

uint32_t PlBase::GetToneMapping()
{
    uint32_t v = 0;
    WithPipeline([&](auto* pl) {
        if (!pl->acesEnabled)
            return HrOk;
        const uint32_t o = pl->params.options;
        // The fixed curve takes precedence if both bits are set. The result is 1 for fixed, 2 for
        // ACES and 0 for neither, and also 0 while acesEnabled is off.
        v = (o & pel::kOptToneFixed) ? 1 : ((o & pel::kOptToneAces) ? 2 : 0);
        return HrOk;
    });
    return v;
}

// The argument carries strength in bits 0 to 15, radius in bits 16 to 23 and threshold in bits 24
// to 31. For example, 0x05030064 means strength 100, radius 3 and threshold 5. A radius of 0 is
// replaced by 2 before the range test, and strength is limited to 500.
HRESULT PlBase::PL_SetUSM(uint32_t packed)
{
    const uint32_t strength = packed & 0xFFFF;
    uint32_t radius = (packed >> 16) & 0xFF;
    const uint32_t threshold = (packed >> 24) & 0xFF;
    if (strength > 500)
        return HrInvalidArg;
    if (radius == 0)
        radius = 2;
    if (radius > 10)
        return HrInvalidArg;
    // With sharpening in the camera, the three values live in this object and the pipeline options
    // are not touched. Only the strength is sent to the device; radius and threshold are just kept
    // and saved.
    if (device_.HasCameraUsm()) {
        if (strength == usmStrength && radius == usmRadius && threshold == usmThreshold)
            return HrFalse;
        usmStrength = static_cast<uint16_t>(strength);
        usmRadius = static_cast<uint8_t>(radius);
        usmThreshold = static_cast<uint8_t>(threshold);
        if (DeviceReady()) {
            const HRESULT hr = device_.WriteUsm(usmStrength);
            // A failed write leaves before the settings are stored. If the device is not ready the
            // write is skipped, but the values are still saved.
            if (Failed(hr))
                return hr;
        }
        settings_.PutUShort("UsmStrength", usmStrength);
        settings_.PutUChar("UsmRadius", usmRadius);
        settings_.PutUChar("UsmThreshold", usmThreshold);
        return HrOk;
    }
    // The software path accepts an 8-bit pipeline, or a 16-bit one when the model has a deep raw
    // flag.
    if (!pl8_ && (!pl16_ || (model_->flags & ModelFlag::DeepRawMask) == 0))
        return HrUnexpected;
    if (TraceOn())
        LogPrintf("%s: 0x%08x", "PL_SetUSM", packed);
    return WithPipeline([&](auto* pl) {
        pel::TableWrite lock(*pl);
        pl->params.options = pel::WithUsmStrength(pl->params.options, strength);
        pl->usmRadius = static_cast<int32_t>(radius);
        pl->usmThreshold = static_cast<int16_t>(threshold);
        return HrOk;
    });
}

// Packs the values in the layout PL_SetUSM accepts. On the camera path, setting 0x05000064 reads
// back as 0x05020064, because the zero radius was stored as 2.
uint32_t PlBase::GetUSM()
{
    if (device_.HasCameraUsm())
        return usmStrength | uint32_t{usmRadius} << 16 | uint32_t{usmThreshold} << 24;
    uint32_t v = 0;
    WithPipeline([&](auto* pl) {
        // Radius and threshold are signed in the pipeline, so they are masked to a byte before
        // shifting; a negative value would otherwise spread ones into the neighbouring fields.
        v = pel::UsmStrength(pl->params.options) |
            (static_cast<uint32_t>(pl->usmRadius) & 0xFF) << 16 |
            (static_cast<uint32_t>(pl->usmThreshold) & 0xFF) << 24;
        return HrOk;
    });
    return v;
}

// The level is remembered and saved even with no device ready. HrFalse has two meanings here: the
// level was already set, or there was no device to write to.
HRESULT PlBase::Denoise(uint8_t level)
{
    if (level == denoise)
        return HrFalse;
    denoise = level;
    settings_.PutUChar("Denoise", level);
    return DeviceReady() ? device_.WriteDenoise(level) : HrFalse;
}

HRESULT PlBase::SetAutoExpoPercent(uint32_t percent)
{
    if (percent > 100)
        return HrInvalidArg;
    // The pipeline parameter is changed under its mutex whether or not the device is ready; the
    // return value speaks only for the device.
    WithPipeline([&](auto* pl) {
        std::lock_guard<std::mutex> lock(*pl->paramMutex);
        pl->params.aePercent = static_cast<uint8_t>(percent);
        return HrOk;
    });
    return DeviceReady() ? device_.WriteAutoExpoPercent(static_cast<uint16_t>(percent)) : HrFalse;
}

// The pipeline stores the amount, the device just an on or off. A value above 100 leaves the
// pipeline's amount as it was but still writes on to the device, and 0 turns both off.
HRESULT PlBase::SetAntiShutter(uint32_t value)
{
    if (value <= 100) {
        WithPipeline([&](auto* pl) {
            std::lock_guard<std::mutex> lock(*pl->paramMutex);
            pl->params.antiShutterEffect = static_cast<uint8_t>(value);
            return HrOk;
        });
    }
    return DeviceReady() ? device_.WriteAntiShutterEffect(value != 0) : HrFalse;
}

HRESULT PlBase::SetFanLevel(uint16_t level)
{
    if ((model_->flags & ModelFlag::Fan) == 0)
        return HrNotImpl;
    if (level > model_->maxFanSpeed)
        return HrInvalidArg;
    fanLevel = static_cast<int16_t>(level);
    // Stopping the fan first switches the cooler off, so the cooler is not left running without
    // airflow. The call passes false, and SetTec calls back into this method only for true, so the
    // two do not loop.
    if (level == 0 && (model_->flags & ModelFlag::CoolerSwitch) != 0 &&
        (model_->flags & ModelFlag::Cooler) != 0)
        SetTec(false);
    return DeviceReady() ? device_.WriteFan(level) : HrFalse;
}

HRESULT PlBase::SetTec(bool on)
{
    const uint64_t f = model_->flags;
    if ((f & ModelFlag::CoolerSwitch) == 0 || (f & ModelFlag::Cooler) == 0)
        return HrNotImpl;
    tecOn = on ? 1 : 0;
    // The reverse of the rule in SetFanLevel: a cooler switched on with the fan at 0 first gets
    // the fan at full speed. With a maximum above 0 that nested call does not come back here.
    if (on && fanLevel == 0 && (f & ModelFlag::Fan) != 0)
        SetFanLevel(static_cast<uint16_t>(model_->maxFanSpeed));
    if (!DeviceReady())
        return HrFalse;
    // Taken after the fan step, so that only the cooler write itself is serialised and the nested
    // call never runs with the flag held.
    BusyHold busy(tecBusy_);
    return device_.WriteTecOnOff(on);
}

HRESULT PlBase::SetTecTarget(int32_t tenths)
{
    const uint64_t f = model_->flags;
    if ((f & ModelFlag::CoolerSwitch) == 0 || (f & ModelFlag::Cooler) == 0)
        return HrNotImpl;
    // The unit is a tenth, so the accepted range is -30.0 to 40.0. Both limits fit the 16-bit
    // value sent to the device.
    if (tenths < -300 || tenths > 400)
        return HrInvalidArg;
    tecTarget = tenths;
    return DeviceReady() ? device_.WriteTecTarget(static_cast<int16_t>(tenths)) : HrFalse;
}

HRESULT PlBase::SetHeat(uint16_t level)
{
    if ((model_->flags & ModelFlag::Heat) == 0)
        return HrNotImpl;
    if (level > GetMaxHeat())
        return HrInvalidArg;
    // Kept even if the device is not ready, so that FlushCfg can still save the chosen level.
    heat = level;
    return DeviceReady() ? device_.WriteHeat(level) : HrFalse;
}

HRESULT PlBase::SetLightSource(uint16_t index)
{
    if ((model_->flags & ModelFlag::LightSource) == 0)
        return HrNotImpl;
    if (index > GetMaxLightSource())
        return HrInvalidArg;
    lightSource = static_cast<int16_t>(index);
    return DeviceReady() ? device_.WriteLightSource(index) : HrFalse;
}

void PlBase::SetSkip(bool on)
{
    if ((model_->flags & ModelFlag::BinSkip) == 0)
        return;
    if ((skipOn != 0) == on)
        return;
    skipOn = on ? 1 : 0;
    // The choice is always remembered, but it is written to the device only at a nonzero
    // resolution index.
    if (resolutionIndex != 0 && DeviceReady())
        device_.WriteSkip(on);
}

HRESULT PlBase::PutBlackLevel(uint16_t value)
{
    const uint64_t f = model_->flags;
    if ((f & ModelFlag::BlackLevel) == 0)
        return HrNotImpl;
    if (value > BlackLevelMax())
        return HrInvalidArg;
    // The value is kept at full sample scale, and FlushCfg saves it that way. Only the number sent
    // to the device is reduced.
    blackLevel = value;
    uint16_t deviceValue = value;
    // Deep models that are not delivering raw Bayer data get the level on an 8-bit scale. The
    // shift is the sample depth minus 8, so the 12-bit maximum of 496 becomes 496 >> 4 = 31.
    if ((f & ModelFlag::DeepRawMask) != 0 && !IsRawBayer()) {
        const int shift = (f & ModelFlag::Raw10)                                 ? 2
                          : (f & (ModelFlag::Raw12 | ModelFlag::OutputFormat10)) ? 4
                          : (f & ModelFlag::Raw14)                               ? 6
                                                                                 : 8;
        deviceValue = static_cast<uint16_t>(value >> shift);
    }
    return DeviceReady() ? device_.WriteBlackLevel(deviceValue) : HrFalse;
}

// Applies the same shift as PutBlackLevel, so this returns the number the device was given and not
// the one the caller set. On a 12-bit model outside raw Bayer output, 100 reads back as 100 >> 4 =
// 6. The shift tables in both methods must stay alike.
uint16_t PlBase::GetBlackLevel()
{
    const uint64_t f = model_->flags;
    if ((f & ModelFlag::DeepRawMask) != 0 && !IsRawBayer()) {
        const int shift = (f & ModelFlag::Raw10)                                 ? 2
                          : (f & (ModelFlag::Raw12 | ModelFlag::OutputFormat10)) ? 4
                          : (f & ModelFlag::Raw14)                               ? 6
                                                                                 : 8;
        return static_cast<uint16_t>(blackLevel >> shift);
    }
    return blackLevel;
}

// Clamps, remembers and writes the bandwidth but leaves the settings store alone;
// SetBandwidthLoose is the variant that also saves it.
HRESULT PlBase::BaseSetBandwidth(uint32_t percent)
{
    percent = std::clamp<uint32_t>(percent, 1, 100);
    if (TraceOn())
        LogPrintf("%s: %u, precise = %s", "BaseSetBandwidth", percent, "false");
    bandwidth = static_cast<uint8_t>(percent);
    return DeviceReady() ? device_.WriteBandwidth(static_cast<uint16_t>(percent)) : HrFalse;
}

HRESULT PlBase::SetBandwidthLoose(uint32_t percent)
{
    // The comparison uses the number as given, before clamping. With bandwidth at 1, a request of
    // 0 is not treated as a repeat; it is clamped to 1 and written again.
    if (percent == bandwidth) {
        if (TraceOn())
            LogPrintf("%s: ignore, %u", "SetBandwidthLoose", percent);
        return HrFalse;
    }
    percent = std::clamp<uint32_t>(percent, 1, 100);
    if (TraceOn())
        LogPrintf("%s: %u", "SetBandwidthLoose", percent);
    bandwidth = static_cast<uint8_t>(percent);
    const HRESULT hr =
        DeviceReady() ? device_.WriteBandwidth(static_cast<uint16_t>(percent)) : HrFalse;
    if (Succeeded(hr))
        settings_.PutUChar("Bandwidth", bandwidth);
    return hr;
}

// Only computes a usable frame rate; storing one is the job of SetPrecise. Zero asks for the
// default of nine tenths of the maximum, so a maximum of 1000 gives 900.
uint32_t PlBase::FixPrecise(uint32_t value)
{
    uint32_t minimum = device_.GetPreciseFrameRateMin();
    if (minimum == 0)
        minimum = 1;
    uint32_t maximum = device_.GetPreciseFrameRateMax();
    // std::clamp is undefined if its lower bound exceeds the upper one, so the range is forced
    // open. A device reporting 0 for both ends gets the range 1 to 2.
    if (maximum <= minimum)
        maximum = minimum + 1;
    if (TraceOn())
        LogPrintf("%s: %u, min = %u, max = %u", "FixPrecise", value, minimum, maximum);
    if (value == 0)
        value = maximum * 9 / 10;
    value = std::clamp(value, minimum, maximum);
    if (TraceOn())
        LogPrintf("%s: %u", "FixPrecise", value);
    return value;
}

// Unlike FixPrecise, this treats 0 as nothing to do. The limits are read from the device again,
// since they may have moved since the value was chosen.
void PlBase::SetPrecise(uint32_t value)
{
    if (value == 0)
        return;
    uint32_t minimum = device_.GetPreciseFrameRateMin();
    if (minimum == 0)
        minimum = 1;
    uint32_t maximum = device_.GetPreciseFrameRateMax();
    if (maximum <= minimum)
        maximum = minimum + 1;
    precise = std::clamp(value, minimum, maximum);
    if (TraceOn())
        LogPrintf("%s: %u, min = %u, max = %u", "SetPrecise", precise, minimum, maximum);
    // Must follow the assignment, so that the exposure step works with the new frame rate.
    ExpoProcTime(true);
}

// --- Auxiliary rectangles ---

PelmoraRect PlBase::CallerRows(const PelmoraRect& r, int32_t height) const
{
    // The caller counts rows from the top of the delivered picture; the measuring rectangles
    // count them from the frame's foot. Frames leave top row first, so with UPSIDE_DOWN on (the
    // raw rows kept in their order) the two run opposite ways; the other way round they agree.
    if (upsideDown == 0)
        return r;
    // Top and bottom trade places so that top stays the smaller. In a frame 100 rows high, rows 10
    // to 30 become 70 to 90. Applying the flip twice gives the original back, which is why setting
    // and getting share this method.
    return PelmoraRect{r.left, height - r.bottom, r.right, height - r.top};
}

// The index selects exposure (0), white balance (1), black balance (2) or all three (3). The
// rectangle comes in output pixels and is kept twice: in raw pixels for reading back and
// uploading, and in relative form in the parameters.
HRESULT PlBase::SetOneRect(int which, const PelmoraRect& given)
{
    return WithPipeline([&](auto* pl) -> HRESULT {
        const int32_t w = pl->outWidth, h = pl->outHeight;
        // Right and bottom are exclusive, so they may equal the frame size, and an empty rectangle
        // is rejected. The test comes before the locks, so a refused call changes nothing.
        if (given.left < 0 || given.top < 0 || given.left >= given.right ||
            given.top >= given.bottom || given.right > w || given.bottom > h)
            return HrInvalidArg;
        const PelmoraRect r = CallerRows(given, h);
        // The product is formed in 64 bits to avoid overflow, and a zero source size is replaced
        // by 1 to avoid dividing by zero. With 1920 output columns over 3840 raw ones, column 100
        // becomes 200.
        const auto scale = [](int32_t v, int32_t to, int32_t from) {
            return static_cast<int32_t>(int64_t{v} * to / (from > 0 ? from : 1));
        };
        const pel::PlRect px{scale(r.left, pl->rawWidth, w), scale(r.top, pl->rawHeight, h),
                             scale(r.right, pl->rawWidth, w), scale(r.bottom, pl->rawHeight, h)};
        // The table lock is taken before the parameter mutex. Code that needs both should keep
        // this order, or two threads could block each other.
        pel::TableWrite lock(*pl);
        std::lock_guard<std::mutex> params(*pl->paramMutex);
        // The caller's new rectangle is the one to keep, whatever a region moved before.
        for (int k = 0; k < 3; ++k)
            if (which == k || which == 3)
                heldRects_[k].reset();
        if (which == 0 || which == 3)
            pl->aeRectPx = px;
        if (which == 1 || which == 3)
            pl->awbRectPx = px;
        if (which == 2 || which == 3)
            pl->abbRectPx = px;
        if (which == 0 || which == 3)
            pel::PL_RectToRelative(pl, px, pl->params.aeRect);
        if (which == 1 || which == 3)
            pel::PL_RectToRelative(pl, px, pl->params.awbRect);
        if (which == 2 || which == 3)
            pel::PL_RectToRelative(pl, px, pl->params.abbRect);
        return HrOk;
    });
}

HRESULT PlBase::SetAuxRects(const PelmoraRect& r)
{
    if (!HasPipeline())
        return HrUnexpected;
    // Any failure, including a bad rectangle, is reported as HrUnexpected here. The three
    // single-rectangle setters pass the original code through instead.
    if (Failed(SetOneRect(3, r)))
        return HrUnexpected;
    if ((model_->flags & ModelFlag::Isp) != 0)
        UploadIspRects();
    return HrOk;
}

HRESULT PlBase::SetAERect(const PelmoraRect& r)
{
    if (!HasPipeline())
        return HrInvalidArg;
    const HRESULT hr = SetOneRect(0, r);
    // The upload comes second because it reads the raw-pixel rectangles that SetOneRect has just
    // stored.
    if (Succeeded(hr) && (model_->flags & ModelFlag::Isp) != 0)
        UploadIspRects();
    return hr;
}

HRESULT PlBase::SetAWBRect(const PelmoraRect& r)
{
    if (!HasPipeline())
        return HrInvalidArg;
    const HRESULT hr = SetOneRect(1, r);
    if (Succeeded(hr) && (model_->flags & ModelFlag::Isp) != 0)
        UploadIspRects();
    return hr;
}

HRESULT PlBase::SetABBRect(const PelmoraRect& r)
{
    if (!HasPipeline())
        return HrInvalidArg;
    const HRESULT hr = SetOneRect(2, r);
    if (Succeeded(hr) && (model_->flags & ModelFlag::Isp) != 0)
        UploadIspRects();
    return hr;
}

// Undoes SetOneRect in reverse order: scale to output size first, then flip with the output
// height. An index other than 0 or 1 yields the black balance rectangle. Both conversions round
// down, so a value may come back one lower: with 1000 output and 1500 raw columns, 5 is stored as
// 7 and read as 4.
HRESULT PlBase::GetAuxRect(int which, PelmoraRect* out)
{
    if (out == nullptr)
        return HrPointer;
    return WithPipeline([&](auto* pl) {
        const pel::PlRect& px = which == 0   ? pl->aeRectPx
                                : which == 1 ? pl->awbRectPx
                                             : pl->abbRectPx;
        const auto scale = [](int32_t v, int32_t to, int32_t from) {
            return static_cast<int32_t>(int64_t{v} * to / (from > 0 ? from : 1));
        };
        *out = CallerRows(PelmoraRect{scale(px.left, pl->outWidth, pl->rawWidth),
                                      scale(px.top, pl->outHeight, pl->rawHeight),
                                      scale(px.right, pl->outWidth, pl->rawWidth),
                                      scale(px.bottom, pl->outHeight, pl->rawHeight)},
                          pl->outHeight);
        return HrOk;
    });
}

void PlBase::UploadIspRects()
{
    if (!ispActive || !DeviceReady())
        return;
    RoiRect roi = device_.AlignedRoi();
    const int32_t h = OutHeight();
    // An empty region means the whole picture is in use.
    if (roi.Empty())
        roi = RoiRect{0, 0, OutWidth(), h};
    // The device counts rows from the top; the region is kept bottom-up.
    const RoiRect flipped{roi.x0, h - roi.y1, roi.x1, h - roi.y0};
    WithPipeline([&](auto* pl) {
        const pel::PlRect* rects[3] = {&pl->aeRectPx, &pl->awbRectPx, &pl->abbRectPx};
        for (int k = 0; k < 3; ++k) {
            // The black balance rectangle is sent only to devices that report their own image
            // processor.
            if (k == 2 && !device_.HasDeviceIsp())
                continue;
            const pel::PlRect& r = *rects[k];
            // A rectangle that is not wholly inside the region is not sent. This also keeps the
            // differences below from going negative, which would wrap into large numbers in the
            // unsigned casts.
            if (r.left < flipped.x0 || r.top < flipped.y0 || r.right > flipped.x1 ||
                r.bottom > flipped.y1)
                continue;
            // The device takes a start and a length relative to the region. A rectangle from 200
            // to 600 in a region starting at 120 is sent as start 80, length 400.
            const auto x = static_cast<uint16_t>(r.left - flipped.x0);
            const auto w = static_cast<uint16_t>(r.right - r.left);
            const auto y = static_cast<uint16_t>(r.top - flipped.y0);
            const auto hh = static_cast<uint16_t>(r.bottom - r.top);
            if (k == 0)
                device_.IspSetAERect(x, w, y, hh);
            else if (k == 1)
                device_.IspSetAWBRect(x, w, y, hh);
            else
                device_.IspSetABBRect(x, w, y, hh);
        }
        return HrOk;
    });
}

bool PlBase::SumsSamples() const
{
    // Loaded once so that both tests see the same byte even if another thread changes the binning
    // between them. The low four bits are the factor and the high four the method: 0x02 sums,
    // while 0x82 and 0x01 do not.
    const uint8_t b = binning.load();
    return (b & 0x0F) >= 2 && (b & 0xF0) != 0x80;
}

// Returns true only if a pipeline with hasIsp had to change its setting. The table is rebuilt
// after the flag changes, because it would otherwise still reflect the old placement.
bool PlBase::PlaceToneTable()
{
    const uint8_t after = SumsSamples() ? 1 : 0;
    bool moved = false;
    WithPipeline([&](auto* pl) {
        if (pl->hasIsp && pl->toneAfterSum != after) {
            {
                pel::TableWrite lock(*pl);
                pl->toneAfterSum = after;
            }
            pel::PL_UpdateLut(pl);
            moved = true;
        }
        return HrOk;
    });
    return moved;
}

// PlaceToneTable has to stay on the left of the && below: it must update the pipeline even while
// the camera's processor is inactive, and only the reload of the device depends on ispActive.
void PlBase::BinningChanged()
{
    if ((model_->flags & ModelFlag::Isp) == 0)
        return;
    // The processor's table follows at once (linear while summing, the pipeline's table
    // otherwise); a camera not yet started gets it at its start.
    if (PlaceToneTable() && ispActive)
        IspSetup();
}

// Resets to neutral those device stages that are not to act, then rebuilds the pipeline's own
// tables. A stage is reset in raw mode or when the tuning does not assign it to the device; black
// balance is reset in raw mode only.
void PlBase::IspSetup()
{
    if (!DeviceReady())
        return;
    const bool raw = settings_.rawMode;
    if (ispActive && (raw || !Tuning().ispWB)) {
        // 256 is unity gain, the same number ApplyColorBalanceFactors uses when gains are off.
        const int32_t neutral[3] = {256, 256, 256};
        device_.IspSetWB(neutral);
    }
    if (raw) {
        const uint16_t zero[3] = {0, 0, 0};
        device_.IspSetBB(zero);
    }
    if (raw || !Tuning().ispMatrix) {
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        device_.IspSetMatrix(identity);
    }
    // Summed binning also calls for a linear table in the device, since the tone curve then has to
    // come after the sum.
    if ((raw || !Tuning().ispGamma || SumsSamples()) && ispActive && !device_.NoIspGamma()) {
        const uint64_t f = model_->flags;
        // Here the deepest format is tested first, the opposite of BlackLevelMax. A 12-bit model
        // gets 4096 entries. A packed 24-bit one gets 65536, while the bit count passed to the
        // device stays 24.
        const uint32_t n = (f & ModelFlag::PackedFormat8)                         ? 24
                           : (f & ModelFlag::Raw16)                               ? 16
                           : (f & ModelFlag::Raw14)                               ? 14
                           : (f & (ModelFlag::Raw12 | ModelFlag::OutputFormat10)) ? 12
                           : (f & ModelFlag::Raw10)                               ? 10
                                                                                  : 8;
        // A 24-bit identity table would need 32 MiB; the camera's table holds 16-bit entries.
        const uint32_t bits = std::min<uint32_t>(n, 16);
        std::vector<uint16_t> identity(size_t{1} << bits);
        for (size_t i = 0; i < identity.size(); ++i)
            identity[i] = static_cast<uint16_t>(i);
        device_.IspSetGamma(identity, n);
    }
    WithPipeline([&](auto* pl) {
        if (pl->hasIsp) {
            // The three rebuilds share one lock, so frame processing that honours it does not meet
            // a new matrix with an old tone table or gain.
            pel::TableWrite lock(*pl);
            pel::PL_BuildHsbMatrix(pl);
            pel::PL_UpdateLut(pl);
            pel::PL_UpdateWhiteBalanceGain(pl);
        }
        return HrOk;
    });
}

// --- Vignetting, histograms, level range ---

HRESULT PlBase::SetVignetEnable(bool on)
{
    return WithPipeline([&](auto* pl) {
        // The current amount and midpoint are handed back unchanged, so only the switch moves.
        pel::PL_SetVignetting(pl, on, pl->params.vignetAmount, pl->params.vignetMidPoint);
        return HrOk;
    });
}

void PlBase::SetHistogramCallback()
{
    WithPipeline([&](auto* pl) {
        pl->histogramCallback = histogramCallback;
        pl->histogramContext = histogramContext;
        // Stored last, so that code acting on the new request finds the matching callback and
        // context already in place.
        pl->histogramRequest.store(histogramMode);
        return HrOk;
    });
}

// The limits are cut to their low byte, and a pair is used only if low is below high. A pair such
// as 200 and 100 falls back to the full range of 0 to 255 for that channel alone, without an
// error.
HRESULT PlBase::SetLevelRangeLut(const uint16_t low[4], const uint16_t high[4])
{
    return WithPipeline([&](auto* pl) {
        pel::TableWrite lock(*pl);
        for (int i = 0; i < 4; ++i) {
            const auto lo = static_cast<uint8_t>(low[i] & 0xFF);
            const auto hi = static_cast<uint8_t>(high[i] & 0xFF);
            pl->params.levelLow[i] = lo < hi ? lo : 0;
            pl->params.levelHigh[i] = lo < hi ? hi : 255;
        }
        // Models with the LevelRange flag apply the levels in the device, so the values are kept
        // but no table is built here.
        if ((model_->flags & ModelFlag::LevelRange) == 0)
            pel::PL_BuildLevelLut(pl);
        return HrOk;
    });
}

// Without the LevelRange flag, the pipeline does the work: mode 0 takes the given limits and mode
// 1 derives them from the histogram. With it, the device handles modes 0, 1 and 2, mode -2 keeps
// the limits on the host side, and mode -1 is passed on as 0xFFFF without changing the remembered
// mode.
HRESULT PlBase::SetLevelRangeV2(int16_t mode, const PelmoraRect* rect, const uint16_t* low,
                                const uint16_t* high)
{
    if ((model_->flags & ModelFlag::LevelRange) == 0) {
        if (mode == 0) {
            if (low == nullptr || high == nullptr)
                return HrPointer;
            const HRESULT hr = SetLevelRangeLut(low, high);
            return Failed(hr) ? hr : HrOk;
        }
        if (mode == 1) {
            LevelRangeAuto();
            return HrOk;
        }
        return HrInvalidArg;
    }
    // A null rectangle keeps the one from an earlier call, which is then sent again.
    if (rect != nullptr) {
        if (rect->left < 0 || rect->top < 0 || rect->right > OutWidth() ||
            rect->bottom > OutHeight())
            return HrInvalidArg;
        levelRangeRect[0] = rect->left;
        levelRangeRect[1] = rect->top;
        levelRangeRect[2] = rect->right;
        levelRangeRect[3] = rect->bottom;
    }
    const RoiRect r{levelRangeRect[0], levelRangeRect[1], levelRangeRect[2], levelRangeRect[3]};
    if (mode == 0 || mode == -2) {
        if (low == nullptr || high == nullptr)
            return HrPointer;
        levelRangeMode = mode;
        SetLevelRangeLut(low, high);
        settings_.PutLevelRange(static_cast<uint16_t>(mode), low, high);
        if (TraceOn())
            LogPrintf("%s: %hu, low = (%hu, %hu, %hu, %hu), high = (%hu, %hu, %hu, %hu)",
                      "SetLevelRangeV2", static_cast<uint16_t>(mode), low[0], low[1], low[2],
                      low[3], high[0], high[1], high[2], high[3]);
        if (mode == 0)
            return device_.bWriteLevelRange(0, &r, low, high);
        // In mode -2 the device is given the full range, so it leaves the picture alone while the
        // caller's limits stay in the parameters and settings.
        const uint16_t lo0[4] = {0, 0, 0, 0}, hi255[4] = {255, 255, 255, 255};
        return device_.bWriteLevelRange(0, &r, lo0, hi255);
    }
    if (mode == 1 || mode == 2) {
        levelRangeMode = mode;
        if (TraceOn())
            LogPrintf("%s: %hu", "SetLevelRangeV2", static_cast<uint16_t>(mode));
        const HRESULT hr =
            device_.bWriteLevelRange(static_cast<uint16_t>(mode), &r, nullptr, nullptr);
        if (Failed(hr))
            return hr;
        // Mode 1 restarts the count that SaveLevelRange relies on; its result is saved later, once
        // the device has reported it. Mode 2 has no limits to wait for, so the mode itself is
        // saved now.
        if (mode == 1)
            levelRangeSaves = 0;
        else
            settings_.PutUShort("LevelRange", 2);
        return HrOk;
    }
    if (mode == -1)
        return device_.bWriteLevelRange(0xFFFF, &r, nullptr, nullptr);
    return HrInvalidArg;
}

void PlBase::SaveLevelRange(const uint8_t low[4], const uint8_t high[4])
{
    // The counter moves only in mode 1, because || stops at the first true test. The first report
    // after the mode is set is skipped, the second is saved and later ones are ignored until
    // SetLevelRangeV2 resets the count.
    if (levelRangeMode != 1 || ++levelRangeSaves != 2)
        return;
    if (TraceOn())
        LogPrintf("%s: low = (%hu, %hu, %hu, %hu), high = (%hu, %hu, %hu, %hu)", "SaveLevelRange",
                  low[0], low[1], low[2], low[3], high[0], high[1], high[2], high[3]);
    const uint16_t lo[4] = {low[0], low[1], low[2], low[3]};
    const uint16_t hi[4] = {high[0], high[1], high[2], high[3]};
    // Saved as mode 0, so the limits found automatically are stored as a fixed range.
    settings_.PutLevelRange(0, lo, hi);
}

HRESULT PlBase::LevelRangeAuto()
{
    if ((model_->flags & ModelFlag::LevelRange) != 0)
        return HrOk;
    return WithPipeline([&](auto* pl) {
        float hist[4][256];
        {
            // The histogram is copied so that its mutex is held only briefly; the search below
            // runs on the copy, and the table lock is taken after this one is gone.
            std::lock_guard<std::mutex> lock(*pl->histMutex);
            std::copy(&pl->histogram[0][0], &pl->histogram[0][0] + 4 * 256, &hist[0][0]);
        }
        // The share of samples to cut off at each end, 0.6 percent of a histogram whose bins are
        // fractions of the whole.
        constexpr double kTail = 0.006;
        int lowest = 255, highest = 0;
        for (const auto& h : hist) {
            double sum = 0;
            int low = 0;
            int b = 0;
            for (; b < 254; ++b) {
                // Stops when adding the next bin would move the sum further from the target than
                // it is now. With bins 0.002, 0.003 and 0.004 the sum reaches 0.005; the third
                // would make it 0.009, so the search ends with low = 2.
                if (std::fabs(sum + h[b] - kTail) > std::fabs(sum - kTail))
                    break;
                sum += h[b];
            }
            // Running to the end means no cut was found, so the limit falls back to 0. An all-zero
            // histogram ends this way at both ends and gives the full range.
            low = b >= 254 ? 0 : b;
            sum = 0;
            int high = 255;
            for (b = 255; b > 1; --b) {
                if (std::fabs(sum + h[b] - kTail) > std::fabs(sum - kTail))
                    break;
                sum += h[b];
            }
            high = b <= 1 ? 255 : b;
            // The widest span over the four channels is used for all of them, so no channel is cut
            // tighter than its own limits and their balance is kept.
            lowest = std::min(lowest, low);
            highest = std::max(highest, high);
        }
        if (TraceOn())
            LogPrintf("%s: %hhu, %hhu", "CalcLevelRangeAuto", static_cast<uint8_t>(lowest),
                      static_cast<uint8_t>(highest));
        pel::TableWrite lock(*pl);
        for (int i = 0; i < 4; ++i) {
            // If the limits meet or cross, the full range is used instead of an empty or inverted
            // one.
            pl->params.levelLow[i] = lowest < highest ? static_cast<uint8_t>(lowest) : 0;
            pl->params.levelHigh[i] = lowest < highest ? static_cast<uint8_t>(highest) : 255;
        }
        pel::PL_BuildLevelLut(pl);
        return HrOk;
    });
}

void PlBase::GetFieldCorrectionSize(int32_t* width, int32_t* height)
{
    const RoiRect roi = device_.AppliedRoi();
    int32_t w = roi.Empty() ? OutWidth() : roi.Width();
    int32_t h = roi.Empty() ? OutHeight() : roi.Height();
    // The top bit is masked off and the rest is the factor. After division each side is rounded
    // down to an even number: 1930 at factor 2 gives 965, then 964.
    const int32_t factor = binning & 0x7F;
    if (factor > 1) {
        w /= factor;
        w -= w & 1;
        h /= factor;
        h -= h & 1;
    }
    *width = w;
    *height = h;
}

HRESULT PlBase::ReadTemperature(int16_t* tenths)
{
    // On this path the output is not written, so callers must check for HrFalse before using it.
    if (!DeviceReady())
        return HrFalse;
    return device_.ReadTemperature(tenths);
}

void PlBase::ApplyColorBalanceFactors()
{
    // Read as a signed 16-bit number, so a first gain of 0 or one with the top bit set means that
    // no factors are present.
    if (static_cast<int16_t>(initWbGain[0]) <= 0)
        return;
    WithPipeline([&](auto* pl) {
        // Switching the factors off writes 256 in each channel instead of skipping the call, which
        // removes gains applied earlier.
        const uint32_t g[3] = {wbGainOn ? initWbGain[0] : 256u, wbGainOn ? initWbGain[1] : 256u,
                               wbGainOn ? initWbGain[2] : 256u};
        pel::PL_SetWbInitGain(pl, g);
        return HrOk;
    });
}

void PlBase::ApplyColorMatrix()
{
    // Written as a negated comparison so that a NaN counts as no matrix, just like zero or a
    // negative number.
    if (!(userMatrix[0] > 0))
        return;
    WithPipeline([&](auto* pl) {
        double m[9];
        if (matrixOn) {
            for (int r = 0; r < 3; ++r) {
                const double sum =
                    userMatrix[3 * r] + userMatrix[3 * r + 1] + userMatrix[3 * r + 2];
                // Rows that do not add up to 1 within 0.01 are divided by their sum, so equal
                // inputs stay equal and grey stays grey. A row of 1.8, -0.4, -0.2 sums to 1.2 and
                // becomes 1.5, -0.333, -0.167. A zero sum is left alone to avoid the division.
                for (int c = 0; c < 3; ++c)
                    m[3 * r + c] = std::fabs(sum - 1.0) > 0.01 && sum != 0.0
                                       ? userMatrix[3 * r + c] / sum
                                       : userMatrix[3 * r + c];
            }
        } else {
            // Switched off, the matrix becomes the identity; indexes 0, 4 and 8 are its diagonal.
            for (int i = 0; i < 9; ++i)
                m[i] = i % 4 == 0 ? 1.0 : 0.0;
        }
        pel::TableWrite lock(*pl);
        std::copy(m, m + 9, pl->colorMatrix);
        // An identity matrix is marked inactive. The combined matrix is rebuilt afterwards under
        // the same lock, so that it takes in both new values.
        pl->matrixActive = pel::IsIdentityMatrix(m) ? 0 : 1;
        pel::PL_BuildHsbMatrix(pl);
        return HrOk;
    });
}

void PlBase::ApplyGlobalResetMode()
{
    if (!SettingsLoaded() || device_.triggerMode == 0)
        return;
    int32_t current = 0;
    // The read serves as a test of whether the device answers for this mode; the value itself is
    // not used. Without trigger mode or loaded settings nothing is read or written.
    if (Failed(device_.ReadGlobalResetMode(&current)))
        return;
    const uint8_t mode = settings_.GetRangeUChar("GlobalResetMode", 0, 0, 1);
    device_.WriteGlobalResetMode(mode != 0);
}

void PlBase::LoadBlackBalance(uint8_t format, uint16_t out[3])
{
    const bool deep = IsDeepFormat(format);
    // The upper limit follows the sample depth of the format, so 12 bits give 4095. The index is
    // checked against 12 to stay inside the table, and formats that are not deep use 255.
    const uint16_t top =
        deep ? static_cast<uint16_t>((1u << kFormatSampleBits[format < 12 ? format : 0]) - 1) : 255;
    char key[3][16];
    std::snprintf(key[0], sizeof key[0], "BBR%u", format);
    std::snprintf(key[1], sizeof key[1], "BBG%u", format);
    std::snprintf(key[2], sizeof key[2], "BBB%u", format);
    if ((model_->flags & ModelFlag::Mono) != 0) {
        // Mono models keep one value under the green key and use it for all three channels.
        // StoreBlackBalance writes the same single key, so the two must agree.
        out[0] = out[1] = out[2] = settings_.GetRangeUShort(key[1], 0, 0, top);
        return;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = settings_.GetRangeUShort(key[i], 0, 0, top);
}

// The format number is part of each key, so every pixel format keeps its own black balance.
void PlBase::StoreBlackBalance(uint8_t format, const uint16_t values[3])
{
    char key[3][16];
    std::snprintf(key[0], sizeof key[0], "BBR%u", format);
    std::snprintf(key[1], sizeof key[1], "BBG%u", format);
    std::snprintf(key[2], sizeof key[2], "BBB%u", format);
    if ((model_->flags & ModelFlag::Mono) != 0) {
        settings_.PutUShort(key[1], values[1]);
        return;
    }
    for (int i = 0; i < 3; ++i)
        settings_.PutUShort(key[i], values[i]);
}

// Writes the current state to the settings store, with keys for optional hardware written only if
// the model has the matching flag. Some setters above change only their field, so this is where
// those values are saved.
void PlBase::FlushCfg()
{
    if (TraceOn())
        LogPrintf("%s", "FlushCfg");
    const uint64_t f = model_->flags;
    settings_.PutUChar("Binning", binning);
    if (f & ModelFlag::BinSkip)
        settings_.PutUInt("Skip", skipOn);
    settings_.PutUShort("FrameRate", frameRateLevel);
    if (preciseSupport_) {
        StoreCurrentPrecise();
        settings_.PutUChar("Bandwidth", bandwidth);
    }
    if (f & ModelFlag::Fan)
        settings_.PutUShort("Fan", static_cast<uint16_t>(fanLevel));
    if (f & ModelFlag::CoolerSwitch) {
        settings_.PutUInt("TEC", tecOn);
        settings_.PutInt("TECTarget", tecTarget);
    }
    if (f & ModelFlag::Heat)
        settings_.PutUShort("Heat", heat);
    if (f & ModelFlag::LightSource)
        settings_.PutUShort("LightSource", static_cast<uint16_t>(lightSource));
    if (f & ModelFlag::BlackLevel)
        settings_.PutUShort("BlackLevel", blackLevel);
    uint16_t bb[3] = {};
    const HRESULT have = WithPipeline([&](auto* pl) {
        SaveCfg(pl);
        std::copy(pl->params.blackLevel, pl->params.blackLevel + 3, bb);
        return HrOk;
    });
    // The black balance is stored only if a pipeline supplied it; otherwise the zeros in bb would
    // overwrite the saved values.
    if (Succeeded(have))
        StoreBlackBalance(pixelFormat_, bb);
}

// --- Field correction ---

HRESULT PlBase::PL_FfcOnce()
{
    // The flat and dark variants differ only in the FieldKind they pass, and the pipeline's result
    // goes straight back to the caller.
    return WithPipeline([](auto* pl) { return pel::PL_FieldOnce(pl, pel::FieldKind::Flat); });
}

HRESULT PlBase::PL_DfcOnce()
{
    return WithPipeline([](auto* pl) { return pel::PL_FieldOnce(pl, pel::FieldKind::Dark); });
}

HRESULT PlBase::PL_SetFfcStatus(int32_t code)
{
    if (TraceOn())
        LogPrintf("%s: %d", "PL_SetFfcStatus", code);
    // The code is passed on unchecked, so what counts as valid is decided by PL_SetFieldStatus.
    return WithPipeline(
        [code](auto* pl) { return pel::PL_SetFieldStatus(pl, pel::FieldKind::Flat, code); });
}

HRESULT PlBase::PL_SetDfcStatus(int32_t code)
{
    if (TraceOn())
        LogPrintf("%s: %d", "PL_SetDfcStatus", code);
    return WithPipeline(
        [code](auto* pl) { return pel::PL_SetFieldStatus(pl, pel::FieldKind::Dark, code); });
}

uint32_t PlBase::FieldState(bool flat)
{
    // Stays 0 if there is no pipeline to ask.
    uint32_t v = 0;
    WithPipeline([&](auto* pl) {
        v = pel::PL_FieldState(pl, flat ? pel::FieldKind::Flat : pel::FieldKind::Dark);
        return HrOk;
    });
    return v;
}

} // namespace pelmora
