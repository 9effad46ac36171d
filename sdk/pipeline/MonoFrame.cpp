// Monochrome video frames: one sample a pixel, no demosaic, the level-range trailer.
#include "sdk/pipeline/AutoExposure.h"
#include "sdk/pipeline/BlackBalance.h"
#include "sdk/pipeline/DepthConversion.h"
#include "sdk/pipeline/FieldCorrection.h"
#include "sdk/pipeline/FrameProcessor.h"
#include "sdk/pipeline/FrameStages.h"
#include "sdk/pipeline/Orientation.h"
#include "sdk/pipeline/RawStages.h"
#include "sdk/pipeline/ResizeToOutput.h"
#include "sdk/pipeline/Statistics.h"
#include "sdk/pipeline/ToneCurves.h"
#include "sdk/pipeline/UnsharpMask.h"
#include "sdk/pipeline/Vignetting.h"

namespace pel {
namespace {

// Takes a raw monochrome frame through field corrections, black level and the linear table in
// place, then expands it into a work image that the remaining stages change. Histograms are served
// between the tone and level stages, and scaling, depth conversion and orientation finish the
// output. The table lock is held shared while parameters and tables are read, let go for the
// callbacks and taken again afterwards.
template <typename S> void SubtractMonoBlack(const PL<S>* pl, S* raw, int32_t w, int32_t h)
{
    if (pl->ispBlackLevel || pl->params.blackLevel[0] == 0) {
        return;
    }
    const uint16_t level =
        sizeof(S) == 1 ? (pl->params.blackLevel[0] & 0xFF) : pl->params.blackLevel[0];
    if (pl->useSimd) {
        SubtractBlackLevelMonoSimd(w, h, raw, level);
        return;
    }
    const std::size_t n = static_cast<std::size_t>(w) * h;
    for (std::size_t i = 0; i < n; ++i) {
        // Clamping at 0 prevents a wrap: in 8 bits, 10 - 16 would otherwise turn into 250.
        raw[i] = static_cast<S>(raw[i] > level ? raw[i] - level : 0);
    }
}

} // namespace

template <typename Sample>
void PL_ProcessMonoFrame(PL<Sample>* pl, Sample* raw, void* out, uint16_t* out16, const PlRect* roi,
                         int32_t bin)
{
    if (pl == nullptr || raw == nullptr || out == nullptr) {
        return;
    }
    constexpr bool deep = sizeof(Sample) == 2;
    pl->frameRoi = roi;
    pl->frameBin = bin;
    const FrameGeometry g = FrameGeometryOf(pl, roi, bin);
    if (g.w <= 0 || g.h <= 0 || g.rw <= 0 || g.rh <= 0) {
        return;
    }
    const int32_t W = g.rw, H = g.rh;
    const std::size_t n = static_cast<std::size_t>(W) * H;
    const bool sameSize = g.w == W && g.h == H;
    const uint32_t fmt = pl->pixelFormat;
    const bool outSamples16 = deep && (fmt == 1 || fmt == 4 || fmt == 5);
    Sample* work;
    if constexpr (deep) {
        // With equal sizes the stages run directly in a destination and save a copy: out16 first,
        // then out if it takes 16-bit samples. Otherwise the pipeline's own work frame is used.
        work = sameSize && out16 != nullptr
                   ? out16
                   : (sameSize && outSamples16 ? static_cast<Sample*>(out) : WorkFrame(pl, W, H));
    } else {
        work = sameSize ? static_cast<Sample*>(out) : WorkFrame(pl, W, H);
    }
    if (work == nullptr) {
        return;
    }

    // Field corrections in the frame's own geometry.
    PL_CaptureFlatFieldMono(pl, raw, W, H);
    PL_ApplyFlatField(pl, raw, W, H);
    PL_AccumulateDarkField(pl, raw, W, H, 0);
    PL_ApplyDarkField(pl, raw, W, H);
    // exchange reads and clears the request in one step, so one that arrives during the
    // measurement is kept for the next frame. The measurement must precede SubtractMonoBlack,
    // which would remove the offset.
    if (pl->abbRequest.exchange(0)) {
        BlackBalanceInitMono(pl, raw, roi, static_cast<uint8_t>(bin));
        if (pl->callbacks.onBlackLevel != nullptr) {
            pl->callbacks.onBlackLevel(pl->params.blackLevel, pl->callbacks.context);
        }
    }

    std::shared_lock<std::shared_mutex> tables(*pl->tableMutex);
    // This is a reference, not a copy, so after the callbacks the level test below sees whatever
    // values they have set.
    const PlParams& p = pl->params;
    SubtractMonoBlack(pl, raw, W, H);
    ApplyLinearLut(pl, raw, n);
    PL_ExpandMonoFrame(pl, W, H, raw, work);
    // The vignetting map fits only the whole raw frame: at bin 2 a 1920 x 1080 sensor gives 960 x
    // 540 and the step is skipped.
    if (roi == nullptr && p.vignetEnable && !pl->vignetMap.empty() && !pl->vignetGain.empty() &&
        W == pl->rawWidth && H == pl->rawHeight) {
        PL_ApplyVignet(pl, pl->colorBgr != 0, work, W, H, pl->vignetMap.data(),
                       pl->vignetGain.data(), pl->vignetGain.size());
    }
    if (pl->toneAfterSum || ((!pl->hasIsp || pl->ispNoLut) &&
                             (p.contrast != 0 || p.gamma != 100 || p.brightness != 0))) {
        ApplyGrayToneLut(pl->toneLut.data(), W, H, work, pl->bytesPerPixel);
    }
    tables.unlock();

    // Callbacks run without the table lock: they may call the setters.
    if (pl->histogramRequest.fetch_and(~1u) != 0) {
        if (bin <= 1 && pl->levelTrailer) {
            std::lock_guard<std::mutex> lock(*pl->histMutex);
            // raw + n counts in samples, so the trailer starts 2n bytes in for the 16-bit
            // instance. The stages above must stay within n samples to keep it intact.
            ReadHistogramTrailer(reinterpret_cast<const uint8_t*>(raw + n), W, H, pl->histogram);
        } else {
            PL_BuildHistogram(pl, true, work, W, H, true, pl->histCounts[0], pl->histCounts[1],
                              pl->histCounts[2], pl->histCounts[3]);
        }
        if (pl->histogramCallback != nullptr) {
            pl->histogramCallback(pl->histogram[0], pl->histogram[1], pl->histogram[2],
                                  pl->histogram[3], pl->histogramContext);
        }
    }
    if (pl->frameHook != nullptr) {
        PL_FrameHistogram(pl, work, W, H, true, pl->frameHook, pl->frameHookContext);
    }

    tables.lock();
    if (!pl->levelTrailer && !DefaultLevels(p)) {
        const Sample* luts[4] = {pl->levelLut[0].data(), pl->levelLut[1].data(),
                                 pl->levelLut[2].data(), pl->levelLut[3].data()};
        ApplyLevelLuts(true, pl->colorBgr != 0, luts, W, H, work, pl->bytesPerPixel);
    }
    PL_UnsharpMask(pl, work, W, H);
    // Drawn after the histograms and the sharpening so that the marker affects neither.
    if (pl->showAeRect.load()) {
        PL_MarkAeRect(pl, work, W, H, roi, bin);
    }
    const uint8_t bpp = pl->bytesPerPixel;
    if constexpr (!deep) {
        if (work != out) {
            ResizeToOutput(g.w, g.h, W, H, static_cast<uint8_t*>(out), work, bpp);
        }
        OrientOutput8(pl, static_cast<uint8_t*>(out), PL_OutputBytes(pl, roi, bin, false), g.w,
                      g.h);
    } else {
        auto* out8 = static_cast<uint8_t*>(out);
        if (sameSize) {
            if (!outSamples16) {
                ConvertDepth16To8(work, out8, W, H, bpp, pl->bitDepth, pl->useSimd);
            }
        } else {
            auto* work8 = reinterpret_cast<uint8_t*>(work);
            // Narrows in place, which needs a front-to-back conversion so that no sample is
            // overwritten before it is read. work is the pipeline's own buffer here, and its
            // 16-bit content is no longer needed.
            ConvertDepth16To8(work, work8, W, H, bpp, pl->bitDepth, pl->useSimd);
            ResizeToOutput(g.w, g.h, W, H, out8, work8, bpp);
        }
        // This branch takes bufferMutex itself, whereas OrientOutput8 locks it inside. Both do so
        // with the table lock held, so code needing both must keep that order.
        std::lock_guard<std::mutex> buffers(*pl->bufferMutex);
        PL_OrientOutput16(pl, out8, PL_OutputBytes(pl, roi, bin, outSamples16), out16,
                          out16 != nullptr ? PL_OutputBytes(pl, roi, bin, true) : 0, g.w, g.h);
    }
}
template void PL_ProcessMonoFrame(PL<uint8_t>*, uint8_t*, void*, uint16_t*, const PlRect*, int32_t);
template void PL_ProcessMonoFrame(PL<uint16_t>*, uint16_t*, void*, uint16_t*, const PlRect*,
                                  int32_t);

} // namespace pel
