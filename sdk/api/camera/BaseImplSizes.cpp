// BaseImpl: sizes, resolutions, ranges, model facts, temperature and frame-rate queries.
#include "sdk/api/Log.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/camera/BaseImpl.h"
#include "sdk/api/camera/OptionId.h"
#include "sdk/pipeline/Binning.h"

#include <chrono>
#include <cmath>
#include <numbers>

namespace pelmora {

// Answers size, range, model and statistics queries from the object's own state, and routes a few
// simple setters to fuller ones. Preview and still sizes index one shared table, resolutions_, and
// differ only in the count that bounds them, model_->previewCount or model_->stillCount. A request
// given as width and height is first turned into an index here, and the index setters then do the
// work. Counts, depths and speeds come back as the return value itself, while other answers go
// through pointers.
HRESULT BaseImpl::FindResolution(int32_t width, int32_t height, uint32_t count,
                                 uint32_t* index) const
{
    // Zero stands for "any" in one dimension. With both zero every entry would match and index 0
    // would be picked without a real request, so that is refused.
    if (width == 0 && height == 0)
        return HrInvalidArg;
    // The first match wins, and both the caller's count and the table's own size bound the search.
    // A request of 1920 by 0 takes the first entry 1920 wide, whatever its height.
    for (uint32_t i = 0; i < count && i < resolutions_.size(); ++i) {
        const bool w = width == 0 || static_cast<uint32_t>(width) == resolutions_[i].width;
        const bool h = height == 0 || height == resolutions_[i].height;
        if (w && h) {
            *index = i;
            return HrOk;
        }
    }
    return HrInvalidArg;
}

HRESULT BaseImpl::put_Size(int32_t width, int32_t height)
{
    uint32_t index = 0;
    const HRESULT hr = FindResolution(width, height, model_->previewCount, &index);
    return Failed(hr) ? hr : put_eSize(index);
}

HRESULT BaseImpl::get_Size(int32_t* width, int32_t* height)
{
    uint32_t index = 0;
    get_eSize(&index);
    return get_Resolution(index, width, height);
}

HRESULT BaseImpl::get_eSize(uint32_t* index)
{
    if (index == nullptr)
        return HrPointer;
    *index = previewResolution_;
    return HrOk;
}

HRESULT BaseImpl::get_Resolution(uint32_t index, int32_t* width, int32_t* height)
{
    // The count comes from the model record and the vector has its own size, so the index must
    // pass both limits before it is used.
    if (index >= model_->previewCount || index >= resolutions_.size())
        return HrInvalidArg;
    if (width)
        *width = static_cast<int32_t>(resolutions_[index].width);
    if (height)
        *height = resolutions_[index].height;
    return HrOk;
}

HRESULT BaseImpl::get_ResolutionNumber()
{
    // The count travels as the result code, so a caller reads the number and must not compare it
    // with HrOk.
    return static_cast<HRESULT>(model_->previewCount);
}

HRESULT BaseImpl::get_ResolutionRatio(uint32_t index, int32_t* numerator, int32_t* denominator)
{
    if (index >= model_->previewCount || index >= resolutions_.size())
        return HrInvalidArg;
    if (numerator)
        *numerator = resolutions_[index].ratioNumerator;
    if (denominator)
        *denominator = resolutions_[index].ratioDenominator;
    return HrOk;
}

HRESULT BaseImpl::get_FinalSize(int32_t* width, int32_t* height)
{
    // Both outputs are required, because the steps below read them back as the input of binning
    // and of the swap.
    if (width == nullptr || height == nullptr)
        return HrPointer;
    uint32_t x = 0, y = 0, w = 0, h = 0;
    // get_Roi reports the whole preview resolution when no region is set, so this branch covers
    // both cases.
    if (Succeeded(get_Roi(&x, &y, &w, &h))) {
        *width = static_cast<int32_t>(w);
        *height = static_cast<int32_t>(h);
    } else {
        get_Size(width, height);
    }
    // Only the low four bits hold the factor: a byte of 0x82 gives 2. Factors 0 and 1 leave the
    // size as it is.
    const uint32_t factor = BinningByte() & 0x0F;
    if (factor > 1) {
        *width = static_cast<int32_t>(pel::BinnedSize(static_cast<uint32_t>(*width), factor));
        *height = static_cast<int32_t>(pel::BinnedSize(static_cast<uint32_t>(*height), factor));
    }
    // A transposed picture is delivered with its sides exchanged, so 1920 by 1080 is reported as
    // 1080 by 1920.
    if (pipeline_->IsTransposed())
        std::swap(*width, *height);
    return HrOk;
}

HRESULT BaseImpl::put_StillSize(int32_t width, int32_t height)
{
    uint32_t index = 0;
    const HRESULT hr = FindResolution(width, height, model_->stillCount, &index);
    return Failed(hr) ? hr : put_eStillSize(index);
}

HRESULT BaseImpl::get_StillSize(int32_t* width, int32_t* height)
{
    uint32_t index = 0;
    const HRESULT hr = get_eStillSize(&index);
    return Failed(hr) ? hr : get_StillResolution(index, width, height);
}

HRESULT BaseImpl::put_eStillSize(uint32_t index)
{
    // With a still count of zero every index is refused, so nothing is stored for such a model.
    if (index >= model_->stillCount)
        return HrInvalidArg;
    stillResolution_ = index;
    return HrOk;
}

HRESULT BaseImpl::get_eStillSize(uint32_t* index)
{
    // Tested before the pointer, so a model without still sizes answers HrInvalidArg even for a
    // null index. get_StillSize passes that code on.
    if (model_->stillCount == 0)
        return HrInvalidArg;
    if (index == nullptr)
        return HrPointer;
    *index = stillResolution_;
    return HrOk;
}

HRESULT BaseImpl::get_StillResolutionNumber()
{
    return static_cast<HRESULT>(model_->stillCount);
}

HRESULT BaseImpl::get_StillResolution(uint32_t index, int32_t* width, int32_t* height)
{
    if (index >= model_->stillCount || index >= resolutions_.size())
        return HrInvalidArg;
    if (width)
        *width = static_cast<int32_t>(resolutions_[index].width);
    if (height)
        *height = resolutions_[index].height;
    return HrOk;
}

HRESULT BaseImpl::get_ExpTimeRange(uint32_t* minimum, uint32_t* maximum, uint32_t* def)
{
    if (minimum)
        *minimum = pipeline_->timeMin;
    if (maximum)
        *maximum = pipeline_->timeMax;
    if (def)
        *def = pipeline_->timeDefault;
    return HrOk;
}

HRESULT BaseImpl::get_ExpoAGainRange(uint16_t* minimum, uint16_t* maximum, uint16_t* def)
{
    if (minimum)
        *minimum = pipeline_->gainMin;
    if (maximum)
        *maximum = pipeline_->gainMax;
    if (def)
        *def = pipeline_->gainDefault;
    return HrOk;
}

HRESULT BaseImpl::get_MonoMode()
{
    // The answer is the code itself: HrOk for a mono model, HrFalse otherwise. A caller that only
    // tests for failure cannot tell them apart.
    return (model_->flags & ModelFlag::Mono) != 0 ? HrOk : HrFalse;
}

HRESULT BaseImpl::get_MaxBitDepth()
{
    return static_cast<HRESULT>(ModelMaxBitDepth(model_->flags));
}

HRESULT BaseImpl::get_MaxSpeed()
{
    return static_cast<HRESULT>(model_->maxSpeed);
}

HRESULT BaseImpl::get_FanMaxSpeed()
{
    if ((model_->flags & ModelFlag::Fan) == 0)
        return HrNotImpl;
    return static_cast<HRESULT>(model_->maxFanSpeed);
}

HRESULT BaseImpl::get_FanSpeed(uint16_t* speed)
{
    if ((model_->flags & ModelFlag::Fan) == 0)
        return HrNotImpl;
    if (speed == nullptr)
        return HrPointer;
    *speed = static_cast<uint16_t>(pipeline_->fanLevel);
    return HrOk;
}

HRESULT BaseImpl::get_TecEnable(int32_t* on)
{
    const uint64_t f = model_->flags;
    // CoolerSwitch decides whether the query is supported at all; a model that has it but lacks
    // Cooler reports 0 whatever tecOn holds.
    if ((f & ModelFlag::CoolerSwitch) == 0)
        return HrNotImpl;
    if (on == nullptr)
        return HrPointer;
    *on = (f & ModelFlag::Cooler) == 0 ? 0 : static_cast<int32_t>(pipeline_->tecOn);
    return HrOk;
}

HRESULT BaseImpl::get_TecTarget(int16_t* tenths)
{
    if ((model_->flags & ModelFlag::CoolerSwitch) == 0)
        return HrNotImpl;
    if (tenths == nullptr)
        return HrPointer;
    *tenths = static_cast<int16_t>(pipeline_->tecTarget);
    return HrOk;
}

HRESULT BaseImpl::get_Temperature(int16_t* tenths)
{
    const uint64_t f = model_->flags;
    if ((f & ModelFlag::Temperature) == 0)
        return HrNotImpl;
    if (tenths == nullptr)
        return HrPointer;
    if (grabStatus_ < 0 || deviceLost_)
        return HrUnexpected;
    int16_t v = 0;
    const HRESULT hr = pipeline_->ReadTemperature(&v);
    const uint32_t now = TickCount();
    // HrFalse and values beyond 1000 tenths either way, that is 100.0, count as failed reads and
    // are not remembered.
    if (Failed(hr) || hr == HrFalse || v < -1000 || v > 1000) {
        // A recent good value bridges a failed read. After a good read at tick 5000, a failure at
        // 5400 still returns that value with HrOk, while one at 6001 returns an error. The stored
        // value must be in range too.
        if (lastTemperature_ >= -1000 && lastTemperature_ <= 1000 &&
            now - lastTemperatureTick_ <= 1000) {
            *tenths = lastTemperature_;
            return HrOk;
        }
        // A read that did not fail but gave no usable value has no error code of its own, so it
        // becomes HrFail.
        return Failed(hr) ? hr : HrFail;
    }
    lastTemperature_ = v;
    lastTemperatureTick_ = now;
    *tenths = v;
    return hr;
}

HRESULT BaseImpl::put_Temperature(int16_t tenths)
{
    // The sign is extended before the value turns unsigned: -150 is passed as 0xFFFFFF6A, which
    // converts back to -150 as a 32-bit signed number.
    return put_TecTarget(static_cast<uint32_t>(static_cast<int32_t>(tenths)));
}

HRESULT BaseImpl::get_Field()
{
    return 1;
}

HRESULT BaseImpl::put_VignetAmountInt(int32_t v)
{
    // Scales the integer as degrees to radians times 0.6, so 100 becomes about 1.0472.
    // get_VignetAmountInt divides by the same factor and must be changed along with this.
    return put_VignetAmount(v * std::numbers::pi / 180.0 * 0.6);
}

HRESULT BaseImpl::get_VignetAmountInt(int32_t* v)
{
    double amount = 0;
    const HRESULT hr = get_VignetAmount(&amount);
    if (Succeeded(hr) && v != nullptr)
        *v = static_cast<int32_t>(amount * 180.0 / (0.6 * std::numbers::pi));
    return hr;
}

HRESULT BaseImpl::put_VignetMidPointInt(int32_t v)
{
    // Maps 100 to 0.25, so 50 becomes 0.125; get_VignetMidPointInt multiplies by 400 to come back
    // to 50.
    return put_VignetMidPoint(v / 100.0 * 0.25);
}

HRESULT BaseImpl::get_VignetMidPointInt(int32_t* v)
{
    double mid = 0;
    const HRESULT hr = get_VignetMidPoint(&mid);
    if (Succeeded(hr) && v != nullptr)
        *v = static_cast<int32_t>(mid * 100.0 * 4.0);
    return hr;
}

HRESULT BaseImpl::get_FrameRate(uint32_t* frames, uint32_t* milliseconds, uint32_t* total)
{
    if (frames == nullptr && milliseconds == nullptr && total == nullptr)
        return HrPointer;
    const FrameRateReading r = stats_.Grabbed(TickCount());
    if (frames)
        *frames = r.frames;
    if (milliseconds)
        *milliseconds = r.milliseconds;
    if (total)
        *total = r.total;
    return HrOk;
}

HRESULT BaseImpl::get_FrameStatistics(int32_t* frames, int32_t* milliseconds, int32_t* total,
                                      int32_t* processed, int32_t* totalProcessed)
{
    if (frames == nullptr && milliseconds == nullptr && total == nullptr && processed == nullptr &&
        totalProcessed == nullptr)
        return HrPointer;
    // Both readings are taken for one tick, so grabbed and processed figures refer to the same
    // moment. The milliseconds reported below belong to the grabbed reading.
    const uint32_t now = TickCount();
    const FrameRateReading g = stats_.Grabbed(now);
    const FrameRateReading p = stats_.Processed(now);
    if (frames)
        *frames = static_cast<int32_t>(g.frames);
    if (milliseconds)
        *milliseconds = static_cast<int32_t>(g.milliseconds);
    if (total)
        *total = static_cast<int32_t>(g.total);
    if (processed)
        *processed = static_cast<int32_t>(p.frames);
    if (totalProcessed)
        *totalProcessed = static_cast<int32_t>(p.total);
    return HrOk;
}

HRESULT BaseImpl::put_RateLimiterBypass(int32_t bypass)
{
    // The limiter is changed under statsMutex_, so this lock has to stay around the call.
    std::lock_guard lock(statsMutex_);
    limiter_.SetBypass(bypass != 0);
    return HrOk;
}

HRESULT BaseImpl::put_BitDepth(int32_t deep)
{
    // Any nonzero depth becomes 1, so the option receives only 0 or 1.
    return put_Option(Option::BitDepth, deep != 0 ? 1 : 0);
}

HRESULT BaseImpl::put_PixelFormat(int32_t format)
{
    return put_Option(Option::PixelFormat, format);
}

} // namespace pelmora
