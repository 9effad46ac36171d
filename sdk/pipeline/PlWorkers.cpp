// Band workers: start, stop, and the band stages of a colour frame.
#include "sdk/pipeline/PlWorkers.h"

#include "sdk/pipeline/BandPool.h"
#include "sdk/pipeline/ColorAdjust.h"
#include "sdk/pipeline/DemosaicBilinear.h"
#include "sdk/pipeline/DemosaicFrame.h"
#include "sdk/pipeline/DepthConversion.h"
#include "sdk/pipeline/FrameStages.h"
#include "sdk/pipeline/PlServices.h"
#include "sdk/pipeline/Statistics.h"
#include "sdk/pipeline/ToneCurves.h"
#include "sdk/pipeline/Vignetting.h"

#include <new>

namespace pel {
template <typename Sample>
void PL_ProcessBand(PL<Sample>* pl, Sample* first, int32_t width, int32_t firstRow, int32_t rows,
                    bool mono, bool histogram, uint32_t counts[4][256])
{
    if (first == nullptr || width <= 0 || rows <= 0) {
        return;
    }
    const PlParams& p = pl->params;
    const bool bgr = pl->colorBgr != 0;
    const uint8_t n = pl->bytesPerPixel;
    const std::size_t stride =
        StrideBytes<Sample>(static_cast<uint32_t>(width), n) / sizeof(Sample);
    // The map is laid out for the full raw frame; a region or a binned frame has another
    // geometry and is left uncorrected.
    const bool vignet = pl->frameRoi == nullptr && p.vignetEnable && !pl->vignetMap.empty() &&
                        !pl->vignetGain.empty() && width == pl->rawWidth &&
                        static_cast<std::size_t>(firstRow + rows) * width <= pl->vignetMap.size();
    // A camera that applies the level range itself reports it in the frame; no band repeats it.
    const bool levels = !pl->levelTrailer && !DefaultLevels(p);
    const Sample* luts[4] = {pl->levelLut[0].data(), pl->levelLut[1].data(), pl->levelLut[2].data(),
                             pl->levelLut[3].data()};
    ToneTableRef tone;
    if (pl->acesEnabled && !pl->hasIsp) {
        tone = ToneTableFor(pl, pl->bitDepth);
    }
    if (histogram) {
        std::fill_n(&counts[0][0], 4 * 256, 0u);
    }
    // A few rows at a time through every stage, so that they stay in the cache between stages.
    constexpr int32_t kChunk = 8;
    for (int32_t done = 0; done < rows; done += kChunk) {
        const int32_t r = firstRow + done;
        const int32_t count = std::min(kChunk, rows - done);
        Sample* rowsAt = first + static_cast<std::size_t>(done) * stride;
        if (pl->workerRaw != nullptr) {
            // Output rows [r, r + count) come from these source rows.
            const int32_t h = pl->workerHeight;
            const int32_t begin = pl->upsideDown ? r : h - r - count;
            Sample* frame = rowsAt - static_cast<std::size_t>(r) * stride;
            // The ring first: odd sizes have a ring row or column that the interior rewrites.
            DemosaicBorderRows(pl->workerPattern, pl->channelMap.data(), pl->workerRaw, frame,
                               width, h, pl->bitDepth, n, pl->upsideDown, begin, begin + count);
            DemosaicBilinearRows(pl->workerPattern, pl->channelMap.data(), width, h, pl->workerRaw,
                                 frame, n, pl->upsideDown, begin, begin + count);
        }
        if (vignet) {
            PL_ApplyVignet(pl, bgr, rowsAt, width, count,
                           pl->vignetMap.data() + static_cast<std::size_t>(r) * width,
                           pl->vignetGain.data(), pl->vignetGain.size());
        }
        PL_ApplyColor(pl, bgr, width, count, rowsAt);
        if (histogram) {
            CountHistogram(pl, mono, rowsAt, width, count, counts[0], counts[1], counts[2],
                           counts[3]);
        }
        if (levels) {
            ApplyLevelLuts(mono, bgr, luts, width, count, rowsAt, n);
        }
        if constexpr (sizeof(Sample) == 1) {
            ApplyToneTable(tone.t8, tone.t8 ? tone.count : 0, width, count, rowsAt, n);
        } else {
            ApplyToneTable(tone.t16, tone.t16 ? tone.count : 0, width, count, rowsAt, n);
            if (pl->workerOut8 != nullptr) {
                uint8_t* out = pl->workerOut8 + static_cast<std::size_t>(r) *
                                                    Stride8(static_cast<uint32_t>(width), n);
                ConvertDepth16To8(rowsAt, out, width, count, n, pl->bitDepth, pl->useSimd);
            }
        }
    }
}
template void PL_ProcessBand(PL<uint8_t>*, uint8_t*, int32_t, int32_t, int32_t, bool, bool,
                             uint32_t[4][256]);
template void PL_ProcessBand(PL<uint16_t>*, uint16_t*, int32_t, int32_t, int32_t, bool, bool,
                             uint32_t[4][256]);

template <typename Sample> void PL_Start(PL<Sample>* pl, uint32_t processorCount)
{
    if (pl == nullptr || pl->workersRunning.load() || !pl->colorSensor || pl->hasIsp ||
        !pl->multithread || processorCount <= 3) {
        return;
    }
    const uint32_t wanted = processorCount < 8 ? 1 : 3;
    if (TraceOn()) {
        LogPrintf("%s: thread = %u", "PL_Start", wanted);
    }
    // The threads are the band pool's, shared by every pipeline; this pipeline only keeps the
    // counts of the bands that do not run on the frame thread.
    try {
        pl->bandLease = std::make_unique<BandPoolLease>();
        pl->workerHist.assign(static_cast<std::size_t>(BandPoolThreads() - 1),
                              typename PL<Sample>::BandCounts{});
    } catch (const std::bad_alloc&) {
        pl->bandLease.reset();
        return; // frames run unsplit
    }
    pl->workerCount = wanted;
    pl->workersRunning.store(1);
}
template void PL_Start(PL<uint8_t>*, uint32_t);
template void PL_Start(PL<uint16_t>*, uint32_t);

template <typename Sample> void PL_Stop(PL<Sample>* pl)
{
    if (pl == nullptr) {
        return;
    }
    if (TraceOn()) {
        LogPrintf("%s", "PL_Stop");
    }
    if (!pl->workersRunning.load()) {
        return;
    }
    // Called between frames: no band of this pipeline is on the pool.
    pl->workersRunning.store(0);
    pl->workerCount = 0;
    pl->bandLease.reset(); // the last pipeline to stop joins the pool's threads
    pl->workerRaw = nullptr;
    pl->workerOut8 = nullptr;
}
template void PL_Stop(PL<uint8_t>*);
template void PL_Stop(PL<uint16_t>*);

} // namespace pel
