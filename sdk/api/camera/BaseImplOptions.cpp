// BaseImpl: put_Option and get_Option, the camera object's open-ended settings channel.
#include "sdk/api/Log.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/camera/BaseImpl.h"
#include "sdk/api/camera/DeviceEeprom.h"
#include "sdk/api/camera/OptionId.h"
#include "sdk/pipeline/ToneCurves.h"

namespace pelmora {
namespace {

constexpr uint64_t kDeepFlags = ModelFlag::DeepRawMask;
// The constant is 64 bits wide because bits above 31 are used, such as 35 and 42.
constexpr uint64_t bit(int n)
{
    return uint64_t{1} << n;
}

// Gives the slot in delays_ that putOption writes and getOption reads. Any option other than the
// first three lands in slot 3, so callers must pass one of the four delay options.
size_t DelayIndex(uint32_t option)
{
    return option == Option::ExposurePreDelay    ? 0
           : option == Option::ExposurePostDelay ? 1
           : option == Option::LinePreDelay      ? 2
                                                 : 3;
}

void LogPut(const char* name, int32_t value)
{
    if ((PrivateFlags() & (Flag::DebugLog | Flag::VerboseLog)) != 0)
        LogPrintf("%s: %s = %d", "putOption", name, value);
}

} // namespace

// The limit is worked out on first use, with 0 meaning not yet known. The packed pair holds the
// maximum in its high half: 0x00C80032 gives 200, and the minimum in the low half is 50.
uint32_t BaseImpl::TecVoltageMax()
{
    // The limit starts at the top of the model's range.
    if (tecVoltageMax_ == 0)
        tecVoltageMax_ = pipeline_->GetPackedModelPair() >> 16;
    return tecVoltageMax_;
}

// The public entry takes the lock and putOption does the work without taking it, so putOption
// relies on its caller to hold it.
HRESULT BaseImpl::put_Option(uint32_t option, int32_t value)
{
    if ((model_->flags & ModelFlag::FilterWheel) != 0) {
        // A filter wheel takes its slot count and position; nothing else.
        if (option == Option::Slot || option == Option::Position)
            return HrNotImpl;
        return HrNotImpl;
    }
    // Options decide on the camera's state (started or not) and some restart its threads: one
    // at a time with start, stop and the other restarts.
    const auto life = LifeLock();
    return putOption(option, value);
}

// Reading does not take the LifeLock. The cases that read data shared with other threads take the
// mutex for that data themselves. A filter wheel has no options to read, but a null pointer is
// still reported first.
HRESULT BaseImpl::get_Option(uint32_t option, int32_t* value)
{
    if ((model_->flags & ModelFlag::FilterWheel) != 0)
        return value == nullptr ? HrPointer : HrNotImpl;
    return getOption(option, value);
}

HRESULT BaseImpl::SetPixelFormatOption(uint8_t format)
{
    // The change is passed to RestartWith as a function. It reads started_ when it runs, not when
    // it is created.
    return RestartWith(false, [&] {
        pipeline_->SetPixelFormat(format, false, started_);
        return HrOk;
    });
}

// The value packs the factor in the low four bits and the mode in the next four: 0x82 is factor 2
// with mode 0x80. An unchanged setting returns HrFalse without a restart.
HRESULT BaseImpl::SetBinning(int32_t value)
{
    if (TraceOn())
        LogPrintf("%s: BINNING = 0x%08x", "putOption", static_cast<uint32_t>(value));
    const uint32_t factor = static_cast<uint32_t>(value) & 0x0F;
    const uint32_t mode = static_cast<uint32_t>(value) & 0xF0;
    // Factors outside 1 to 8 and bits above the low byte are refused, which also rules out
    // negative values.
    if (factor < 1 || factor > 8 || (static_cast<uint32_t>(value) & ~0xFFu) != 0)
        return HrInvalidArg;
    // Factor 1 means no binning and is stored as plain 1 whatever its mode bits, so 0x81 and 0x01
    // are the same setting.
    uint8_t newByte = 1;
    if (factor >= 2) {
        if (mode != 0x00 && mode != 0x40 && mode != 0x80)
            return HrInvalidArg;
        // Mode 0x40 is available only when the raw option is on.
        if (mode == 0x40 && !settings_->rawMode)
            return HrNotImpl;
        // The mode goes with the factor, so that a restart bins the same way (averaging
        // stays averaging).
        newByte = static_cast<uint8_t>(mode | factor);
    }
    if (newByte == BinningByte())
        return HrFalse;
    return RestartWith(false, [&] {
        // The new byte has to be in place before BinningChanged, which gets no argument and must
        // find it in the pipeline. Both field corrections are told after that.
        pipeline_->binning = newByte;
        pipeline_->BinningChanged();
        pipeline_->PL_SetDfcStatus(-1);
        pipeline_->PL_SetFfcStatus(-1);
        return HrOk;
    });
}

// Value 3 has no mode of its own in the device: it is stored as mode 2 with triggerFlag 1, and
// getOption turns the flag back into 3. The checks go from the range, through what the model
// supports, to whether anything changes, and only then is a restart considered.
HRESULT BaseImpl::SetTriggerMode(int32_t value)
{
    LogPut("TRIGGER", value);
    if (value < 0 || value > 3)
        return HrInvalidArg;
    const uint64_t f = model_->flags;
    if (value == 3 && !device_->QueryCapabilityA())
        return HrNotImpl;
    // A model with none of the trigger flags refuses only mode 2 here. A model with some of them
    // needs the matching flag for each of modes 1 and 2.
    if ((f & ModelFlag::TriggerMask) == 0) {
        if (value == 2)
            return HrNotImpl;
    } else {
        if (value == 1 && (f & ModelFlag::TriggerSoftware) == 0)
            return HrNotImpl;
        if (value == 2 && (f & ModelFlag::TriggerExternal) == 0)
            return HrNotImpl;
    }
    const uint8_t mode = static_cast<uint8_t>(value == 3 ? 2 : value);
    const uint8_t flag = value == 3 ? 1 : 0;
    // Both fields are compared, because values 2 and 3 differ only in the flag.
    if (device_->triggerMode == mode && device_->triggerFlag == flag)
        return HrFalse;
    // The thread is checked before RestartWith, so a call from the wrong thread leaves the trigger
    // fields and the running camera untouched.
    const HRESULT wrong = CheckWrongThread();
    if (Failed(wrong))
        return wrong;
    return RestartWith(false, [&] {
        // The statistics start from zero, so that counts from the old mode do not mix with the new
        // one.
        stats_.Reset();
        // Mode and flag are written first because the steps below apply the camera's current mode
        // and are not given it as an argument.
        device_->triggerMode = mode;
        device_->triggerFlag = flag;
        if ((f & ModelFlag::TriggerMask) != 0 && pipeline_->DeviceReady())
            device_->RestartTrigger();
        // This puts in force the exposure time that put_ModeExpoTime stored for the mode being
        // entered.
        if (settings_->god || (f & ModelFlag::TriggerMask) != 0)
            pipeline_->ApplyModeExpoTime();
        if (f & ModelFlag::FrameMemory)
            ApplyFrameMemoryMode();
        pipeline_->ApplyGlobalResetMode();
        return HrOk;
    });
}

// Entry 0 stands for the camera's ordinary exposure time or gain and goes to the normal setter.
// Entries from 1 up are written to the device's sequencer table. Both must lie within the
// pipeline's current limits.
HRESULT BaseImpl::PutSequencer(uint32_t family, uint32_t n, int32_t value)
{
    if (TraceOn())
        LogPrintf(family == Option::SequencerExpoTime ? "%s: SEQUENCER_EXPOTIME= %u, %u"
                                                      : "%s: SEQUENCER_EXPOGAIN = %u, %u",
                  "putOption", n, static_cast<uint32_t>(value));
    if (n > 255)
        return HrInvalidArg;
    if (!device_->QueryCapabilityA())
        return HrNotImpl;
    const bool time = family == Option::SequencerExpoTime;
    const auto v = static_cast<uint32_t>(value);
    // The comparison is unsigned, so a negative value counts as a very large one and fails the
    // upper limit.
    if (time ? (v < pipeline_->timeMin || v > pipeline_->timeMax)
             : (v < pipeline_->gainMin || v > pipeline_->gainMax))
        return HrInvalidArg;
    if (n == 0)
        return time ? put_ExpoTime(v) : put_ExpoAGain(static_cast<uint16_t>(v));
    const size_t entries =
        time ? device_->SequencerTimes().size() : device_->SequencerGains().size();
    // Entries count from 1, so the table size itself is still valid: with four entries, 1 to 4 are
    // accepted and 5 is refused.
    if (n > entries)
        return HrInvalidArg;
    return time ? device_->WriteSequencerExpoTime(n, v)
                : device_->WriteSequencerExpoGain(n, static_cast<uint16_t>(v));
}

// Mirrors PutSequencer: entry 0 asks the ordinary getters and higher entries come from the device
// object's lists. A camera without the capability is reported before a null pointer.
HRESULT BaseImpl::GetSequencer(uint32_t family, uint32_t n, int32_t* value)
{
    if (!device_->QueryCapabilityA())
        return HrNotImpl;
    if (value == nullptr)
        return HrPointer;
    const bool time = family == Option::SequencerExpoTime;
    if (n == 0) {
        if (time) {
            // The local starts at 0, so the caller's value is defined even when the getter fails
            // without writing.
            uint32_t t = 0;
            const HRESULT hr = get_ExpoTime(&t);
            *value = static_cast<int32_t>(t);
            return hr;
        }
        uint16_t g = 0;
        const HRESULT hr = get_ExpoAGain(&g);
        *value = g;
        return hr;
    }
    if (time) {
        const auto& t = device_->SequencerTimes();
        // Entry 0 was handled above, so n - 1 cannot wrap: entry 1 reads index 0.
        if (n > t.size())
            return HrInvalidArg;
        *value = static_cast<int32_t>(t[n - 1]);
    } else {
        const auto& g = device_->SequencerGains();
        if (n > g.size())
            return HrInvalidArg;
        *value = g[n - 1];
    }
    return HrOk;
}

// Type 0 is the overall switch, kept in this object and changeable only while the camera is
// stopped. Types 0x4000 to 0x4004 are single events, written to the device at once, running or
// not.
HRESULT BaseImpl::PutEventHardware(uint32_t type, int32_t value)
{
    if (TraceOn())
        LogPrintf("%s: EVENT_HARDWARE, type = 0x%x, value = %d", "putOption", type, value);
    if ((model_->flags & bit(42)) == 0)
        return HrNotImpl;
    if (type == 0) {
        if (started_)
            return HrUnexpected;
        eventHardwareOption_ = value != 0;
        return HrOk;
    }
    if (type < 0x4000 || type > 0x4004)
        return HrInvalidArg;
    return device_->WriteHardwareEvent(static_cast<uint16_t>(type), value != 0 ? 1 : 0);
}

HRESULT BaseImpl::GetEventHardware(uint32_t type, int32_t* value)
{
    if ((model_->flags & bit(42)) == 0)
        return HrNotImpl;
    if (value == nullptr)
        return HrPointer;
    if (type == 0) {
        *value = eventHardwareOption_ ? 1 : 0;
        return HrOk;
    }
    if (type < 0x4000 || type > 0x4004)
        return HrInvalidArg;
    bool on = false;
    // A failed read leaves the local false, so the caller sees 0 together with the error code.
    const HRESULT hr = device_->ReadHardwareEvent(static_cast<uint16_t>(type), &on);
    *value = on ? 1 : 0;
    return hr;
}

// Three kinds of option are told apart in turn: the raw black level, the families that carry an
// index inside the option number, and the plain options in the switch. Most cases check what the
// model supports and the value's range, return HrFalse when nothing would change, and only then
// act.
HRESULT BaseImpl::putOption(uint32_t option, int32_t value)
{
    const uint64_t f = model_->flags;
    if (option == Option::BlackLevelRaw) {
        if (TraceOn())
            LogPrintf("%s: BLACKLEVEL= %d", "putOption", value);
        // This value is compared and written unscaled, while the BlackLevel option below may
        // multiply its value to fit the bit depth.
        if ((f & ModelFlag::BlackLevel) && static_cast<uint32_t>(value) == pipeline_->blackLevel)
            return HrFalse;
        return pipeline_->PutBlackLevel(static_cast<uint16_t>(value));
    }
    // The top byte names the family and the low 24 bits carry the index, so a sequencer family
    // combined with 3 addresses entry 3.
    if ((option >> 24) != 0) {
        const uint32_t family = option & 0xFF000000u;
        const uint32_t n = option & 0xFFFFFF;
        if (family == Option::SequencerExpoTime || family == Option::SequencerExpoGain)
            return PutSequencer(family, n, value);
        if (family == Option::EventHardware)
            return PutEventHardware(n, value);
        return HrInvalidArg;
    }
    switch (option) {
    case Option::NoFrameTimeout:
        LogPut("NOFRAME_TIMEOUT", value);
        // Accepted are 0, 1 and everything from 500 up; 2 to 499 and negative values are refused.
        if (value < 0 || (value >= 2 && value < 500))
            return HrInvalidArg;
        if (static_cast<uint32_t>(value) == noFrameTimeout_)
            return HrFalse;
        noFrameTimeout_ = static_cast<uint32_t>(value);
        return HrOk;
    case Option::ThreadPriority:
        LogPut("THREAD_PRIORITY", value);
        if (value < 0 || value > 3)
            return HrInvalidArg;
        if (static_cast<uint32_t>(value) == threadPriority_)
            return HrFalse;
        threadPriority_ = static_cast<uint32_t>(value);
        return HrOk;
    case Option::Raw:
        LogPut("RAW", value);
        // The comparison comes before the started check, so repeating the current value on a
        // running camera gives HrFalse and not an error. The other options that need a stopped
        // camera keep the same order.
        if ((value != 0) == settings_->rawMode)
            return HrFalse;
        if (started_) {
            if (ErrorLogOn())
                LogPrintf("%s: RAW, failed by started", "putOption");
            return HrUnexpected;
        }
        settings_->rawMode = value != 0;
        return HrOk;
    case Option::Histogram:
        LogPut("HISTOGRAM", value);
        histogramOption_ = value != 0;
        return HrOk;
    case Option::BitDepth: {
        LogPut("BITDEPTH", value);
        if ((f & kDeepFlags) == 0)
            return HrNotImpl;
        uint8_t format;
        // The value is only a switch between shallow and deep, and the model's flags choose the
        // actual format. Zero takes format 0, or format 9 on models without the Raw flag. Any
        // other value takes the first deep flag in the order tested, so a model with both Raw10
        // and Raw12 gets format 1.
        if (value == 0) {
            if (f & ModelFlag::Raw)
                format = 0;
            else if (f & ModelFlag::OutputFormat9)
                format = 9;
            else
                return HrInvalidArg;
        } else if (f & ModelFlag::Raw10) {
            format = 1;
        } else if (f & ModelFlag::Raw12) {
            format = 2;
        } else if (f & ModelFlag::Raw14) {
            format = 3;
        } else if (f & ModelFlag::Raw16) {
            format = 4;
        } else if (f & ModelFlag::OutputFormat10) {
            format = 10;
        } else {
            return HrInvalidArg;
        }
        if (format == pipeline_->PixelFormat()) {
            if (TraceOn())
                LogPrintf("%s: BITDEPTH, ignore, %d", "putOption", value);
            return HrFalse;
        }
        return SetPixelFormatOption(format);
    }
    case Option::Fan:
        LogPut("FAN", value);
        return put_FanSpeed(static_cast<uint16_t>(value));
    case Option::Tec:
        LogPut("TEC", value);
        return put_TecEnable(value);
    case Option::Linear: {
        LogPut("LINEAR", value);
        int32_t mode = 0;
        get_PipelineMode(&mode);
        // Only bit 0x4 of the stage mask belongs to this option and the other stages are kept: 0x3
        // becomes 0x7 when switched on and returns to 0x3 when switched off.
        mode = value != 0 ? (mode | 0x4) : (mode & ~0x4);
        return put_PipelineMode(mode);
    }
    case Option::Curve: {
        LogPut("CURVE", value);
        if (value < 0 || value > 2)
            return HrInvalidArg;
        // A missing pipeline is reported separately. Otherwise hasCurve would stay false and look
        // like a model without curves.
        if (!pipeline_->HasPipeline())
            return HrUnexpected;
        bool hasCurve = false;
        pipeline_->WithPipeline([&](auto* pl) {
            hasCurve = pl->acesEnabled != 0;
            return HrOk;
        });
        if (!hasCurve)
            return HrNotImpl;
        if (static_cast<uint32_t>(value) == pipeline_->GetToneMapping())
            return HrFalse;
        if (TraceOn())
            LogPrintf("%s: %d", "PL_SetCurve", value);
        return pipeline_->WithPipeline([&](auto* pl) {
            pel::TableWrite lock(*pl);
            // Both tone bits are cleared before one is set, so going from curve 1 to curve 2
            // cannot leave both on. Value 0 leaves both off.
            uint32_t o = pl->params.options & ~(pel::kOptToneFixed | pel::kOptToneAces);
            o |= value == 1 ? pel::kOptToneFixed : (value == 2 ? pel::kOptToneAces : 0u);
            pl->params.options = o;
            // The lookup table depends on these options, so it is rebuilt before the lock is
            // released.
            pel::PL_UpdateLut(pl);
            return HrOk;
        });
    }
    case Option::Trigger:
        return SetTriggerMode(value);
    case Option::Rgb:
        LogPut("RGB", value);
        if (value < 0 || value > 5)
            return HrInvalidArg;
        // Values 1, 4 and 5 need a deep model and values 3 and 4 a monochrome one, so value 4
        // needs both.
        if ((value == 1 || value == 4 || value == 5) && (f & kDeepFlags) == 0)
            return HrNotImpl;
        if ((value == 3 || value == 4) && (f & ModelFlag::Mono) == 0)
            return HrNotImpl;
        if (static_cast<uint32_t>(value) == pipeline_->rgbFormat)
            return HrFalse;
        if (started_)
            return HrUnexpected;
        pipeline_->rgbFormat = static_cast<uint8_t>(value);
        return HrOk;
    case Option::ColorMatrix:
        LogPut("COLORMATIX", value);
        if ((value != 0) == (pipeline_->matrixOn != 0))
            return HrFalse;
        // The flag is stored before the call, which takes no argument and has to work from the
        // stored state. The white balance switch below follows the same order.
        pipeline_->matrixOn = value != 0 ? 1 : 0;
        pipeline_->ApplyColorMatrix();
        return HrOk;
    case Option::WbGain:
        LogPut("WBGAIN", value);
        if ((value != 0) == (pipeline_->wbGainOn != 0))
            return HrFalse;
        pipeline_->wbGainOn = value != 0 ? 1 : 0;
        pipeline_->ApplyColorBalanceFactors();
        return HrOk;
    case Option::TecTarget:
        LogPut("TECTARGET", value);
        return put_TecTarget(static_cast<uint32_t>(value));
    case Option::AutoExpPolicy: {
        LogPut("AUTOEXP_POLICY", value);
        if (value < 0 || value > 3)
            return HrInvalidArg;
        return pipeline_->WithPipeline([&](auto* pl) {
            // The mutex covers the comparison as well as the change, so no other holder can alter
            // the policy between the two.
            std::lock_guard lock(*pl->paramMutex);
            if (pl->params.aePolicy == value)
                return HrFalse;
            if (TraceOn())
                LogPrintf("%s: %d", "PL_SetAePolicy", value);
            pl->params.aePolicy = static_cast<uint8_t>(value);
            // The settling count and status are reset with the policy, so that auto exposure does
            // not carry on from a state reached under the old one.
            pl->aeSettleCount = 2;
            pl->aeStatus = 0;
            return HrOk;
        });
    }
    case Option::FrameRate: {
        LogPut("FRAMERATE", value);
        if (value < 0 || value > 63)
            return HrInvalidArg;
        // The limiter is shared with other code under statsMutex_, and getOption takes the same
        // mutex to read the limit.
        std::lock_guard lock(statsMutex_);
        limiter_.SetLimit(static_cast<uint32_t>(value));
        return HrOk;
    }
    case Option::Demosaic:
    case Option::DemosaicVideo:
    case Option::DemosaicStill: {
        LogPut(option == Option::Demosaic        ? "DEMOSAIC"
               : option == Option::DemosaicVideo ? "DEMOSAIC_VIDEO"
                                                 : "DEMOSAIC_STILL",
               value);
        if (f & ModelFlag::Mono)
            return HrNotImpl;
        if (value < 0 || value > 4)
            return HrInvalidArg;
        return pipeline_->WithPipeline([&](auto* pl) {
            pel::TableWrite lock(*pl);
            // Demosaic covers both video and still, while the other two options leave one of them
            // out.
            const bool video = option != Option::DemosaicStill;
            const bool still = option != Option::DemosaicVideo;
            // HrFalse is returned only if each method concerned already has the value. With video
            // at 2 and still at 1, Demosaic with 2 goes on and changes still.
            if ((!video || pl->params.videoDemosaic == value) &&
                (!still || pl->params.stillDemosaic == value))
                return HrFalse;
            if (video)
                pl->params.videoDemosaic = static_cast<uint8_t>(value);
            if (still)
                pl->params.stillDemosaic = static_cast<uint8_t>(value);
            return HrOk;
        });
    }
    case Option::BlackLevel: {
        LogPut("BLACKLEVEL", value);
        if ((f & ModelFlag::BlackLevel) == 0)
            return HrNotImpl;
        if (static_cast<uint32_t>(value) == pipeline_->GetBlackLevel())
            return HrFalse;
        uint32_t v = static_cast<uint32_t>(value);
        if ((f & kDeepFlags) != 0 && !pipeline_->IsRawBayer()) {
            // The caller's value is on an 8-bit scale and is raised to the model's depth: by 4 for
            // 10 bits, 16 for 12, 64 for 14 and otherwise 256. A value of 10 on a Raw12 model
            // becomes 160.
            v *= (f & ModelFlag::Raw10)                                 ? 4
                 : (f & (ModelFlag::Raw12 | ModelFlag::OutputFormat10)) ? 16
                 : (f & ModelFlag::Raw14)                               ? 64
                                                                        : 256;
        }
        return pipeline_->PutBlackLevel(static_cast<uint16_t>(v));
    }
    case Option::Multithread:
        LogPut("MULTITHREAD", value);
        if ((value != 0) == (pipeline_->multithread != 0))
            return HrFalse;
        if (started_)
            return HrUnexpected;
        pipeline_->multithread = value != 0 ? 1 : 0;
        return HrOk;
    case Option::Binning:
        return SetBinning(value);
    case Option::Rotate: {
        LogPut("ROTATE", value);
        if (value != 0 && value != 90 && value != 180 && value != 270)
            return HrInvalidArg;
        const bool swapNow = pipeline_->IsTransposed();
        const bool swapNew = value == 90 || value == 270;
        // A quarter turn swaps width and height, so a change between upright and sideways needs a
        // restart. From 0 to 180 or from 90 to 270 the frame keeps its shape and the rotation is
        // set directly.
        if (swapNow != swapNew) {
            const HRESULT hr = RestartWith(false, [&] { return pipeline_->PL_SetRotate(value); });
            return Failed(hr) ? hr : HrOk;
        }
        const HRESULT hr = pipeline_->PL_SetRotate(value);
        // Any success code, HrFalse included, is reported as HrOk.
        return Failed(hr) ? hr : HrOk;
    }
    case Option::Cg: {
        LogPut("CG", value);
        if ((f & ModelFlag::ConversionGain) == 0)
            return HrNotImpl;
        // Models with bit 35 have a third setting, so 2 is valid only there.
        const int32_t top = (f & bit(35)) ? 2 : 1;
        if (value < 0 || value > top)
            return HrInvalidArg;
        if (static_cast<uint32_t>(value) == pipeline_->GetCG())
            return HrFalse;
        return pipeline_->PL_SetCG(static_cast<uint8_t>(value));
    }
    case Option::PixelFormat: {
        LogPut("PIXEL_FORMAT", value);
        if (value < 0 || value > 11)
            return HrInvalidArg;
        // Support is checked before equality, so HrNotImpl means the model lacks the format and
        // HrFalse means there is nothing to change, also when the model has a single format.
        if (!pipeline_->SupportsFormat(static_cast<uint8_t>(value)))
            return HrNotImpl;
        if (static_cast<uint8_t>(value) == pipeline_->PixelFormat() ||
            pipeline_->SupportedCount() <= 1)
            return HrFalse;
        return SetPixelFormatOption(static_cast<uint8_t>(value));
    }
    case Option::Ffc:
        return pipeline_->PL_SetFfcStatus(value);
    case Option::DdrDepth: {
        LogPut("DDR_DEPTH", value);
        if ((f & 0x1C) == 0)
            return HrNotImpl;
        if (value < -1 || value > 1)
            return HrInvalidArg;
        if (value == ddrDepth_)
            return HrFalse;
        // The value is stored first because ApplyFrameMemoryMode takes no argument and has to find
        // it here.
        ddrDepth_ = value;
        return ApplyFrameMemoryMode();
    }
    case Option::Dfc:
        return pipeline_->PL_SetDfcStatus(value);
    case Option::Sharpening:
        LogPut("SHARPENING", value);
        return pipeline_->PL_SetUSM(static_cast<uint32_t>(value));
    case Option::Factory: {
        LogPut("FACTORY", value);
        // Zero is the only accepted value; the option is a command, not a state.
        if (value != 0)
            return HrInvalidArg;
        const HRESULT wrong = CheckWrongThread();
        if (Failed(wrong))
            return wrong;
        return LoadPreset(-1);
    }
    case Option::TecVoltageMax: {
        if (TraceOn())
            LogPrintf("%s: TEC_VOLTAGE_MAX = %u", "putOption", static_cast<uint32_t>(value));
        if ((f & ModelFlag::CoolerSwitch) == 0)
            return HrNotImpl;
        // The low half of the pair is the minimum and the high half the maximum, so 0x00C80032
        // allows 50 to 200.
        const uint32_t range = pipeline_->GetPackedModelPair();
        const auto v = static_cast<uint32_t>(value);
        // TecVoltageMax also fills in the limit on first use, so this compares with the model's
        // maximum if none was ever set.
        if (v == TecVoltageMax())
            return HrFalse;
        if (v < (range & 0xFFFF) || v > (range >> 16))
            return HrInvalidArg;
        const HRESULT hr = device_->WriteTecVoltageMax(static_cast<uint16_t>(v));
        // The stored limit changes only after the device accepted the value, so getOption does not
        // report a refused one.
        if (Succeeded(hr))
            tecVoltageMax_ = v;
        return hr;
    }
    case Option::DeviceReset: {
        LogPut("DEVICE_RESET", value);
        // A reset needs an open device, so the camera is opened here first if necessary and the
        // open's own error is returned.
        const HRESULT open = EnsureOpen();
        if (Failed(open))
            return open;
        return device_->DeviceReset();
    }
    case Option::UpsideDown:
        LogPut("UPSIDE_DOWN", value);
        if ((value != 0) == (pipeline_->upsideDown != 0))
            return HrFalse;
        if (started_)
            return HrUnexpected;
        pipeline_->upsideDown = value != 0 ? 1 : 0;
        return HrOk;
    case Option::FocusPos:
        LogPut("FOCUSPOS", value);
        if ((f & ModelFlag::AfParam) == 0)
            return HrNotImpl;
        return device_->WriteFocusPos(value);
    case Option::AfMode:
        LogPut("AFMODE", value);
        if ((f & ModelFlag::FocusEvents) == 0)
            return HrNotImpl;
        return device_->WriteAfMode(static_cast<uint32_t>(value));
    case Option::AfZone:
        LogPut("AFZONE", value);
        if ((f & ModelFlag::FocusEvents) == 0)
            return HrNotImpl;
        return device_->WriteAfZone(static_cast<uint32_t>(value));
    // The feedback can only be read.
    case Option::AfFeedback:
        return HrNotImpl;
    case Option::TestPattern:
        LogPut("TESTPATTERN", value);
        return device_->WriteTestPattern(static_cast<uint16_t>(value));
    case Option::AutoExpThreshold: {
        LogPut("AUTOEXP_THRESHOLD", value);
        if (value < 2 || value > 15)
            return HrInvalidArg;
        return pipeline_->WithPipeline([&](auto* pl) {
            if (TraceOn())
                LogPrintf("%s: %d", "PL_SetAeThreshold", value);
            std::lock_guard lock(*pl->paramMutex);
            pl->params.aeThreshold = static_cast<uint32_t>(value);
            return HrOk;
        });
    }
    case Option::ByteOrder: {
        LogPut("BYTEORDER", value);
        // On a monochrome sensor there is no colour order to change, so setting it is a harmless
        // no-op with HrFalse, while getOption answers HrNotImpl.
        if (f & ModelFlag::Mono)
            return HrFalse;
        if ((value != 0) == (pipeline_->bgr != 0))
            return HrFalse;
        return RestartWith(false, [&] {
            pipeline_->bgr = value != 0 ? 1 : 0;
            // The result is dropped: the choice is kept in pipeline_->bgr even if there is no
            // pipeline object to update. Byte order and level table change under one lock.
            pipeline_->WithPipeline([&](auto* pl) {
                pel::TableWrite lock(*pl);
                pel::PL_SetByteOrder(pl, value != 0);
                pel::PL_BuildLevelLut(pl);
                return HrOk;
            });
            return HrOk;
        });
    }
    case Option::NoPacketTimeout:
        LogPut("NOPACKET_TIMEOUT", value);
        // Unlike the frame timeout above, this one has no small special values: everything under
        // 500 is refused.
        if (value < 500)
            return HrInvalidArg;
        if (static_cast<uint32_t>(value) == device_->noPacketTimeout)
            return HrFalse;
        device_->noPacketTimeout = static_cast<uint32_t>(value);
        return HrOk;
    case Option::PreciseFrameRate: {
        LogPut("PRECISE_FRAMERATE", value);
        if ((f & ModelFlag::Precise) == 0)
            return HrNotImpl;
        uint32_t minimum = device_->GetPreciseFrameRateMin();
        // A minimum of 0 is raised to 1, and the maximum is kept at least one above it so that the
        // range is never empty. If the device reports 0 for both, 1 and 2 are accepted.
        minimum = minimum == 0 ? 1 : minimum;
        const uint32_t maximum = std::max(device_->GetPreciseFrameRateMax(), minimum + 1);
        const auto v = static_cast<uint32_t>(value);
        if (v < minimum || v > maximum)
            return HrInvalidArg;
        if (v == pipeline_->precise) {
            if (TraceOn())
                LogPrintf("%s: ignore, %u, min = %u, max = %u", "SetPreciseLoose", v, minimum,
                          maximum);
            return HrFalse;
        }
        pipeline_->SetPrecise(v);
        // The saved value is the one the pipeline holds after SetPrecise, not the one asked for.
        // It is stored with the resolution index and with whether the 16-bit pipeline is in use.
        settings_->PutPrecise(pipeline_->precise, pipeline_->resolutionIndex,
                              pipeline_->Pl16() != nullptr ? 1 : 0);
        return HrOk;
    }
    case Option::Bandwidth:
        LogPut("BANDWIDTH", value);
        if ((f & ModelFlag::Precise) == 0)
            return HrNotImpl;
        if (value < 1 || value > 100)
            return HrInvalidArg;
        return pipeline_->SetBandwidthLoose(static_cast<uint32_t>(value));
    case Option::Reload:
        LogPut("RELOAD", value);
        if (!device_->SupportsReload())
            return HrNotImpl;
        // A reload makes sense only in a trigger mode, so in video mode it is refused.
        if (device_->triggerMode == 0)
            return HrUnexpected;
        return device_->Reload();
    case Option::CallbackThread:
        LogPut("CALLBACK_THREAD", value);
        if ((value != 0) == callbackThreadOption_)
            return HrFalse;
        if (started_)
            return HrUnexpected;
        callbackThreadOption_ = value != 0;
        return HrOk;
    case Option::FrontendDequeLength:
        LogPut("FRONTEND_DEQUE_LENGTH", value);
        if (value < 2 || value > 1024)
            return HrInvalidArg;
        if (static_cast<uint32_t>(value) == frontEndCount_)
            return HrFalse;
        if (started_)
            return HrUnexpected;
        frontEndCount_ = static_cast<uint32_t>(value);
        return HrOk;
    case Option::SequencerOnOff:
        LogPut("SEQUENCER_ONOFF", value);
        if (!device_->QueryCapabilityA())
            return HrNotImpl;
        return device_->WriteSequencerOnOff(value != 0);
    case Option::SequencerNumber:
        LogPut("SEQUENCER_NUMBER", value);
        if (value < 1 || value > 255)
            return HrInvalidArg;
        if (!device_->QueryCapabilityA())
            return HrNotImpl;
        return device_->WriteSequencerNumber(static_cast<uint16_t>(value));
    case Option::Denoise:
        LogPut("DENOISE", value);
        if (value < 0 || value > 100)
            return HrInvalidArg;
        if (!device_->HasDenoise())
            return HrNotImpl;
        return pipeline_->Denoise(static_cast<uint8_t>(value));
    case Option::Heat: {
        LogPut("HEAT", value);
        if ((f & ModelFlag::Heat) == 0)
            return HrNotImpl;
        if (value < 0 || value > pipeline_->GetMaxHeat())
            return HrInvalidArg;
        // The shortcut for an unchanged value applies only while the camera runs. On a stopped
        // camera the value is sent again, because the stored one need not match the device.
        if (started_ && static_cast<uint32_t>(value) == pipeline_->heat)
            return HrFalse;
        // The option may be set before the first start, so the device is opened before the write.
        const HRESULT open = EnsureOpen();
        if (Failed(open))
            return open;
        return pipeline_->SetHeat(static_cast<uint16_t>(value));
    }
    case Option::LowNoise: {
        LogPut("LOW_NOISE", value);
        if ((f & ModelFlag::LowNoise) == 0)
            return HrNotImpl;
        bool on = false;
        pipeline_->WithPipeline([&](auto* pl) {
            on = (pl->params.options & pel::kOptLowNoise) != 0;
            return HrOk;
        });
        // The current state is read from the pipeline's option bits, as no separate copy is kept
        // in this object. Without a pipeline it counts as off.
        if (on == (value != 0))
            return HrFalse;
        return pipeline_->PL_SetLowNoise(value != 0);
    }
    case Option::GlobalResetMode: {
        LogPut("GLOBAL_RESET_MODE", value);
        if ((f & ModelFlag::TriggerMask) == 0)
            return HrNotImpl;
        if (device_->triggerMode == 0)
            return HrUnexpected;
        const HRESULT hr = device_->WriteGlobalResetMode(value != 0);
        // Only a mode the device accepted goes into the saved settings.
        if (Succeeded(hr))
            settings_->PutUChar("GlobalResetMode", value != 0 ? 1 : 0);
        return hr;
    }
    case Option::Flush:
        LogPut("FLUSH", value);
        // The low byte selects what to flush. Clearing bit 31 of the answer keeps it from reading
        // as a failed HRESULT.
        return static_cast<HRESULT>(flush(static_cast<uint32_t>(value) & 0xFF) & 0x7FFFFFFF);
    case Option::DumpCfg:
        LogPut("DUMP_CFG", value);
        if (!settings_->tree || settings_->backend == 0)
            return HrNotImpl;
        // The value -1 dumps at once, after the live sizes and pipeline settings are copied to the
        // tree as in DumpSettings. The values 0 and 1 only set the stored switch.
        if (value == -1) {
            settings_->PutUInt("PreviewSize", previewResolution_);
            settings_->PutUInt("StillSize", stillResolution_);
            pipeline_->FlushCfg();
            DeviceEeprom eeprom(*device_);
            return settings_->dump(&eeprom);
        }
        if (value != 0 && value != 1)
            return HrInvalidArg;
        if ((value != 0) == dumpCfgOption_)
            return HrFalse;
        dumpCfgOption_ = value != 0;
        return HrOk;
    case Option::DefectPixel:
        LogPut("DEFECT_PIXEL", value);
        return pipeline_->WithPipeline([&](auto* pl) {
            // Only a bit in the options changes and no table is rebuilt here, so the parameter
            // mutex is enough.
            std::lock_guard lock(*pl->paramMutex);
            pl->params.options = value != 0 ? (pl->params.options | pel::kOptDefect)
                                            : (pl->params.options & ~pel::kOptDefect);
            return HrOk;
        });
    case Option::BackendDequeLength:
        LogPut("BACKEND_DEQUE_LENGTH", value);
        if (value < 2 || value > 1024)
            return HrInvalidArg;
        if (static_cast<uint32_t>(value) == backEndCount_)
            return HrFalse;
        if (started_)
            return HrUnexpected;
        backEndCount_ = static_cast<uint32_t>(value);
        return HrOk;
    case Option::LightSource: {
        LogPut("LIGHTSOURCE", value);
        if ((f & ModelFlag::LightSource) == 0)
            return HrNotImpl;
        if (value < 0 || value > pipeline_->GetMaxLightSource())
            return HrInvalidArg;
        // As with Heat, an unchanged value is skipped only while the camera runs.
        if (started_ && value == pipeline_->lightSource)
            return HrFalse;
        const HRESULT open = EnsureOpen();
        if (Failed(open))
            return open;
        return pipeline_->SetLightSource(static_cast<uint16_t>(value));
    }
    case Option::Heartbeat:
        LogPut("HEARTBEAT", value);
        if ((f & bit(42)) == 0)
            return HrNotImpl;
        // Zero is accepted besides 100 to 10000, and the upper bound also keeps the value within
        // the 16 bits written.
        if (value != 0 && (value < 100 || value > 10000))
            return HrInvalidArg;
        return device_->WriteHeartbeat(static_cast<uint16_t>(value));
    case Option::AutoExposurePercent:
        if (TraceOn())
            LogPrintf("%s: AUTOEXPOSURE_PERCENT = %hhu", "putOption", static_cast<uint8_t>(value));
        if (!device_->HasAutoExpoPercent())
            return HrNotImpl;
        if (value < 0 || value > 100)
            return HrInvalidArg;
        return pipeline_->SetAutoExpoPercent(static_cast<uint32_t>(value));
    case Option::AntiShutterEffect:
        LogPut("ANTI_SHUTTER_EFFECT", value);
        if (!device_->HasAntiShutterEffect())
            return HrNotImpl;
        return pipeline_->SetAntiShutter(static_cast<uint32_t>(value));
    case Option::ExposurePreDelay:
    case Option::ExposurePostDelay:
    case Option::LinePreDelay:
    case Option::LinePostDelay: {
        if (TraceOn())
            LogPrintf("%s: DELAY %u = %u", "putOption", option, static_cast<uint32_t>(value));
        if (!device_->HasExposureDelays())
            return HrNotImpl;
        const auto v = static_cast<uint32_t>(value);
        const HRESULT hr = option == Option::ExposurePreDelay ? device_->WriteExposurePreDelay(v)
                           : option == Option::ExposurePostDelay
                               ? device_->WriteExposurePostDelay(v)
                           : option == Option::LinePreDelay ? device_->WriteLinePreDelay(v)
                                                            : device_->WriteLinePostDelay(v);
        // The device's delays are mirrored in delays_ after a successful write, and getOption
        // answers from there without asking the device.
        if (Succeeded(hr))
            delays_[DelayIndex(option)] = v;
        return hr;
    }
    case Option::AutoExpoTrigger:
        LogPut("AUTOEXPO_TRIGGER", value);
        if ((value != 0) == (pipeline_->aeTriggerOn != 0))
            return HrFalse;
        pipeline_->aeTriggerOn = value != 0 ? 1 : 0;
        return HrOk;
    case Option::DigitalGain:
        LogPut("DIGITAL_GAIN", value);
        return device_->WriteDigitalGain(static_cast<uint16_t>(value));
    // These options are known but cannot be set, so they give HrNotImpl. An unknown number ends in
    // the default case with HrInvalidArg.
    case Option::StatusRegister:
    case Option::MaxPreciseFrameRate:
    case Option::MinPreciseFrameRate:
    case Option::Option57:
    case Option::FrontFree:
    case Option::BackQueued:
    case Option::UsbLink:
    case Option::Slot:
    case Option::Position:
    case Option::MaxLightSource:
    case Option::Option76:
    case Option::Option77:
    case Option::PipelineValue:
        return HrNotImpl;
    default:
        return HrInvalidArg;
    }
}

// Works in two passes over the option number. The first switch refuses what the model lacks, then
// the pointer is checked, and the second switch reads the value. So a null pointer with an
// unsupported option reports the missing support, while with an unknown number it reports the
// pointer, as only the second switch rejects those.
HRESULT BaseImpl::getOption(uint32_t option, int32_t* value)
{
    const uint64_t f = model_->flags;
    if (option == Option::BlackLevelRaw) {
        if ((f & ModelFlag::BlackLevel) == 0)
            return HrNotImpl;
        if (value == nullptr)
            return HrPointer;
        *value = pipeline_->blackLevel;
        return HrOk;
    }
    if ((option >> 24) != 0) {
        const uint32_t family = option & 0xFF000000u;
        const uint32_t n = option & 0xFFFFFF;
        if (family == Option::SequencerExpoTime || family == Option::SequencerExpoGain)
            return GetSequencer(family, n, value);
        if (family == Option::EventHardware)
            return GetEventHardware(n, value);
        return HrInvalidArg;
    }
    // Availability first, then the pointer, then the value.
    switch (option) {
    case Option::BitDepth:
        if ((f & kDeepFlags) == 0)
            return HrNotImpl;
        break;
    case Option::Fan:
        if ((f & ModelFlag::Fan) == 0)
            return HrNotImpl;
        break;
    case Option::Tec:
    case Option::TecTarget:
    case Option::StatusRegister:
    case Option::TecVoltageRange:
        // The range option answers with HrInvalidArg on a model without a cooler switch, the other
        // three with HrNotImpl. MaxHeat and Heat differ in the same way below.
        if ((f & ModelFlag::CoolerSwitch) == 0)
            return option == Option::TecVoltageRange ? HrInvalidArg : HrNotImpl;
        break;
    case Option::Curve: {
        bool has = false;
        pipeline_->WithPipeline([&](auto* pl) {
            has = pl->acesEnabled != 0;
            return HrOk;
        });
        // The flag also stays false when there is no pipeline, so the option then counts as not
        // implemented.
        if (!has)
            return HrNotImpl;
        break;
    }
    case Option::Demosaic:
    case Option::DemosaicVideo:
    case Option::DemosaicStill:
    case Option::ByteOrder:
        if (f & ModelFlag::Mono)
            return HrNotImpl;
        break;
    case Option::BlackLevel:
        if ((f & ModelFlag::BlackLevel) == 0)
            return HrNotImpl;
        break;
    case Option::Cg:
        if ((f & ModelFlag::ConversionGain) == 0)
            return HrNotImpl;
        break;
    case Option::DdrDepth:
        if ((f & 0x1C) == 0)
            return HrNotImpl;
        break;
    // Factory, DeviceReset and TestPattern can be set but not read. Slot and Position are refused
    // both ways.
    case Option::Factory:
    case Option::DeviceReset:
    case Option::TestPattern:
    case Option::Slot:
    case Option::Position:
        return HrNotImpl;
    case Option::FocusPos:
        if ((f & ModelFlag::AfParam) == 0)
            return HrNotImpl;
        break;
    case Option::AfMode:
    case Option::AfZone:
    case Option::AfFeedback:
        if ((f & ModelFlag::FocusEvents) == 0)
            return HrNotImpl;
        break;
    case Option::MaxPreciseFrameRate:
    case Option::MinPreciseFrameRate:
        if ((f & ModelFlag::Precise) == 0)
            return HrNotImpl;
        // The limits of the precise frame rate are given only while the camera runs; the current
        // rate itself can be read at any time.
        if (!started_)
            return HrUnexpected;
        break;
    case Option::PreciseFrameRate:
    case Option::Bandwidth:
        if ((f & ModelFlag::Precise) == 0)
            return HrNotImpl;
        break;
    case Option::Reload:
        // The return code is the whole answer: the value is not written, so the pointer may be
        // null here.
        return device_->SupportsReload() ? HrOk : HrNotImpl;
    case Option::SequencerOnOff:
    case Option::SequencerNumber:
        if (!device_->QueryCapabilityA())
            return HrNotImpl;
        break;
    case Option::Denoise:
        if (!device_->HasDenoise())
            return HrNotImpl;
        break;
    case Option::MaxHeat:
    case Option::Heat:
        if ((f & ModelFlag::Heat) == 0)
            return option == Option::MaxHeat ? HrInvalidArg : HrNotImpl;
        break;
    case Option::LowNoise:
        if ((f & ModelFlag::LowNoise) == 0)
            return HrNotImpl;
        break;
    case Option::GlobalResetMode: {
        // This option is read completely in the first switch, so it needs its own pointer check.
        if (value == nullptr)
            return HrPointer;
        int32_t v = 0;
        const HRESULT hr = device_->ReadGlobalResetMode(&v);
        *value = v;
        return hr;
    }
    case Option::DumpCfg:
        if (!settings_->tree || settings_->backend == 0)
            return HrNotImpl;
        break;
    case Option::MaxLightSource:
    case Option::LightSource:
        if ((f & ModelFlag::LightSource) == 0)
            return HrNotImpl;
        break;
    case Option::Heartbeat:
        if ((f & bit(42)) == 0)
            return HrNotImpl;
        break;
    case Option::FrontFree:
    case Option::BackQueued:
        break;
    case Option::UsbLink:
        if (usb_ == nullptr)
            return HrNotImpl;
        break;
    case Option::AutoExposurePercent:
        if (!device_->HasAutoExpoPercent())
            return HrNotImpl;
        break;
    case Option::AntiShutterEffect:
        if (!device_->HasAntiShutterEffect())
            return HrNotImpl;
        break;
    case Option::ExposurePreDelay:
    case Option::ExposurePostDelay:
    case Option::LinePreDelay:
    case Option::LinePostDelay:
        if (!device_->HasExposureDelays())
            return HrNotImpl;
        break;
    case Option::Reserved3:
    case Option::Reserved60:
    case Option::Flush:
    case Option::BackendDequeLength:
        return HrInvalidArg;
    default:
        break;
    }
    // From here on the pointer is valid, and the cases below write through it without another
    // check.
    if (value == nullptr)
        return HrPointer;
    switch (option) {
    case Option::NoFrameTimeout:
        *value = static_cast<int32_t>(noFrameTimeout_);
        return HrOk;
    case Option::ThreadPriority:
        *value = static_cast<int32_t>(threadPriority_);
        return HrOk;
    case Option::Raw:
        *value = settings_->rawMode ? 1 : 0;
        return HrOk;
    case Option::Histogram:
        *value = histogramOption_ ? 1 : 0;
        return HrOk;
    case Option::BitDepth:
        *value = pipeline_->IsRawBayer() ? 1 : 0;
        return HrOk;
    case Option::Fan:
        *value = pipeline_->fanLevel;
        return HrOk;
    case Option::Tec: {
        // The result goes through a local set to 0, so the caller gets a defined value along with
        // an error code. Other cases that read from the device do the same.
        int32_t on = 0;
        const HRESULT hr = get_TecEnable(&on);
        *value = on;
        return hr;
    }
    case Option::Linear: {
        int32_t mode = 0;
        get_PipelineMode(&mode);
        *value = (mode & 0x4) != 0 ? 1 : 0;
        return HrOk;
    }
    case Option::Curve:
        *value = static_cast<int32_t>(pipeline_->GetToneMapping());
        return HrOk;
    case Option::Trigger:
        *value = device_->triggerFlag != 0 ? 3 : device_->triggerMode;
        return HrOk;
    case Option::Rgb:
        *value = pipeline_->rgbFormat;
        return HrOk;
    case Option::ColorMatrix:
        *value = pipeline_->matrixOn;
        return HrOk;
    case Option::WbGain:
        *value = pipeline_->wbGainOn;
        return HrOk;
    case Option::TecTarget: {
        // The target is a signed 16-bit number, and the assignment keeps its sign: -100 stays
        // -100.
        int16_t t = 0;
        const HRESULT hr = get_TecTarget(&t);
        *value = t;
        return hr;
    }
    case Option::AutoExpPolicy:
        return pipeline_->WithPipeline([&](auto* pl) {
            *value = pl->params.aePolicy;
            return HrOk;
        });
    case Option::FrameRate: {
        std::lock_guard lock(statsMutex_);
        *value = static_cast<int32_t>(limiter_.Limit());
        return HrOk;
    }
    case Option::Demosaic:
    case Option::DemosaicVideo:
    case Option::DemosaicStill:
        // One byte is written: the method of the kind asked for.
        return pipeline_->WithPipeline([&](auto* pl) {
            // One number cannot describe two different methods. If video uses 1 and still uses 2,
            // the combined option fails on a model with still sizes, and the caller has to ask for
            // each separately.
            if (option == Option::Demosaic && model_->stillCount > 0 &&
                pl->params.videoDemosaic != pl->params.stillDemosaic)
                return HrInvalidArg;
            *reinterpret_cast<uint8_t*>(value) = option == Option::DemosaicStill
                                                     ? pl->params.stillDemosaic
                                                     : pl->params.videoDemosaic;
            return HrOk;
        });
    case Option::BlackLevel:
        *value = pipeline_->GetBlackLevel();
        return HrOk;
    case Option::Multithread:
        *value = pipeline_->multithread;
        return HrOk;
    case Option::Binning:
        *value = BinningByte();
        return HrOk;
    case Option::Rotate:
        return pipeline_->WithPipeline([&](auto* pl) {
            // The angle is recovered from the option bits, where no bit set means 0. If several
            // were set, the first one tested would win.
            const uint32_t o = pl->params.options;
            *value = (o & pel::kOptRotate90)    ? 90
                     : (o & pel::kOptRotate180) ? 180
                     : (o & pel::kOptRotate270) ? 270
                                                : 0;
            return HrOk;
        });
    case Option::Cg:
        *value = pipeline_->GetCG();
        return HrOk;
    case Option::PixelFormat:
        *value = pipeline_->PixelFormat();
        return HrOk;
    case Option::Ffc:
        *value = static_cast<int32_t>(pipeline_->FieldState(true));
        return HrOk;
    case Option::DdrDepth:
        *value = ddrDepth_;
        return HrOk;
    case Option::Dfc:
        *value = static_cast<int32_t>(pipeline_->FieldState(false));
        return HrOk;
    case Option::Sharpening:
        *value = static_cast<int32_t>(pipeline_->GetUSM());
        return HrOk;
    case Option::StatusRegister: {
        // The register is not read after a grab failure or once the device is lost.
        if (grabStatus_ < 0 || deviceLost_)
            return HrUnexpected;
        const int32_t v = device_->ReadStatusRegister();
        // The device call returns the register and its errors in one number. -1 becomes HrFail,
        // another negative number is already an error code and is passed on, and the rest is the
        // register's content.
        if (v == -1)
            return HrFail;
        if (v < 0)
            return v;
        *value = v;
        return HrOk;
    }
    case Option::TecVoltageMax:
        *value = static_cast<int32_t>(TecVoltageMax());
        return HrOk;
    case Option::UpsideDown:
        *value = pipeline_->upsideDown != 0 ? 1 : 0;
        return HrOk;
    case Option::FocusPos:
        return device_->ReadFocusPos(value);
    case Option::AfMode:
        // The cast only changes signedness: both types have 32 bits, so the device writes directly
        // into the caller's variable.
        return device_->ReadAfMode(reinterpret_cast<uint32_t*>(value));
    case Option::AfZone:
        return device_->ReadAfZone(reinterpret_cast<uint32_t*>(value));
    case Option::AfFeedback:
        return device_->ReadAfStatus(reinterpret_cast<uint32_t*>(value));
    case Option::AutoExpThreshold:
        return pipeline_->WithPipeline([&](auto* pl) {
            *value = static_cast<int32_t>(pl->params.aeThreshold);
            return HrOk;
        });
    case Option::ByteOrder:
        *value = pipeline_->bgr;
        return HrOk;
    case Option::NoPacketTimeout:
        *value = static_cast<int32_t>(device_->noPacketTimeout);
        return HrOk;
    case Option::MaxPreciseFrameRate: {
        // Applies the same floor as putOption, so the reported maximum is one that it accepts. If
        // the device reports 0 for both limits, the answer is 2.
        uint32_t minimum = device_->GetPreciseFrameRateMin();
        minimum = minimum == 0 ? 1 : minimum;
        *value =
            static_cast<int32_t>(std::max({device_->GetPreciseFrameRateMax(), minimum + 1, 2u}));
        return HrOk;
    }
    case Option::PreciseFrameRate:
        *value = static_cast<int32_t>(pipeline_->precise);
        return HrOk;
    case Option::Bandwidth:
        *value = pipeline_->bandwidth;
        return HrOk;
    case Option::CallbackThread:
        *value = callbackThreadOption_ ? 1 : 0;
        return HrOk;
    case Option::FrontendDequeLength:
        *value = static_cast<int32_t>(frontEndCount_);
        return HrOk;
    case Option::MinPreciseFrameRate: {
        const uint32_t minimum = device_->GetPreciseFrameRateMin();
        *value = static_cast<int32_t>(minimum == 0 ? 1 : minimum);
        return HrOk;
    }
    case Option::SequencerOnOff: {
        bool on = false;
        const HRESULT hr = device_->ReadSequencerOnOff(&on);
        *value = on ? 1 : 0;
        return hr;
    }
    // The ordinary exposure counts as entry 0 besides the stored ones, so three stored times give
    // 4.
    case Option::SequencerNumber:
        *value = static_cast<int32_t>(device_->SequencerTimes().size() + 1);
        return HrOk;
    case Option::Denoise:
        *value = pipeline_->denoise;
        return HrOk;
    case Option::MaxHeat:
        *value = pipeline_->GetMaxHeat();
        return HrOk;
    case Option::Heat:
        *value = pipeline_->heat;
        return HrOk;
    case Option::LowNoise:
        return pipeline_->WithPipeline([&](auto* pl) {
            *value = (pl->params.options & pel::kOptLowNoise) != 0 ? 1 : 0;
            return HrOk;
        });
    case Option::Option57:
        return device_->ReadOption57(value);
    // The open's result is delivered as the value, and the call itself succeeds even if the open
    // failed.
    case Option::OpenResult:
        *value = device_->hrOpen;
        return HrOk;
    case Option::Pending:
        *value = static_cast<int32_t>(stats_.Pending());
        return HrOk;
    case Option::DumpCfg:
        *value = dumpCfgOption_ ? 1 : 0;
        return HrOk;
    case Option::DefectPixel: {
        *value = 1;
        // The 1 set above is the answer when there is no pipeline whose option bit could be read.
        pipeline_->WithPipeline([&](auto* pl) {
            *value = (pl->params.options & pel::kOptDefect) != 0 ? 1 : 0;
            return HrOk;
        });
        return HrOk;
    }
    case Option::MaxLightSource:
        *value = pipeline_->GetMaxLightSource();
        return HrOk;
    case Option::LightSource:
        *value = pipeline_->lightSource;
        return HrOk;
    case Option::Heartbeat: {
        uint16_t v = 0;
        const HRESULT hr = device_->ReadHeartbeat(&v);
        *value = v;
        return hr;
    }
    case Option::FrontFree:
        *value = static_cast<int32_t>(front_.FreeCount());
        return HrOk;
    case Option::BackQueued: {
        // The queue is shared with the backend, so its length is read under the backend's mutex.
        std::lock_guard lock(backendMutex_);
        *value = static_cast<int32_t>(videoQueue_.size());
        return HrOk;
    }
    // The answer comes from the model's Usb3 flag and not from the connection itself.
    case Option::UsbLink:
        *value = (model_->flags & ModelFlag::Usb3) != 0 ? 1 : 0;
        return HrOk;
    case Option::AutoExposurePercent:
        return pipeline_->WithPipeline([&](auto* pl) {
            *value = pl->params.aePercent;
            return HrOk;
        });
    case Option::AntiShutterEffect:
        return pipeline_->WithPipeline([&](auto* pl) {
            *value = pl->params.antiShutterEffect;
            return HrOk;
        });
    case Option::Option76:
        return device_->ReadOption76(value);
    case Option::Option77:
        return device_->ReadOption77(value);
    case Option::PipelineValue:
        *value = 0;
        // Without a pipeline the number of workers stays at the 0 set above.
        pipeline_->WithPipeline([&](auto* pl) {
            *value = static_cast<int32_t>(pl->workerCount);
            return HrOk;
        });
        return HrOk;
    case Option::AutoExpoTrigger:
        *value = pipeline_->aeTriggerOn;
        return HrOk;
    // Both limits are returned in one number, the maximum in the high 16 bits and the minimum in
    // the low 16. A caller has to split them as putOption does for TecVoltageMax.
    case Option::TecVoltageRange:
        *value = static_cast<int32_t>(pipeline_->GetPackedModelPair());
        return HrOk;
    case Option::DigitalGain: {
        uint16_t g = 0;
        const HRESULT hr = device_->ReadDigitalGain(&g);
        *value = g;
        return hr;
    }
    // Reports the last delay the device accepted through putOption; the device is not asked.
    case Option::ExposurePreDelay:
    case Option::ExposurePostDelay:
    case Option::LinePreDelay:
    case Option::LinePostDelay:
        *value = static_cast<int32_t>(delays_[DelayIndex(option)]);
        return HrOk;
    default:
        return HrInvalidArg;
    }
}

} // namespace pelmora
