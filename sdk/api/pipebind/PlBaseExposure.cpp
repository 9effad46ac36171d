// PlBase: exposure time, gain and auto-exposure enable, their road to the sensor with flicker
// rounding and range clamps, the auto-exposure limits and the frame-rate level.
#include "sdk/api/Log.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/pipebind/PlBase.h"
#include "sdk/pipeline/AutoExposure.h"

#include <algorithm>

namespace pelmora {
namespace {

// PriSetExpoTime and PriSetExpoGain test the model flags against this mask; a model with none of
// its bits set gets HrOk and no device write.
constexpr uint64_t kSensorKind = ModelFlag::SensorKindMask;

} // namespace

// The ExpoProc methods call this after their own hold of exposureMutex_ has ended, so a slow sink
// does not keep that lock taken.
void PlBase::NotifyExposure()
{
    if (sink_ != nullptr)
        sink_->OnExpoChanged();
}

// Without force, a repeated level ends at once with HrFalse. Otherwise the level goes out as a
// bandwidth share or a speed write, and the exposure time is then worked out again for the new
// rate.
HRESULT PlBase::FrameRateLevel(uint16_t level, bool force)
{
    if (!force && level == frameRateLevel)
        return HrFalse;
    frameRateLevel = level;
    if (preciseSupport_) {
        const uint32_t top = model_->maxSpeed;
        // Maps level 0..top onto a percentage that never reaches zero: with top = 3, level 0 gives
        // 25, level 1 gives 50 and level 3 gives 100.
        const HRESULT hr = SetBandwidthLoose((uint32_t{level} + 1) * 100 / (top + 1));
        if (Failed(hr))
            return hr;
        uint32_t minimum = device_.GetPreciseFrameRateMin();
        if (minimum == 0)
            minimum = 1;
        // The argument stays above the minimum, which is itself raised to at least 1. A device
        // reporting 0 for both ends gets 2, not the zero at which PriSetExpoTime ignores writes.
        SetPrecise(std::max(device_.GetPreciseFrameRateMax(), minimum + 1));
    } else if (DeviceReady()) {
        const HRESULT hr = device_.WriteSpeed(level);
        if (Failed(hr))
            return hr;
    }
    return ExpoProcTime(force);
}

HRESULT PlBase::WriteDeviceTime(uint32_t us)
{
    return device_.WriteExposure(us);
}

HRESULT PlBase::WriteDeviceGain(uint16_t gain)
{
    return device_.WriteGain(gain);
}

// A device that is not ready is no error: the call answers HrOk and writes nothing. HrFalse marks
// a time ignored because precise is zero.
HRESULT PlBase::PriSetExpoTime(uint32_t us)
{
    if ((model_->flags & kSensorKind) == 0)
        return HrOk;
    if (TraceOn())
        LogPrintf("%s: %u", "PriSetExpoTime", us);
    if (preciseSupport_ && precise == 0) {
        if (TraceOn())
            LogPrintf("%s: ignore, precise is zero", "PriSetExpoTime");
        return HrFalse;
    }
    if (!DeviceReady())
        return HrOk;
    return WriteDeviceTime(us);
}

HRESULT PlBase::PriSetExpoGain(uint16_t gain)
{
    if ((model_->flags & kSensorKind) == 0)
        return HrOk;
    if (TraceOn())
        LogPrintf("%s: %hu", "PriSetExpoGain", gain);
    if (!DeviceReady())
        return HrOk;
    return WriteDeviceGain(gain);
}

// Takes the time from the pipeline's parameters, not from an argument, so a caller must store a
// new time there first. It rounds, clamps, and writes only a changed or forced value.
HRESULT PlBase::ExpoProcTime(bool force)
{
    if (TraceOn())
        LogPrintf("%s: force = %s", "ExpoProcTime", TrueFalse(force));
    uint32_t time = 0;
    const HRESULT have = WithPipeline([&](auto* pl) {
        uint32_t t;
        {
            // The lock covers just the copy and is released before the flicker rounding runs.
            std::lock_guard<std::mutex> lock(*pl->paramMutex);
            t = pl->params.expoTime;
        }
        time = pel::PL_FlickerFreeExpoTime(pl, t);
        return HrOk;
    });
    if (Failed(have))
        return have;
    // Clamping follows rounding because rounding can leave the camera's range: with limits
    // 100..5000, a rounded 10000 is sent as 5000.
    const uint32_t real = time < timeMin ? timeMin : (time > timeMax ? timeMax : time);
    if (TraceOn())
        LogPrintf("%s: %u, force = %s", "ExpoProcTime", real, TrueFalse(force));
    {
        std::lock_guard<std::recursive_mutex> lock(exposureMutex_);
        // Until lastWritten_ is set, lastTime_ describes nothing that was sent, so the first time
        // goes out even if it happens to equal it. The lock stays held over the write, which keeps
        // remembered values and device writes in the same order between threads.
        if (force || !lastWritten_ || real != lastTime_) {
            lastTime_ = real;
            lastWritten_ = true;
            if (TraceOn())
                LogPrintf("%s: real = %u", "ExpoProcTime", real);
            const HRESULT hr = PriSetExpoTime(real);
            if (Failed(hr))
                return hr;
        }
    }
    // Reached for an unchanged time too, so the sink hears of each successful pass, not just of
    // device writes.
    NotifyExposure();
    return HrOk;
}

HRESULT PlBase::ExpoProcGain(uint16_t gain, bool force)
{
    if (TraceOn())
        LogPrintf("%s: %hu, force = %s", "ExpoProcGain", gain, TrueFalse(force));
    // std::clamp needs its lower bound not above its upper one; the inner max ensures that. With
    // gainMin 100 and gainMax 0, any gain becomes 100.
    const uint16_t g = std::clamp(gain, gainMin, std::max(gainMin, gainMax));
    {
        std::lock_guard<std::recursive_mutex> lock(exposureMutex_);
        if (force || g != lastGain_) {
            lastGain_ = g;
            if (TraceOn())
                LogPrintf("%s: %hu", "ExpoProcGain", g);
            const HRESULT hr = PriSetExpoGain(g);
            if (Failed(hr))
                return hr;
        }
    }
    NotifyExposure();
    return HrOk;
}

// Time comes from the pipeline and gain from the argument. One hold of the lock covers both, so
// FinishFrame cannot read a new time with an old gain, and the sink gets one notice. If neither
// changed, it returns HrFalse with no notice.
HRESULT PlBase::ExpoProcBoth(uint16_t gain)
{
    if (TraceOn())
        LogPrintf("%s: %hu, force = %s", "ExpoProcBoth", gain, "false");
    uint32_t time = 0;
    const HRESULT have = WithPipeline([&](auto* pl) {
        uint32_t t;
        {
            std::lock_guard<std::mutex> lock(*pl->paramMutex);
            t = pl->params.expoTime;
        }
        time = pel::PL_FlickerFreeExpoTime(pl, t);
        return HrOk;
    });
    if (Failed(have))
        return have;
    const uint32_t real = time < timeMin ? timeMin : (time > timeMax ? timeMax : time);
    const uint16_t g = std::clamp(gain, gainMin, std::max(gainMin, gainMax));
    {
        std::lock_guard<std::recursive_mutex> lock(exposureMutex_);
        if (lastWritten_ && real == lastTime_ && g == lastGain_)
            return HrFalse;
        // Both comparisons must come before the remembered values are overwritten just below.
        const bool timeChanged = !lastWritten_ || real != lastTime_;
        const bool gainChanged = g != lastGain_;
        lastTime_ = real;
        lastGain_ = g;
        lastWritten_ = true;
        if (timeChanged) {
            if (TraceOn())
                LogPrintf("%s: time, real = %u", "ExpoProcBoth", real);
            const HRESULT hr = PriSetExpoTime(real);
            if (Failed(hr))
                return hr;
        }
        if (gainChanged) {
            if (TraceOn())
                LogPrintf("%s: gain = %hu", "ExpoProcBoth", g);
            const HRESULT hr = PriSetExpoGain(g);
            if (Failed(hr))
                return hr;
        }
    }
    NotifyExposure();
    return HrOk;
}

// Repeats the calculation of ExpoProcTime without touching the device. With no pipeline the time
// stays 0 and the clamp returns timeMin.
uint32_t PlBase::RealExpoTime()
{
    uint32_t time = 0;
    WithPipeline([&](auto* pl) {
        uint32_t t;
        {
            std::lock_guard<std::mutex> lock(*pl->paramMutex);
            t = pl->params.expoTime;
        }
        time = pel::PL_FlickerFreeExpoTime(pl, t);
        return HrOk;
    });
    return time < timeMin ? timeMin : (time > timeMax ? timeMax : time);
}

// A time outside the camera's range is refused, not clamped. The pipeline is updated before
// ExpoProcTime, which reads the time back from it.
HRESULT PlBase::PL_SetExpoTime(uint32_t us)
{
    if (us < timeMin || us > timeMax)
        return HrInvalidArg;
    if (!HasPipeline())
        return HrUnexpected;
    if (TraceOn())
        LogPrintf("%s: %u", "PL_SetExpoTime", us);
    WithPipeline([&](auto* pl) {
        pel::PL_SetExpoTime(pl, us);
        return HrOk;
    });
    // Trigger and video mode each remember their own time; ApplyModeExpoTime picks between them.
    if (device_.triggerMode != 0)
        triggerTime = us;
    else
        videoTime = us;
    const HRESULT hr = ExpoProcTime(false);
    return Failed(hr) ? hr : HrOk;
}

HRESULT PlBase::PL_SetExpoGain(uint16_t gain)
{
    if (gain < gainMin || gain > gainMax)
        return HrInvalidArg;
    if (!HasPipeline())
        return HrUnexpected;
    if (TraceOn())
        LogPrintf("%s: %hu", "PL_SetExpoGain", gain);
    uint16_t applied = gain;
    WithPipeline([&](auto* pl) {
        pel::PL_SetExpoGain(pl, gain);
        std::lock_guard<std::mutex> lock(*pl->paramMutex);
        // Read back so that the sensor gets the gain the pipeline holds, not the bare argument.
        applied = pl->params.expoGain;
        return HrOk;
    });
    return ExpoProcGain(applied, false);
}

HRESULT PlBase::PL_SetAutoExpoEnable(int32_t value)
{
    if (!HasPipeline())
        return HrUnexpected;
    if (TraceOn())
        LogPrintf("%s: %d", "PL_SetAutoExpoEnable", value);
    WithPipeline([&](auto* pl) {
        pel::PL_SetAutoExpoEnable(pl, static_cast<uint32_t>(value));
        return HrOk;
    });
    return ExpoProcTime(false);
}

// Zero selects the default, 350000 or 500. Both arguments are checked before any member changes,
// so a refused call leaves the old limits whole.
HRESULT PlBase::SetMaxAutoExpoTimeAGain(uint32_t us, uint16_t gain)
{
    if (us == 0)
        us = 350000;
    else if (us > 5000000)
        return HrInvalidArg;
    if (gain == 0)
        gain = 500;
    else if (gain > 5000)
        return HrInvalidArg;
    // With a camera range of 1000..200000, a request of 500 first becomes 350000, and the clamp
    // below then makes it 200000.
    aeMaxTime = us < timeMin ? 350000 : (us > timeMax ? timeMax : us);
    aeMaxGain = gain < gainMin ? 500 : (gain >= gainMax ? gainMax : gain);
    // The stand-ins for a value below the camera's minimum are themselves brought into its
    // range: a camera of gains 100..300 takes no limit of 500.
    aeMaxTime = std::clamp(aeMaxTime, timeMin, std::max(timeMin, timeMax));
    aeMaxGain = std::clamp(aeMaxGain, gainMin, std::max(gainMin, gainMax));
    // An upper limit below the lower one brings the lower one down with it: crossed limits
    // leave auto exposure no time or gain to choose, and the lower limits reported would lie.
    aeMinTime = std::min(aeMinTime, aeMaxTime);
    aeMinGain = std::min(aeMinGain, aeMaxGain);
    WithPipeline([&](auto* pl) {
        std::lock_guard<std::mutex> lock(*pl->paramMutex);
        // The pipeline's limit moves only where its own range is not empty.
        if (pl->timeMax > pl->timeMin)
            pl->aeTimeMax = std::min(aeMaxTime, pl->timeMax);
        if (pl->gainMax > pl->gainMin)
            pl->aeGainMax = std::min(aeMaxGain, pl->gainMax);
        pl->aeTimeMin = std::min(pl->aeTimeMin, pl->aeTimeMax);
        pl->aeGainMin = std::min(pl->aeGainMin, pl->aeGainMax);
        pl->aeLimitsMoved = true;
        return HrOk;
    });
    // The members keep the new limits even when there is no pipeline to receive them.
    return HrOk;
}

void PlBase::ApplyModeExpoTime()
{
    if (!SettingsLoaded())
        return;
    // Goes through the public setter, so a remembered time outside the present range is refused
    // and the exposure stays as it was.
    PL_SetExpoTime(device_.triggerMode != 0 ? triggerTime : videoTime);
}

} // namespace pelmora
