// Still frames: the raw stages, demosaic and colour of a snapshot on the calling thread.
#include "sdk/pipeline/ColorAdjust.h"
#include "sdk/pipeline/Demosaic.h"
#include "sdk/pipeline/DemosaicHomogeneity.h"
#include "sdk/pipeline/DepthConversion.h"
#include "sdk/pipeline/FrameProcessor.h"
#include "sdk/pipeline/FrameStages.h"
#include "sdk/pipeline/Orientation.h"
#include "sdk/pipeline/PlServices.h"
#include "sdk/pipeline/RawStages.h"
#include "sdk/pipeline/ResizeToOutput.h"
#include "sdk/pipeline/ToneCurves.h"
#include "sdk/pipeline/UnsharpMask.h"
#include "sdk/pipeline/Vignetting.h"

#include <algorithm>
#include <new>
#include <vector>

namespace pel {
namespace {

// Stages 2 to 10 on the working image of W x H.
template <typename S> void StillStages(PL<S>* pl, S* raw, S* work, int32_t W, int32_t H)
{
    // Both callers hold tableMutex shared around this call. The function takes no lock itself, so
    // a new caller must do the same before the tone and level tables are read.
    const PlParams& p = pl->params;
    const bool bgr = pl->colorBgr != 0;
    // The offset has to go before any gain: a white balance factor applied first would scale the
    // black level differently in each colour. This step and the next two are handed only raw, so
    // the caller's raw buffer is changed.
    SubtractBlackLevel(pl, pl->bayerPattern, W, H, raw);
    if (pl->colorSensor && GetPipelineSwitches().pipelineWB && pl->wbActive && !pl->hasIsp) {
        ApplyWhiteBalanceLutBayer(pl->bayerPattern, pl->wbLut[0].data(), pl->wbLut[1].data(),
                                  pl->wbLut[2].data(), W, H, raw);
    }
    ApplyLinearLut(pl, raw, static_cast<std::size_t>(W) * H);
    if (pl->colorSensor) {
        // Stills run beside the video frames; method 3 gets work images of its own here.
        std::unique_ptr<HomogeneityWork<S>> homogeneity;
        // For the other methods the pointer stays null and the setup is built without work images.
        if (p.stillDemosaic == 3) {
            homogeneity = std::make_unique<HomogeneityWork<S>>(W, H);
        }
        PL_Demosaic(DemosaicSetupOf(*pl, homogeneity.get()), pl->bayerPattern,
                    pl->channelMap.data(), p.stillDemosaic, W, H, raw, work);
    } else {
        PL_ExpandMonoFrame(pl, W, H, raw, work);
    }
    // Map and gains are built afresh for each still in local vectors, so nothing is shared with
    // another frame. The map costs four bytes a pixel: 4000 x 3000 needs 48 MB while this block
    // runs.
    if (p.vignetEnable) {
        std::vector<int32_t> map(static_cast<std::size_t>(W) * H);
        std::vector<double> gain(VignetGainCount(W, H));
        PL_BuildVignetTable(pl, W, H, map.data(), gain.data());
        PL_ApplyVignet(pl, bgr, work, W, H, map.data(), gain.data(), gain.size());
    }
    if (pl->colorSensor) {
        // At contrast 0, gamma 100 and brightness 0, CalcToneCurveLut without a curve gives the
        // identity, so the pass over the image is skipped.
        PL_ApplyColor(pl, bgr, W, H, work);
    } else if (p.contrast != 0 || p.gamma != 100 || p.brightness != 0) {
        ApplyGrayToneLut(pl->toneLut.data(), W, H, work, pl->bytesPerPixel);
    }
    // Table 0 serves mono pictures and 1 to 3 the colour samples. bgr must be the flag the tables
    // were built with, because PL_BuildLevelLut swaps the outer two by it and ApplyLevelLuts swaps
    // them back.
    if (!DefaultLevels(p)) {
        const S* luts[4] = {pl->levelLut[0].data(), pl->levelLut[1].data(), pl->levelLut[2].data(),
                            pl->levelLut[3].data()};
        ApplyLevelLuts(p.monochrome != 0, bgr, luts, W, H, work, pl->bytesPerPixel);
    }
    // With hasIsp set, PL_UpdateLut is the place where the curve is folded into the tone table, so
    // running it here as well would apply it twice.
    if (pl->acesEnabled && !pl->hasIsp) {
        const ToneTableRef ref = ToneTableFor(pl, pl->bitDepth);
        if constexpr (sizeof(S) == 1) {
            ApplyToneTable(ref.t8, ref.t8 ? ref.count : 0, W, H, work, pl->bytesPerPixel);
        } else {
            ApplyToneTable(ref.t16, ref.t16 ? ref.count : 0, W, H, work, pl->bytesPerPixel);
        }
    }
    PL_UnsharpMask(pl, work, W, H);
}

// A rotation scratch of the still's own: the pipeline's belongs to the video frames.
bool StillScratch(uint32_t options, std::size_t bytes, AlignedBuffer* scratch)
{
    // Without a quarter turn this succeeds and leaves the buffer empty. Only a failed allocation
    // gives false, and the callers then pass a null scratch of size 0.
    return !QuarterTurn(options) || scratch->Allocate(bytes);
}

} // namespace

// Returns false only for a null pl. Bad arguments and a failed scratch allocation also return
// true, with out untouched, so true does not prove that a picture was written. When the raw and
// output sizes match, the stages work directly in out.
bool PL_ProcessStillFrame(PL8* pl, uint8_t* raw, uint8_t* out, uint8_t bitCount, int32_t outWidth,
                          int32_t outHeight, int32_t rawWidth, int32_t rawHeight)
{
    if (pl == nullptr) {
        return false;
    }
    if (raw == nullptr || out == nullptr || outWidth <= 0 || outHeight <= 0 || rawWidth <= 0 ||
        rawHeight <= 0) {
        return true;
    }
    const uint32_t n = pl->bytesPerPixel;
    const bool resize = rawWidth != outWidth || rawHeight != outHeight;
    std::vector<uint8_t> scratch;
    uint8_t* work = out;
    if (resize) {
        try {
            // The stages write a full raw-size image before the resize, so the buffer must hold
            // that even when the output is smaller.
            scratch.resize(std::max(ImageBytes<uint8_t>(outWidth, outHeight, n),
                                    ImageBytes<uint8_t>(rawWidth, rawHeight, n)));
        } catch (const std::bad_alloc&) {
            return true; // nothing to work in: the still stays as it was
        }
        work = scratch.data();
    }
    {
        // Shared ownership lets other readers of the tables run beside the still, while an
        // exclusive owner has to wait. The block ends before the orientation step, so the lock is
        // not held during it.
        std::shared_lock<std::shared_mutex> tables(*pl->tableMutex);
        StillStages(pl, raw, work, rawWidth, rawHeight);
        if (resize) {
            ResizeToOutput(outWidth, outHeight, rawWidth, rawHeight, out, work,
                           static_cast<uint8_t>(n));
        }
    }
    const uint32_t options = pl->params.options;
    AlignedBuffer rotate;
    if (bitCount == 24) {
        // A quarter turn swaps width and height, so the size is the larger of the two shapes. A
        // bitCount other than 24 or 48 skips the orientation.
        const std::size_t bytes = std::max(ImageBytes<uint8_t>(outWidth, outHeight, n),
                                           ImageBytes<uint8_t>(outHeight, outWidth, n));
        const bool ok = StillScratch(options, bytes, &rotate);
        OrientImage8(*pl, out, bytes, outWidth, outHeight, ok ? rotate.data() : nullptr,
                     ok ? rotate.size() : 0);
    } else if (bitCount == 48) {
        const std::size_t bytes = std::max(ImageBytes<uint16_t>(outWidth, outHeight, n),
                                           ImageBytes<uint16_t>(outHeight, outWidth, n));
        const bool ok = StillScratch(options, bytes, &rotate);
        OrientImage16(*pl, reinterpret_cast<uint16_t*>(out), bytes, outWidth, outHeight,
                      ok ? rotate.data() : nullptr, ok ? rotate.size() : 0);
    }
    return true;
}

// Follows the 8-bit overload, with the same return values, but the stages always work on 16-bit
// samples while out may be wanted in 8 bits.
bool PL_ProcessStillFrame(PL16* pl, uint16_t* raw, void* out, uint8_t bitCount, int32_t outWidth,
                          int32_t outHeight, int32_t rawWidth, int32_t rawHeight)
{
    if (pl == nullptr) {
        return false;
    }
    if (raw == nullptr || out == nullptr || outWidth <= 0 || outHeight <= 0 || rawWidth <= 0 ||
        rawHeight <= 0) {
        return true;
    }
    const uint32_t n = pl->bytesPerPixel;
    const uint32_t fmt = pl->pixelFormat;
    const bool samples16 = fmt == 1 || fmt == 4 || fmt == 5 || bitCount == 48 || bitCount == 64;
    const bool resize = rawWidth != outWidth || rawHeight != outHeight;
    std::vector<uint16_t> scratch;
    auto* work = static_cast<uint16_t*>(out);
    // An 8-bit output is half the size of the 16-bit working image, so the stages may use out
    // directly only when it takes 16-bit samples and no resize follows.
    if (resize || !samples16) {
        try {
            // ImageBytes counts bytes and the vector counts samples, hence the division.
            scratch.resize(std::max(ImageBytes<uint16_t>(outWidth, outHeight, n),
                                    ImageBytes<uint16_t>(rawWidth, rawHeight, n)) /
                           sizeof(uint16_t));
        } catch (const std::bad_alloc&) {
            return true;
        }
        work = scratch.data();
    }
    auto* out8 = static_cast<uint8_t*>(out);
    {
        std::shared_lock<std::shared_mutex> tables(*pl->tableMutex);
        StillStages(pl, raw, work, rawWidth, rawHeight);
        if (!resize) {
            // With 16-bit output, work is out itself and the picture is already in place.
            if (!samples16) {
                ConvertDepth16To8(work, out8, rawWidth, rawHeight, static_cast<uint8_t>(n),
                                  pl->bitDepth, pl->useSimd);
            }
        } else {
            // work8 is the same memory as work, so the conversion overwrites its own source. In a
            // row, sample i is read at byte 2i and written at byte i, which keeps writes behind
            // reads only while the conversion runs forwards.
            auto* work8 = reinterpret_cast<uint8_t*>(work);
            ConvertDepth16To8(work, work8, rawWidth, rawHeight, static_cast<uint8_t>(n),
                              pl->bitDepth, pl->useSimd);
            ResizeToOutput(outWidth, outHeight, rawWidth, rawHeight, out8, work8,
                           static_cast<uint8_t>(n));
        }
    }
    const uint32_t options = pl->params.options;
    AlignedBuffer rotate;
    if (bitCount == 24) {
        const std::size_t bytes = std::max(ImageBytes<uint8_t>(outWidth, outHeight, n),
                                           ImageBytes<uint8_t>(outHeight, outWidth, n));
        const bool ok = StillScratch(options, bytes, &rotate);
        OrientImage8(*pl, out8, bytes, outWidth, outHeight, ok ? rotate.data() : nullptr,
                     ok ? rotate.size() : 0);
    } else if (bitCount == 48) {
        const std::size_t bytes = std::max(ImageBytes<uint16_t>(outWidth, outHeight, n),
                                           ImageBytes<uint16_t>(outHeight, outWidth, n));
        const bool ok = StillScratch(options, bytes, &rotate);
        OrientImage16(*pl, static_cast<uint16_t*>(out), bytes, outWidth, outHeight,
                      ok ? rotate.data() : nullptr, ok ? rotate.size() : 0);
    }
    return true;
}

} // namespace pel
