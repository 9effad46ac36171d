// Black balance: one-shot means of each channel over the black-balance rectangle.
#include "sdk/pipeline/BlackBalance.h"

#include "sdk/pipeline/CheckedConvert.h"
#include "sdk/pipeline/MeasureArea.h"

namespace pel {
namespace {

// Measures the mean raw level of each channel inside the black-balance rectangle and stores the
// results in params.blackLevel. The entry points first resolve the rectangle with AreaOf and leave
// the levels untouched if that fails. With ispBlackLevel set, the sums come from the trailer
// behind the pixels; otherwise the raw and mono paths add up the samples themselves. The raw and
// RGB paths end in BlackBalanceFinish, while the mono path writes one value to all three channels.
// Both then call ReportToCamera, which reads params.blackLevel and so must come after the store.
template <typename S> void ReportToCamera(PL<S>* pl)
{
    if (pl->ispBlackLevel && pl->callbacks.onIspBlackLevel != nullptr) {
        const int16_t v[3] = {static_cast<int16_t>(pl->params.blackLevel[0]),
                              static_cast<int16_t>(pl->params.blackLevel[1]),
                              static_cast<int16_t>(pl->params.blackLevel[2])};
        pl->callbacks.onIspBlackLevel(v, pl->callbacks.context, pl);
    }
}

// Truncated mean kept to 16 bits; a channel without samples (or a mean that is no number)
// gives 0.
uint16_t MeanLevel(double sum, uint32_t count)
{
    if (count == 0) {
        return 0;
    }
    // The mask keeps the low 16 bits instead of saturating: a mean of 10.9 gives 10, one of 65541
    // gives 5. The clamp keeps the cast from double defined; NaN becomes INT64_MIN / 2, whose low
    // 16 bits are 0.
    return static_cast<uint16_t>(TruncClamp(sum / count, INT64_MIN / 2, INT64_MAX / 2) & 0xFFFF);
}

} // namespace

template <typename Sample>
void BlackBalanceFinish(PL<Sample>* pl, double sumR, double sumG, double sumB, uint32_t countR,
                        uint32_t countG, uint32_t countB)
{
    pl->params.blackLevel[0] = MeanLevel(sumR, countR);
    pl->params.blackLevel[1] = MeanLevel(sumG, countG);
    pl->params.blackLevel[2] = MeanLevel(sumB, countB);
    ReportToCamera(pl);
}
// The template bodies live in this source file, so other sources can link only the sample types
// instantiated here.
template void BlackBalanceFinish(PL<uint8_t>*, double, double, double, uint32_t, uint32_t,
                                 uint32_t);
template void BlackBalanceFinish(PL<uint16_t>*, double, double, double, uint32_t, uint32_t,
                                 uint32_t);

template <typename Sample>
void BlackBalanceInit(PL<Sample>* pl, const Sample* rawFrame, const PlRect* frameRoi, uint8_t bin)
{
    MeasureArea a;
    if (rawFrame == nullptr || !AreaOf("BlackBalanceInit", RectOf(pl, &PL<Sample>::abbRectPx),
                                       pl->rawWidth, pl->rawHeight, frameRoi, &a)) {
        return;
    }
    if (pl->ispBlackLevel) {
        // The trailer follows the last pixel, and its offset is in bytes: 640 x 480 samples of 16
        // bits put it at 614400. Offset and count both use the area as it is before BinArea.
        const uint8_t* t = reinterpret_cast<const uint8_t*>(rawFrame) +
                           static_cast<std::size_t>(a.width) * a.height * sizeof(Sample);
        const double s[3] = {static_cast<double>(TrailerWord(t, 6)),
                             static_cast<double>(TrailerWord(t, 7)),
                             static_cast<double>(TrailerWord(t, 8))};
        if (TraceOn()) {
            LogPrintf("%s: %f, %f, %f", "BlackBalanceInit", s[0], s[1], s[2]);
        }
        const auto count = static_cast<uint32_t>(a.area());
        BlackBalanceFinish(pl, s[0], s[1], s[2], count, count, count);
        return;
    }
    BinArea(&a, bin);
    const uint8_t pattern = FramePattern(pl, frameRoi);
    double sum[3] = {};
    uint32_t count[3] = {};
    for (int32_t y = a.top; y < a.bottom; ++y) {
        // The rectangle counts rows from the opposite end to the buffer: at height 100, y = 10
        // reads stored row 89. SiteColour gets the stored row too, so the colour matches the
        // sample actually read.
        const int32_t s = a.height - 1 - y;
        const Sample* row = rawFrame + static_cast<std::size_t>(s) * a.width;
        for (int32_t x = a.left; x < a.right; ++x) {
            const int c = SiteColour(pl, pattern, x, s);
            sum[c] += row[x];
            ++count[c];
        }
    }
    BlackBalanceFinish(pl, sum[0], sum[1], sum[2], count[0], count[1], count[2]);
}
template void BlackBalanceInit(PL<uint8_t>*, const uint8_t*, const PlRect*, uint8_t);
template void BlackBalanceInit(PL<uint16_t>*, const uint16_t*, const PlRect*, uint8_t);

void BlackBalanceInitBmp(PL8* pl, const PlRect* frameRoi, uint8_t bin, const uint8_t* rawFrame)
{
    MeasureArea a;
    if (!AreaOf("BlackBalanceInitBmp", RectOf(pl, &PL8::abbRectPx), pl->rawWidth, pl->rawHeight,
                frameRoi, &a)) {
        return;
    }
    if (pl->ispBlackLevel) {
        if (rawFrame == nullptr) {
            return;
        }
        // The offset takes two bytes per pixel here, not sizeof(Sample) as in BlackBalanceInit.
        const uint8_t* t = rawFrame + static_cast<std::size_t>(a.width) * a.height * 2;
        const auto count = static_cast<uint32_t>(a.area());
        BlackBalanceFinish(pl, static_cast<double>(TrailerWord(t, 6)),
                           static_cast<double>(TrailerWord(t, 7)),
                           static_cast<double>(TrailerWord(t, 8)), count, count, count);
        return;
    }
    // Without the camera's sums there is nothing measured on RGB frames: the offsets become 0.
    BinArea(&a, bin);
    // A negative area would convert to a huge unsigned count, so it is held at 0. This path does
    // not read rawFrame, which may therefore be null.
    const auto count = static_cast<uint32_t>(a.area() > 0 ? a.area() : 0);
    BlackBalanceFinish(pl, 0, 0, 0, count, count, count);
}

template <typename Sample>
void BlackBalanceInitMono(PL<Sample>* pl, const Sample* frame, const PlRect* frameRoi, uint8_t bin)
{
    MeasureArea a;
    if (frame == nullptr || !AreaOf("BlackBalanceInitMono", RectOf(pl, &PL<Sample>::abbRectPx),
                                    pl->rawWidth, pl->rawHeight, frameRoi, &a)) {
        return;
    }
    double sum = 0;
    uint64_t count = 0;
    if (pl->ispBlackLevel) {
        const uint8_t* t = reinterpret_cast<const uint8_t*>(frame) +
                           static_cast<std::size_t>(a.width) * a.height * sizeof(Sample);
        // One sum covers the whole area here, taken from word 3 rather than the per-channel words
        // 6 to 8.
        sum = static_cast<double>(TrailerWord(t, 3));
        count = static_cast<uint64_t>(a.area());
    } else {
        BinArea(&a, bin);
        for (int32_t y = a.top; y < a.bottom; ++y) {
            const Sample* row = frame + static_cast<std::size_t>(a.height - 1 - y) * a.width;
            for (int32_t x = a.left; x < a.right; ++x) {
                sum += row[x];
                ++count;
            }
        }
    }
    // Without samples the previous levels stay and nothing is reported, whereas BlackBalanceFinish
    // stores 0 for a channel with a zero count.
    if (count == 0) {
        return;
    }
    const auto v = static_cast<uint16_t>(
        TruncClamp(sum / static_cast<double>(count), INT64_MIN / 2, INT64_MAX / 2) & 0xFFFF);
    pl->params.blackLevel[0] = pl->params.blackLevel[1] = pl->params.blackLevel[2] = v;
    ReportToCamera(pl);
}
template void BlackBalanceInitMono(PL<uint8_t>*, const uint8_t*, const PlRect*, uint8_t);
template void BlackBalanceInitMono(PL<uint16_t>*, const uint16_t*, const PlRect*, uint8_t);

} // namespace pel
