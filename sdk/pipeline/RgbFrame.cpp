// RGB frames: 4:2:2 frames the binding converted to RGB, processed in place.
#include "sdk/pipeline/AutoExposure.h"
#include "sdk/pipeline/BlackBalance.h"
#include "sdk/pipeline/ColorAdjust.h"
#include "sdk/pipeline/FieldCorrection.h"
#include "sdk/pipeline/FrameProcessor.h"
#include "sdk/pipeline/FrameStages.h"
#include "sdk/pipeline/Orientation.h"
#include "sdk/pipeline/ResizeToOutput.h"
#include "sdk/pipeline/Statistics.h"
#include "sdk/pipeline/ToneCurves.h"
#include "sdk/pipeline/UnsharpMask.h"
#include "sdk/pipeline/Vignetting.h"
#include "sdk/pipeline/WhiteBalance.h"

#include <cstring>

namespace pel {
namespace {

// Calls f(red, green, blue) on the colour samples of every pixel of w x h bitmap rows.
template <typename F> void ForEachPixel(const PL8* pl, uint8_t* image, int32_t w, int32_t h, F f)
{
    const uint32_t n = pl->bytesPerPixel;
    const std::size_t stride = Stride8(static_cast<uint32_t>(w), n);
    // Green sits at index 1 in both layouts, so only red and blue trade places. With four bytes
    // per pixel the last one is never passed to f.
    const int ir = pl->colorBgr ? 2 : 0;
    const int ib = pl->colorBgr ? 0 : 2;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* p = image + static_cast<std::size_t>(y) * stride;
        for (int32_t x = 0; x < w; ++x, p += n) {
            f(p[ir], p[1], p[ib]);
        }
    }
}

} // namespace

void PL_ProcessRgbFrame(PL8* pl, uint8_t* image, const PlRect* roi, int32_t bin,
                        const uint8_t* cameraFrame)
{
    // ForEachPixel touches p[0] to p[2], so pixels of fewer than three bytes cannot be processed
    // here.
    if (pl == nullptr || image == nullptr || pl->bytesPerPixel < 3) {
        return;
    }
    pl->frameRoi = roi;
    pl->frameBin = bin;
    const FrameGeometry g = FrameGeometryOf(pl, roi, bin);
    if (g.w <= 0 || g.h <= 0 || g.rw <= 0 || g.rh <= 0) {
        return;
    }
    // Every stage before the resize works in the frame's own geometry.
    const int32_t W = g.rw, H = g.rh;
    const PlParams& p = pl->params;
    const bool bgr = pl->colorBgr != 0;
    const bool mono = p.monochrome != 0;

    // Each accumulation runs before the correction of the same kind, so it reads samples which
    // that correction has not yet changed in this frame.
    PL_AccumulateFlatFieldRgb(pl, image, W, H);
    PL_ApplyFlatFieldRgb(pl, image, W, H);
    PL_AccumulateDarkFieldRgb(pl, image, W, H);
    PL_ApplyDarkFieldRgb(pl, image, W, H);
    // The exchange takes and clears the request in one step, so it is served once and a request
    // posted meanwhile waits for the next frame. It comes before the subtraction because level
    // points into the live params: new levels already act on this frame.
    if (pl->abbRequest.exchange(0)) {
        BlackBalanceInitBmp(pl, roi, static_cast<uint8_t>(bin), cameraFrame);
        if (pl->callbacks.onBlackLevel != nullptr) {
            pl->callbacks.onBlackLevel(pl->params.blackLevel, pl->callbacks.context);
        }
    }
    const uint16_t* level = p.blackLevel;
    if (!pl->ispBlackLevel && (level[0] != 0 || level[1] != 0 || level[2] != 0)) {
        const uint8_t b[3] = {static_cast<uint8_t>(level[0]), static_cast<uint8_t>(level[1]),
                              static_cast<uint8_t>(level[2])};
        ForEachPixel(pl, image, W, H, [&b](uint8_t& r, uint8_t& gr, uint8_t& bl) {
            // The comparison keeps the result from wrapping: a sample of 10 under a level of 16
            // becomes 0, not 250.
            r = static_cast<uint8_t>(r > b[0] ? r - b[0] : 0);
            gr = static_cast<uint8_t>(gr > b[1] ? gr - b[1] : 0);
            bl = static_cast<uint8_t>(bl > b[2] ? bl - b[2] : 0);
        });
    }
    // colorSensor is tested first, so on a monochrome sensor the request is left pending rather
    // than consumed. The image passed on has already had its black level subtracted.
    if (pl->colorSensor && pl->awbRequest.exchange(0)) {
        WhiteBalanceInitBmp(pl, image, roi, static_cast<uint8_t>(bin), cameraFrame);
        NotifyWhiteBalance(pl);
    }

    // Held shared so that the lookup tables cannot be replaced by an exclusive holder halfway
    // through a frame. It is taken only after the balance steps and their callbacks have finished.
    std::shared_lock<std::shared_mutex> tables(*pl->tableMutex);
    if (pl->colorSensor && !pl->hasIsp && pl->wbActive) {
        const uint8_t* lr = pl->wbLut[0].data();
        const uint8_t* lg = pl->wbLut[1].data();
        const uint8_t* lb = pl->wbLut[2].data();
        ForEachPixel(pl, image, W, H, [=](uint8_t& r, uint8_t& gr, uint8_t& bl) {
            r = lr[r];
            gr = lg[gr];
            bl = lb[bl];
        });
    }
    if (pl->linearLut != nullptr && (p.stageMask & 0x04) != 0) {
        const uint8_t* lut = pl->linearLut;
        ForEachPixel(pl, image, W, H, [lut](uint8_t& r, uint8_t& gr, uint8_t& bl) {
            r = lut[r];
            gr = lut[gr];
            bl = lut[bl];
        });
    }
    // The map is applied only to a whole frame at raw size; with a region or binning its positions
    // would not line up with the pixels.
    if (roi == nullptr && p.vignetEnable && !pl->vignetMap.empty() && !pl->vignetGain.empty() &&
        W == pl->rawWidth && H == pl->rawHeight) {
        PL_ApplyVignet(pl, bgr, image, W, H, pl->vignetMap.data(), pl->vignetGain.data(),
                       pl->vignetGain.size());
    }
    PL_ApplyColor(pl, bgr, W, H, image);
    // Released before the histogram callbacks, which run foreign code: one that led to an
    // exclusive lock of tableMutex on this thread would otherwise block against our own shared
    // lock.
    tables.unlock();

    // Only bit 0 is cleared, but the whole old value is tested. A value of 1 gives one histogram
    // and becomes 0, while 2 stays set and gives one on every frame.
    if (pl->histogramRequest.fetch_and(~1u) != 0) {
        PL_BuildHistogram(pl, mono, image, W, H, true, pl->histCounts[0], pl->histCounts[1],
                          pl->histCounts[2], pl->histCounts[3]);
        if (pl->histogramCallback != nullptr) {
            pl->histogramCallback(pl->histogram[0], pl->histogram[1], pl->histogram[2],
                                  pl->histogram[3], pl->histogramContext);
        }
    }
    if (pl->frameHook != nullptr) {
        PL_FrameHistogram(pl, image, W, H, mono, pl->frameHook, pl->frameHookContext);
    }

    // The tables may have changed while the lock was free, so the level and tone pointers are
    // fetched only after it is taken again.
    tables.lock();
    if (!DefaultLevels(p)) {
        const uint8_t* luts[4] = {pl->levelLut[0].data(), pl->levelLut[1].data(),
                                  pl->levelLut[2].data(), pl->levelLut[3].data()};
        ApplyLevelLuts(mono, bgr, luts, W, H, image, pl->bytesPerPixel);
    }
    if (pl->acesEnabled && !pl->hasIsp) {
        const ToneTableRef ref = ToneTableFor(pl, pl->bitDepth);
        ApplyToneTable(ref.t8, ref.t8 ? ref.count : 0, W, H, image, pl->bytesPerPixel);
    }
    PL_UnsharpMask(pl, image, W, H);
    // Drawn after the histograms and the sharpening, so the marks are neither counted nor
    // sharpened, and before the resize, while W and H still match the frame.
    if (pl->showAeRect.load()) {
        PL_MarkAeRect(pl, image, W, H, roi, bin);
    }
    if (W != g.w || H != g.h) {
        // The resize reads what it overwrites when both sides change; it reads a copy.
        uint8_t* copy = WorkFrame(pl, W, H);
        if (copy != nullptr) {
            std::memcpy(copy, image, ImageBytes<uint8_t>(W, H, pl->bytesPerPixel));
            ResizeToOutput(g.w, g.h, W, H, image, copy, pl->bytesPerPixel);
        }
    }
    // Orientation comes last and takes the delivered size g.w x g.h, since the image no longer has
    // the raw geometry.
    OrientOutput8(pl, image, PL_OutputBytes(pl, roi, bin, false), g.w, g.h);
}

} // namespace pel
