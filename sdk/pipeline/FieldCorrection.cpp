// Flat-field and dark-field correction: capture, builders, apply steps and the status operations.
// First, so that every function of this file, library templates included, is compiled
// with the same vectoriser settings (mixed settings block inlining).
#include "sdk/pipeline/SimdClones.h"

#include "sdk/pipeline/FieldCorrection.h"

#include "sdk/pipeline/DefectCorrection.h"
#include "sdk/pipeline/MeasureArea.h"
#include "sdk/pipeline/PlServices.h"

#include <algorithm>

namespace pel {

using pelmora::HRESULT;

namespace {

std::size_t Pixels(int32_t w, int32_t h)
{
    // Zero stands for an empty or invalid size, which callers test for or loop over harmlessly.
    // Both factors are widened first so that the product is not computed in 32 bits.
    return w <= 0 || h <= 0 ? 0 : static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
}

// Largest flat-field gain: sample x gain stays within 32 bits.
uint32_t MaxGain(uint8_t bitDepth)
{
    // For 12 bits this is 0xFFFFF, and 4095 x 1048575 still fits 32 bits; as a factor it is just
    // under 256. The cap of 31 keeps the shift count below the width of the type, where a larger
    // one would be undefined.
    return 0xFFFFFFFFu >> std::min<uint32_t>(bitDepth, 31);
}

// The gain is the mean sum of the site's colour divided by the site's own sum, in fixed point with
// 4096 as 1.0. With a mean of 2000, a site that summed to 1000 gets 8192 and is doubled. Both are
// sums over the same frames, so the number of frames cancels out.
uint32_t GainOf(double total, double sites, uint32_t sum, uint32_t maxGain)
{
    // A site that stayed black counts as 1, which avoids a division by zero and gives it a very
    // large but bounded gain.
    const double s = sum == 0 ? 1.0 : static_cast<double>(sum);
    const double g = total * 4096.0 / (sites * s);
    // The limit is applied while the value is still a double, because converting one that is out
    // of range to uint32_t is undefined.
    return g > maxGain ? maxGain : static_cast<uint32_t>(g);
}

// Sums of the running capture, restarted when the frame size changes under it.
void PrepareSums(std::vector<uint32_t>& sum, int32_t& sumW, int32_t& sumH, uint8_t& count,
                 int32_t w, int32_t h, std::size_t wordsPerPixel)
{
    const std::size_t words = Pixels(w, h) * wordsPerPixel;
    // The word count is compared as well as the size, so a change between one and three words per
    // pixel also restarts the sums. The count has to go back to 0 with them, or the average would
    // be divided by frames that are no longer included.
    if (sumW != w || sumH != h || sum.size() != words) {
        sum.assign(words, 0u);
        sumW = w;
        sumH = h;
        count = 0;
    }
}

// Call this with the field's mutex released. The callback may call PL_FieldState or another
// operation that takes the same mutex, and std::mutex is not recursive.
template <typename S> void Notify(const PL<S>* pl, FieldKind kind)
{
    void (*cb)(void*) =
        kind == FieldKind::Flat ? pl->callbacks.onFfcEvent : pl->callbacks.onDfcEvent;
    if (cb != nullptr) {
        cb(pl->callbacks.context);
    }
}

template <typename S> inline void FlatRun(S* p, const uint32_t* g, std::size_t n, uint32_t top)
{
    for (std::size_t i = 0; i < n; ++i) {
        // The gain has 12 fractional bits: 200 x 6144 >> 12 is 300, which the next line limits to
        // top, 255 for 8-bit samples. The product stays within 32 bits because the builders limit
        // gains with MaxGain.
        const uint32_t v = static_cast<uint32_t>(p[i]) * g[i] >> 12;
        p[i] = static_cast<S>(v < top ? v : top);
    }
}
PEL_VECTOR_CLONES void FlatRun8(uint8_t* p, const uint32_t* g, std::size_t n, uint32_t top)
{
    FlatRun(p, g, n, top);
}
PEL_VECTOR_CLONES void FlatRun16(uint16_t* p, const uint32_t* g, std::size_t n, uint32_t top)
{
    FlatRun(p, g, n, top);
}

template <typename S> inline void DarkRun(S* p, const S* d, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        // The comparison makes 0 the floor: a sample of 10 over a dark value of 12 gives 0 rather
        // than wrapping to a bright one.
        p[i] = static_cast<S>(p[i] > d[i] ? p[i] - d[i] : 0);
    }
}
PEL_VECTOR_CLONES void DarkRun8(uint8_t* p, const uint8_t* d, std::size_t n)
{
    DarkRun(p, d, n);
}
PEL_VECTOR_CLONES void DarkRun16(uint16_t* p, const uint16_t* d, std::size_t n)
{
    DarkRun(p, d, n);
}

} // namespace

// ---- flat field -------------------------------------------------------------------------------

template <typename Sample>
bool PL_BuildFlatFieldGainBayer(PL<Sample>* pl, int32_t w, int32_t h, uint8_t pattern)
{
    // Takes no lock itself: the capture calls it with ffcMutex held, and locking here would
    // deadlock. On a false return the previous table, its size and the ready flag are all left as
    // they were.
    const std::size_t n = Pixels(w, h);
    if (n == 0 || pl->ffcSum.size() < n) {
        return false;
    }
    // Totals are doubles because one site can reach 255 x 65535 = 16711425, so a few hundred sites
    // already exceed 32 bits.
    double total[3] = {};
    double sites[3] = {};
    for (int32_t y = 0; y < h; ++y) {
        const uint32_t* row = pl->ffcSum.data() + static_cast<std::size_t>(y) * w;
        for (int32_t x = 0; x < w; ++x) {
            const int c = SiteColour(pl, pattern, x, y);
            total[c] += row[x];
            // Sites are counted rather than derived from n, since the colours do not have equal
            // shares and an odd width or height shifts them further.
            sites[c] += 1;
        }
    }
    // Refuses a colour that received no light, and equally one that has no site at all, as in a
    // single-row frame. It thereby keeps a zero site count out of the division in GainOf.
    if (!(total[0] > 0 && total[1] > 0 && total[2] > 0)) {
        return false;
    }
    const uint32_t maxGain = MaxGain(pl->bitDepth);
    // The table is filled aside and swapped in once complete, so an allocation failure leaves the
    // old one intact.
    std::vector<uint32_t> gain(n);
    for (int32_t y = 0; y < h; ++y) {
        const std::size_t o = static_cast<std::size_t>(y) * w;
        for (int32_t x = 0; x < w; ++x) {
            const int c = SiteColour(pl, pattern, x, y);
            // Each site is levelled to the mean of its own colour. Shading is evened out while the
            // ratio between the colour means, and so the colour balance, is kept.
            gain[o + x] = GainOf(total[c], sites[c], pl->ffcSum[o + x], maxGain);
        }
    }
    pl->ffcGain.swap(gain);
    // The size is stored with the table because PL_ApplyFlatField uses the gains only on frames of
    // exactly this size.
    pl->ffcWidth = w;
    pl->ffcHeight = h;
    // Ready permits the correction but does not switch it on; that takes PL_SetFieldStatus with 1,
    // unless it was already enabled.
    pl->ffcReady = 1;
    return true;
}
// The template bodies are in this source file, so both sample types must be instantiated here for
// other files to link against them.
template bool PL_BuildFlatFieldGainBayer(PL<uint8_t>*, int32_t, int32_t, uint8_t);
template bool PL_BuildFlatFieldGainBayer(PL<uint16_t>*, int32_t, int32_t, uint8_t);

template <typename Sample> bool PL_BuildFlatFieldGainMono(PL<Sample>* pl, int32_t w, int32_t h)
{
    // As in the Bayer builder, the caller holds ffcMutex and a failure leaves the previous table
    // in use.
    const std::size_t n = Pixels(w, h);
    if (n == 0 || pl->ffcSum.size() < n) {
        return false;
    }
    double total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        total += pl->ffcSum[i];
    }
    // An entirely black capture has no mean to level to.
    if (!(total > 0)) {
        return false;
    }
    const uint32_t maxGain = MaxGain(pl->bitDepth);
    std::vector<uint32_t> gain(n);
    for (std::size_t i = 0; i < n; ++i) {
        // One mean serves all sites: sums of 900, 1000 and 1100 have a mean of 1000 and give gains
        // of 4551, 4096 and 3723.
        gain[i] = GainOf(total, static_cast<double>(n), pl->ffcSum[i], maxGain);
    }
    pl->ffcGain.swap(gain);
    pl->ffcWidth = w;
    pl->ffcHeight = h;
    pl->ffcReady = 1;
    return true;
}
template bool PL_BuildFlatFieldGainMono(PL<uint8_t>*, int32_t, int32_t);
template bool PL_BuildFlatFieldGainMono(PL<uint16_t>*, int32_t, int32_t);

bool PL_BuildFlatFieldGainRgb(PL8* pl, int32_t w, int32_t h)
{
    // Runs under the caller's ffcMutex, like the other two builders, and needs three words for
    // each pixel.
    const std::size_t n = Pixels(w, h);
    if (n == 0 || pl->ffcSum.size() < 3 * n) {
        return false;
    }
    // Sums hold the pixel's bytes in frame order; colour k of the frame is byte k, whose colour
    // depends on the byte order.
    const int byteOf[3] = {pl->colorBgr ? 2 : 0, 1, pl->colorBgr ? 0 : 2}; // red, green, blue
    double total[3] = {};
    for (std::size_t i = 0; i < n; ++i) {
        for (int c = 0; c < 3; ++c) {
            // In BGR order red is byte 2, so the red total is taken from word 3i + 2.
            total[c] += pl->ffcSum[3 * i + byteOf[c]];
        }
    }
    if (!(total[0] > 0 && total[1] > 0 && total[2] > 0)) {
        return false;
    }
    const uint32_t maxGain = MaxGain(pl->bitDepth);
    std::vector<uint32_t> gain[3];
    for (int c = 0; c < 3; ++c) {
        gain[c].resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            gain[c][i] =
                GainOf(total[c], static_cast<double>(n), pl->ffcSum[3 * i + byteOf[c]], maxGain);
        }
    }
    // The planes are stored by colour, not by byte position. PL_ApplyFlatFieldRgb maps them back
    // using the byte order in force when it runs.
    pl->ffcGainR.swap(gain[0]);
    pl->ffcGainG.swap(gain[1]);
    pl->ffcGainB.swap(gain[2]);
    pl->ffcWidth = w;
    pl->ffcHeight = h;
    pl->ffcReady = 1;
    return true;
}

namespace {

// The capture step shared by the three frame kinds: add, count, finish, notify.
template <typename S, typename Add, typename Finish>
void CaptureStep(PL<S>* pl, FieldKind kind, int32_t w, int32_t h, std::size_t wordsPerPixel,
                 Add add, Finish finish)
{
    // An empty frame is dropped before the lock: it is neither counted nor reported.
    if (Pixels(w, h) == 0) {
        return;
    }
    const bool flat = kind == FieldKind::Flat;
    {
        // One lock covers the capturing test, the sums and the finishing build, so neither a
        // status change nor a correction can see a half-updated state. Its scope ends before
        // Notify.
        std::lock_guard<std::mutex> lock(flat ? *pl->ffcMutex : *pl->dfcMutex);
        uint8_t& capturing = flat ? pl->ffcCapturing : pl->dfcCapturing;
        if (!capturing) {
            // Returning here also skips the callback, so frames that arrive outside a capture
            // raise no event.
            return;
        }
        uint8_t& count = flat ? pl->ffcCount : pl->dfcCount;
        const uint8_t frames = flat ? pl->ffcFrames : pl->dfcFrames;
        std::vector<uint32_t>& sum = flat ? pl->ffcSum : pl->dfcSum;
        PrepareSums(sum, flat ? pl->ffcSumWidth : pl->dfcSumWidth,
                    flat ? pl->ffcSumHeight : pl->dfcSumHeight, count, w, h, wordsPerPixel);
        // PrepareSums has just given the vector one word per sample of this frame, so the adder
        // may write without checking bounds.
        add(sum.data());
        count = static_cast<uint8_t>(count + 1);
        // The comparison is >= because the frame target can be lowered during a capture: with 5
        // frames summed and a new target of 3, the next frame finishes it. Targets fit in a byte,
        // so the count reaches its target before it can wrap.
        if (count >= frames) {
            finish(count);
            // The capture ends even if the builder refused the sums; starting again takes another
            // PL_FieldOnce.
            capturing = 0;
        }
    }
    // Sent after each summed frame, not just the last, so a listener can follow progress through
    // PL_FieldState.
    Notify(pl, kind);
}

} // namespace

template <typename Sample>
void PL_CaptureFlatFieldBayer(PL<Sample>* pl, const Sample* raw, int32_t w, int32_t h,
                              uint8_t pattern)
{
    // Tested out here because the adder dereferences raw without a check. The samples are read as
    // w x h contiguous values, with no row padding.
    if (raw == nullptr) {
        return;
    }
    const std::size_t n = Pixels(w, h);
    CaptureStep(
        pl, FieldKind::Flat, w, h, 1,
        [&](uint32_t* sum) {
            for (std::size_t i = 0; i < n; ++i) {
                // 32-bit sums suffice: 255 frames of 65535 add up to 16711425.
                sum[i] += raw[i];
            }
        },
        [&](uint8_t) { PL_BuildFlatFieldGainBayer(pl, w, h, pattern); });
}
template void PL_CaptureFlatFieldBayer(PL<uint8_t>*, const uint8_t*, int32_t, int32_t, uint8_t);
template void PL_CaptureFlatFieldBayer(PL<uint16_t>*, const uint16_t*, int32_t, int32_t, uint8_t);

template <typename Sample>
void PL_CaptureFlatFieldMono(PL<Sample>* pl, const Sample* raw, int32_t w, int32_t h)
{
    if (raw == nullptr) {
        return;
    }
    const std::size_t n = Pixels(w, h);
    // The same steps as the Bayer capture, differing in the builder that runs after the last
    // frame.
    CaptureStep(
        pl, FieldKind::Flat, w, h, 1,
        [&](uint32_t* sum) {
            for (std::size_t i = 0; i < n; ++i) {
                sum[i] += raw[i];
            }
        },
        [&](uint8_t) { PL_BuildFlatFieldGainMono(pl, w, h); });
}
template void PL_CaptureFlatFieldMono(PL<uint8_t>*, const uint8_t*, int32_t, int32_t);
template void PL_CaptureFlatFieldMono(PL<uint16_t>*, const uint16_t*, int32_t, int32_t);

namespace {

// Calls add with a running pixel index and a pointer to the pixel's first byte. The index ignores
// row padding, so sums and tables stay packed while the frame is walked by its stride.
template <typename Add>
void ForEachRgbPixel(const PL8* pl, const uint8_t* frame, int32_t w, int32_t h, Add add)
{
    const uint32_t bpp = pl->bytesPerPixel;
    const std::size_t stride = Stride8(static_cast<uint32_t>(w), bpp);
    std::size_t i = 0;
    for (int32_t y = 0; y < h; ++y) {
        // Each row starts from its stride, because p stops after w pixels and would otherwise run
        // on into the padding.
        const uint8_t* p = frame + static_cast<std::size_t>(y) * stride;
        for (int32_t x = 0; x < w; ++x, p += bpp, ++i) {
            add(i, p);
        }
    }
}

} // namespace

void PL_AccumulateFlatFieldRgb(PL8* pl, const uint8_t* frame, int32_t w, int32_t h)
{
    // Below three bytes per pixel, p[2] would belong to the next pixel or lie beyond the frame.
    if (frame == nullptr || pl->bytesPerPixel < 3) {
        return;
    }
    CaptureStep(
        pl, FieldKind::Flat, w, h, 3,
        [&](uint32_t* sum) {
            ForEachRgbPixel(pl, frame, w, h, [sum](std::size_t i, const uint8_t* p) {
                // The bytes are summed in frame order, and a fourth byte is ignored.
                // PL_BuildFlatFieldGainRgb sorts them into colours.
                sum[3 * i] += p[0];
                sum[3 * i + 1] += p[1];
                sum[3 * i + 2] += p[2];
            });
        },
        [&](uint8_t) { PL_BuildFlatFieldGainRgb(pl, w, h); });
}

template <typename Sample>
void ApplyFlatField(int32_t w, int32_t h, Sample* samples, uint8_t bitDepth, const uint32_t* gain,
                    uint8_t useSimd)
{
    // Both paths end in FlatRun with the same limit, so the choice affects speed and not the
    // result.
    if (useSimd) {
        ApplyFlatFieldSimd(w, h, samples, bitDepth, gain);
        return;
    }
    if (samples == nullptr || gain == nullptr) {
        return;
    }
    FlatRun(samples, gain, Pixels(w, h), MaxSample<Sample>(bitDepth));
}
template void ApplyFlatField(int32_t, int32_t, uint8_t*, uint8_t, const uint32_t*, uint8_t);
template void ApplyFlatField(int32_t, int32_t, uint16_t*, uint8_t, const uint32_t*, uint8_t);

template <typename Sample>
void ApplyFlatFieldSimd(int32_t w, int32_t h, Sample* samples, uint8_t bitDepth,
                        const uint32_t* gain)
{
    if (samples == nullptr || gain == nullptr) {
        return;
    }
    // The branch is chosen at compile time, since each run accepts a single pointer type and the
    // other call would not compile.
    if constexpr (sizeof(Sample) == 1) {
        FlatRun8(samples, gain, Pixels(w, h), MaxSample<Sample>(bitDepth));
    } else {
        FlatRun16(samples, gain, Pixels(w, h), MaxSample<Sample>(bitDepth));
    }
}
template void ApplyFlatFieldSimd(int32_t, int32_t, uint8_t*, uint8_t, const uint32_t*);
template void ApplyFlatFieldSimd(int32_t, int32_t, uint16_t*, uint8_t, const uint32_t*);

template <typename Sample> void PL_ApplyFlatField(PL<Sample>* pl, Sample* raw, int32_t w, int32_t h)
{
    if (raw == nullptr) {
        return;
    }
    // Held until the frame is done, so that a capture finishing on another thread cannot swap the
    // table out from under the loop.
    std::lock_guard<std::mutex> lock(*pl->ffcMutex);
    if (!pl->ffcEnabled || !pl->ffcReady || pl->ffcWidth != w || pl->ffcHeight != h ||
        pl->ffcGain.size() < Pixels(w, h)) {
        return; // a table of another frame size, or none for single-plane frames
    }
    ApplyFlatField(w, h, raw, pl->bitDepth, pl->ffcGain.data(), pl->useSimd);
}
template void PL_ApplyFlatField(PL<uint8_t>*, uint8_t*, int32_t, int32_t);
template void PL_ApplyFlatField(PL<uint16_t>*, uint16_t*, int32_t, int32_t);

void PL_ApplyFlatFieldRgb(PL8* pl, uint8_t* frame, int32_t w, int32_t h)
{
    if (frame == nullptr || pl->bytesPerPixel < 3) {
        return;
    }
    std::lock_guard<std::mutex> lock(*pl->ffcMutex);
    // The plane sizes are tested as well because the single-plane builders set the same ready flag
    // and size without filling these three.
    const std::size_t n = Pixels(w, h);
    if (!pl->ffcEnabled || !pl->ffcReady || pl->ffcWidth != w || pl->ffcHeight != h ||
        pl->ffcGainR.size() < n || pl->ffcGainG.size() < n || pl->ffcGainB.size() < n) {
        return;
    }
    // Indexed by byte position: in BGR order byte 0 takes the blue gains and byte 2 the red ones.
    const uint32_t* byGain[3] = {pl->colorBgr ? pl->ffcGainB.data() : pl->ffcGainR.data(),
                                 pl->ffcGainG.data(),
                                 pl->colorBgr ? pl->ffcGainR.data() : pl->ffcGainB.data()};
    const uint32_t bpp = pl->bytesPerPixel;
    const std::size_t stride = Stride8(static_cast<uint32_t>(w), bpp);
    std::size_t i = 0;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* p = frame + static_cast<std::size_t>(y) * stride;
        for (int32_t x = 0; x < w; ++x, p += bpp, ++i) {
            // Stops at three, so the fourth byte of a 32-bit pixel passes through unchanged.
            for (int k = 0; k < 3; ++k) {
                // The gain is looked up by i, which counts pixels without padding, while p follows
                // the stride.
                const uint32_t v = static_cast<uint32_t>(p[k]) * byGain[k][i] >> 12;
                p[k] = static_cast<uint8_t>(v < 255 ? v : 255);
            }
        }
    }
}

// ---- dark field -------------------------------------------------------------------------------

template <typename Sample>
void PL_FindHotPixels(PL<Sample>* pl, int32_t w, int32_t h, uint8_t pattern)
{
    // Reads the averaged dark frame and writes the defect list without locking; the dark capture
    // calls it with dfcMutex held.
    const std::size_t n = Pixels(w, h);
    if (n == 0 || pl->dfcFrame.size() < n) {
        return;
    }
    static constexpr double kLuma[3] = {0.299, 0.587, 0.114};
    const Sample* dark = pl->dfcFrame.data();
    // On a colour sensor the value is scaled by the weight of the site's colour, for the mean and
    // the test alike. With a threshold of 18, a green site must exceed about 31, a red one 60 and
    // a blue one 158.
    auto weighted = [&](int32_t x, int32_t y) {
        const double v = dark[static_cast<std::size_t>(y) * w + x];
        return pl->colorSensor ? v * kLuma[SiteColour(pl, pattern, x, y)] : v;
    };
    double sum = 0;
    // Two sites along each edge are left out here and in the search below, so a frame with fewer
    // than five rows or columns yields no positions.
    for (int32_t y = 2; y < h - 2; ++y) {
        for (int32_t x = 2; x < w - 2; ++x) {
            sum += weighted(x, y);
        }
    }
    // The darkness test and the threshold are in 8-bit terms at every depth.
    const double scale = pl->bitDepth > 8 ? static_cast<double>(1u << (pl->bitDepth - 8)) : 1.0;
    const double mean = sum / static_cast<double>(n) / scale;
    // Too bright for a dark frame: the search ends here and the existing list keeps its content.
    if (mean > 64.0) {
        return;
    }
    // At 12 bits the scale is 16, so a raw mean of 160 counts as 10 and a weighted value must
    // exceed 26, or 416 raw.
    const double threshold = mean + 16.0;
    // Positions only mean something for frames of the size they were found in.
    if (pl->defectWidth != w || pl->defectHeight != h) {
        // A list found at the same size is kept, and new positions are added behind it.
        pl->defectList.clear();
        pl->defectWidth = w;
        pl->defectHeight = h;
    }
    for (int32_t y = 2; y < h - 2; ++y) {
        for (int32_t x = 2; x < w - 2; ++x) {
            if (weighted(x, y) / scale > threshold) {
                // Each position takes two entries, hence the factor of 2. The scan goes row by
                // row, so at the limit it is the lower part of the frame that goes unlisted.
                if (pl->defectList.size() >= 2 * kMaxHotPixels) {
                    return;
                }
                // Entries come in pairs, x first and then y.
                pl->defectList.push_back(static_cast<int16_t>(x));
                pl->defectList.push_back(static_cast<int16_t>(y));
            }
        }
    }
}
template void PL_FindHotPixels(PL<uint8_t>*, int32_t, int32_t, uint8_t);
template void PL_FindHotPixels(PL<uint16_t>*, int32_t, int32_t, uint8_t);

template <typename Sample>
void PL_AccumulateDarkField(PL<Sample>* pl, const Sample* raw, int32_t w, int32_t h,
                            uint8_t pattern)
{
    if (raw == nullptr) {
        return;
    }
    const std::size_t n = Pixels(w, h);
    // Shares the capture step with the flat field, but finishes with an average instead of gains.
    CaptureStep(
        pl, FieldKind::Dark, w, h, 1,
        [&](uint32_t* sum) {
            for (std::size_t i = 0; i < n; ++i) {
                sum[i] += raw[i];
            }
        },
        [&](uint8_t count) {
            // Divided by the frames actually summed: a clear or a new frame count during the
            // capture cannot make the divisor 0 or wrong.
            std::vector<Sample> dark(n);
            for (std::size_t i = 0; i < n; ++i) {
                // The division truncates: a sum of 103 over 10 frames gives 10. An average cannot
                // exceed the largest sample summed, so the cast loses nothing.
                dark[i] = static_cast<Sample>(pl->dfcSum[i] / count);
            }
            pl->dfcFrame.swap(dark);
            pl->dfcWidth = w;
            pl->dfcHeight = h;
            pl->dfcReady = 1;
            // Must follow the swap, because the search reads dfcFrame and not the local vector.
            PL_FindHotPixels(pl, w, h, pattern);
        });
}
template void PL_AccumulateDarkField(PL<uint8_t>*, const uint8_t*, int32_t, int32_t, uint8_t);
template void PL_AccumulateDarkField(PL<uint16_t>*, const uint16_t*, int32_t, int32_t, uint8_t);

namespace {

// The divisor is a parameter so that a capture can pass the number of frames it has just summed,
// while PL_BuildDarkFrameRgb takes it from the stored state.
void BuildDarkFrameRgbWith(PL8* pl, int32_t w, int32_t h, uint32_t count)
{
    const std::size_t n = Pixels(w, h);
    // A count of 0 would divide by zero; on this return the previous planes stay in place.
    if (n == 0 || pl->dfcSum.size() < 3 * n || count == 0) {
        return;
    }
    const int byteOf[3] = {pl->colorBgr ? 2 : 0, 1, pl->colorBgr ? 0 : 2};
    std::vector<uint8_t> plane[3];
    for (int c = 0; c < 3; ++c) {
        plane[c].resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            // As with the gains, planes are kept by colour: in BGR order red is averaged from word
            // 3i + 2.
            plane[c][i] = static_cast<uint8_t>(pl->dfcSum[3 * i + byteOf[c]] / count);
        }
    }
    pl->dfcFrameR.swap(plane[0]);
    pl->dfcFrameG.swap(plane[1]);
    pl->dfcFrameB.swap(plane[2]);
    pl->dfcWidth = w;
    pl->dfcHeight = h;
    pl->dfcReady = 1;
}

} // namespace

void PL_BuildDarkFrameRgb(PL8* pl, int32_t w, int32_t h)
{
    // Uses the frames counted so far, or the configured number when the count is 0; if both are 0,
    // nothing is built. No lock is taken here.
    BuildDarkFrameRgbWith(pl, w, h, pl->dfcCount != 0 ? pl->dfcCount : pl->dfcFrames);
}

void PL_AccumulateDarkFieldRgb(PL8* pl, const uint8_t* frame, int32_t w, int32_t h)
{
    if (frame == nullptr || pl->bytesPerPixel < 3) {
        return;
    }
    // Finishing builds the three planes without a search for hot pixels.
    CaptureStep(
        pl, FieldKind::Dark, w, h, 3,
        [&](uint32_t* sum) {
            ForEachRgbPixel(pl, frame, w, h, [sum](std::size_t i, const uint8_t* p) {
                sum[3 * i] += p[0];
                sum[3 * i + 1] += p[1];
                sum[3 * i + 2] += p[2];
            });
        },
        [&](uint8_t count) { BuildDarkFrameRgbWith(pl, w, h, count); });
}

template <typename Sample>
void SubtractDarkFrame(int32_t w, int32_t h, Sample* samples, const Sample* dark)
{
    if (samples == nullptr || dark == nullptr) {
        return;
    }
    // As for the flat field, the sample size selects the run at compile time.
    if constexpr (sizeof(Sample) == 1) {
        DarkRun8(samples, dark, Pixels(w, h));
    } else {
        DarkRun16(samples, dark, Pixels(w, h));
    }
}
template void SubtractDarkFrame(int32_t, int32_t, uint8_t*, const uint8_t*);
template void SubtractDarkFrame(int32_t, int32_t, uint16_t*, const uint16_t*);

template <typename Sample> void PL_ApplyDarkField(PL<Sample>* pl, Sample* raw, int32_t w, int32_t h)
{
    if (raw == nullptr) {
        return;
    }
    // Guards the defect list along with the dark frame, since the capture rewrites both under this
    // mutex.
    std::lock_guard<std::mutex> lock(*pl->dfcMutex);
    // Without a ready dark frame of this size, the hot-pixel step below is skipped too.
    if (!pl->dfcEnabled || !pl->dfcReady || pl->dfcWidth != w || pl->dfcHeight != h ||
        pl->dfcFrame.size() < Pixels(w, h)) {
        return;
    }
    // Subtraction comes first, so the hot-pixel step works on samples that already have their dark
    // level removed.
    SubtractDarkFrame(w, h, raw, pl->dfcFrame.data());
    CorrectHotPixels(w, h, raw, pl);
}
template void PL_ApplyDarkField(PL<uint8_t>*, uint8_t*, int32_t, int32_t);
template void PL_ApplyDarkField(PL<uint16_t>*, uint16_t*, int32_t, int32_t);

void PL_ApplyDarkFieldRgb(PL8* pl, uint8_t* frame, int32_t w, int32_t h)
{
    if (frame == nullptr || pl->bytesPerPixel < 3) {
        return;
    }
    std::lock_guard<std::mutex> lock(*pl->dfcMutex);
    const std::size_t n = Pixels(w, h);
    // The single-plane capture sets the same ready flag and size, so the three planes need their
    // own size test.
    if (!pl->dfcEnabled || !pl->dfcReady || pl->dfcWidth != w || pl->dfcHeight != h ||
        pl->dfcFrameR.size() < n || pl->dfcFrameG.size() < n || pl->dfcFrameB.size() < n) {
        return;
    }
    // Indexed by byte position, like the gain tables in PL_ApplyFlatFieldRgb.
    const uint8_t* byPlane[3] = {pl->colorBgr ? pl->dfcFrameB.data() : pl->dfcFrameR.data(),
                                 pl->dfcFrameG.data(),
                                 pl->colorBgr ? pl->dfcFrameR.data() : pl->dfcFrameB.data()};
    const uint32_t bpp = pl->bytesPerPixel;
    const std::size_t stride = Stride8(static_cast<uint32_t>(w), bpp);
    std::size_t i = 0;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* p = frame + static_cast<std::size_t>(y) * stride;
        for (int32_t x = 0; x < w; ++x, p += bpp, ++i) {
            for (int k = 0; k < 3; ++k) {
                const uint8_t d = byPlane[k][i];
                p[k] = static_cast<uint8_t>(p[k] > d ? p[k] - d : 0);
            }
        }
    }
    // Runs after all rows, on the frame with its dark level already removed.
    CorrectHotPixelsRgb(w, h, frame, pl);
}

// ---- the binding's operations -----------------------------------------------------------------

template <typename Sample> HRESULT PL_FieldOnce(PL<Sample>* pl, FieldKind kind)
{
    if (pl == nullptr) {
        return pelmora::HrUnexpected;
    }
    const bool flat = kind == FieldKind::Flat;
    std::lock_guard<std::mutex> lock(flat ? *pl->ffcMutex : *pl->dfcMutex);
    uint8_t& frames = flat ? pl->ffcFrames : pl->dfcFrames;
    // Without a configured number of frames, the capture takes a single one.
    if (frames == 0) {
        frames = 1;
    }
    (flat ? pl->ffcCount : pl->dfcCount) = 0;
    std::vector<uint32_t>& sum = flat ? pl->ffcSum : pl->dfcSum;
    // The clearing is needed here because PrepareSums resets the sums only when the size changes;
    // a second capture at the same size would otherwise add to the first.
    std::fill(sum.begin(), sum.end(), 0u);
    (flat ? pl->ffcCapturing : pl->dfcCapturing) = 1;
    // Ready and enabled are left alone, so an existing table stays in use until the new one
    // replaces it.
    return pelmora::HrOk;
}
template HRESULT PL_FieldOnce(PL<uint8_t>*, FieldKind);
template HRESULT PL_FieldOnce(PL<uint16_t>*, FieldKind);

// One value carries several commands: -1 discards the table, 1 and 0 switch the correction on and
// off, and 0xFF0000nn sets the number of frames, so 0xFF00000A asks for ten. Setting the number
// does not start a capture.
template <typename Sample> HRESULT PL_SetFieldStatus(PL<Sample>* pl, FieldKind kind, int32_t value)
{
    if (pl == nullptr) {
        return pelmora::HrUnexpected;
    }
    const bool flat = kind == FieldKind::Flat;
    const auto v = static_cast<uint32_t>(value);
    HRESULT hr = pelmora::HrOk;
    bool notify = false;
    {
        std::lock_guard<std::mutex> lock(flat ? *pl->ffcMutex : *pl->dfcMutex);
        uint8_t& enabled = flat ? pl->ffcEnabled : pl->dfcEnabled;
        uint8_t& ready = flat ? pl->ffcReady : pl->dfcReady;
        if (value == -1) {
            if (!ready) {
                // With nothing to discard, nothing changes: the frame number and a first capture
                // under way both survive.
                return pelmora::HrFalse;
            }
            enabled = 0;
            // The table keeps its memory; the cleared flag is what stops the apply steps from
            // using it.
            ready = 0;
            (flat ? pl->ffcFrames : pl->dfcFrames) = 0;
            (flat ? pl->ffcCount : pl->dfcCount) = 0;
            // A capture under way is discarded too: its sums no longer match its count.
            (flat ? pl->ffcCapturing : pl->dfcCapturing) = 0;
            // Only noted here, because the callback must run after the lock is released.
            notify = true;
        } else if (value == 1) {
            if (!ready) {
                // Switching on is refused until a table has been built, and the enabled flag keeps
                // its value.
                return pelmora::HrUnexpected;
            }
            enabled = 1;
        } else if (value == 0) {
            enabled = 0;
        } else if ((v & 0xFF000000u) == 0xFF000000u && (v & 0xFFFFFFu) >= 1 &&
                   (v & 0xFFFFFFu) <= 255) {
            (flat ? pl->ffcFrames : pl->dfcFrames) = static_cast<uint8_t>(v & 0xFF);
        } else {
            // Also reached by frame numbers outside 1..255, such as 0xFF000000 or 0xFF000100. No
            // state is changed.
            hr = pelmora::HrInvalidArg;
        }
    }
    if (notify) {
        Notify(pl, kind);
    }
    return hr;
}
template HRESULT PL_SetFieldStatus(PL<uint8_t>*, FieldKind, int32_t);
template HRESULT PL_SetFieldStatus(PL<uint16_t>*, FieldKind, int32_t);

// Packs the state into one word: the low byte is 0 without a table, 1 when enabled and 2 when
// ready but off; the next two bytes hold the frames done and the frames wanted. An enabled table
// during a capture at 3 of 10 frames reads 0x000A0301. Unlike the two operations above, it needs a
// non-null pl.
template <typename Sample> uint32_t PL_FieldState(PL<Sample>* pl, FieldKind kind)
{
    const bool flat = kind == FieldKind::Flat;
    std::lock_guard<std::mutex> lock(flat ? *pl->ffcMutex : *pl->dfcMutex);
    const uint8_t ready = flat ? pl->ffcReady : pl->dfcReady;
    const uint8_t enabled = flat ? pl->ffcEnabled : pl->dfcEnabled;
    uint32_t state = !ready ? 0u : (enabled ? 1u : 2u);
    // The upper bytes are filled only during a capture. PL_FieldOnce makes the frame number at
    // least 1, so a capture that has not yet received a frame still differs from an idle state.
    if (flat ? pl->ffcCapturing : pl->dfcCapturing) {
        state |= static_cast<uint32_t>(flat ? pl->ffcCount : pl->dfcCount) << 8;
        state |= static_cast<uint32_t>(flat ? pl->ffcFrames : pl->dfcFrames) << 16;
    }
    return state;
}
template uint32_t PL_FieldState(PL<uint8_t>*, FieldKind);
template uint32_t PL_FieldState(PL<uint16_t>*, FieldKind);

} // namespace pel
