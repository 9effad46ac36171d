// Pyramid fusion: Laplacian pyramids per channel weighted by grey contrast energy, and their
// reconstruction.
#include "multiimage/edf/EdfPyramid.h"

#include "imageops/VectorClones.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

int32_t SaturatedInt32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// Zeroed by the bands, so that the first touch of fresh memory is shared out too.
void FillWords(EdfContext& ctx, int32_t id, int32_t value)
{
    EdfPlane plane(ctx, id, EdfPlane::Modified);
    int32_t* words = plane.words();
    EdfRunFlat(ctx, EdfTaskChannelRed, ctx.planeBytes / 4,
               [&](int64_t b, int64_t e) { std::fill(words + b, words + e, value); });
}

void ZeroPlane(EdfContext& ctx, int32_t id)
{
    FillWords(ctx, id, 0);
}

// Sums of weight x detail and of weights, the detail kept in its fixed point
// (times 16) so that the mean detail comes back whole. The weight is the grey
// energy / 16 plus one: never 0, so that a detail of a channel where the grey
// image is flat (a pure colour edge) is kept rather than dropped, and small
// enough that a stack of strong edges rarely reaches the int32 range; the sums
// saturate instead of wrapping when it does.
ORB_VECTOR_CLONES void AccumulateRange(int32_t* sum, int32_t* weight, const int32_t* energy,
                                       const int32_t* detail, int64_t n)
{
    for (int64_t i = 0; i < n; ++i) {
        const int64_t w = int64_t(energy[i] >> 4) + 1;
        sum[i] = SaturatedInt32(int64_t(sum[i]) + w * detail[i]);
        weight[i] = SaturatedInt32(int64_t(weight[i]) + w);
    }
}

// The weighted mean detail times cf / 100, rounded to the nearest value.
int64_t MeanDetail(int64_t sum, int64_t weight, int64_t cf)
{
    if (weight <= 0)
        return 0;
    const int64_t num = sum * cf;
    const int64_t den = weight * 100;
    return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
}

// The expansion of `coarse` blurred with the binomial, at the layout of level kFine.
EdfLevel ExpandBlur(EdfContext& ctx, EdfLevel coarse, int32_t* expandPlane, int32_t* blurPlane,
                    int kFine)
{
    const EdfLevel expanded = EdfScratchLevel(ctx, expandPlane, kFine);
    EdfExpand(ctx, coarse, expanded);
    const EdfLevel blurred = EdfScratchLevel(ctx, blurPlane, kFine);
    EdfBlurBinomial(ctx, expanded, blurred);
    return blurred;
}

} // namespace

int32_t EdfForegroundFactor(int32_t foreground, int32_t k)
{
    return k < 4 ? 100 + (foreground - 100) * (12 - k) / 12 : 100;
}

int32_t EdfPyramidBackgroundFactor(int32_t background, int32_t k, int32_t levels)
{
    if (std::abs(k - levels) < 2 || levels <= 0)
        return 100;
    return 100 + (background - 100) * k / (8 * levels);
}

int32_t EdfSelectionBackgroundFactor(int32_t background, int32_t k, int32_t levels)
{
    if (std::abs(k - levels) < 4 || levels <= 0)
        return 100;
    return 100 + k * (background - 100) * k / (levels * levels);
}

void EdfPreparePyramid(EdfContext& ctx, bool selection)
{
    if (ctx.layerCount <= 0)
        return;
    ctx.pyramid = EdfMakePyramidGeometry(ctx.paddedWidth, ctx.paddedHeight);
    // Three pyramid areas must fit in one plane; they always do for sizes
    // the padding rule gives, but a plane overrun would corrupt the pool.
    if (3 * ctx.pyramid.areaSize > ctx.planeBytes / 4)
        throw EdfNoMemory{};
    for (int c = 0; c < 3; ++c) {
        ZeroPlane(ctx, EdfPlaneBaseSum + c);
        ZeroPlane(ctx, EdfPlanePyramid + c);
        // Base weights of method 1, base index maps of the pyramid stack; the
        // plain selection needs neither.
        if (!selection || ctx.pyramidStack)
            ZeroPlane(ctx, EdfPlaneBaseWeight + c);
    }
    if (selection) {
        // The grey energy is the same for the three channels, so one plane
        // of greatest energies serves them all.
        // Starting below every energy, so the first frame's detail is always
        // kept: where no frame has grey energy, the detail is frame 0's
        // rather than lost.
        FillWords(ctx, EdfPlaneBaseEnergy, -1);
        FillWords(ctx, EdfPlaneLevelEnergy, -1);
    }
}

void EdfLaplacianPyramid(EdfContext& ctx, EdfLevel base, int32_t* pyramid, int32_t* scratch,
                         bool keepGaussian)
{
    const int levels = ctx.pyramid.levelCount;
    for (int k = 0; k <= levels; ++k) {
        const EdfLevel level = k == 0 ? base : EdfPyramidLevel(ctx, pyramid, 0, k);
        const EdfLevel box = EdfScratchLevel(ctx, scratch, k);
        EdfBoxMean(ctx, level, box);
        const EdfLevel next = EdfPyramidLevel(ctx, pyramid, 0, k + 1);
        const EdfLevel nextGauss = EdfPyramidLevel(ctx, pyramid, 1, k + 1);
        EdfReduce(ctx, box, next, keepGaussian ? &nextGauss : nullptr);
        EdfDetailFromCoarse(ctx, level, next, false);
    }
}

void EdfGreyEnergy(EdfContext& ctx, int32_t frame, int32_t* energyBase, int32_t* energyPyramid)
{
    const EdfPlane source(ctx, frame, EdfPlane::Plain);
    const EdfLevel base = EdfBaseLevel(ctx, energyBase);
    EdfGreyToBase(ctx, source.pixels(), base);
    const int levels = ctx.pyramid.levelCount;
    for (int k = 0; k <= levels; ++k) {
        const EdfLevel level = k == 0 ? base : EdfPyramidLevel(ctx, energyPyramid, 0, k);
        const EdfLevel next = EdfPyramidLevel(ctx, energyPyramid, 0, k + 1);
        EdfReduce(ctx, level, next, nullptr);
        EdfDetailFromCoarse(ctx, level, next, true);
    }
}

void EdfAccumulateFrame(EdfContext& ctx, int32_t frame)
{
    EdfPlane sums[3] = {{ctx, EdfPlaneBaseSum, EdfPlane::Modified},
                        {ctx, EdfPlaneBaseSum + 1, EdfPlane::Modified},
                        {ctx, EdfPlaneBaseSum + 2, EdfPlane::Modified}};
    EdfPlane pyramids[3] = {{ctx, EdfPlanePyramid, EdfPlane::Modified},
                            {ctx, EdfPlanePyramid + 1, EdfPlane::Modified},
                            {ctx, EdfPlanePyramid + 2, EdfPlane::Modified}};
    EdfPlane weights[3] = {{ctx, EdfPlaneBaseWeight, EdfPlane::Modified},
                           {ctx, EdfPlaneBaseWeight + 1, EdfPlane::Modified},
                           {ctx, EdfPlaneBaseWeight + 2, EdfPlane::Modified}};
    const EdfPlane channel(ctx, EdfPlaneChannel, EdfPlane::Plain);
    const EdfPlane channelPyramid(ctx, EdfPlaneChannelPyramid, EdfPlane::Plain);
    const EdfPlane scratch(ctx, EdfPlaneScratch, EdfPlane::Plain);
    const EdfPlane energy(ctx, EdfPlaneGreyEnergy, EdfPlane::Plain);
    const EdfPlane energyPyramid(ctx, EdfPlaneGreyPyramid, EdfPlane::Plain);
    const EdfPlane source(ctx, frame, EdfPlane::Plain);

    EdfGreyEnergy(ctx, frame, energy.words(), energyPyramid.words());
    ctx.checkRun();

    const EdfPyramidGeometry& g = ctx.pyramid;
    const int64_t z = g.areaSize;
    const int64_t levelWords = g.offset[g.levelCount + 1]; // levels 1 .. L
    const EdfLevel base = EdfBaseLevel(ctx, channel.words());
    const bool last = frame == ctx.frameCount - 1;
    for (int c = 0; c < 3; ++c) {
        EdfChannelToBase(ctx, source.pixels(), base, EdfChannelShift[c] / 8);
        EdfLaplacianPyramid(ctx, base, channelPyramid.words(), scratch.words(), last);
        int32_t* acc = pyramids[c].words();
        const int32_t* pyr = channelPyramid.words();
        const int32_t* e = energyPyramid.words();
        EdfRunFlat(ctx, EdfTaskAccumulateLevel, levelWords, [&](int64_t begin, int64_t end) {
            AccumulateRange(acc + begin, acc + 2 * z + begin, e + begin, pyr + begin, end - begin);
        });
        // The last frame's Gaussian levels, the residual at L + 1 included:
        // the reconstruction starts from the residual.
        if (last)
            std::memcpy(acc + z, pyr + z, size_t(z) * sizeof(int32_t));
        int32_t* sum = sums[c].words();
        int32_t* weight = weights[c].words();
        const int32_t* e0 = energy.words();
        const int32_t* d0 = channel.words();
        EdfRunFlat(ctx, EdfTaskAccumulateBase, base.words(), [&](int64_t begin, int64_t end) {
            AccumulateRange(sum + begin, weight + begin, e0 + begin, d0 + begin, end - begin);
        });
        ctx.checkRun();
    }
}

void EdfReconstructPyramid(EdfContext& ctx, int32_t brightness, int32_t foreground,
                           int32_t background)
{
    ctx.brightness = brightness;
    ctx.foreground = foreground;
    ctx.background = background;
    const EdfPyramidGeometry& g = ctx.pyramid;
    const int levels = g.levelCount;
    const int64_t z = g.areaSize;
    EdfPlane results[3] = {{ctx, EdfWork(541), EdfPlane::Modified},
                           {ctx, EdfWork(542), EdfPlane::Modified},
                           {ctx, EdfWork(543), EdfPlane::Modified}};
    {
        const EdfPlane work(ctx, EdfPlaneChannel, EdfPlane::Plain);
        const EdfPlane expandPlane(ctx, EdfPlaneGreyEnergy, EdfPlane::Plain);
        const EdfPlane blurPlane(ctx, EdfPlaneGreyPyramid, EdfPlane::Plain);
        for (int c = 0; c < 3; ++c) {
            const EdfPlane sumBase(ctx, EdfPlaneBaseSum + c, EdfPlane::Plain);
            const EdfPlane pyramid(ctx, EdfPlanePyramid + c, EdfPlane::Plain);
            const EdfPlane weightBase(ctx, EdfPlaneBaseWeight + c, EdfPlane::Plain);
            std::memcpy(results[c].words(), sumBase.words(), size_t(ctx.planeBytes));
            std::memcpy(work.words(), pyramid.words(), size_t(ctx.planeBytes));
            int32_t* p = work.words();

            // The residual (the last frame's Gaussian at L + 1) scaled by the
            // background factor, then every level from the coarser one: the
            // mean detail plus the blurred expansion, all times 16. With the
            // factors at 100 a level comes back exactly as it went in.
            {
                const int64_t begin = g.offset[levels + 1];
                const int64_t end = begin + int64_t(g.width[levels + 1]) * g.height[levels + 1];
                for (int64_t i = begin; i < end; ++i)
                    p[i] = int32_t(int64_t(p[z + i]) * background / 100);
            }
            for (int k = levels + 1; k >= 1; --k) {
                ctx.checkRun();
                const EdfLevel coarse = EdfPyramidLevel(ctx, p, 0, k);
                const EdfLevel blurred =
                    ExpandBlur(ctx, coarse, expandPlane.words(), blurPlane.words(), k - 1);
                const int64_t cf = EdfForegroundFactor(foreground, k);
                if (k >= 2) {
                    const int64_t cb = EdfPyramidBackgroundFactor(background, k, levels);
                    const EdfLevel fine = EdfPyramidLevel(ctx, p, 0, k - 1);
                    const int32_t* weight = p + 2 * z + g.offset[k - 1];
                    for (int64_t i = 0; i < fine.words(); ++i)
                        fine.data[i] = SaturatedInt32(MeanDetail(fine.data[i], weight[i], cf) +
                                                      cb * blurred.data[i] / 100);
                } else {
                    const EdfLevel fine = EdfBaseLevel(ctx, results[c].words());
                    const int32_t* weight = weightBase.words();
                    int32_t* f = fine.data;
                    const int32_t* b = blurred.data;
                    EdfRunFlat(ctx, EdfTaskExpand, fine.words(), [&](int64_t begin, int64_t end) {
                        for (int64_t i = begin; i < end; ++i)
                            f[i] = SaturatedInt32(MeanDetail(f[i], weight[i], cf) + b[i]);
                    });
                }
            }
        }
    }
    EdfPlane out(ctx, EdfPlaneResult, EdfPlane::Modified);
    const int32_t w0 = g.width[0];
    const int64_t scale = brightness;
    for (int32_t y = 0; y < ctx.paddedHeight; ++y) {
        const int64_t src = int64_t(y + 2) * w0 + 2;
        uint32_t* dst = out.pixels() + int64_t(y) * ctx.paddedWidth;
        for (int32_t x = 0; x < ctx.paddedWidth; ++x) {
            const uint32_t r = EdfOutputChannel(results[0].words()[src + x], scale);
            const uint32_t gr = EdfOutputChannel(results[1].words()[src + x], scale);
            const uint32_t b = EdfOutputChannel(results[2].words()[src + x], scale);
            dst[x] = b | (gr << 8) | (r << 16) | (EdfFlagImage << 24);
        }
    }
}
