// Small steps the frame processors share: work buffers, black level, histogram merge, orientation.
#include "sdk/pipeline/FrameStages.h"

#include "sdk/pipeline/DemosaicHomogeneity.h"
#include "sdk/pipeline/Negative.h"
#include "sdk/pipeline/Orientation.h"
#include "sdk/pipeline/RawStages.h"

#include <new>

namespace pel {

// Supplies the steps that the frame processors call one after another on a shared pipeline object.
// Black level and the linear table change raw samples in place, the histogram merge turns counts
// into shares under histMutex, and the orientation functions finish a delivered image. The work
// frame and the homogeneity images are allocated on first need and stay in the pipeline, so later
// frames reuse them.
template <typename Sample> Sample* WorkFrame(PL<Sample>* pl, int32_t rw, int32_t rh)
{
    const std::size_t samples = ImageBytes<Sample>(rw, rh, pl->bytesPerPixel) / sizeof(Sample);
    if (samples == 0) {
        return nullptr;
    }
    // The buffer does not shrink here, and growth can move it, so a pointer from an earlier call
    // must not be used after a later one.
    if (pl->workFrame.size() < samples) {
        try {
            pl->workFrame.resize(samples);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return pl->workFrame.data();
}
template uint8_t* WorkFrame(PL<uint8_t>*, int32_t, int32_t);
template uint16_t* WorkFrame(PL<uint16_t>*, int32_t, int32_t);

template <typename Sample> HomogeneityWork<Sample>* HomogeneityWorkOf(PL<Sample>* pl)
{
    // The size is fixed at the first call, as the larger of buffer and raw size on each axis; a
    // later change of these fields does not rebuild the images here.
    if (!pl->homogeneityWork) {
        pl->homogeneityWork = std::make_unique<HomogeneityWork<Sample>>(
            std::max(pl->bufferWidth, pl->rawWidth), std::max(pl->bufferHeight, pl->rawHeight));
    }
    return pl->homogeneityWork.get();
}
template HomogeneityWork<uint8_t>* HomogeneityWorkOf(PL<uint8_t>*);
template HomogeneityWork<uint16_t>* HomogeneityWorkOf(PL<uint16_t>*);

bool DefaultLevels(const PlParams& p)
{
    for (int k = 0; k < 4; ++k) {
        if (p.levelLow[k] != 0 || p.levelHigh[k] != 255) {
            return false;
        }
    }
    return true;
}

template <typename Sample>
void SubtractBlackLevel(const PL<Sample>* pl, uint8_t pattern, int32_t w, int32_t h, Sample* raw)
{
    const uint16_t* level = pl->params.blackLevel;
    // The test sees the full 16-bit levels, before the 8-bit instance cuts them to a byte: a level
    // of 300 subtracts 44 there.
    if (pl->ispBlackLevel || (level[0] == 0 && level[1] == 0 && level[2] == 0)) {
        return;
    }
    if constexpr (sizeof(Sample) == 1) {
        const uint8_t low[3] = {static_cast<uint8_t>(level[0]), static_cast<uint8_t>(level[1]),
                                static_cast<uint8_t>(level[2])};
        SubtractBlackLevelBayer(pattern, low, w, h, raw);
    } else {
        SubtractBlackLevelBayer(pattern, level, w, h, raw);
    }
}
template void SubtractBlackLevel(const PL<uint8_t>*, uint8_t, int32_t, int32_t, uint8_t*);
template void SubtractBlackLevel(const PL<uint16_t>*, uint8_t, int32_t, int32_t, uint16_t*);

// Works in place with the sample itself as index, so the table needs an entry for each value a raw
// sample can hold.
template <typename Sample> void ApplyLinearLut(const PL<Sample>* pl, Sample* raw, std::size_t count)
{
    if (pl->linearLut == nullptr || (pl->params.stageMask & 0x04) == 0 || raw == nullptr) {
        return;
    }
    const Sample* lut = pl->linearLut;
    for (std::size_t i = 0; i < count; ++i) {
        raw[i] = lut[raw[i]];
    }
}
template void ApplyLinearLut(const PL<uint8_t>*, uint8_t*, std::size_t);
template void ApplyLinearLut(const PL<uint16_t>*, uint16_t*, std::size_t);

template <typename Sample>
void MergeHistogram(PL<Sample>* pl, int32_t rw, int32_t rh, bool mono, uint32_t workers)
{
    for (int t = 0; t < 4; ++t) {
        for (int k = 0; k < 256; ++k) {
            // Starting from 0 overwrites histCountsBottom instead of adding to the last frame's
            // sum. The workers' counts are read before histMutex is taken, so the workers must
            // have finished.
            uint32_t sum = 0;
            for (uint32_t i = 0; i < workers; ++i) {
                sum += pl->workerHist[i].counts[t][k];
            }
            pl->histCountsBottom[t][k] = sum;
        }
    }
    // Widening to 64 bits keeps a large product from overflowing. Both sizes must be positive
    // because total is the divisor: in a 640 x 480 frame, 3072 counts give 3072 / 307200 = 0.01.
    const float total = static_cast<float>(static_cast<int64_t>(rw) * rh);
    std::lock_guard<std::mutex> lock(*pl->histMutex);
    for (int k = 0; k < 256; ++k) {
        const float y = (pl->histCounts[0][k] + pl->histCountsBottom[0][k]) / total;
        pl->histogram[0][k] = y;
        for (int t = 1; t < 4; ++t) {
            pl->histogram[t][k] =
                mono ? y : (pl->histCounts[t][k] + pl->histCountsBottom[t][k]) / total;
        }
    }
}
template void MergeHistogram(PL<uint8_t>*, int32_t, int32_t, bool, uint32_t);
template void MergeHistogram(PL<uint16_t>*, int32_t, int32_t, bool, uint32_t);

namespace {

// Makes at most one turn: with several bits set, 90 wins over 180 and 180 over 270. Only the
// quarter turns use the scratch buffer.
template <typename S>
void Rotate(uint32_t options, S* image, std::size_t imageBytes, unsigned char* scratch,
            std::size_t scratchBytes, int32_t w, int32_t h, uint8_t n)
{
    auto* s = reinterpret_cast<S*>(scratch);
    if (options & kOptRotate90) {
        RotateImage90(image, imageBytes, s, scratchBytes, w, h, n);
    } else if (options & kOptRotate180) {
        RotateImage180(image, w, h, n);
    } else if (options & kOptRotate270) {
        RotateImage270(image, imageBytes, s, scratchBytes, w, h, n);
    }
}

} // namespace

template <typename Sample>
void OrientImage8(const PL<Sample>& pl, uint8_t* image, std::size_t imageBytes, int32_t w,
                  int32_t h, unsigned char* scratch, std::size_t scratchBytes)
{
    if (image == nullptr) {
        return;
    }
    const uint32_t options = pl.params.options;
    // The flip comes before the turn because the two do not commute, and flip and negative need w
    // and h as they are before a quarter turn swaps them.
    FlipImage8(pl.params.mirrorDirection, w, h, image, pl.bytesPerPixel, pl.useIpp);
    if (options & kOptNegative) {
        InvertImage8(image, w, h, pl.bytesPerPixel, pl.useSimd);
    }
    Rotate(options, image, imageBytes, scratch, scratchBytes, w, h, pl.bytesPerPixel);
}
template void OrientImage8(const PL<uint8_t>&, uint8_t*, std::size_t, int32_t, int32_t,
                           unsigned char*, std::size_t);
template void OrientImage8(const PL<uint16_t>&, uint8_t*, std::size_t, int32_t, int32_t,
                           unsigned char*, std::size_t);

template <typename Sample>
void OrientImage16(const PL<Sample>& pl, uint16_t* image, std::size_t imageBytes, int32_t w,
                   int32_t h, unsigned char* scratch, std::size_t scratchBytes)
{
    if (image == nullptr) {
        return;
    }
    const uint32_t options = pl.params.options;
    FlipImage16(pl.params.mirrorDirection, w, h, image, pl.bytesPerPixel, pl.useIpp);
    if (options & kOptNegative) {
        // The negative is taken from the largest value of bitDepth, not of the 16-bit type: at 12
        // bits, 100 becomes 3995.
        InvertImage16(image, w, h, pl.bytesPerPixel, pl.bitDepth, pl.useSimd);
    }
    Rotate(options, image, imageBytes, scratch, scratchBytes, w, h, pl.bytesPerPixel);
}
template void OrientImage16(const PL<uint8_t>&, uint16_t*, std::size_t, int32_t, int32_t,
                            unsigned char*, std::size_t);
template void OrientImage16(const PL<uint16_t>&, uint16_t*, std::size_t, int32_t, int32_t,
                            unsigned char*, std::size_t);

void OrientOutput8(PL8* pl, uint8_t* image, std::size_t imageBytes, int32_t w, int32_t h)
{
    if (image == nullptr) {
        return;
    }
    // Held to the end because rotateBuffer is shared. The caller must not already hold it, as
    // std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(*pl->bufferMutex);
    // A quarter turn alone needs the buffer; if it cannot be had, the rotation is passed a null
    // scratch of size 0.
    const bool scratch = !QuarterTurn(pl->params.options) || PL_EnsureRotateBuffer(pl);
    OrientImage8(*pl, image, imageBytes, w, h, scratch ? pl->rotateBuffer.data() : nullptr,
                 scratch ? pl->rotateBuffer.size() : 0);
}

} // namespace pel
