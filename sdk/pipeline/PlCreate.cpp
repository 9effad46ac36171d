// Creation, defaults, parameter blocks and teardown of a pipeline.
#include "sdk/pipeline/PlCreate.h"

#include "sdk/pipeline/Orientation.h"
#include "sdk/pipeline/PlServices.h"
#include "sdk/pipeline/PlSettings.h"
#include "sdk/pipeline/PlWorkers.h"
#include "sdk/pipeline/ToneCurves.h"
#include "sdk/pipeline/WhiteBalance.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <thread>

namespace pel {
namespace {

// Builds a pipeline record from the creation parameters, gives it a parameter block and starts its
// workers; the same code later replaces that block and tears the record down. PL_New copies
// capabilities, sizes and ranges first, because the default, rectangle and clamping helpers read
// them back from the record. The block then comes from the settings store or, clamped, from the
// caller, and white balance is applied on both paths before the workers start. PL_ApplyParams
// sends a new block through the same clamps, but writes it under locks since frames may be
// running. PL_Delete stops the workers before the record is freed.
uint8_t BytesPerPixel(uint32_t pixelFormat)
{
    if (pixelFormat == 3 || pixelFormat == 4) {
        return 1;
    }
    // The comparison pair binds before the conditional: formats 2 and 5 take 4 bytes, and every
    // format not named here takes 3.
    return pixelFormat == 2 || pixelFormat == 5 ? 4 : 3;
}

// The clamps applied to a parameter block handed in from outside (creation, presets).
template <typename S> PlParams Clamped(const PL<S>* pl, PlParams p)
{
    p.aeTarget = std::clamp<uint8_t>(p.aeTarget, 16, 220);
    // Needs colorSensor and the white-balance mode already set in the record, so PL_New calls this
    // only after copying them.
    if (pl->colorSensor) {
        p.hue = std::clamp(p.hue, -180, 180);
        p.saturation = std::clamp(p.saturation, 0, 255);
        p.brightness = std::clamp(p.brightness, -64, 64);
        // Outside temperature/tint mode wbTemp holds two packed halves (the default is 128 in
        // each, 8388736 as one number), and a clamp to 15000 would destroy them.
        if (WbTempTintMode(pl)) {
            p.wbTemp = std::clamp<uint32_t>(p.wbTemp, 2000, 15000);
            p.wbTint = std::clamp<uint32_t>(p.wbTint, 200, 2500);
        }
    } else {
        // Without a colour sensor the colour fields are forced to neutral whatever the block says;
        // PL_LoadCfg sets the same values for such a camera.
        p.hue = 0;
        p.saturation = 128;
        p.brightness = 0;
        p.wbTemp = 6503;
        p.wbTint = 1000;
        p.monochrome = 1;
    }
    p.contrast = std::clamp(p.contrast, -100, 100);
    p.gamma = std::clamp(p.gamma, 20, 180);
    // Comparisons written so that a NaN from outside takes the low end.
    p.vignetAmount = p.vignetAmount >= -100.0 ? std::min(p.vignetAmount, 100.0) : -100.0;
    // The midpoint ends in 0 to 0.25: 0.3 becomes 0.25, -1 becomes 0.
    p.vignetMidPoint = p.vignetMidPoint >= 0.0 ? std::min(p.vignetMidPoint, 0.25) : 0.0;
    // The order is left, top, right, bottom. An empty or inverted rectangle is replaced as a
    // whole, since mending one edge could still leave it empty.
    if (p.abbRect[0] >= p.abbRect[2] || p.abbRect[1] >= p.abbRect[3]) {
        std::copy(kPlRectDefault, kPlRectDefault + 4, p.abbRect);
    }
    return p;
}

// The middle fifth of the raw frame in each direction. For 1920 x 1080 that is left 768, top 432,
// right 1152, bottom 648. Multiplying before dividing keeps the remainder: a width of 1923 gives
// 769, not 768. The raw size must be set before the call.
template <typename S> PlRect DefaultPixelRect(const PL<S>* pl)
{
    const int32_t left = 2 * pl->rawWidth / 5;
    const int32_t top = 2 * pl->rawHeight / 5;
    return PlRect{left, top, left + pl->rawWidth / 5, top + pl->rawHeight / 5};
}

} // namespace

// Assembles the block in a local and assigns it in one step, so out may be the record's own
// params, as in PL_New. Fields without a line here, such as stageMask, keep what value
// initialisation gives them.
template <typename Sample> void PL_GetDefaultParams(const PL<Sample>* pl, PlParams* out)
{
    PlParams p{};
    p.vignetMidPoint = 0.125;
    p.vignetAmount = 0;
    p.aeTarget = 120;
    // The ranges and capabilities must be in the record by now: the defaults below copy
    // timeDefault, gainDefault and aePolicyDefault from it.
    p.aeEnable = AutoExposureDefault(pl) ? 1 : 0;
    p.expoTime = pl->timeDefault;
    p.expoGain = static_cast<uint16_t>(pl->gainDefault);
    if (WbTempTintMode(pl)) {
        p.wbTemp = 6503;
        p.wbTint = 1000;
    } else {
        // In the other white-balance mode the same two fields carry three values of 128: two
        // packed in the halves of wbTemp, one in wbTint.
        p.wbTemp = 128u | (128u << 16);
        p.wbTint = 128;
    }
    p.hue = 0;
    p.saturation = 128;
    p.monochrome = pl->colorSensor ? 0 : 1;
    p.brightness = 0;
    p.contrast = 0;
    p.gamma = 100;
    p.mirrorDirection = 0;
    p.aePolicy = pl->aePolicyDefault;
    p.aeThreshold = 5;
    std::copy(kPlRectDefault, kPlRectDefault + 4, p.aeRect);
    std::copy(kPlRectDefault, kPlRectDefault + 4, p.awbRect);
    std::copy(kPlRectDefault, kPlRectDefault + 4, p.abbRect);
    p.lightFrequency = 2;
    // The two low bits of cgDefault map one to one onto option bits: 2 sets kOptCgBit1 alone, 0
    // sets neither.
    if (pl->hasCg) {
        p.options |=
            (pl->cgDefault & 1u ? kOptCgBit0 : 0u) | (pl->cgDefault & 2u ? kOptCgBit1 : 0u);
    }
    if (pl->hasLowNoise && pl->lowNoiseDefault) {
        p.options |= kOptLowNoise;
    }
    p.options |= kOptToneAces | kOptDefect;
    std::fill_n(p.levelLow, 4, uint8_t{0});
    std::fill_n(p.levelHigh, 4, uint8_t{255});
    if (pl->hasAePercent) {
        p.aePercent = 10;
    }
    if (pl->hasAntiShutter) {
        p.antiShutterEffect = 1;
    }
    *out = p;
}
template void PL_GetDefaultParams(const PL<uint8_t>*, PlParams*);
template void PL_GetDefaultParams(const PL<uint16_t>*, PlParams*);

// The order of steps matters: record fields, then defaults, then stored or given parameters, then
// the workers. A failed allocation unwinds through the unique_ptr, so the half-built record is
// freed before null is returned.
template <typename Sample> std::unique_ptr<PL<Sample>> PL_New(const PlCreateParams& c)
{
    if (TraceOn()) {
        LogPrintf("%s: ColorBGR = %s", "PL_New", c.colorBgr ? "true" : "false");
    }
    if (c.outWidth <= 0 || c.outHeight <= 0) {
        return nullptr;
    }
    try {
        auto pl = std::make_unique<PL<Sample>>();
        pl->callbacks = c.callbacks;
        const uint32_t flags = PrivateFlags();
        pl->useSimd = (flags & kFlagSimd) != 0 ? 1 : 0;
        // There is no performance-primitives library here: its forms are never chosen.
        pl->useIpp = 0;
        pl->pixelFormatIndex = c.pixelFormatIndex;
        // A null pointer stands for default-constructed capabilities, so the bit depth below is
        // still derived from a defined set.
        const DepthCaps caps = c.depthCaps != nullptr ? *c.depthCaps : DepthCaps{};
        std::copy(caps.bytes, caps.bytes + 12, pl->depthCaps);
        pl->maxBitDepth = MaxBitDepthFromCaps(caps);
        // An 8-bit pipeline works at depth 8 even when the camera can deliver more; maxBitDepth
        // keeps the camera's own limit for the tables further down.
        pl->bitDepth = sizeof(Sample) == 1 ? 8 : pl->maxBitDepth;

        pl->hasIsp = c.hasIsp;
        pl->ispBlackLevel = c.ispBlackLevel;
        pl->ispNoLut = c.ispNoLut;
        pl->colorSensor = c.colorSensor;
        pl->acesEnabled = c.acesEnabled;
        pl->multithread = c.multithread;
        pl->upsideDown = c.upsideDown;
        pl->hasCg = c.hasCg;
        pl->hasAePercent = c.hasAePercent;
        pl->hasAntiShutter = c.hasAntiShutter;
        pl->pixelFormat = c.pixelFormat;
        pl->bytesPerPixel = BytesPerPixel(c.pixelFormat);
        // The mask keeps the pattern within 0 to 3.
        pl->bayerPattern = c.bayerPattern & 3;
        PL_SetByteOrder(pl.get(), c.colorBgr != 0);
        pl->hasLowNoise = c.hasLowNoise;
        pl->lowNoiseDefault = c.lowNoiseDefault;
        pl->levelTrailer = c.levelTrailer;
        pl->cgDefault = c.cgDefault;
        pl->aePolicyDefault = c.aePolicyDefault;
        pl->expoTimePerResolution = c.expoTimePerResolution;
        pl->settings = c.settings;
        pl->resolutionIndex = static_cast<int32_t>(c.resolutionIndex);
        pl->outWidth = c.outWidth;
        pl->outHeight = c.outHeight;
        // A camera without a separate raw size reads out frames of the delivered size.
        pl->rawWidth = c.rawWidth > 0 ? c.rawWidth : c.outWidth;
        pl->rawHeight = c.rawHeight > 0 ? c.rawHeight : c.outHeight;
        // Capped before the conversion to signed, so that a size such as 3000000000 becomes
        // 2147483647 instead of a negative number.
        pl->bufferWidth = static_cast<int32_t>(std::min<uint32_t>(c.bufferWidth, INT32_MAX));
        pl->bufferHeight = static_cast<int32_t>(std::min<uint32_t>(c.bufferHeight, INT32_MAX));
        // Without a range the record keeps its initial limits and default.
        if (c.gainRange != nullptr) {
            // Auto exposure starts with the camera's full range as its own limits; the two pairs
            // are separate fields and can differ later.
            pl->gainMin = pl->aeGainMin = c.gainRange->min;
            pl->gainMax = pl->aeGainMax = c.gainRange->max;
            pl->gainDefault = c.gainRange->def;
        }
        if (c.timeRange != nullptr) {
            pl->timeMin = pl->aeTimeMin = c.timeRange->min;
            pl->timeMax = pl->aeTimeMax = c.timeRange->max;
            pl->timeDefault = c.timeRange->def;
        }
        // Until parameters are loaded or given, the applied time is the default; both branches
        // further down overwrite it.
        pl->timeApplied = pl->timeDefault;
        // A matrix that is no matrix of numbers (NaN, infinity) corrects nothing.
        if (std::all_of(c.colorMatrix, c.colorMatrix + 9,
                        [](double v) { return std::isfinite(v); })) {
            std::copy(c.colorMatrix, c.colorMatrix + 9, pl->colorMatrix);
        }
        // Decided after the copy, so a rejected matrix is judged by what the record held from the
        // start.
        pl->matrixActive = IsIdentityMatrix(pl->colorMatrix) ? 0 : 1;

        // All three pixel rectangles start equal. This has to follow the raw size, from which they
        // are computed.
        pl->aeRectPx = pl->awbRectPx = pl->abbRectPx = DefaultPixelRect(pl.get());
        std::copy(c.wbInitGain, c.wbInitGain + 3, pl->wbInitGain);
        // In temperature/tint mode PL_LoadCfg leaves these three alone; in the other mode it
        // replaces them with values from 1 to 255.
        std::fill_n(pl->wbGain, 3, 256);
        pl->gainApplied = pl->gainDefault;
        pl->aeStable = -1;
        pl->usmRadius = 2;
        pl->usmThreshold = 0;
        if constexpr (sizeof(Sample) == 1) {
            // Only the pointer is kept: the table belongs to the camera object and must outlive
            // the pipeline. The compile-time branch picks the table whose entries match Sample.
            pl->linearLut = c.linearLut8;
        } else {
            pl->linearLut = c.linearLut16;
        }
        // Must come before PL_LoadCfg, which uses the block's current AePolicy, AeThreshold, HZ50
        // and Negative values as fallbacks.
        PL_GetDefaultParams(pl.get(), &pl->params);
        // The defaults leave the mask unset, so it is filled here for the settings path. A block
        // from initialParams replaces it with its own mask.
        pl->params.stageMask = 255;

        // The working frame of the first frames; a frame of another size grows it on demand.
        const bool sizesDiffer = pl->rawWidth != pl->outWidth || pl->rawHeight != pl->outHeight;
        // A frame is needed when raw and delivered sizes differ, or for 16-bit samples in a format
        // other than 1 and 5. Format 4 from a sensor without colour needs none in either case.
        const bool needsWork =
            (sizesDiffer || (sizeof(Sample) == 2 && c.pixelFormat != 1 && c.pixelFormat != 5)) &&
            (pl->colorSensor || c.pixelFormat != 4);
        if (needsWork) {
            const std::size_t n = pl->bytesPerPixel;
            // Sized for the larger of the two frames, so one buffer serves both. ImageBytes counts
            // bytes while the vector counts samples, hence the division.
            pl->workFrame.resize(std::max(ImageBytes<Sample>(pl->outWidth, pl->outHeight, n),
                                          ImageBytes<Sample>(pl->rawWidth, pl->rawHeight, n)) /
                                 sizeof(Sample));
        }
        if (pl->acesEnabled) {
            GenerateACESCurve(c.acesParams[0], c.acesParams[1], c.acesParams[2],
                              pl->acesTable8.data());
            // The second table has one entry per sample value at the camera's full depth: 12 bits
            // give 4096 entries. It follows maxBitDepth, so an 8-bit pipeline on a deeper camera
            // gets it too.
            if (pl->maxBitDepth > 8) {
                pl->acesTable16.resize(std::size_t{1} << pl->maxBitDepth);
                GenerateACESCurve(c.acesParams[0], c.acesParams[1], c.acesParams[2],
                                  pl->maxBitDepth, pl->acesTable16.data());
            }
        }
        // Without a settings store PL_LoadCfg keeps the defaults stored above and still applies
        // white balance.
        if (c.initialParams == nullptr) {
            PL_LoadCfg(pl.get());
        } else {
            const PlParams given = Clamped(pl.get(), *c.initialParams);
            {
                std::lock_guard<std::mutex> lock(*pl->paramMutex);
                pl->params = given;
                // The applied exposure must follow the block, or it would stay at the defaults set
                // earlier.
                pl->timeApplied = given.expoTime;
                pl->gainApplied = static_cast<int16_t>(given.expoGain);
            }
            // PL_LoadCfg ends with this call itself, so only this branch makes it.
            PL_ApplyWhiteBalance(pl.get(), true);
        }
        // Comes last so that the workers find a finished record. hardware_concurrency may return 0
        // when the count is unknown.
        PL_Start(pl.get(), std::thread::hardware_concurrency());
        return pl;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
template std::unique_ptr<PL<uint8_t>> PL_New(const PlCreateParams&);
template std::unique_ptr<PL<uint16_t>> PL_New(const PlCreateParams&);

// Takes ownership, so the record is destroyed when the call ends, after PL_Stop; freeing it with
// workers still running would pull the buffers from under them. A null pointer is accepted.
template <typename Sample> void PL_Delete(std::unique_ptr<PL<Sample>> pl)
{
    if (TraceOn()) {
        LogPrintf("%s", "PL_Delete");
    }
    if (pl) {
        PL_Stop(pl.get());
    }
    // Buffers, tables and mutexes go with the record; tables of the camera object (linear
    // table) are not the pipeline's.
}
template void PL_Delete(std::unique_ptr<PL<uint8_t>>);
template void PL_Delete(std::unique_ptr<PL<uint16_t>>);

// Copies the block field by field in two groups, one for each lock. A field added to PlParams
// needs a line in the group of whoever reads it, or a preset will not change it; PL_New, by
// contrast, assigns the block whole. A null pipeline is ignored.
template <typename Sample> void PL_ApplyParams(PL<Sample>* pl, const PlParams& params)
{
    if (pl == nullptr) {
        return;
    }
    // Clamped into a local copy before any lock is taken, which keeps the locked parts short.
    const PlParams g = Clamped(pl, params);
    {
        // What the auto-exposure step reads goes in under its lock ...
        std::lock_guard<std::mutex> lock(*pl->paramMutex);
        PlParams& p = pl->params;
        p.aeTarget = g.aeTarget;
        p.aeEnable = g.aeEnable;
        p.expoTime = g.expoTime;
        p.expoGain = g.expoGain;
        p.aePolicy = g.aePolicy;
        p.aeThreshold = g.aeThreshold;
        p.lightFrequency = g.lightFrequency;
        // Applied values change together with the requested ones under one lock, so auto exposure
        // cannot see a new time beside an old applied time.
        pl->timeApplied = g.expoTime;
        pl->gainApplied = static_cast<int16_t>(g.expoGain);
        // The settling count and status belong to the previous exposure, so they start again from
        // 0.
        pl->aeSettleCount = 0;
        pl->aeStatus = 0;
    }
    {
        // ... and what the frame stages read under the table lock, with the tables rebuilt
        // from it before a frame sees either.
        TableWrite<Sample> lock(*pl);
        // The first lock has been released by now: the two are taken one after the other, not
        // nested.
        PlParams& p = pl->params;
        p.stageMask = g.stageMask;
        p.hue = g.hue;
        p.saturation = g.saturation;
        p.brightness = g.brightness;
        p.contrast = g.contrast;
        p.gamma = g.gamma;
        p.monochrome = g.monochrome;
        p.aePercent = g.aePercent;
        p.videoDemosaic = g.videoDemosaic;
        p.stillDemosaic = g.stillDemosaic;
        p.mirrorDirection = g.mirrorDirection;
        p.antiShutterEffect = g.antiShutterEffect;
        p.wbTemp = g.wbTemp;
        p.wbTint = g.wbTint;
        std::copy(g.levelLow, g.levelLow + 4, p.levelLow);
        std::copy(g.levelHigh, g.levelHigh + 4, p.levelHigh);
        std::copy(g.aeRect, g.aeRect + 4, p.aeRect);
        std::copy(g.awbRect, g.awbRect + 4, p.awbRect);
        std::copy(g.abbRect, g.abbRect + 4, p.abbRect);
        p.vignetEnable = g.vignetEnable;
        p.vignetAmount = g.vignetAmount;
        p.vignetMidPoint = g.vignetMidPoint;
        p.options = g.options;
        std::copy(g.blackLevel, g.blackLevel + 3, p.blackLevel);
        PL_ApplyWhiteBalance(pl, true);
    }
}
template void PL_ApplyParams(PL<uint8_t>*, const PlParams&);
template void PL_ApplyParams(PL<uint16_t>*, const PlParams&);

} // namespace pel
