// BaseImpl: the image and sensor properties: resolution, speed, exposure, balances, colour and
// tone, flips, level range, vignetting, field correction, fan and cooler.
#include "sdk/api/Log.h"
#include "sdk/api/PixelFormatTables.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/camera/BaseImpl.h"
#include "sdk/api/camera/OptionId.h"
#include "sdk/pipeline/AutoExposure.h"
#include "sdk/pipeline/ColorAdjust.h"
#include "sdk/pipeline/Pl.h"
#include "sdk/pipeline/ToneCurves.h"
#include "sdk/pipeline/Vignetting.h"
#include "sdk/pipeline/WhiteBalance.h"

#include <algorithm>

namespace pelmora {
namespace {

// Puts the first character into the lowest byte: 'Y', '4', '1', '1' gives 0x31313459. Each
// character passes through uint8_t first, so that a negative char cannot spread its sign into the
// higher bytes.
constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// Indexed by the value of BayerPattern(), so the order of the entries matters: pattern 1, for
// instance, is RGGB.
constexpr uint32_t kBayerFourCC[4] = {FourCC('G', 'B', 'R', 'G'), FourCC('R', 'G', 'G', 'B'),
                                      FourCC('B', 'G', 'G', 'R'), FourCC('G', 'R', 'B', 'G')};
bool Mono(const ModelRecord* m)
{
    return (m->flags & ModelFlag::Mono) != 0;
}

} // namespace

// --- Resolution and speed ---

HRESULT BaseImpl::put_eSize(uint32_t index)
{
    // The index has to fit both the model's count and the table built for this camera, since
    // get_PixelSize uses it to address resolutions_ under the same two bounds.
    if (index >= model_->previewCount || index >= resolutions_.size())
        return HrInvalidArg;
    const auto life = LifeLock();
    // A std::thread that has finished but was not joined is still joinable, so the flag alone
    // would not tell that the stream is fully down.
    if (started_ || grabThread_.joinable() || fillThread_.joinable() || callbackThread_.joinable())
        return HrUnexpected;
    if (index == previewResolution_)
        return HrOk;
    // The region is dropped before the switch because it was chosen for the old resolution.
    // RestoreRoi follows only when the new index is stored and PLInit has run with it. An
    // unchanged index has returned by now and leaves the region alone.
    device_->RequestRoi(RoiRect{});
    if (TraceOn())
        LogPrintf("%s, res = %hhu", "SetRes", static_cast<uint8_t>(index));
    previewResolution_ = index;
    pipeline_->resolutionIndex = static_cast<uint8_t>(index);
    pipeline_->PLInit(pipeline_->PixelFormat(), false);
    RestoreRoi();
    return HrOk;
}

HRESULT BaseImpl::put_Speed(uint16_t level)
{
    if (model_->maxSpeed == 0)
        return HrNotImpl;
    // A level that is too high is lowered, not refused: with a maxSpeed of 3, a request for 7
    // stores and sets 3.
    level = std::min<uint16_t>(level, static_cast<uint16_t>(model_->maxSpeed));
    settings_->PutUShort("FrameRate", level);
    const HRESULT hr = pipeline_->FrameRateLevel(level, false);
    if (Failed(hr))
        return hr;
    // Cleared only once the level has been taken; after a failure the precise setting stays as it
    // was.
    pipeline_->precise = 0;
    return HrOk;
}

HRESULT BaseImpl::get_Speed(uint16_t* level)
{
    if (model_->maxSpeed == 0)
        return HrUnexpected;
    if (level == nullptr)
        return HrPointer;
    *level = pipeline_->frameRateLevel;
    return HrOk;
}

HRESULT BaseImpl::put_HZ(int32_t code)
{
    return pipeline_->PL_SetLightFrquency(static_cast<uint32_t>(code));
}

HRESULT BaseImpl::get_HZ(int32_t* code)
{
    if (code == nullptr)
        return HrPointer;
    *code = 0;
    // The result is dropped on purpose of the return below: the caller gets HrOk, and the 0 set
    // above where the lambda did not run.
    pipeline_->WithPipeline([&](auto* pl) {
        *code = pl->params.lightFrequency;
        return HrOk;
    });
    return HrOk;
}

HRESULT BaseImpl::put_Mode(int32_t skip)
{
    if ((model_->flags & ModelFlag::BinSkip) == 0)
        return HrNotImpl;
    pipeline_->SetSkip(skip != 0);
    // What is saved is skipOn as SetSkip left it, not the argument, so the stored setting follows
    // the pipeline.
    settings_->PutInt("Skip", static_cast<int32_t>(pipeline_->skipOn));
    return HrOk;
}

HRESULT BaseImpl::get_Mode(int32_t* skip)
{
    if ((model_->flags & ModelFlag::BinSkip) == 0)
        return HrNotImpl;
    if (skip == nullptr)
        return HrPointer;
    *skip = static_cast<int32_t>(pipeline_->skipOn);
    return HrOk;
}

HRESULT BaseImpl::put_RealTime(int32_t mode)
{
    if (mode < 0 || mode > 2)
        return HrInvalidArg;
    // Kept even if it cannot be applied now. Only a model with frame memory and a ready device
    // goes on to ApplyFrameMemoryMode, whose result then becomes the result of this call.
    realTime_ = static_cast<uint32_t>(mode);
    if ((model_->flags & ModelFlag::FrameMemory) != 0 && pipeline_->DeviceReady())
        return ApplyFrameMemoryMode();
    return HrOk;
}

HRESULT BaseImpl::get_RealTime(int32_t* mode)
{
    if (mode == nullptr)
        return HrPointer;
    *mode = static_cast<int32_t>(realTime_.load());
    return HrOk;
}

HRESULT BaseImpl::get_PixelSize(uint32_t index, float* x, float* y)
{
    if (index >= model_->previewCount || index >= resolutions_.size())
        return HrInvalidArg;
    // One of the two pointers may be null, for a caller who wants a single axis.
    if (x == nullptr && y == nullptr)
        return HrPointer;
    const ResolutionEntry& r = resolutions_[index];
    // The size grows with the ratio of the resolution: a ratio of 2/1 turns a model pixel size of
    // 2.5 into 5.0. The division is done in float, so a ratio such as 3/2 keeps its fraction.
    const float k = static_cast<float>(r.ratioNumerator) / static_cast<float>(r.ratioDenominator);
    if (x)
        *x = k * model_->pixelSizeX;
    if (y)
        *y = k * model_->pixelSizeY;
    return HrOk;
}

// Picks the code in two steps: a mono model is YYYY whatever the pixel format, and a colour model
// goes by the format, with formats 0 to 4 taking their code from the Bayer pattern. Either output
// pointer may be null.
HRESULT BaseImpl::get_RawFormat(uint32_t* fourcc, uint32_t* bits)
{
    const uint8_t code = pipeline_->PixelFormat();
    uint32_t cc = 0;
    if (Mono(model_)) {
        cc = FourCC('Y', 'Y', 'Y', 'Y');
    } else if (code <= 4) {
        const uint8_t p = pipeline_->BayerPattern();
        cc = p < 4 ? kBayerFourCC[p] : 0;
    } else if (code == 5) {
        cc = FourCC('Y', '4', '1', '1');
    } else if (code == 6) {
        cc = FourCC('V', 'U', 'Y', 'Y');
    } else if (code == 7) {
        cc = FourCC('Y', '4', '4', '4');
    } else if (code == 8) {
        cc = FourCC('R', 'G', 'B', '8');
    } else if (code == 11) {
        cc = FourCC('U', 'Y', 'V', 'Y');
    } else if (code == 9 || code == 10) {
        cc = FourCC('R', 'G', 'G', 'B');
    }
    // Reached with 0 by a colour model whose Bayer pattern is above 3 or whose format is above 11.
    if (cc == 0)
        return HrUnexpected;
    if (fourcc)
        *fourcc = cc;
    if (bits)
        *bits = code < 12 ? kFormatSampleBits[code] : 8;
    return HrOk;
}

HRESULT BaseImpl::get_BitDepth(int32_t* deep)
{
    if (deep == nullptr)
        return HrPointer;
    // Formats 1 to 4 and 10 are the ones put_BlackBalance also treats as deeper than 8 bits; the
    // two lists must stay in step. The whole condition selects between 1 and 0, since ?: binds
    // weaker than ||.
    const uint8_t f = pipeline_->PixelFormat();
    *deep = (f >= 1 && f <= 4) || f == 10 ? 1 : 0;
    return HrOk;
}

HRESULT BaseImpl::get_PixelFormat(int32_t* format)
{
    return get_Option(Option::PixelFormat, format);
}

// --- Auto exposure, exposure and gain ---

HRESULT BaseImpl::put_AutoExpoEnable(int32_t on)
{
    const HRESULT hr = pipeline_->PL_SetAutoExpoEnable(on);
    if (Failed(hr))
        return hr;
    // With ddrDepth_ at 0 the frame memory mode is applied anew after auto exposure has been
    // switched. Its result is not passed on: the caller learns how the switch itself went.
    if (ddrDepth_ == 0 && (model_->flags & ModelFlag::FrameMemory) != 0)
        ApplyFrameMemoryMode();
    return hr;
}

HRESULT BaseImpl::get_AutoExpoEnable(int32_t* on)
{
    if (on == nullptr)
        return HrPointer;
    return pipeline_->WithPipeline([&](auto* pl) {
        // The exposure getters hold paramMutex while they read; the colour, black and level values
        // further down are copied under TableWrite instead.
        std::lock_guard lock(*pl->paramMutex);
        *on = static_cast<int32_t>(pl->params.aeEnable);
        return HrOk;
    });
}

HRESULT BaseImpl::put_AutoExpoTarget(uint16_t target)
{
    // Only the low byte of the target is used, and that byte has to lie within 16 to 220.
    const auto t = static_cast<uint8_t>(target & 0xFF);
    if (t < 16 || t > 220)
        return HrInvalidArg;
    if (TraceOn())
        LogPrintf("%s: %hhu", "PL_SetAutoExpoTarget", t);
    return pipeline_->WithPipeline([&](auto* pl) {
        pel::PL_SetAutoExpoTarget(pl, t);
        return HrOk;
    });
}

HRESULT BaseImpl::get_AutoExpoTarget(uint16_t* target)
{
    if (target == nullptr)
        return HrPointer;
    const HRESULT hr = pipeline_->WithPipeline([&](auto* pl) {
        std::lock_guard lock(*pl->paramMutex);
        *target = pl->params.aeTarget;
        return HrOk;
    });
    // Callers of this getter see HrFail where the other getters pass HrUnexpected through.
    return hr == HrUnexpected ? HrFail : hr;
}

HRESULT BaseImpl::put_ExpoTime(uint32_t us)
{
    if (DeviceGone())
        return HrDeviceLost;
    return pipeline_->PL_SetExpoTime(us);
}

HRESULT BaseImpl::get_ExpoTime(uint32_t* us)
{
    if (us == nullptr)
        return HrPointer;
    *us = pipeline_->timeDefault;
    // The camera's default time has been written already, so the output is defined even if the
    // lambda does not run. The return code still tells the two cases apart.
    return pipeline_->WithPipeline([&](auto* pl) {
        std::lock_guard lock(*pl->paramMutex);
        *us = pl->params.expoTime;
        return HrOk;
    });
}

// Answers with what the pipeline reports through RealExpoTime, while get_ExpoTime gives the time
// held in the parameters.
HRESULT BaseImpl::get_RealExpoTime(uint32_t* us)
{
    if (us == nullptr)
        return HrPointer;
    *us = pipeline_->RealExpoTime();
    return HrOk;
}

HRESULT BaseImpl::put_ExpoAGain(uint16_t gain)
{
    if (DeviceGone())
        return HrDeviceLost;
    return pipeline_->PL_SetExpoGain(gain);
}

HRESULT BaseImpl::get_ExpoAGain(uint16_t* gain)
{
    if (gain == nullptr)
        return HrPointer;
    *gain = pipeline_->gainDefault;
    // As with the time, the default gain is in place before the pipeline is asked.
    return pipeline_->WithPipeline([&](auto* pl) {
        std::lock_guard lock(*pl->paramMutex);
        *gain = pl->params.expoGain;
        return HrOk;
    });
}

HRESULT BaseImpl::put_MaxAutoExpoTimeAGain(uint32_t time, uint16_t gain)
{
    return pipeline_->SetMaxAutoExpoTimeAGain(time, gain);
}

HRESULT BaseImpl::get_MaxAutoExpoTimeAGain(uint32_t* time, uint16_t* gain)
{
    if (time == nullptr && gain == nullptr)
        return HrPointer;
    if (time)
        *time = pipeline_->aeMaxTime;
    if (gain)
        *gain = pipeline_->aeMaxGain;
    return HrOk;
}

HRESULT BaseImpl::put_MinAutoExpoTimeAGain(uint32_t time, uint16_t gain)
{
    // Zero passes this test because it asks for the default, filled in below: 10000 for the time
    // and 100 for the gain. Other values under those defaults are refused.
    if ((time >= 1 && time <= 9999) || (gain >= 1 && gain <= 99))
        return HrInvalidArg;
    // The lower limits have the upper limits' bounds: beyond them no camera goes.
    if (time > 5000000 || gain > 5000)
        return HrInvalidArg;
    if (time == 0)
        time = 10000;
    if (gain == 0)
        gain = 100;
    // Within the camera's ranges and below the upper limits, so that auto exposure always has a
    // time and a gain the camera takes between its limits.
    const PlBase& b = *pipeline_;
    // The inner max keeps the upper bound from falling under the lower one, which std::clamp
    // requires. With timeMin 100, timeMax 2000000 and aeMaxTime 5000 the bounds are 100 and 5000,
    // so the default of 10000 becomes 5000.
    time = std::clamp(time, b.timeMin, std::max(b.timeMin, std::min(b.timeMax, b.aeMaxTime)));
    gain = std::clamp(gain, b.gainMin, std::max(b.gainMin, std::min(b.gainMax, b.aeMaxGain)));
    // Stored outside the pipeline object as well, so get_MinAutoExpoTimeAGain can answer, and this
    // call can return HrOk, where no pipeline takes the limits.
    pipeline_->aeMinTime = time;
    pipeline_->aeMinGain = gain;
    // Taken whatever it was before: a limit set back to the camera's own minimum lowers the
    // one auto exposure works with as a raised one lifts it.
    pipeline_->WithPipeline([&](auto* pl) {
        std::lock_guard lock(*pl->paramMutex);
        // The limits of the pipeline may differ from those of the base, so they are applied again.
        // The upper limit is applied last and wins: a gain of 500 under an aeGainMax of 300 ends
        // as 300.
        pl->aeTimeMin = std::min(std::max(time, pl->timeMin), pl->aeTimeMax);
        pl->aeGainMin = std::min(std::max(gain, pl->gainMin), pl->aeGainMax);
        pl->aeLimitsMoved = true;
        return HrOk;
    });
    return HrOk;
}

HRESULT BaseImpl::get_MinAutoExpoTimeAGain(uint32_t* time, uint16_t* gain)
{
    if (time == nullptr && gain == nullptr)
        return HrPointer;
    if (time)
        *time = pipeline_->aeMinTime;
    if (gain)
        *gain = pipeline_->aeMinGain;
    return HrOk;
}

// --- Auxiliary rectangles ---

HRESULT BaseImpl::put_AEAuxRect(const PelmoraRect* rect)
{
    if (rect == nullptr)
        return HrPointer;
    return pipeline_->SetAERect(*rect);
}

HRESULT BaseImpl::get_AEAuxRect(PelmoraRect* rect)
{
    // The number selects the rectangle: 0 is the AE one, and the getters below ask for 1 and 2,
    // the AWB and ABB ones.
    return pipeline_->GetAuxRect(0, rect);
}

HRESULT BaseImpl::put_AWBAuxRect(const PelmoraRect* rect)
{
    if (rect == nullptr)
        return HrPointer;
    return pipeline_->SetAWBRect(*rect);
}

HRESULT BaseImpl::get_AWBAuxRect(PelmoraRect* rect)
{
    return pipeline_->GetAuxRect(1, rect);
}

HRESULT BaseImpl::put_ABBAuxRect(const PelmoraRect* rect)
{
    if (rect == nullptr)
        return HrPointer;
    return pipeline_->SetABBRect(*rect);
}

HRESULT BaseImpl::get_ABBAuxRect(PelmoraRect* rect)
{
    return pipeline_->GetAuxRect(2, rect);
}

HRESULT BaseImpl::put_AuxRect(const PelmoraRect* rect)
{
    if (rect == nullptr)
        return HrUnexpected;
    return pipeline_->SetAuxRects(*rect);
}

// put_AuxRect hands over one rectangle through SetAuxRects, and reading back takes the AWB one to
// stand for it. After separate calls for AE, AWB or ABB the answer therefore covers AWB alone.
HRESULT BaseImpl::get_AuxRect(PelmoraRect* rect)
{
    return get_AWBAuxRect(rect);
}

HRESULT BaseImpl::put_AuxRectShow(int32_t on)
{
    return pipeline_->WithPipeline([&](auto* pl) {
        // Accessed through store and load without a lock. Any value but 0 is kept as 1, which is
        // what the getter then returns.
        pl->showAeRect.store(on != 0 ? 1 : 0);
        return HrOk;
    });
}

HRESULT BaseImpl::get_AuxRectShow(int32_t* on)
{
    if (on == nullptr)
        return HrPointer;
    return pipeline_->WithPipeline([&](auto* pl) {
        *on = pl->showAeRect.load();
        return HrOk;
    });
}

// --- White balance ---

HRESULT BaseImpl::put_TempTint(int32_t temperature, int32_t tint)
{
    // settings_->wbTempTint decides which form of white balance a colour camera offers:
    // temperature and tint here and in AwbOnce, or gains in get_WhiteBalanceGain and AwbInit.
    if (Mono(model_) || !settings_->wbTempTint)
        return HrNotImpl;
    if (temperature < 2000 || temperature > 15000 || tint < 200 || tint > 2500)
        return HrInvalidArg;
    if (!pipeline_->HasPipeline())
        return HrFail;
    return pipeline_->WithPipeline([&](auto* pl) {
        pel::PL_SetWhiteBalanceTempTint(pl, temperature, tint);
        return HrOk;
    });
}

HRESULT BaseImpl::get_TempTint(int32_t* temperature, int32_t* tint)
{
    if (Mono(model_) || !settings_->wbTempTint)
        return HrNotImpl;
    if (temperature == nullptr && tint == nullptr)
        return HrPointer;
    return pipeline_->WithPipeline([&](auto* pl) {
        // Held for reading too, so that a writer under the same lock cannot change one value
        // between the two reads and leave the caller with a mixed pair.
        pel::TableWrite lock(*pl);
        if (temperature)
            *temperature = static_cast<int32_t>(pl->params.wbTemp);
        if (tint)
            *tint = static_cast<int32_t>(pl->params.wbTint);
        return HrOk;
    });
}

HRESULT BaseImpl::put_WhiteBalanceGain(const int32_t gains[3])
{
    if (Mono(model_))
        return HrNotImpl;
    if (gains == nullptr)
        return HrPointer;
    return pipeline_->PL_SetWhiteBalanceGain(gains);
}

HRESULT BaseImpl::get_WhiteBalanceGain(int32_t gains[3])
{
    if (Mono(model_))
        return HrNotImpl;
    if (gains == nullptr)
        return HrPointer;
    if (settings_->wbTempTint)
        return HrNotImpl;
    return pipeline_->WithPipeline([&](auto* pl) {
        // Without a colour sensor the call succeeds but leaves the caller's three values as they
        // were.
        if (!pl->colorSensor)
            return HrOk;
        pel::TableWrite lock(*pl);
        for (int i = 0; i < 3; ++i)
            gains[i] = pl->wbGain[i] - 128;
        return HrOk;
    });
}

// Places a request and returns; HrOk does not mean that a balance has been found. A running stream
// is required.
HRESULT BaseImpl::AwbOnce(PelmoraTempTintCallback fn, void* ctx)
{
    if (Mono(model_))
        return HrNotImpl;
    if (!started_)
        return HrUnexpected;
    if (!settings_->wbTempTint)
        return HrNotImpl;
    // The callback, its context and the arming come before the request, so that a result cannot
    // arrive while the old callback is still in place.
    tempTintCallback_ = fn;
    tempTintContext_ = ctx;
    pipeline_->ArmTempTint();
    if (TraceOn())
        LogPrintf("%s", "PL_AwbOnce");
    pipeline_->WithPipeline([&](auto* pl) {
        if (pl->colorSensor)
            pl->awbRequest.store(1);
        return HrOk;
    });
    return HrOk;
}

// The counterpart of AwbOnce for cameras that balance by gains. Both raise the same awbRequest;
// they differ in the callback stored and in what is armed.
HRESULT BaseImpl::AwbInit(PelmoraWbGainCallback fn, void* ctx)
{
    if (!started_)
        return HrUnexpected;
    if (settings_->wbTempTint)
        return HrNotImpl;
    wbGainCallback_ = fn;
    wbGainContext_ = ctx;
    pipeline_->ArmWbGain();
    if (TraceOn())
        LogPrintf("%s", "PL_AwbInit");
    pipeline_->WithPipeline([&](auto* pl) {
        if (pl->colorSensor)
            pl->awbRequest.store(1);
        return HrOk;
    });
    return HrOk;
}

HRESULT BaseImpl::put_InitWBGain(const uint16_t gains[3])
{
    if (Mono(model_))
        return HrNotImpl;
    if (gains == nullptr)
        return HrPointer;
    // The gains must be in initWbGain before the factors are applied, as that call is given no
    // values of its own.
    std::copy(gains, gains + 3, pipeline_->initWbGain);
    pipeline_->ApplyColorBalanceFactors();
    return HrOk;
}

// --- Black balance ---

HRESULT BaseImpl::put_BlackBalance(const uint16_t v[3])
{
    if (v == nullptr)
        return HrPointer;
    // A mono sensor has one black level, so the three values must agree.
    if (Mono(model_) && (v[0] != v[1] || v[1] != v[2]))
        return HrInvalidArg;
    const uint64_t f = model_->flags;
    // The limit follows the sample depth in use, not just what the model can do: a Raw12 model
    // allows 4096 in format 2 but 256 in format 0. The limit itself is still accepted.
    uint32_t limit = 256;
    const uint8_t code = pipeline_->PixelFormat();
    if ((f & (ModelFlag::Raw10 | ModelFlag::Raw12 | ModelFlag::Raw14 | ModelFlag::Raw16 |
              ModelFlag::OutputFormat10)) != 0 &&
        ((code >= 1 && code <= 4) || code == 10)) {
        // The first flag that matches decides, so a model with both Raw10 and Raw12 gets 1024.
        // With 65536 the check below cannot fail, since the values have 16 bits.
        limit = (f & ModelFlag::Raw10)                                 ? 1024
                : (f & (ModelFlag::Raw12 | ModelFlag::OutputFormat10)) ? 4096
                : (f & ModelFlag::Raw14)                               ? 16384
                                                                       : 65536;
    }
    for (int i = 0; i < 3; ++i) {
        if (v[i] > limit)
            return HrInvalidArg;
    }
    return pipeline_->PL_SetBlackBalance(v);
}

HRESULT BaseImpl::get_BlackBalance(uint16_t v[3])
{
    if (v == nullptr)
        return HrPointer;
    return pipeline_->WithPipeline([&](auto* pl) {
        pel::TableWrite lock(*pl);
        std::copy(pl->params.blackLevel, pl->params.blackLevel + 3, v);
        return HrOk;
    });
}

HRESULT BaseImpl::AbbOnce(PelmoraBlackBalanceCallback fn, void* ctx)
{
    if (!started_)
        return HrUnexpected;
    // Same order as for white balance: callback and context first, then the arming, and the
    // request last.
    blackBalanceCallback_ = fn;
    blackBalanceContext_ = ctx;
    pipeline_->ArmBlackBalance();
    if (TraceOn())
        LogPrintf("%s", "PL_AbbOnce");
    pipeline_->WithPipeline([&](auto* pl) {
        pl->abbRequest.store(1);
        return HrOk;
    });
    return HrOk;
}

// --- Colour and tone ---

HRESULT BaseImpl::SetHsb(int which, int32_t value)
{
    return pipeline_->WithPipeline([&](auto* pl) {
        // PL_SetHSB takes the three values together, so the two that do not change are read back
        // and sent along. With hue 10, saturation 128 and brightness -5 held, a which of 1 and a
        // value of 150 send 10, 150 and -5.
        pel::HsbValues v{pl->params.hue, pl->params.saturation, pl->params.brightness};
        if (which == 0)
            v.hue = value;
        else if (which == 1)
            v.saturation = value;
        else
            v.brightness = value;
        pel::PL_SetHSB(pl, &v);
        return HrOk;
    });
}

// The result of SetHsb is not returned, here and in the saturation and brightness setters: past
// the checks they answer HrOk. The hue runs from -180 to 180.
HRESULT BaseImpl::put_Hue(int32_t v)
{
    if (Mono(model_))
        return HrNotImpl;
    if (v < -180 || v > 180)
        return HrInvalidArg;
    SetHsb(0, v);
    return HrOk;
}

HRESULT BaseImpl::get_Hue(int32_t* v)
{
    if (Mono(model_))
        return HrNotImpl;
    if (v == nullptr)
        return HrPointer;
    *v = 0;
    // The value set above stays in the output if the lambda does not run: 0 here and for
    // brightness, 128 for saturation.
    return pipeline_->WithPipeline([&](auto* pl) {
        *v = pl->params.hue;
        return HrOk;
    });
}

HRESULT BaseImpl::put_Saturation(int32_t v)
{
    if (Mono(model_))
        return HrNotImpl;
    if (v < 0 || v > 255)
        return HrInvalidArg;
    SetHsb(1, v);
    return HrOk;
}

HRESULT BaseImpl::get_Saturation(int32_t* v)
{
    if (Mono(model_))
        return HrNotImpl;
    if (v == nullptr)
        return HrPointer;
    *v = 128;
    return pipeline_->WithPipeline([&](auto* pl) {
        *v = pl->params.saturation;
        return HrOk;
    });
}

HRESULT BaseImpl::put_Brightness(int32_t v)
{
    if (Mono(model_))
        return HrNotImpl;
    if (v < -64 || v > 64)
        return HrInvalidArg;
    SetHsb(2, v);
    return HrOk;
}

HRESULT BaseImpl::get_Brightness(int32_t* v)
{
    if (Mono(model_))
        return HrNotImpl;
    if (v == nullptr)
        return HrPointer;
    *v = 0;
    return pipeline_->WithPipeline([&](auto* pl) {
        *v = pl->params.brightness;
        return HrOk;
    });
}

namespace {

// Contrast and gamma of one pipeline, re-clamped, stored and the tone table rebuilt when either
// changed.
template <typename S> void SetContrastGamma(pel::PL<S>* pl, int32_t contrast, int32_t gamma)
{
    // The callers check the value they were given, but the other of the pair comes from the stored
    // parameters, so both are brought into range here.
    contrast = std::clamp(contrast, -100, 100);
    gamma = std::clamp(gamma, 20, 180);
    if (TraceOn())
        LogPrintf("%s: %d, %d", "PL_SetContrastGamma", contrast, gamma);
    // Taken before the comparison, so that testing, storing and rebuilding are one step to others
    // using this lock. Equal values return early and spare the rebuild.
    pel::TableWrite lock(*pl);
    if (pl->params.contrast == contrast && pl->params.gamma == gamma)
        return;
    pl->params.contrast = contrast;
    pl->params.gamma = gamma;
    // PL_UpdateLut receives only the pipeline, so both values have to be stored before it is
    // called.
    pel::PL_UpdateLut(pl);
}

} // namespace

HRESULT BaseImpl::put_Contrast(int32_t v)
{
    if (v < -100 || v > 100)
        return HrInvalidArg;
    return pipeline_->WithPipeline([&](auto* pl) {
        SetContrastGamma(pl, v, pl->params.gamma);
        return HrOk;
    });
}

HRESULT BaseImpl::get_Contrast(int32_t* v)
{
    if (v == nullptr)
        return HrPointer;
    *v = 0;
    return pipeline_->WithPipeline([&](auto* pl) {
        *v = pl->params.contrast;
        return HrOk;
    });
}

HRESULT BaseImpl::put_Gamma(int32_t v)
{
    if (v < 20 || v > 180)
        return HrInvalidArg;
    // Tested here because Pl8 and Pl16 may both be null, in which case the two branches below
    // would do nothing and still give HrOk.
    if (!pipeline_->HasPipeline())
        return HrUnexpected;
    if (auto* pl = pipeline_->Pl8())
        SetContrastGamma(pl, pl->params.contrast, v);
    if (auto* pl = pipeline_->Pl16())
        SetContrastGamma(pl, pl->params.contrast, v);
    return HrOk;
}

HRESULT BaseImpl::get_Gamma(int32_t* v)
{
    if (v == nullptr)
        return HrPointer;
    *v = 100;
    return pipeline_->WithPipeline([&](auto* pl) {
        *v = pl->params.gamma;
        return HrOk;
    });
}

HRESULT BaseImpl::put_Chrome(int32_t mono)
{
    if (Mono(model_))
        return HrNotImpl;
    if (TraceOn())
        LogPrintf("%s: %d", "PL_SetChrome", mono);
    const HRESULT hr = pipeline_->WithPipeline([&](auto* pl) {
        if (pl->colorSensor) {
            pel::TableWrite lock(*pl);
            pl->params.monochrome = mono != 0 ? 1 : 0;
        }
        return HrOk;
    });
    // Runs after the lambda has ended and its lock is released. A pipeline without a colour sensor
    // also succeeds, so OnChromeChanged is then called with the parameter unchanged.
    if (Succeeded(hr))
        OnChromeChanged();
    return hr;
}

HRESULT BaseImpl::get_Chrome(int32_t* mono)
{
    if (mono == nullptr)
        return HrPointer;
    // A mono model has a definite answer, so it gets 1 with HrFalse, where the setter refuses with
    // HrNotImpl.
    if (Mono(model_)) {
        *mono = 1;
        return HrFalse;
    }
    return pipeline_->WithPipeline([&](auto* pl) {
        *mono = pl->params.monochrome;
        return HrOk;
    });
}

HRESULT BaseImpl::put_Negative(int32_t on)
{
    if (TraceOn())
        LogPrintf("%s: %d", "PL_SetNegative", on);
    return pipeline_->WithPipeline([&](auto* pl) {
        pel::TableWrite lock(*pl);
        // Changes a single bit; the other options in the same word must survive, hence the read
        // and write under one lock.
        pl->params.options = on != 0 ? (pl->params.options | pel::kOptNegative)
                                     : (pl->params.options & ~pel::kOptNegative);
        return HrOk;
    });
}

HRESULT BaseImpl::get_Negative(int32_t* on)
{
    if (on == nullptr)
        return HrPointer;
    return pipeline_->WithPipeline([&](auto* pl) {
        *on = (pl->params.options & pel::kOptNegative) != 0 ? 1 : 0;
        return HrOk;
    });
}

HRESULT BaseImpl::put_HFlip(int32_t on)
{
    return pipeline_->WithPipeline([&](auto* pl) {
        pel::TableWrite lock(*pl);
        // Bit 0 is the horizontal flip and bit 1, handled in put_VFlip, the vertical one.
        // Switching this one off in a value of 3 leaves 2, so the vertical flip stays on. The
        // arithmetic is done in int, hence the cast back.
        pl->params.mirrorDirection = static_cast<uint8_t>(
            on != 0 ? (pl->params.mirrorDirection | 1) : (pl->params.mirrorDirection & ~1));
        return HrOk;
    });
}

HRESULT BaseImpl::get_HFlip(int32_t* on)
{
    if (on == nullptr)
        return HrPointer;
    return pipeline_->WithPipeline([&](auto* pl) {
        *on = pl->params.mirrorDirection & 1;
        return HrOk;
    });
}

HRESULT BaseImpl::put_VFlip(int32_t on)
{
    return pipeline_->WithPipeline([&](auto* pl) {
        pel::TableWrite lock(*pl);
        pl->params.mirrorDirection = static_cast<uint8_t>(
            on != 0 ? (pl->params.mirrorDirection | 2) : (pl->params.mirrorDirection & ~2));
        return HrOk;
    });
}

HRESULT BaseImpl::get_VFlip(int32_t* on)
{
    if (on == nullptr)
        return HrPointer;
    return pipeline_->WithPipeline([&](auto* pl) {
        *on = (pl->params.mirrorDirection >> 1) & 1;
        return HrOk;
    });
}

// --- Level range ---

HRESULT BaseImpl::put_LevelRange(const uint16_t low[4], const uint16_t high[4])
{
    // Has to come before the trace line, which reads all eight values.
    if (low == nullptr || high == nullptr)
        return HrPointer;
    if (TraceOn())
        LogPrintf("%s: low = %hu, %hu, %hu, %hu; high = %hu, %hu, %hu, %hu", "put_LevelRange",
                  low[0], low[1], low[2], low[3], high[0], high[1], high[2], high[3]);
    return pipeline_->SetLevelRangeLut(low, high);
}

HRESULT BaseImpl::get_LevelRange(uint16_t low[4], uint16_t high[4])
{
    if (low == nullptr || high == nullptr)
        return HrPointer;
    return pipeline_->WithPipeline([&](auto* pl) {
        // Keeps the low and high bounds together: a writer using this lock cannot change them
        // halfway through the loop.
        pel::TableWrite lock(*pl);
        for (int i = 0; i < 4; ++i) {
            low[i] = pl->params.levelLow[i];
            high[i] = pl->params.levelHigh[i];
        }
        return HrOk;
    });
}

HRESULT BaseImpl::put_LevelRangeV2(uint16_t mode, const PelmoraRect* rect, const uint16_t low[4],
                                   const uint16_t high[4])
{
    if (rect != nullptr) {
        const uint32_t align = device_->GetLevelRangeAlign();
        // Only the left edge and the width are checked, not the top or the height. With an
        // alignment of 16, left 32 and width 640 pass, while left 40 fails with a remainder of 8.
        // An alignment of 0 means no restriction, and testing it first also avoids a division by
        // zero.
        if (align != 0 && ((static_cast<uint32_t>(rect->left) % align) != 0 ||
                           (static_cast<uint32_t>(rect->right - rect->left) % align) != 0))
            return HrInvalidArg;
    }
    return pipeline_->SetLevelRangeV2(static_cast<int16_t>(mode), rect, low, high);
}

// The four outputs are optional. On a model without the LevelRange flag, mode and rect are not
// written although the call returns HrOk, so the caller should give them a starting value.
HRESULT BaseImpl::get_LevelRangeV2(uint16_t* mode, PelmoraRect* rect, uint16_t low[4],
                                   uint16_t high[4])
{
    if (model_->flags & ModelFlag::LevelRange) {
        if (mode)
            *mode = static_cast<uint16_t>(pipeline_->levelRangeMode);
        if (rect)
            *rect = PelmoraRect{pipeline_->levelRangeRect[0], pipeline_->levelRangeRect[1],
                                pipeline_->levelRangeRect[2], pipeline_->levelRangeRect[3]};
    }
    // Zeroed first, so that the arrays have defined content where no pipeline fills them; the
    // result of WithPipeline is ignored.
    if (low)
        std::fill_n(low, 4, uint16_t{0});
    if (high)
        std::fill_n(high, 4, uint16_t{0});
    pipeline_->WithPipeline([&](auto* pl) {
        pel::TableWrite lock(*pl);
        for (int i = 0; i < 4; ++i) {
            if (low)
                low[i] = pl->params.levelLow[i];
            if (high)
                high[i] = pl->params.levelHigh[i];
        }
        return HrOk;
    });
    return HrOk;
}

HRESULT BaseImpl::LevelRangeAuto()
{
    if (!started_)
        return HrUnexpected;
    if (TraceOn())
        LogPrintf("%s", "LevelRangeAuto");
    pipeline_->LevelRangeAuto();
    return HrOk;
}

HRESULT BaseImpl::GetHistogram(PelmoraHistogramCallback fn, void* ctx)
{
    if (!started_)
        return HrUnexpected;
    histogramCallback_ = fn;
    histogramContext_ = ctx;
    // A lambda without captures converts to a plain function pointer, so the object has to come
    // back through the context. The trampoline adds the mono flag and passes the caller's own
    // context on.
    pipeline_->histogramCallback = [](const float* a, const float* r, const float* g,
                                      const float* b, void* context) {
        auto* self = static_cast<BaseImpl*>(context);
        // Checked at each delivery, since a null fn is accepted above.
        if (self->histogramCallback_ != nullptr)
            self->histogramCallback_(a, r, g, b, (self->model_->flags & ModelFlag::Mono) ? 1 : 0,
                                     self->histogramContext_);
    };
    pipeline_->histogramContext = this;
    pipeline_->histogramMode = histogramOption_ ? 3 : 1;
    // Comes last, when the function, its context and the mode it is to work with are in place.
    pipeline_->SetHistogramCallback();
    return HrOk;
}

HRESULT BaseImpl::put_Linear(const uint8_t* table8, const uint16_t* table16)
{
    // The pointers themselves are stored, not the tables, so the caller must keep the tables alive
    // and unchanged in place for as long as they are in use.
    pipeline_->linear8 = table8;
    pipeline_->linear16 = table16;
    // The two kinds of pipeline have their own table width: the 8-bit one takes table8 and the
    // 16-bit one table16. A null table does not touch the pipeline's lookup pointer.
    if (auto* pl = pipeline_->Pl8(); pl != nullptr && table8 != nullptr) {
        pel::TableWrite lock(*pl);
        pl->linearLut = table8;
    } else if (auto* pl16 = pipeline_->Pl16(); pl16 != nullptr && table16 != nullptr) {
        pel::TableWrite lock(*pl16);
        pl16->linearLut = table16;
    }
    return HrOk;
}

HRESULT BaseImpl::put_Curve(const uint8_t* table8, const uint16_t* table16)
{
    pipeline_->curve8 = table8;
    pipeline_->curve16 = table16;
    if (auto* pl = pipeline_->Pl8())
        pel::PL_SetCurves(pl, table8, table8 ? 256 : 0, table16, table16 ? 65536 : 0);
    if (auto* pl = pipeline_->Pl16())
        pel::PL_SetCurves(pl, table8, table8 ? 256 : 0, table16, table16 ? 65536 : 0);
    return HrOk;
}

HRESULT BaseImpl::put_ColorMatrix(const double matrix[9])
{
    if (matrix == nullptr)
        return HrPointer;
    // Nine values are read from the caller. They are copied first because ApplyColorMatrix is
    // called without arguments.
    std::copy(matrix, matrix + 9, pipeline_->userMatrix);
    pipeline_->ApplyColorMatrix();
    return HrOk;
}

// --- Vignetting ---

HRESULT BaseImpl::put_VignetEnable(int32_t on)
{
    return pipeline_->SetVignetEnable(on != 0);
}

HRESULT BaseImpl::get_VignetEnable(int32_t* on)
{
    if (on == nullptr)
        return HrPointer;
    return pipeline_->WithPipeline([&](auto* pl) {
        *on = pl->params.vignetEnable;
        return HrOk;
    });
}

HRESULT BaseImpl::put_VignetAmount(double amount)
{
    return pipeline_->WithPipeline([&](auto* pl) {
        // PL_SetVignetting takes the whole set, so the enable state and midpoint are passed back
        // as they stand; put_VignetMidPoint does the same with the amount.
        pel::PL_SetVignetting(pl, pl->params.vignetEnable != 0, amount, pl->params.vignetMidPoint);
        return HrOk;
    });
}

HRESULT BaseImpl::get_VignetAmount(double* amount)
{
    if (amount == nullptr)
        return HrPointer;
    *amount = 0;
    return pipeline_->WithPipeline([&](auto* pl) {
        *amount = pl->params.vignetAmount;
        return HrOk;
    });
}

HRESULT BaseImpl::put_VignetMidPoint(double midpoint)
{
    return pipeline_->WithPipeline([&](auto* pl) {
        pel::PL_SetVignetting(pl, pl->params.vignetEnable != 0, pl->params.vignetAmount, midpoint);
        return HrOk;
    });
}

HRESULT BaseImpl::get_VignetMidPoint(double* midpoint)
{
    if (midpoint == nullptr)
        return HrPointer;
    *midpoint = 0.125;
    // The 0.125 written above is what the caller finds if the lambda does not run.
    return pipeline_->WithPipeline([&](auto* pl) {
        *midpoint = pl->params.vignetMidPoint;
        return HrOk;
    });
}

// --- Flat and dark field ---

HRESULT BaseImpl::FfcOnce()
{
    if (!started_)
        return HrUnexpected;
    // Its frames would never come: the capture would stay pending for good.
    if (DeviceGone())
        return HrDeviceLost;
    return pipeline_->PL_FfcOnce();
}

HRESULT BaseImpl::DfcOnce()
{
    if (!started_)
        return HrUnexpected;
    // Its frames would never come: the capture would stay pending for good.
    if (DeviceGone())
        return HrDeviceLost;
    return pipeline_->PL_DfcOnce();
}

HRESULT BaseImpl::put_FfcFrames(int32_t v)
{
    // Goes through the option, so this call and a direct put_Option with the same id follow the
    // same rules; the Dfc pair below works alike.
    return put_Option(Option::Ffc, v);
}

HRESULT BaseImpl::get_FfcFrames(int32_t* v)
{
    if (v == nullptr)
        return HrPointer;
    return get_Option(Option::Ffc, v);
}

HRESULT BaseImpl::put_DfcFrames(int32_t v)
{
    return put_Option(Option::Dfc, v);
}

HRESULT BaseImpl::get_DfcFrames(int32_t* v)
{
    if (v == nullptr)
        return HrPointer;
    return get_Option(Option::Dfc, v);
}

// --- Fan and cooler ---

HRESULT BaseImpl::put_FanSpeed(uint16_t speed)
{
    if ((model_->flags & ModelFlag::Fan) == 0)
        return HrNotImpl;
    // HrFalse says that nothing had to be done. The shortcut counts only while streaming; before
    // that, even an equal speed goes on to the device.
    if (started_ && speed == static_cast<uint16_t>(pipeline_->fanLevel))
        return HrFalse;
    // Comes after the checks that need no device, so an unsupported or needless call does not open
    // one.
    const HRESULT open = EnsureOpen();
    if (Failed(open))
        return open;
    return pipeline_->SetFanLevel(speed);
}

HRESULT BaseImpl::put_TecEnable(int32_t on)
{
    const uint64_t f = model_->flags;
    if ((f & ModelFlag::CoolerSwitch) == 0)
        return HrNotImpl;
    // A model with the switch but without the Cooler flag counts as off: while streaming,
    // switching it off gives HrFalse and switching it on goes through.
    const uint32_t current = (f & ModelFlag::Cooler) ? pipeline_->tecOn : 0;
    if (started_ && (on != 0 ? 1u : 0u) == current)
        return HrFalse;
    const HRESULT open = EnsureOpen();
    if (Failed(open))
        return open;
    return pipeline_->SetTec(on != 0);
}

HRESULT BaseImpl::put_TecTarget(uint32_t value)
{
    if ((model_->flags & ModelFlag::CoolerSwitch) == 0)
        return HrNotImpl;
    // The target is a signed 16-bit number in the low half of the argument: 0xFF9C is -100. The
    // upper half is ignored.
    const auto v = static_cast<int32_t>(static_cast<int16_t>(value & 0xFFFF));
    if (started_ && v == pipeline_->tecTarget)
        return HrFalse;
    const HRESULT open = EnsureOpen();
    if (Failed(open))
        return open;
    const HRESULT hr = pipeline_->SetTecTarget(v);
    // These two tell the caller that the request itself cannot be met and are passed on; other
    // failures are reported as HrFalse.
    if (hr == HrInvalidArg || hr == HrNotImpl)
        return hr;
    return Failed(hr) ? HrFalse : hr;
}

HRESULT BaseImpl::get_ModelFlags(uint64_t* flags)
{
    if (flags == nullptr)
        return HrPointer;
    *flags = model_->flags;
    return HrOk;
}

} // namespace pelmora
