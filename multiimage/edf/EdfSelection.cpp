// Maximum-selection pyramid: keep the detail of greatest grey energy, mark the frame, rebuild.
#include "multiimage/edf/EdfSelection.h"

#include "imageops/VectorClones.h"
#include "multiimage/edf/EdfPyramid.h"
#include "multiimage/edf/EdfPyramidKernels.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Ties keep the earlier frame: both tests are strict. The map follows the
// detail magnitude, the kept detail the energy.
// Written without branches so that the loops vectorise. Only the pyramid
// stack reads the index map; the other methods select without it.
ORB_VECTOR_CLONES void SelectRange(int32_t* kept, int32_t* map, int32_t* best,
                                   const int32_t* detail, const int32_t* energy, int64_t n,
                                   int32_t entry, bool updateBest)
{
    // k and b are read before anything is stored, so both tests see the state left by earlier
    // frames. Map and kept detail can part: with a kept detail of 40 at energy 100, a new detail
    // of -50 at energy 90 changes the map entry but not the detail.
    for (int64_t i = 0; i < n; ++i) {
        const int32_t d = detail[i];
        const int32_t e = energy[i];
        const int32_t k = kept[i];
        const int32_t b = best[i];
        if (map)
            map[i] = std::abs(k) < std::abs(d) ? entry : map[i];
        kept[i] = b < e ? d : k;
        // The three channels share one energy plane, so the caller sets this for the last channel
        // alone. Raising it earlier would make the strict test fail for the following channels,
        // and they would keep the detail of an older frame.
        if (updateBest)
            best[i] = b < e ? e : b;
    }
}

// Reconstruction values stay far inside these bounds; clamping keeps the
// int32 products below defined even for out-of-range parameters.
constexpr int32_t kValueLimit = 1 << 20;
// Together the limits bound a product at 2^20 * 1000 = 1,048,576,000, about half the int32 range,
// which also leaves room for the rounding term in OutputRow.
constexpr int32_t kFactorLimit = 1000;

int32_t ClampValue(int32_t v)
{
    return v < -kValueLimit ? -kValueLimit : v > kValueLimit ? kValueLimit : v;
}

// Takes int64 so that a computed factor is limited before it is narrowed.
int32_t ClampFactor(int64_t f)
{
    return int32_t(f < -kFactorLimit ? -kFactorLimit : f > kFactorLimit ? kFactorLimit : f);
}

// A finer level from the blurred expansion of the coarser one and its kept detail.
ORB_VECTOR_CLONES void CombineLevel(int32_t* fine, const int32_t* blurred, int64_t n, int32_t cs,
                                    int32_t cf)
{
    // `fine` holds kept detail on entry and the rebuilt level on return. Factors are per cent and
    // each term is truncated by itself: a blurred value of 1000 at 100 and a detail of 50 at 150
    // give 1000 + 75 = 1075.
    for (int64_t i = 0; i < n; ++i)
        fine[i] = cs * ClampValue(blurred[i]) / 100 + cf * ClampValue(fine[i]) / 100;
}

// The base takes the blurred expansion unscaled; just its detail carries a factor.
ORB_VECTOR_CLONES void CombineBase(int32_t* fine, const int32_t* blurred, int64_t n, int32_t cf)
{
    for (int64_t i = 0; i < n; ++i)
        fine[i] = cf * ClampValue(fine[i]) / 100 + blurred[i];
}

// Output row: v * brightness / 1600 per channel, rounded, 0..255, as (blue, green, red, flag 1).
ORB_VECTOR_CLONES void OutputRow(const int32_t* r, const int32_t* g, const int32_t* b,
                                 uint32_t* out, int64_t n, int32_t brightness)
{
    // The divisor 1600 joins the factor 16 of the channel values with the per cent of the
    // brightness, and 800 rounds. At brightness 100, 2008 becomes (200800 + 800) / 1600 = 126.
    auto channel = [brightness](int32_t v) {
        const int32_t o = (ClampValue(v) * brightness + 800) / 1600;
        return uint32_t(o < 0 ? 0 : o > 255 ? 255 : o);
    };
    for (int64_t x = 0; x < n; ++x)
        out[x] =
            channel(b[x]) | (channel(g[x]) << 8) | (channel(r[x]) << 16) | (EdfFlagImage << 24);
}

} // namespace

// Merges one frame into the running selection, which lives in the kept, pyramid and energy planes
// between calls. Nothing is selected when there are no layers.
void EdfSelectFrame(EdfContext& ctx, int32_t frame)
{
    if (ctx.layerCount == 0)
        return;
    EdfPlane kept[3] = {{ctx, EdfPlaneBaseSum, EdfPlane::Modified},
                        {ctx, EdfPlaneBaseSum + 1, EdfPlane::Modified},
                        {ctx, EdfPlaneBaseSum + 2, EdfPlane::Modified}};
    EdfPlane pyramids[3] = {{ctx, EdfPlanePyramid, EdfPlane::Modified},
                            {ctx, EdfPlanePyramid + 1, EdfPlane::Modified},
                            {ctx, EdfPlanePyramid + 2, EdfPlane::Modified}};
    std::unique_ptr<EdfPlane> maps[3];
    if (ctx.pyramidStack) {
        for (int c = 0; c < 3; ++c)
            maps[c] = std::make_unique<EdfPlane>(ctx, EdfPlaneBaseWeight + c, EdfPlane::Modified);
    }
    EdfPlane bestBase(ctx, EdfPlaneBaseEnergy, EdfPlane::Modified);
    EdfPlane bestLevels(ctx, EdfPlaneLevelEnergy, EdfPlane::Modified);
    const EdfPlane channel(ctx, EdfPlaneChannel, EdfPlane::Plain);
    const EdfPlane channelPyramid(ctx, EdfPlaneChannelPyramid, EdfPlane::Plain);
    const EdfPlane scratch(ctx, EdfPlaneScratch, EdfPlane::Plain);
    const EdfPlane energy(ctx, EdfPlaneGreyEnergy, EdfPlane::Plain);
    const EdfPlane energyPyramid(ctx, EdfPlaneGreyPyramid, EdfPlane::Plain);
    const EdfPlane source(ctx, frame, EdfPlane::Plain);

    // The grey energy is computed once, before the channel loop, and decides for all three
    // channels. Each pixel thus takes its blue, green and red detail from the same frame, which
    // avoids colour fringes.
    EdfGreyEnergy(ctx, frame, energy.words(), energyPyramid.words());
    ctx.checkRun();

    const EdfPyramidGeometry& g = ctx.pyramid;
    const int64_t z = g.areaSize;
    // Stops where level L + 1 begins. That level is the residual and holds no detail to select.
    const int64_t levelWords = g.offset[g.levelCount + 1];
    const EdfLevel base = EdfBaseLevel(ctx, channel.words());
    const int32_t entry = EdfMapEntry(frame);
    const bool lastFrame = frame == ctx.frameCount - 1;
    for (int c = 0; c < 3; ++c) {
        const bool last = c == 2;
        // EdfChannelShift is in bits, while the kernel wants a channel number: a shift of 16
        // becomes channel 2, red.
        EdfChannelToBase(ctx, source.pixels(), base, EdfChannelShift[c] / 8);
        EdfLaplacianPyramid(ctx, base, channelPyramid.words(), scratch.words(), lastFrame);
        int32_t* p = pyramids[c].words();
        const int32_t* newPyr = channelPyramid.words();
        // Words are selected independently of each other, so the split into chunks cannot change
        // the result. The frame entry sits 2 * z after its detail, at the same offset within area
        // 2.
        EdfRunFlat(ctx, EdfTaskSelectLevel, levelWords, [&](int64_t b, int64_t e) {
            SelectRange(p + b, ctx.pyramidStack ? p + 2 * z + b : nullptr, bestLevels.words() + b,
                        newPyr + b, energyPyramid.words() + b, e - b, entry, last);
        });
        // The last frame's Gaussian levels, the residual at L + 1 included:
        // the reconstruction starts from the residual.
        if (lastFrame)
            std::memcpy(p + z, newPyr + z, size_t(z) * sizeof(int32_t));
        // The base has its own planes for detail, map and energy, and without the pyramid stack
        // its map pointer is null, as it is for the levels.
        EdfRunFlat(ctx, EdfTaskSelectBase, base.words(), [&](int64_t b, int64_t e) {
            SelectRange(kept[c].words() + b, maps[c] ? maps[c]->words() + b : nullptr,
                        bestBase.words() + b, channel.words() + b, energy.words() + b, e - b, entry,
                        last);
        });
        ctx.checkRun();
    }
}

// Rebuilds the picture from coarse to fine. The selection itself is copied and left untouched, so
// this can run again with other factors.
void EdfReconstructSelection(EdfContext& ctx, int32_t brightness, int32_t foreground,
                             int32_t background)
{
    if (ctx.layerCount == 0)
        return;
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
        // These planes serve EdfSelectFrame as per-frame buffers that it fills anew, so their
        // contents may be overwritten here.
        const EdfPlane work(ctx, EdfPlaneChannel, EdfPlane::Plain);
        const EdfPlane expandPlane(ctx, EdfPlaneGreyEnergy, EdfPlane::Plain);
        const EdfPlane blurPlane(ctx, EdfPlaneGreyPyramid, EdfPlane::Plain);
        for (int c = 0; c < 3; ++c) {
            const EdfPlane keptBase(ctx, EdfPlaneBaseSum + c, EdfPlane::Plain);
            const EdfPlane pyramid(ctx, EdfPlanePyramid + c, EdfPlane::Plain);
            std::memcpy(results[c].words(), keptBase.words(), size_t(ctx.planeBytes));
            std::memcpy(work.words(), pyramid.words(), size_t(ctx.planeBytes));
            int32_t* p = work.words();
            // The residual (the last frame's Gaussian at L + 1, where no
            // detail is kept) scaled by the background factor; every finer
            // level is its kept detail plus the blurred expansion of the
            // coarser one, so with the factors at 100 a frame fused with
            // itself comes back exactly.
            {
                // Area 0 has no detail at L + 1, so the scaled residual is put there as the
                // starting level. The product is formed in int64: a residual of 1000 with
                // background 150 gives 1500.
                const int64_t begin = g.offset[levels + 1];
                const int64_t end = begin + int64_t(g.width[levels + 1]) * g.height[levels + 1];
                for (int64_t i = begin; i < end; ++i)
                    p[i] = int32_t(int64_t(p[z + i]) * background / 100);
            }
            // Each step reads level k, already rebuilt, and turns level k - 1 from detail into
            // picture. With five levels k runs from 6 to 1, and the last step writes the base in
            // the result plane.
            for (int k = levels + 1; k >= 1; --k) {
                ctx.checkRun();
                const EdfLevel coarse = EdfPyramidLevel(ctx, p, 0, k);
                const EdfLevel expanded = EdfScratchLevel(ctx, expandPlane.words(), k - 1);
                EdfExpand(ctx, coarse, expanded);
                const EdfLevel blurred = EdfScratchLevel(ctx, blurPlane.words(), k - 1);
                EdfBlurBinomial(ctx, expanded, blurred);
                const int32_t cf = ClampFactor(EdfForegroundFactor(foreground, k));
                const EdfLevel fine = k >= 2 ? EdfPyramidLevel(ctx, p, 0, k - 1)
                                             : EdfBaseLevel(ctx, results[c].words());
                if (k >= 2) {
                    // The background factor applies between pyramid levels; the step into the base
                    // has none.
                    const int32_t cs =
                        ClampFactor(EdfSelectionBackgroundFactor(background, k, levels));
                    CombineLevel(fine.data, blurred.data, fine.words(), cs, cf);
                } else {
                    EdfRunFlat(ctx, EdfTaskExpand, fine.words(), [&](int64_t b, int64_t e) {
                        CombineBase(fine.data + b, blurred.data + b, e - b, cf);
                    });
                }
            }
        }
    }
    EdfPlane out(ctx, EdfPlaneResult, EdfPlane::Modified);
    const int32_t w0 = g.width[0];
    const int32_t scale = ClampFactor(brightness);
    auto band = [&](int k, int n) {
        for (int32_t y = k; y < ctx.paddedHeight; y += n) {
            // Skips the margin of two rows and two columns, which the padded output plane does not
            // have.
            const int64_t src = int64_t(y + 2) * w0 + 2;
            OutputRow(results[0].words() + src, results[1].words() + src, results[2].words() + src,
                      out.pixels() + int64_t(y) * ctx.paddedWidth, ctx.paddedWidth, scale);
        }
    };
    ctx.bands.run(EdfTaskExpand, ctx.bands.count(), band);
}
