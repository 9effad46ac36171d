// Raw colour video frames: raw stages, demosaic, row bands on the workers, output stages.
#include "sdk/pipeline/FrameProcessor.h"

#include "sdk/pipeline/AutoExposure.h"
#include "sdk/pipeline/BandPool.h"
#include "sdk/pipeline/BlackBalance.h"
#include "sdk/pipeline/Demosaic.h"
#include "sdk/pipeline/DemosaicFrame.h"
#include "sdk/pipeline/DemosaicHomogeneity.h"
#include "sdk/pipeline/DepthConversion.h"
#include "sdk/pipeline/FieldCorrection.h"
#include "sdk/pipeline/FrameStages.h"
#include "sdk/pipeline/MeasureArea.h"
#include "sdk/pipeline/Orientation.h"
#include "sdk/pipeline/PlServices.h"
#include "sdk/pipeline/PlWorkers.h"
#include "sdk/pipeline/RawStages.h"
#include "sdk/pipeline/ResizeToOutput.h"
#include "sdk/pipeline/Statistics.h"
#include "sdk/pipeline/UnsharpMask.h"
#include "sdk/pipeline/WhiteBalance.h"

#include <algorithm>
#include <cstring>

namespace pel {

template <typename Sample>
FrameGeometry FrameGeometryOf(const PL<Sample>* pl, const PlRect* roi, int32_t bin)
{
    FrameGeometry g{pl->outWidth, pl->outHeight, pl->rawWidth, pl->rawHeight};
    if (roi != nullptr) {
        g.w = g.rw = roi->right - roi->left;
        g.h = g.rh = roi->bottom - roi->top;
    }
    if (bin > 1) {
        for (int32_t* v : {&g.w, &g.h, &g.rw, &g.rh}) {
            *v /= bin;
            *v -= *v & 1;
        }
    }
    return g;
}
template FrameGeometry FrameGeometryOf(const PL<uint8_t>*, const PlRect*, int32_t);
template FrameGeometry FrameGeometryOf(const PL<uint16_t>*, const PlRect*, int32_t);

template <typename Sample>
std::size_t PL_OutputBytes(const PL<Sample>* pl, const PlRect* roi, int32_t bin,
                           bool outputSamples16)
{
    const FrameGeometry g = FrameGeometryOf(pl, roi, bin);
    const uint32_t n = pl->bytesPerPixel;
    return outputSamples16
               ? std::max(ImageBytes<uint16_t>(g.w, g.h, n), ImageBytes<uint16_t>(g.h, g.w, n))
               : std::max(ImageBytes<uint8_t>(g.w, g.h, n), ImageBytes<uint8_t>(g.h, g.w, n));
}
template std::size_t PL_OutputBytes(const PL<uint8_t>*, const PlRect*, int32_t, bool);
template std::size_t PL_OutputBytes(const PL<uint16_t>*, const PlRect*, int32_t, bool);

namespace {

// Bands on the band pool and the frame thread, then the histogram merge. The caller holds the
// shared table lock.
template <typename S> void RunBands(PL<S>* pl, S* frame, int32_t rw, int32_t rh, bool mono)
{
    const bool histogram = pl->histogramThisFrame != 0;
    // A band thinner than this costs more to hand over than it saves.
    constexpr int32_t kMinBandRows = 16;
    const int32_t bands =
        pl->workersRunning.load()
            ? std::clamp(std::min<int32_t>(static_cast<int32_t>(pl->workerHist.size()) + 1,
                                           rh / kMinBandRows),
                         1, BandPoolThreads())
            : 1;
    if (bands <= 1) {
        PL_ProcessBand(pl, frame, rw, 0, rh, mono, histogram, pl->histCounts);
        if (histogram) {
            MergeHistogram(pl, rw, rh, mono, 0);
        }
        return;
    }
    const std::size_t stride =
        StrideBytes<S>(static_cast<uint32_t>(rw), pl->bytesPerPixel) / sizeof(S);
    // Bands 0 .. bands-2 have c rows each; the last one takes the rest and the frame's own
    // counts.
    const int32_t c = rh / bands;
    const int32_t own = (bands - 1) * c;
    RunOnBandPool(bands, [&](int i) {
        if (i == bands - 1) {
            PL_ProcessBand(pl, frame + static_cast<std::size_t>(own) * stride, rw, own, rh - own,
                           mono, histogram, pl->histCounts);
            return;
        }
        const int32_t first = i * c;
        PL_ProcessBand(pl, frame + static_cast<std::size_t>(first) * stride, rw, first, c, mono,
                       histogram, pl->workerHist[static_cast<std::size_t>(i)].counts);
    });
    if (histogram) {
        MergeHistogram(pl, rw, rh, mono, static_cast<uint32_t>(bands - 1));
    }
}

// fn(firstRow, rows) over bands of whole row pairs on the band pool while the workers run, so
// that every band starts on an even row and keeps the frame's Bayer pattern; over the frame in
// one call otherwise.
template <typename S, typename Fn> void ForRowPairBands(const PL<S>* pl, int32_t rh, const Fn& fn)
{
    constexpr int32_t kMinBandRows = 16;
    const int32_t bands =
        pl->workersRunning.load() ? std::clamp(rh / kMinBandRows, 1, BandPoolThreads()) : 1;
    if (bands <= 1) {
        fn(0, rh);
        return;
    }
    const int32_t c = (rh / bands) & ~1;
    RunOnBandPool(bands, [&](int i) {
        const int32_t first = i * c;
        fn(first, i == bands - 1 ? rh - first : c);
    });
}

// The raw stages that map every sample on its own, on row bands: black level, then (when
// lookups) the white-balance table and the linear table. The caller holds the shared table lock.
template <typename S>
void RawSampleStages(PL<S>* pl, uint8_t pattern, S* raw, int32_t rw, int32_t rh, bool black,
                     bool lookups)
{
    const bool balance = lookups && GetPipelineSwitches().pipelineWB && !pl->hasIsp && pl->wbActive;
    const bool linear = lookups && pl->linearLut != nullptr && (pl->params.stageMask & 0x04) != 0;
    const uint16_t* level = pl->params.blackLevel;
    const bool subtract =
        black && !pl->ispBlackLevel && (level[0] != 0 || level[1] != 0 || level[2] != 0);
    if (!subtract && !balance && !linear) {
        return;
    }
    ForRowPairBands(pl, rh, [&](int32_t first, int32_t rows) {
        S* at = raw + static_cast<std::size_t>(first) * rw;
        if (subtract) {
            SubtractBlackLevel(pl, pattern, rw, rows, at);
        }
        if (balance) {
            ApplyWhiteBalanceLutBayer(pattern, pl->wbLut[0].data(), pl->wbLut[1].data(),
                                      pl->wbLut[2].data(), rw, rows, at);
        }
        if (linear) {
            ApplyLinearLut(pl, at, static_cast<std::size_t>(rw) * rows);
        }
    });
}

} // namespace

template <typename Sample>
void PL_ProcessFrame(PL<Sample>* pl, Sample* raw, void* out, uint16_t* outDeep, const PlRect* roi,
                     int32_t bin, bool still)
{
    if (pl == nullptr || raw == nullptr || out == nullptr) {
        return;
    }
    constexpr bool deep = sizeof(Sample) == 2;
    const uint32_t request = pl->histogramRequest.fetch_and(~1u);
    pl->histogramThisFrame = request != 0 ? 1 : 0;
    pl->frameRoi = roi;
    pl->frameBin = bin;
    const FrameGeometry g = FrameGeometryOf(pl, roi, bin);
    if (g.w <= 0 || g.h <= 0 || g.rw <= 0 || g.rh <= 0) {
        return;
    }
    const uint8_t pattern = FramePattern(pl, roi);
    const bool sameSize = g.w == g.rw && g.h == g.rh;
    const bool out16 = deep && (pl->pixelFormat == 1 || pl->pixelFormat == 5);
    // The delivered buffer serves as the working frame when it has the frame's size and samples.
    Sample* frame =
        sameSize && (!deep || out16) ? static_cast<Sample*>(out) : WorkFrame(pl, g.rw, g.rh);
    if (frame == nullptr) {
        return;
    }

    // Flat and dark field on the raw frame as the camera sent it.
    PL_CaptureFlatFieldBayer(pl, raw, g.rw, g.rh, pattern);
    PL_ApplyFlatField(pl, raw, g.rw, g.rh);
    PL_AccumulateDarkField(pl, raw, g.rw, g.rh, pattern);
    PL_ApplyDarkField(pl, raw, g.rw, g.rh);

    if (pl->abbRequest.exchange(0)) {
        BlackBalanceInit(pl, raw, roi, static_cast<uint8_t>(bin));
        if (pl->callbacks.onBlackLevel != nullptr) {
            pl->callbacks.onBlackLevel(pl->params.blackLevel, pl->callbacks.context);
        }
    }
    std::shared_lock<std::shared_mutex> tables(*pl->tableMutex);
    if (pl->awbRequest.exchange(0)) {
        RawSampleStages(pl, pattern, raw, g.rw, g.rh, true, false);
        // The measurement rebuilds the balance tables, which needs the table lock to itself.
        tables.unlock();
        WhiteBalanceInit(pl, raw, roi, static_cast<uint8_t>(bin));
        NotifyWhiteBalance(pl);
        tables.lock();
        RawSampleStages(pl, pattern, raw, g.rw, g.rh, false, true);
    } else {
        RawSampleStages(pl, pattern, raw, g.rw, g.rh, true, true);
    }
    const uint8_t method = still ? pl->params.stillDemosaic : pl->params.videoDemosaic;
    const DemosaicSetup<Sample> setup =
        DemosaicSetupOf(*pl, method == 3 ? HomogeneityWorkOf(pl) : nullptr);
    // The default method works row by row: the bands demosaic their own rows after the ring.
    const bool bandDemosaic =
        setup.callback == nullptr && (method < 1 || method > 3) && pl->bytesPerPixel >= 3;
    if (bandDemosaic) {
        // Each band writes the border ring of its own rows too.
        pl->workerRaw = raw;
        pl->workerHeight = g.rh;
        pl->workerPattern = pattern;
    } else {
        PL_Demosaic(setup, pattern, pl->channelMap.data(), method, g.rw, g.rh, raw, frame);
        pl->workerRaw = nullptr;
    }
    const bool mono = pl->params.monochrome != 0;
    // 8-bit output of a deep frame of the delivered size: the bands convert their own rows,
    // unless a whole-frame stage (sharpening, the marker) still changes the frame after them.
    const bool marker = pl->showAeRect.load() != 0;
    const bool bandConvert =
        deep && sameSize && !out16 && UsmStrength(pl->params.options) == 0 && !marker;
    pl->workerOut8 = bandConvert ? static_cast<uint8_t*>(out) : nullptr;
    RunBands(pl, frame, g.rw, g.rh, mono);
    pl->workerRaw = nullptr;
    pl->workerOut8 = nullptr;
    tables.unlock();

    // Callbacks run without the table lock: they may call the setters.
    if (pl->histogramThisFrame) {
        pl->histogramThisFrame = 0;
        if (pl->histogramCallback != nullptr) {
            pl->histogramCallback(pl->histogram[0], pl->histogram[1], pl->histogram[2],
                                  pl->histogram[3], pl->histogramContext);
        }
    }
    if (pl->frameHook != nullptr) {
        PL_FrameHistogram(pl, frame, g.rw, g.rh, mono, pl->frameHook, pl->frameHookContext);
    }

    tables.lock();
    PL_UnsharpMask(pl, frame, g.rw, g.rh);
    if (marker) {
        PL_MarkAeRect(pl, frame, g.rw, g.rh, roi, bin);
    }
    const uint32_t bpp = pl->bytesPerPixel;
    if constexpr (!deep) {
        if (frame != out) {
            ResizeToOutput(g.w, g.h, g.rw, g.rh, static_cast<uint8_t*>(out), frame,
                           static_cast<uint8_t>(bpp));
        }
        OrientOutput8(pl, static_cast<uint8_t*>(out), PL_OutputBytes(pl, roi, bin, false), g.w,
                      g.h);
    } else {
        auto* out8 = static_cast<uint8_t*>(out);
        if (sameSize) {
            if (outDeep != nullptr && outDeep != frame) {
                std::memcpy(outDeep, frame, ImageBytes<uint16_t>(g.rw, g.rh, bpp));
            }
            if (!out16 && !bandConvert) {
                ConvertDepth16To8(frame, out8, g.rw, g.rh, static_cast<uint8_t>(bpp), pl->bitDepth,
                                  pl->useSimd);
            }
        } else {
            auto* frame8 = reinterpret_cast<uint8_t*>(frame);
            ConvertDepth16To8(frame, frame8, g.rw, g.rh, static_cast<uint8_t>(bpp), pl->bitDepth,
                              pl->useSimd);
            ResizeToOutput(g.w, g.h, g.rw, g.rh, out8, frame8, static_cast<uint8_t>(bpp));
        }
        std::lock_guard<std::mutex> buffers(*pl->bufferMutex);
        PL_OrientOutput16(pl, out8, PL_OutputBytes(pl, roi, bin, out16), outDeep,
                          outDeep != nullptr ? PL_OutputBytes(pl, roi, bin, true) : 0, g.w, g.h);
    }
}
template void PL_ProcessFrame(PL<uint8_t>*, uint8_t*, void*, uint16_t*, const PlRect*, int32_t,
                              bool);
template void PL_ProcessFrame(PL<uint16_t>*, uint16_t*, void*, uint16_t*, const PlRect*, int32_t,
                              bool);

} // namespace pel
